/*
 * Reads the two binary layout files into lookup tables and answers queries on them. A read clears
 * its own half of the data first and clears it again on failure, so a caller sees a whole file or
 * nothing. Form elements are kept both as flat value rows, addressed by form and element index,
 * and as a tree linked by parent names once a form's elements are read. Control settings go into
 * typed pools while the controls hold keys, and the getters that take a control check the pool
 * before they fetch.
 */
#include "veskCore/component/ui/UILayoutData.h"

#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

// A static string gives callers that return a reference something that outlives the call; a
// temporary would dangle.
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

// A count read from the file, refused when negative, above the cap or larger
// than what is left could hold (every record takes at least minBytes).
bool readCount(InputStream& in, int cap, std::size_t minBytes, int& count) {
    // Checked before a loop or an allocation relies on it. With 48 bytes per element and 480 bytes
    // left, a count of 10 passes and 11 is refused. A refused count is set to 0, and a minBytes of
    // 0 leaves out the size check.
    count = in.ReadJInt16();
    if (in.overran() || count < 0 || count > cap || (minBytes > 0 && !in.canHold(count, minBytes))) {
        count = 0;
        return false;
    }
    return true;
}

// Name, parent name and 22 values.
constexpr std::size_t kMinElementBytes = 2 + 2 + 22 * 2;
// Bounds the walk up the parents, which is also what ends it on a cycle.
constexpr int kMaxTreeDepth = 64;

// A node hangs under the node its parent name names, or under the root with
// an empty parent name. Nodes whose chain of parents does not reach the root
// (a missing parent, a cycle, a chain too deep) are left out.
void linkTree(BlockTreeData& root, std::map<std::string, std::unique_ptr<BlockTreeData>>& nodes) {
    // Remembers the verdict for names already walked, so that a later walk stops as soon as it
    // meets one of them.
    std::map<std::string, bool> reaches;
    for (const auto& entry : nodes) {
        std::vector<std::string> chain;
        std::string name = entry.first;
        bool ok = false;
        // Climbs from the node towards the root. If c names b, b names a and a has no parent name,
        // the chain c, b, a is good. If a names b and b names a, the walk goes round until the
        // depth limit and ok stays false.
        for (int depth = 0; depth <= kMaxTreeDepth; ++depth) {
            auto known = reaches.find(name);
            if (known != reaches.end()) {
                ok = known->second;
                break;
            }
            auto node = nodes.find(name);
            // The parent name has no node, so everything collected in the chain is cut off from
            // the root.
            if (node == nodes.end()) break;
            chain.push_back(name);
            if (node->second->parentName.empty()) {
                ok = true;
                break;
            }
            name = node->second->parentName;
        }
        // The verdict holds for the whole chain, since its members all lead to the same end.
        for (const std::string& link : chain) reaches[link] = ok;
    }
    // Plain pointers are taken before any node is moved. Moving a unique_ptr leaves the node at
    // its address, so they still work after the map entries have been emptied.
    std::map<std::string, BlockTreeData*> byName;
    for (auto& entry : nodes) byName[entry.first] = entry.second.get();
    for (auto& entry : nodes) {
        // Nodes skipped here stay in the local map and are destroyed with it. For those that pass,
        // the parent is known to exist, so byName gives no null.
        if (!reaches[entry.first]) continue;
        BlockTreeData* parent = entry.second->parentName.empty() ? &root : byName[entry.second->parentName];
        parent->children[entry.first] = std::move(entry.second);
    }
}

} // namespace

void UILayoutData::clearForms() {
    _aniFiles.clear();
    _groupNames.clear();
    _forms.clear();
    _values.clear();
    _indexes.clear();
    _trees.clear();
}

// The pools go together with the controls, because the stored values are keys into these pools and
// mean nothing without them.
void UILayoutData::clearControls() {
    _controlData.clear();
    _types.clear();
    _strings.clear();
    _ints.clear();
    _uints.clear();
    _floats.clear();
}

