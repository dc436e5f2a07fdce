/*
 * Holds the parsed particle file and turns its named records into live nodes and actions. Building
 * a group creates its layers, their emitters and the emitters' children, and starts the path each
 * group or layer names. Paths become action sequences whose variances are rolled when the action
 * is built, and whose points may fire events. Events go through a table of callbacks by kind, and
 * the default group callback comes back here to build a nested group, which is why groups carry a
 * depth. The file must be loaded first, since lookups in empty maps return null.
 */
#include "veskCore/component/particle/ExtendParticleDataManager.h"

#include <algorithm>

#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/particle/ExtendParticleReader.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"

namespace qk {

namespace {

constexpr int kSoundEvent = 0;
constexpr int kGroupEvent = 1;
// Each repetition of a re-randomised path is an action of its own.
constexpr int32_t kMaxRandomisedRepeats = 256;
// Keeps the count finite and positive for the unsigned conversion in runPathToNode(): 1048576 at
// most.
constexpr int32_t kMaxRepeats = 1 << 20;

// Spreads a value evenly to both sides: 10 with variance 2 gives something from 8 to 12. Each call
// rolls anew, so call it once per quantity and keep the result.
float vary(float value, float variance) { return value + variance * float(eng::random()->randomMinus1To1()); }

// The pointer leads into the map itself, so it must not be kept across a reload or clear().
template <class Map>
const typename Map::mapped_type* find(const Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Lists every descendant of an emitter as its chain of names plus its z order, parents before
// their children. For a child "a" that holds "b" the result is {a}, then {a, b}; the emitter
// passed in is not listed. The prefix is shared by the whole recursion, so each push needs its
// matching pop before the next sibling.
void collectChildPaths(const ParticleEmitterEditorData& e, std::vector<std::string>& prefix,
                       std::vector<std::pair<std::vector<std::string>, int>>& out) {
    for (const auto& [name, child] : e.children) {
        prefix.push_back(name);
        out.emplace_back(prefix, child.zOrder);
        collectChildPaths(child, prefix, out);
        prefix.pop_back();
    }
}

// Where a node of a group starts, which is also where its paths start from.
void place(ParticleNode* node, ParticleGroup* owner, const eng::Vec2& at) {
    node->setOwner(owner);
    node->setPosition(at);
    node->setOriginPosition(at);
}

// An ease type outside the known range yields null from createEaseAction(); the action then runs
// without easing instead of being lost.
eng::ActionInterval* easeOrSelf(int type, eng::ActionInterval* action) {
    eng::ActionInterval* eased = ExtendParticleDataManager::createEaseAction(type, action);
    return eased ? eased : action;
}

} // namespace

bool ExtendParticleDataManager::initWithFile(const std::string& path) {
    return loadPackedFile(path, [this](InputStream& s) { return initWithStream(s); });
}

bool ExtendParticleDataManager::initWithStream(InputStream& stream) {
    _editor = false;
    const bool ok = readExtendParticleFile(stream, _file);
    // Done even when the read failed. It puts the built-in handlers back after clear() and
    // replaces whatever was registered for these two kinds, while handlers of other kinds survive
    // a reload.
    registerDefaultCallbacks();
    return ok;
}

void ExtendParticleDataManager::clear() {
    _file = ExtendParticleFile();
    // Drops custom handlers as well as the built-in ones; only the latter return with the next
    // load.
    _callbacks.clear();
}

void ExtendParticleDataManager::registerDefaultCallbacks() {
    registGlobleParticleEventCallBack(kSoundEvent, [](int, const std::string&, int, float, const std::string& text,
                                                      eng::Node*, eng::Node*, float, float) {
        if (!text.empty()) SoundManager::getInstance()->playSound(text, false, 1.0f);
    });
    registGlobleParticleEventCallBack(kGroupEvent, [this](int, const std::string& name, int intValue, float,
                                                          const std::string&, eng::Node*, eng::Node* reference,
                                                          float x, float y) {
        // The new group becomes a sibling of the reference node, so a node without a parent has
        // nowhere to put it.
        if (!reference || !reference->getParent()) return;
        auto* particleNode = dynamic_cast<ParticleNode*>(reference);
        // A reference that is not a particle node, or has no owner, counts as no origin: the new
        // group starts at depth 0.
        ParticleGroup* from = particleNode ? particleNode->getOwner() : nullptr;
        ParticleGroup* group = createNestedParticleGroup(name, eng::Vec2(x, y), from);
        if (!group) return;
        group->setTag(kEventGroupTag);
        // The event's integer is a z offset from the reference: at z 5, a value of -1 puts the
        // group at 4, behind it.
        reference->getParent()->addChild(group, reference->getLocalZOrder() + intValue);
    });
}

bool ExtendParticleDataManager::isParticleGroupExist(const std::string& name) const {
    return _file.groups.count(name) != 0;
}

ParticleGroup* ExtendParticleDataManager::createParticleGroupByName(const std::string& name) {
    const ParticleGroupEditorData* data = find(_file.groups, name);
    return data ? buildGroup(*data, eng::Vec2(data->x, data->y), 0) : nullptr;
}

ParticleGroup* ExtendParticleDataManager::createParticleGroupByName(const std::string& name,
                                                                    const eng::Vec2& position) {
    const ParticleGroupEditorData* data = find(_file.groups, name);
    return data ? buildGroup(*data, position, 0) : nullptr;
}

// Builds a group on behalf of another one and stops endless spawning. A group naming itself is
// refused at once; a longer loop, such as A spawning B spawning A, passes the name test and is
// ended by the depth limit, since every nested group is one deeper than its source.
ParticleGroup* ExtendParticleDataManager::createNestedParticleGroup(const std::string& name,
                                                                    const eng::Vec2& position,
                                                                    const ParticleGroup* from) {
    const ParticleGroupEditorData* data = find(_file.groups, name);
    if (!data) return nullptr;
    const int depth = from ? from->getDepth() + 1 : 0;
    if (from && from->getGroupName() == name) {
        eng::log("particle: group %s spawns itself; skipped", name.c_str());
        return nullptr;
    }
    if (depth > kMaxGroupDepth) {
        eng::log("particle: group %s nested %d deep; skipped", name.c_str(), depth);
        return nullptr;
    }
    return buildGroup(*data, position, depth);
}

ParticleGroup* ExtendParticleDataManager::buildGroup(const ParticleGroupEditorData& data,
                                                     const eng::Vec2& position, int depth) {
    ParticleGroup* group = ParticleGroup::create(data.name, depth);
    if (!group) return nullptr;
    // A group is its own owner, while its layers and emitters point to the group. The origin must
    // be set before runPathToNode(), which measures the path's start from it.
    place(group, group, position);
    group->setLocalZOrder(data.zOrder);
    group->setPathName(data.pathName);
    runPathToNode(data.pathName, group);
    for (const auto& [layerName, layerData] : data.layers) {
        ParticleLayer* layer = ParticleLayer::create();
        if (!layer) continue;
        place(layer, group, eng::Vec2(layerData.x, layerData.y));
        layer->setPathName(layerData.pathName);
        runPathToNode(layerData.pathName, layer);
        for (const auto& [emitterName, emitterData] : layerData.emitters) {
            ParticleSystemQuadExtend* emitter = ParticleSystemQuadExtend::create();
            if (!emitter) continue;
            place(emitter, group, eng::Vec2(emitterData.x, emitterData.y));
            emitter->setName(emitterName);
            // An emitter whose data cannot be loaded is left out without being attached; the rest
            // of the layer is still built.
            if (!emitter->initWithExtendParticalDataNamePath(emitterData.fullPath)) continue;
            std::vector<std::string> prefix;
            std::vector<std::pair<std::vector<std::string>, int>> children;
            collectChildPaths(emitterData, prefix, children);
            // Children are added in the collected order, so each parent exists before anything is
            // placed beneath it.
            for (const auto& [parts, z] : children) emitter->addParticleSystem(parts, z);
            layer->addEmitter(emitterName, emitter, emitterData.zOrder);
        }
        group->addLayer(layerName, layer, layerData.zOrder);
    }
    return group;
}

const ExtendParticleData* ExtendParticleDataManager::getParticleDataByNamePath(const std::string& path) const {
    return find(_file.particleData, path);
}
const ParticleDynamicTextrueData* ExtendParticleDataManager::getParticleDynamicTextrueData(
    const std::string& name) const {
    return find(_file.dynamicTextures, name);
}
const ParticleClipTextureData* ExtendParticleDataManager::getParticleClipTextureData(const std::string& name) const {
    return find(_file.clipTextures, name);
}
const ParticleCustomCreateZoneData* ExtendParticleDataManager::getRandomCustomParticleCreateZoneData(
    const std::string& name) const {
    return find(_file.createZones, name);
}
bool ExtendParticleDataManager::isPackedDataExist(const std::string& name) const { return _file.packs.count(name) != 0; }
const PackedInfo* ExtendParticleDataManager::getPackedData(const std::string& name) const {
    return find(_file.packs, name);
}
const PathData* ExtendParticleDataManager::getPathData(const std::string& name) const {
    return find(_file.paths, name);
}
bool ExtendParticleDataManager::isPathDataExist(const std::string& name) const { return _file.paths.count(name) != 0; }

// One callback per kind: a later registration replaces the earlier one.
void ExtendParticleDataManager::registGlobleParticleEventCallBack(int kind, EventCallback callback) {
    _callbacks[kind] = std::move(callback);
}

ExtendParticleDataManager::EventCallback ExtendParticleDataManager::getGlobleParticleEventCallBack(int kind) const {
    auto it = _callbacks.find(kind);
    return it == _callbacks.end() ? EventCallback() : it->second;
}

bool ExtendParticleDataManager::isGlobleParticleEventCallBackRegisted(int kind) const {
    auto it = _callbacks.find(kind);
    // An empty function can be stored under a kind, so having an entry is not enough to count as
    // registered.
    return it != _callbacks.end() && it->second;
}

void ExtendParticleDataManager::fireEvent(const EventData& event, eng::Node* node, eng::Node* owner,
                                          const eng::Vec2& at) const {
    // The kind is stored as a float and truncated to the integer key.
    const int kind = int(event.kind);
    // Works on a copy, so a callback may register a new handler for its own kind, or clear the
    // table, while it is still running.
    EventCallback callback = getGlobleParticleEventCallBack(kind);
    if (callback) callback(kind, event.name, event.intValue, event.floatValue, event.text, node, owner, at.x, at.y);
}

// Puts the node at its origin plus the path's varied offset and starts the path from there. Does
// nothing for an empty name, an unknown path or one without points, leaving the node where it is.
// A particle node uses its stored origin, not its current position, so starting a path again does
// not add to the distance already travelled.
void ExtendParticleDataManager::runPathToNode(const std::string& pathName, eng::Node* node) {
    if (!node || pathName.empty()) return;
    const PathData* path = getPathData(pathName);
    if (!path || path->points.empty()) return;
    auto* particleNode = dynamic_cast<ParticleNode*>(node);
    const eng::Vec2 origin = particleNode ? particleNode->getOriginPosition() : node->getPosition();
    node->setPosition(origin + eng::Vec2(vary(path->x, path->xVar), vary(path->y, path->yVar)));
    node->setPositionZ(vary(path->z, path->zVar));

    // A count of zero or below still plays the path once.
    const int32_t repeats = std::min(std::max(1, path->repeatCount), kMaxRepeats);
    eng::ActionInterval* action = nullptr;
    if (!path->repeatForever) {
        if (path->reRandomise) {
            std::vector<eng::FiniteTimeAction*> list;
            // Each pass is built separately so that it rolls its own variances, which costs one
            // set of actions per pass; hence the lower cap here. The passes follow one another
            // without returning to the origin.
            for (int32_t i = 0; i < std::min(repeats, kMaxRandomisedRepeats); ++i) list.push_back(buildPathAction(*path, node));
            action = eng::Sequence::create(list);
        } else {
            // Built once, so every repetition replays the same rolled values.
            action = eng::Repeat::create(buildPathAction(*path, node), unsigned(repeats));
        }
    } else if (!path->reRandomise) {
        action = eng::RepeatForever::create(buildPathAction(*path, node));
    } else {
        eng::WeakRef<eng::Node> weak(node);
        // Each lap ends by calling runPathToNode() again, which rolls new values and returns the
        // node to its origin. The lambda keeps the name rather than the path's address, so after a
        // reload the next lap uses the new data, or stops if the path is gone. The weak reference
        // lets it end quietly when the node no longer exists.
        action = eng::Sequence::create(buildPathAction(*path, node), eng::CallFunc::create([this, pathName, weak]() {
            if (eng::Node* n = weak.get()) runPathToNode(pathName, n);
        }));
    }
    if (!action) return;
    action->setTag(kPathActionTag);
    node->runAction(action);
}

eng::ActionInterval* ExtendParticleDataManager::getPathAction(const std::string& pathName, eng::Node* node) {
    const PathData* path = getPathData(pathName);
    return path && !path->points.empty() ? buildPathAction(*path, node) : nullptr;
}

// Makes one step per point and chains them. A point with only a move becomes that move; one with
// transforms or events becomes a spawn that runs them side by side, all with the same rolled
// duration, so the step ends together.
eng::ActionInterval* ExtendParticleDataManager::buildPathAction(const PathData& path, eng::Node* node) {
    std::vector<eng::FiniteTimeAction*> steps;
    eng::WeakRef<eng::Node> weak(node);
    for (const PathPointData& p : path.points) {
        // A large variance can push the roll below zero; 0.5 with variance 1 may give -0.4, which
        // becomes 0.
        const float duration = std::max(0.f, vary(p.duration, p.durationVar));
        const auto& m = p.move;
        eng::ActionInterval* move = nullptr;
        if (p.moveKind == PathPointData::BezierBy) {
            eng::BezierConfig config;
            // Each variance lies three places after its value: an end x of 100 in m[0] with 20 in
            // m[3] lands between 80 and 120. The curve is flat, so the z entries are not used
            // here.
            config.end = eng::Vec2(vary(m[0], m[3]), vary(m[1], m[4]));
            config.control1 = eng::Vec2(vary(m[6], m[9]), vary(m[7], m[10]));
            config.control2 = eng::Vec2(vary(m[12], m[15]), vary(m[13], m[16]));
            move = eng::BezierBy::create(duration, config);
        } else if (p.moveKind == PathPointData::MoveBy) {
            move = eng::MoveBy::create(duration, eng::Vec3(vary(m[0], m[3]), vary(m[1], m[4]), vary(m[2], m[5])));
        } else {
            // An unknown move kind still takes up its time, so the later points keep their
            // schedule.
            move = eng::DelayTime::create(duration);
        }
        move = easeOrSelf(p.moveEase, move);
        const bool extra = p.rotation.enabled || p.scale.enabled || p.skew.enabled || !p.events.empty();
        if (!extra) {
            steps.push_back(move);
            continue;
        }
        std::vector<eng::FiniteTimeAction*> parts{move};
        auto value = [](const PathTransformData& t, std::size_t i) { return vary(t.values[i], t.variances[i]); };
        if (p.rotation.enabled) {
            const eng::Vec3 angles(value(p.rotation, 0), value(p.rotation, 1), value(p.rotation, 2));
            // 0 means the values are the final state and anything else means they are a change
            // from the current one. The cast gives both branches of the conditional a common type;
            // scale and skew below follow the same pattern.
            eng::ActionInterval* rotate = p.rotation.toOrBy == 0
                                              ? static_cast<eng::ActionInterval*>(eng::RotateTo::create(duration, angles))
                                              : eng::RotateBy::create(duration, angles);
            parts.push_back(easeOrSelf(p.rotation.ease, rotate));
        }
        if (p.scale.enabled) {
            const float sx = value(p.scale, 0), sy = value(p.scale, 1), sz = value(p.scale, 2);
            eng::ActionInterval* scale = p.scale.toOrBy == 0
                                             ? static_cast<eng::ActionInterval*>(eng::ScaleTo::create(duration, sx, sy, sz))
                                             : eng::ScaleBy::create(duration, sx, sy, sz);
            parts.push_back(easeOrSelf(p.scale.ease, scale));
        }
        if (p.skew.enabled) {
            const float kx = value(p.skew, 0), ky = value(p.skew, 1);
            eng::ActionInterval* skew = p.skew.toOrBy == 0
                                            ? static_cast<eng::ActionInterval*>(eng::SkewTo::create(duration, kx, ky))
                                            : eng::SkewBy::create(duration, kx, ky);
            parts.push_back(easeOrSelf(p.skew.ease, skew));
        }
        for (const EventData& event : p.events) {
            // Events run alongside the move rather than waiting for it to end. The event is
            // captured by copy, as the action may outlive the loaded path data. The node is passed
            // as both node and reference, so a group event adds its group next to this node.
            parts.push_back(eng::CallFunc::create([this, event, weak]() {
                if (eng::Node* n = weak.get()) fireEvent(event, n, n, n->getPosition());
            }));
        }
        steps.push_back(eng::Spawn::create(parts));
    }
    eng::ActionInterval* sequence = eng::Sequence::create(steps);
    // The path's own ease bends the timing of the whole chain, on top of the eases already applied
    // to the single steps.
    return sequence ? easeOrSelf(path.ease, sequence) : nullptr;
}

eng::ActionInterval* ExtendParticleDataManager::createEaseAction(int easeType, eng::ActionInterval* action) {
    using K = eng::EaseKind;
    // In, in-out, out of each curve, in the data's order.
    static const K kinds[] = {
        K::BackIn,        K::BackInOut,        K::BackOut,        K::BounceIn,    K::BounceInOut,    K::BounceOut,
        K::CircleIn,      K::CircleInOut,      K::CircleOut,      K::CubicIn,     K::CubicInOut,     K::CubicOut,
        K::ElasticIn,     K::ElasticInOut,     K::ElasticOut,     K::ExponentialIn, K::ExponentialInOut,
        K::ExponentialOut, K::QuadraticIn,     K::QuadraticInOut, K::QuadraticOut, K::QuarticIn,  K::QuarticInOut,
        K::QuarticOut,    K::QuinticIn,        K::QuinticInOut,   K::QuinticOut,  K::SineIn,         K::SineInOut,
        K::SineOut,
    };
    // Null marks a missing action or unknown type, while type 0 returns the action unchanged, so
    // callers can tell a bad type from no easing.
    if (!action || easeType < 0 || easeType > int(EaseType::Last)) return nullptr;
    if (easeType == 0) return action;
    // Types start at 1 and the table at 0: type 1 is BackIn, type 4 BounceIn, type 30 SineOut. The
    // table's order is part of the data format, so an entry must not be moved. The elastic period
    // is passed for every kind.
    return eng::createEase(kinds[easeType - 1], action, eng::kDefaultElasticPeriod);
}

} // namespace qk
