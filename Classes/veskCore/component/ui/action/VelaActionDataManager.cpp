/*
 * Loads numbered entries of placement data and action trees from a binary stream and turns them
 * into engine actions for nodes. The type table is read first, because readActionData needs it to
 * know the kind of a value; values go into shared pools while the tree keeps their keys. Building
 * waits until an entry is asked for: getGameActionBy runs the registered creators, keeps the
 * result as a prototype and returns a clone. Creators and data may arrive in either order, but
 * both must be there before an action is requested.
 */
#include "veskCore/component/ui/action/VelaActionDataManager.h"

#include <tuple>

#include "eng/Action.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

// Returns a reference that outlives the call, so the string getters can hand back a default
// without a dangling temporary.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

// 0xAARRGGBB.
eng::Color4B colorFromInt32(uint32_t value) {
    // The casts keep the low eight bits of a shifted value: 0x80FF4000 gives red 255, green 64,
    // blue 0 and alpha 128.
    return eng::Color4B(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 24));
}

} // namespace

bool VelaActionDataManager::Vec2Less::operator()(const eng::Vec2& a, const eng::Vec2& b) const {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
}

bool VelaActionDataManager::Vec3Less::operator()(const eng::Vec3& a, const eng::Vec3& b) const {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

VelaActionDataManager::VelaActionDataManager() = default;
VelaActionDataManager::~VelaActionDataManager() = default;

// Empties what read fills, plus the prototypes built from it, which would otherwise answer for the
// ids of the next data. The creators stay registered.
void VelaActionDataManager::clearData() {
    _sourceTypes.clear();
    _controlActions.clear();
    _ints.clear();
    _strings.clear();
    _floats.clear();
    _vec2s.clear();
    _vec3s.clear();
    _actionCache.clear();
}

bool VelaActionDataManager::initWithFile(const std::string& path) {
    InputStream in(path);
    if (!read(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

bool VelaActionDataManager::read(InputStream& in) {
    clearData();
    const int types = in.ReadJInt16();
    // The count is checked before the loop, so a damaged number cannot drive a huge read.
    if (in.overran() || types < 0 || types > kMaxSourceTypes || !in.canHold(types, 4)) {
        clearData();
        return false;
    }
    for (int t = 0; t < types; ++t) {
        SourceActionType type;
        type.name = in.ReadStringUTF8();
        const int kinds = in.ReadJInt16();
        if (in.overran() || kinds < 0 || kinds > kMaxValues || !in.canHold(kinds, 2)) {
            clearData();
            return false;
        }
        for (int k = 0; k < kinds; ++k) type.elementTypes.push_back(in.ReadJInt16());
        _sourceTypes.push_back(std::move(type));
    }
    const int entries = in.ReadJInt16();
    // Three bytes is the smallest entry: a one-byte init flag and a two-byte action flag, neither
    // of them 1.
    if (in.overran() || entries < 0 || !in.canHold(entries, 3)) {
        clearData();
        return false;
    }
    for (int i = 0; i < entries; ++i) {
        ControlActionData entry;
        if (in.ReadInt8() == 1) {
            entry.hasInitData = true;
            entry.position.x = static_cast<float>(in.ReadJInt32());
            entry.position.y = static_cast<float>(in.ReadJInt32());
            // Scales are stored in hundredths, so 150 becomes 1.5; positions are whole units.
            entry.scaleX = static_cast<float>(in.ReadJInt32()) / 100.0f;
            entry.scaleY = static_cast<float>(in.ReadJInt32()) / 100.0f;
            entry.rotation3D.x = in.ReadJInt16();
            entry.rotation3D.y = in.ReadJInt16();
            entry.rotation3D.z = in.ReadJInt16();
            entry.color = colorFromInt32(in.ReadJUInt32());
        }
        if (in.ReadJInt16() == 1) {
            // The count starts at zero for an entry and is shared by its whole tree.
            int nodes = 0;
            if (!readActionData(in, entry.action, 0, nodes)) {
                clearData();
                return false;
            }
            entry.action.present = true;
            entry.hasAction = true;
        }
        if (in.overran()) {
            clearData();
            return false;
        }
        _controlActions.push_back(std::move(entry));
    }
    return true;
}

ActionValueKey VelaActionDataManager::readValue(InputStream& in, int16_t kind) {
    switch (kind) {
    case SourceActionType::Int32: return {ActionValuePool::Int, _ints.add(in.ReadJInt32())};
    case SourceActionType::Int16: return {ActionValuePool::Int, _ints.add(in.ReadJInt16())};
    case SourceActionType::Float:
        return {ActionValuePool::Float, _floats.add(static_cast<float>(in.ReadJInt32()) / 100.0f)};
    case SourceActionType::Vec2: {
        // The parts are read in separate statements because the evaluation order of function
        // arguments is unspecified, and x must come off the stream first.
        const float x = static_cast<float>(in.ReadJInt32());
        const float y = static_cast<float>(in.ReadJInt32());
        return {ActionValuePool::Vec2, _vec2s.add(eng::Vec2(x, y))};
    }
    case SourceActionType::Vec2Hundredths: {
        const float x = static_cast<float>(in.ReadJInt32()) / 100.0f;
        const float y = static_cast<float>(in.ReadJInt32()) / 100.0f;
        return {ActionValuePool::Vec2, _vec2s.add(eng::Vec2(x, y))};
    }
    case SourceActionType::Vec3: {
        const float x = static_cast<float>(in.ReadJInt32());
        const float y = static_cast<float>(in.ReadJInt32());
        const float z = static_cast<float>(in.ReadJInt32());
        return {ActionValuePool::Vec3, _vec3s.add(eng::Vec3(x, y, z))};
    }
    case SourceActionType::Text: return {ActionValuePool::Text, _strings.add(in.ReadStringUTF8())};
    // An unknown kind takes no bytes from the stream, so a new kind needs a case here as well as
    // an enum value.
    default: return {};
    }
}

// Reads one node and its subtree: type, value count, values, child count, children. depth may
// reach 32 and nodes 4096; going past either fails the whole read, which also bounds the later
// recursion in createGameActionBy.
bool VelaActionDataManager::readActionData(InputStream& in, ActionData& out, int depth, int& nodes) {
    if (depth > kMaxDepth || ++nodes > kMaxNodesPerEntry) return false;
    out.type = in.ReadJInt16();
    if (in.overran()) return false;
    // A negative type is an empty node and ends right here, with no counts after it.
    if (out.type < 0) return true;
    const int values = in.ReadJInt16();
    if (in.overran() || values < 0 || values > kMaxValues) return false;
    const SourceActionType* source =
        out.type < static_cast<int>(_sourceTypes.size()) ? &_sourceTypes[static_cast<std::size_t>(out.type)] : nullptr;
    for (int v = 0; v < values; ++v) {
        out.valueIndexes.push_back(readValue(in, source ? source->kindAt(static_cast<std::size_t>(v)) : int16_t(-1)));
        if (in.overran()) return false;
    }
    const int children = in.ReadJInt16();
    if (in.overran() || children < 0 || children > kMaxChildren || !in.canHold(children, 2)) return false;
    out.children.resize(static_cast<std::size_t>(children));
    for (ActionData& child : out.children) {
        if (!readActionData(in, child, depth + 1, nodes)) return false;
    }
    return true;
}

// Replaces a creator already held for the type; prototypes in _actionCache are not rebuilt.
void VelaActionDataManager::registActionCreaterFunc(int type, ActionCreaterFunc creater) {
    _creaters[type] = std::move(creater);
}

const std::string& VelaActionDataManager::getStringDataByFindIndex(int key) const {
    return _strings.get(key, emptyText());
}

// Returns null for a position past the end or a key of another pool, so a float key, say, is not
// looked up among the ints. The pointer leads into data and lasts while its value list is
// unchanged.
const ActionValueKey* VelaActionDataManager::valueAt(const ActionData& data, std::size_t position,
                                                     ActionValuePool pool) const {
    if (position >= data.valueIndexes.size()) return nullptr;
    const ActionValueKey& key = data.valueIndexes[position];
    return key.pool == pool ? &key : nullptr;
}

int VelaActionDataManager::getInt(const ActionData& data, std::size_t position) const {
    const ActionValueKey* key = valueAt(data, position, ActionValuePool::Int);
    return key ? getIntDataByFindIndex(key->key) : 0;
}

float VelaActionDataManager::getFloat(const ActionData& data, std::size_t position) const {
    const ActionValueKey* key = valueAt(data, position, ActionValuePool::Float);
    return key ? getFloatDataByFindIndex(key->key) : 0.0f;
}

eng::Vec2 VelaActionDataManager::getVec2(const ActionData& data, std::size_t position) const {
    const ActionValueKey* key = valueAt(data, position, ActionValuePool::Vec2);
    return key ? getVec2DataByFindIndex(key->key) : eng::Vec2();
}

eng::Vec3 VelaActionDataManager::getVec3(const ActionData& data, std::size_t position) const {
    const ActionValueKey* key = valueAt(data, position, ActionValuePool::Vec3);
    return key ? getVec3DataByFindIndex(key->key) : eng::Vec3();
}

const std::string& VelaActionDataManager::getString(const ActionData& data, std::size_t position) const {
    const ActionValueKey* key = valueAt(data, position, ActionValuePool::Text);
    return key ? getStringDataByFindIndex(key->key) : emptyText();
}

// Builds depth first, so a creator gets finished children. A child that yields null is left out:
// of three children with the second unbuildable, the parent gets two, and positions no longer
// match data.children.
eng::FiniteTimeAction* VelaActionDataManager::createGameActionBy(const ActionData& data) {
    std::vector<eng::FiniteTimeAction*> children;
    for (const ActionData& child : data.children) {
        if (eng::FiniteTimeAction* built = createGameActionBy(child)) children.push_back(built);
    }
    auto creater = _creaters.find(data.type);
    if (creater == _creaters.end() || !creater->second) return nullptr;
    return creater->second(data, children);
}

// Failures are not cached, so an id whose creator is registered later can still be built.
eng::FiniteTimeAction* VelaActionDataManager::getGameActionBy(int id) {
    auto cached = _actionCache.find(id);
    if (cached == _actionCache.end()) {
        if (id < 0 || static_cast<std::size_t>(id) >= _controlActions.size()) return nullptr;
        const ControlActionData& entry = _controlActions[static_cast<std::size_t>(id)];
        if (!entry.hasAction) return nullptr;
        eng::FiniteTimeAction* built = createGameActionBy(entry.action);
        if (!built) return nullptr;
        cached = _actionCache.emplace(id, built).first;
    }
    // The prototype itself is not run; a clone per call lets several nodes run the same entry.
    return static_cast<eng::FiniteTimeAction*>(cached->second->clone());
}

bool VelaActionDataManager::setInitDataTo(eng::Node* node, int id) const {
    if (!node || id < 0 || static_cast<std::size_t>(id) >= _controlActions.size()) return false;
    const ControlActionData& entry = _controlActions[static_cast<std::size_t>(id)];
    if (!entry.hasInitData) return false;
    // The position is an offset added to the current one, while the other values replace theirs.
    // With an offset of (10, 0), a node at x 100 goes to 110, and to 120 on a second call.
    node->setPosition(node->getPosition() + entry.position);
    node->setColor(eng::Color3B(entry.color.r, entry.color.g, entry.color.b));
    node->setOpacity(entry.color.a);
    node->setScale(entry.scaleX, entry.scaleY);
    node->setRotation3D(entry.rotation3D);
    return true;
}

// Init data is applied first and its result ignored, so an entry without an action can still place
// the node. wrap may replace the action or return null to run nothing; a negative tag leaves the
// action's tag alone.
void VelaActionDataManager::runActionByNodeBy(eng::Node* node, int id, const ActionWrapFunc& wrap, int tag) {
    if (!node || id < 0 || static_cast<std::size_t>(id) >= _controlActions.size()) return;
    setInitDataTo(node, id);
    eng::Action* action = getGameActionBy(id);
    if (!action) return;
    if (wrap) action = wrap(action);
    if (!action) return;
    if (tag >= 0) action->setTag(tag);
    node->runAction(action);
}

} // namespace qk