// A failure part way through leaves no forms at all, neither the half-read ones nor those of an
// earlier load.
bool UILayoutData::readForms(InputStream& in) {
    clearForms();
    if (readFormsFrom(in)) return true;
    clearForms();
    return false;
}

bool UILayoutData::readFormsFrom(InputStream& in) {
    int count = 0;
    if (!readCount(in, kMaxValues * 64, 2, count)) return false;
    for (int i = 0; i < count && !in.overran(); ++i) _aniFiles.push_back(in.ReadStringUTF8());

    if (!readCount(in, kMaxValues * 64, 4, count)) return false;
    for (int i = 0; i < count && !in.overran(); ++i) {
        int k = 0;
        if (!readCount(in, kMaxValues, 2, k)) return false;
        // Steps over k 16-bit numbers to reach the group's name: a k of 5 skips 10 bytes. Only the
        // name is kept.
        in.Skip(2L * k);
        _groupNames.push_back(in.ReadStringUTF8());
    }

    if (!readCount(in, kMaxForms, 4, count)) return false;
    for (int f = 0; f < count && !in.overran(); ++f) {
        int elements = 0;
        // The element count stands before the form's name in the file, so these two reads cannot
        // be swapped.
        if (!readCount(in, kMaxElements, kMinElementBytes, elements)) return false;
        const std::string formName = in.ReadStringUTF8();
        auto root = std::make_unique<BlockTreeData>();
        root->name = formName;
        std::map<std::string, std::unique_ptr<BlockTreeData>> nodes;
        std::vector<std::array<int16_t, FormDataCount>> values;
        auto& indexes = _indexes[formName];
        UIFormRecord record{formName, {}};
        for (int e = 0; e < elements && !in.overran(); ++e) {
            const std::string name = in.ReadStringUTF8();
            const std::string parent = in.ReadStringUTF8();
            std::array<int16_t, FormDataCount> v;
            // Marks values the file does not give. Elements whose kind is not 3 keep -1 in slots
            // 22 to 24.
            v.fill(-1);
            for (int i = 0; i < 22; ++i) v[i] = in.ReadJInt16();
            // Only this kind has three more values in the file. Reading them for another kind, or
            // leaving them out here, would shift everything that follows.
            if (v[FormDataKind] == 3) {
                for (int i = 22; i < 25; ++i) v[i] = in.ReadJInt16();
            }
            // Tested before the row is stored, so values read past the end are not kept.
            if (in.overran()) return false;
            values.push_back(v);
            record.elements.emplace_back(name, parent);
            // Element 0 gets a value row and an index but no tree node; the root created above,
            // named after the form, stands at the top instead.
            if (e > 0) {
                auto node = std::make_unique<BlockTreeData>();
                node->name = name;
                node->parentName = parent;
                nodes[name] = std::move(node);
            }
            // emplace keeps the first index when a name is repeated. Elements without a name can
            // be reached only by number.
            if (!name.empty()) indexes.emplace(name, UIDataIndex{f, e, parent});
        }
        // Runs after the element loop because a child may come before its parent in the file.
        linkTree(*root, nodes);
        // One push per form keeps the form number f equal to its position in _values, which the
        // stored indexes rely on.
        _values.push_back(std::move(values));
        _forms.push_back(std::move(record));
        _trees[formName] = std::move(root);
    }
    return !in.overran();
}

bool UILayoutData::readControls(InputStream& in) {
    clearControls();
    if (readControlsFrom(in)) return true;
    clearControls();
    return false;
}

// The types come first because they give the kinds by which the controls' values are decoded.
bool UILayoutData::readControlsFrom(InputStream& in) {
    int count = 0;
    if (!readCount(in, kMaxControlTypes, 4, count)) return false;
    for (int t = 0; t < count && !in.overran(); ++t) {
        UISourceControlType type;
        type.name = in.ReadStringUTF8();
        int kinds = 0;
        if (!readCount(in, kMaxValues, 2, kinds)) return false;
        for (int k = 0; k < kinds; ++k) type.kinds.push_back(in.ReadJInt16());
        _types.push_back(std::move(type));
    }

    if (!readCount(in, kMaxForms, 4, count)) return false;
    for (int f = 0; f < count && !in.overran(); ++f) {
        const std::string formName = in.ReadStringUTF8();
        int elements = 0;
        if (!readCount(in, kMaxElements, 4, elements)) return false;
        UIControlDataMap& map = _controlData[formName];
        for (int e = 0; e < elements && !in.overran(); ++e) {
            const std::string name = in.ReadStringUTF8();
            UISourceControlData data;
            data.type = in.ReadJInt16();
            // A negative type has no value list in the file, so nothing more is read and the
            // values stay empty.
            if (data.type >= 0) {
                // Without the type's kinds the length of the values is unknown and the rest could
                // not be read in step, so the whole read fails.
                if (data.type >= static_cast<int>(_types.size())) return false;
                const std::vector<int16_t>& kinds = _types[static_cast<std::size_t>(data.type)].kinds;
                int v = 0;
                // A control may give fewer values than its type has kinds, but not more. The size
                // check is off because a value of unknown kind takes no bytes; the loop stops on
                // an overrun instead.
                if (!readCount(in, kMaxValues, 0, v) || v > static_cast<int>(kinds.size())) return false;
                for (int i = 0; i < v && !in.overran(); ++i) {
                    UIValueKey key;
                    switch (static_cast<UIControlValueKind>(kinds[static_cast<std::size_t>(i)])) {
                    case UIControlValueKind::String: key = {UIValuePool::String, _strings.add(in.ReadStringUTF8())}; break;
                    case UIControlValueKind::Int32: key = {UIValuePool::Int, _ints.add(in.ReadJInt32())}; break;
                    case UIControlValueKind::Int16:
                    case UIControlValueKind::Int16B: key = {UIValuePool::Int, _ints.add(in.ReadJInt16())}; break;
                    case UIControlValueKind::UInt32: key = {UIValuePool::UInt, _uints.add(in.ReadJUInt32())}; break;
                    case UIControlValueKind::Float:
                        // Floats are stored as whole hundredths: 150 in the file becomes 1.5.
                        key = {UIValuePool::Float, _floats.add(static_cast<float>(in.ReadJInt32()) / 100.0f)};
                        break;
                    default: break;
                    }
                    // Pushed even for an unknown kind, with pool None, so that later values keep
                    // their positions.
                    data.values.push_back(key);
                }
            }
            if (in.overran()) return false;
            // If a name occurs twice in a form, the later data replaces the earlier.
            map[name] = std::move(data);
        }
    }
    return !in.overran();
}

const std::string& UILayoutData::getAniFileNameByUIAniID(int id) const {
    // Static because the function returns a reference; an id out of range gives this name instead
    // of failing.
    static const std::string unknown = "unknownFile";
    if (id < 0 || static_cast<std::size_t>(id) >= _aniFiles.size()) return unknown;
    return _aniFiles[static_cast<std::size_t>(id)];
}

// Any index out of range gives 0, whereas a value the file did not supply reads as -1.
int UILayoutData::getBlockDataByType(int formIndex, int elementIndex, int valueIndex) const {
    if (formIndex < 0 || static_cast<std::size_t>(formIndex) >= _values.size()) return 0;
    const auto& form = _values[static_cast<std::size_t>(formIndex)];
    if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= form.size()) return 0;
    if (valueIndex < 0 || valueIndex >= FormDataCount) return 0;
    return form[static_cast<std::size_t>(elementIndex)][static_cast<std::size_t>(valueIndex)];
}

// An unknown form or element yields the indexes -1 and -1, which the overload above turns into 0.
int UILayoutData::getBlockDataByType(const std::string& form, const std::string& element, int valueIndex) const {
    const UIDataIndex index = getDataIndex(form, element);
    return getBlockDataByType(index.formIndex, index.elementIndex, valueIndex);
}

eng::Rect UILayoutData::getBlockRect(const std::string& form, const std::string& element) const {
    const UIDataIndex index = getDataIndex(form, element);
    // Gives a default rectangle for an unknown element instead of going on to look up its values.
    if (index.formIndex < 0) return eng::Rect();
    auto value = [&](int i) { return static_cast<float>(getBlockDataByType(index.formIndex, index.elementIndex, i)); };
    return eng::Rect(value(FormDataX), value(FormDataY), value(FormDataWidth), value(FormDataHeight));
}

std::string UILayoutData::getBlockFatherName(const std::string& form, const std::string& element) const {
    return getDataIndex(form, element).parentName;
}

UIDataIndex UILayoutData::getDataIndex(const std::string& form, const std::string& element) const {
    auto f = _indexes.find(form);
    if (f == _indexes.end()) return {};
    auto e = f->second.find(element);
    return e == f->second.end() ? UIDataIndex{} : e->second;
}

const BlockTreeData* UILayoutData::getFormTree(const std::string& form) const {
    auto found = _trees.find(form);
    return found == _trees.end() ? nullptr : found->second.get();
}

namespace {

// Looks at the direct children first, then goes down into them in name order. The starting node
// itself is not compared, so a form's root is not found by its own name.
const BlockTreeData* findInTree(const BlockTreeData& node, const std::string& element, int depth) {
    if (depth > 64) return nullptr;
    auto direct = node.children.find(element);
    if (direct != node.children.end()) return direct->second.get();
    for (const auto& child : node.children) {
        if (const BlockTreeData* found = findInTree(*child.second, element, depth + 1)) return found;
    }
    return nullptr;
}

} // namespace

const BlockTreeData* UILayoutData::getBlockTreeDataByName(const std::string& form, const std::string& element) const {
    const BlockTreeData* root = getFormTree(form);
    return root ? findInTree(*root, element, 0) : nullptr;
}

const UIControlDataMap* UILayoutData::getControlDataMap(const std::string& form) const {
    auto found = _controlData.find(form);
    return found == _controlData.end() ? nullptr : &found->second;
}

const UISourceControlData* UILayoutData::getControlData(const std::string& form, const std::string& element) const {
    const UIControlDataMap* map = getControlDataMap(form);
    if (!map) return nullptr;
    auto found = map->find(element);
    return found == map->end() ? nullptr : &found->second;
}

const std::string& UILayoutData::getControlStringDataByFindIndex(int key) const {
    return _strings.get(key, emptyString());
}

// A key counts only within its own pool: key 3 among the ints and key 3 among the strings are
// unrelated values. The pool must match before the key is used, and the pointer returned lives
// only as long as data.
const UIValueKey* UILayoutData::valueAt(const UISourceControlData& data, std::size_t position, UIValuePool pool) {
    if (position >= data.values.size()) return nullptr;
    const UIValueKey& key = data.values[position];
    return key.pool == pool ? &key : nullptr;
}

// Falls back in three cases: the position is past the end of the list, the value is of another
// pool, or the pool does not have the key.
int UILayoutData::getInt(const UISourceControlData& data, std::size_t position, int fallback) const {
    const UIValueKey* key = valueAt(data, position, UIValuePool::Int);
    return key && _ints.has(key->key) ? _ints.get(key->key, fallback) : fallback;
}

uint32_t UILayoutData::getUInt(const UISourceControlData& data, std::size_t position, uint32_t fallback) const {
    const UIValueKey* key = valueAt(data, position, UIValuePool::UInt);
    return key && _uints.has(key->key) ? _uints.get(key->key, fallback) : fallback;
}

float UILayoutData::getFloat(const UISourceControlData& data, std::size_t position, float fallback) const {
    const UIValueKey* key = valueAt(data, position, UIValuePool::Float);
    return key && _floats.has(key->key) ? _floats.get(key->key, fallback) : fallback;
}

// Returns a copy, so unlike a reference into the pool it stays valid after the controls are
// cleared.
std::string UILayoutData::getString(const UISourceControlData& data, std::size_t position) const {
    const UIValueKey* key = valueAt(data, position, UIValuePool::String);
    return key ? _strings.get(key->key, emptyString()) : std::string();
}

} // namespace qk
