/*
 * Parses packed game tables and serves their cells, and also keeps system variables with change
 * listeners and caches of animation data. A cell holds only a 16-bit index into a pool of distinct
 * integers, strings or pairs, and its column's kind says which pool. Reader fills a separate
 * Parsed object, which is moved into the manager after a full read, so a getter cannot meet a
 * half-read file. Setting a variable goes through setSystemVariateValue, which runs its listener;
 * the bulk resets bypass it. Table data, variables and animation caches are independent, so
 * reloading one leaves the others alone.
 */
#include "veskCore/component/editorData/EditorDataManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "eng/Log.h"
#include "skel/Animation.h"
#include "skel/SkeletonData.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AnimationData.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace qk {

namespace {

// Failed lookups return references to these, so they need static lifetime.
const std::string kEmptyString;
const std::vector<int> kEmptyVector;

// Unknown column kinds read no bytes, so a tiny file could otherwise ask for
// billions of cells; real tables stay far below this.
constexpr std::size_t kMaxTotalCells = std::size_t(1) << 22;

bool isIntKind(int16_t kind) {
    return kind == EditorDataManager::kInt32 || kind == EditorDataManager::kInt16A ||
           kind == EditorDataManager::kInt16B || kind == EditorDataManager::kInt16C;
}

bool isPairKind(int16_t kind) {
    return kind == EditorDataManager::kPair || kind == EditorDataManager::kPairAlt;
}

// Everything one file produces; swapped into the manager only when the whole file read cleanly.
struct Parsed {
    std::vector<EditorDataManager::GameDataType> types;
    std::vector<std::vector<std::vector<uint16_t>>> cells;
    std::vector<std::vector<std::vector<EditorDataManager::Link>>> links;
    std::vector<int> ints;
    std::vector<std::string> strings;
    std::vector<std::vector<int>> pairs;
};

// Parses one file in a single pass and is used once, since the intern maps and the cell total
// carry over from table to table. Every failure is logged and returned as false up the call chain,
// leaving the partial output to be discarded.
class Reader {
public:
    Reader(InputStream& stream, Parsed& out) : _in(stream), _out(out) {}

    // The headers of all tables come first, then one 16-bit word, then the rows of all tables in
    // the same order. Rows therefore cannot be read until every table's column kinds are known.
    bool run() {
        const int16_t tableCount = _in.ReadJInt16();
        if (!check("table count")) return false;
        if (tableCount < 0) return fail("negative table count %d", tableCount);
        // A table costs at least a name length, a column count and a row count.
        if (!fits(tableCount, 6)) return fail("%d tables cannot fit in the file", tableCount);

        _out.types.resize(static_cast<std::size_t>(tableCount));
        for (auto& type : _out.types) {
            type.name = _in.ReadStringUTF8();
            const int16_t columns = _in.ReadJInt16();
            if (!check("table header")) return false;
            if (columns < 0) return fail("negative column count %d", columns);
            if (!fits(columns, 4)) return fail("%d columns cannot fit in the file", columns);
            type.columnKinds.reserve(static_cast<std::size_t>(columns));
            for (int16_t c = 0; c < columns; ++c) {
                type.columnKinds.push_back(_in.ReadJInt16());
                _in.ReadJInt16();  // kept aside by the editor, unused here
                if (!check("column header")) return false;
            }
        }
        _in.ReadJInt16();  // unused
        if (!check("header end")) return false;

        _out.cells.resize(_out.types.size());
        _out.links.resize(_out.types.size());
        for (std::size_t t = 0; t < _out.types.size(); ++t) {
            if (!readTable(t)) return false;
        }
        return true;
    }

private:
    bool readTable(std::size_t t) {
        // This reference stays valid because the list of types is not resized once the headers
        // have been read.
        const auto& kinds = _out.types[t].columnKinds;
        const int16_t rows = _in.ReadJInt16();
        if (!check("row count")) return false;
        if (rows < 0) return fail("table %zu: negative row count %d", t, rows);
        // A row costs at least its link count and its cell count.
        if (!fits(rows, 4)) return fail("table %zu: %d rows cannot fit in the file", t, rows);

        auto& tableCells = _out.cells[t];
        auto& tableLinks = _out.links[t];
        tableCells.resize(static_cast<std::size_t>(rows));
        tableLinks.resize(static_cast<std::size_t>(rows));
        for (int16_t r = 0; r < rows; ++r) {
            const int16_t linkCount = _in.ReadJInt16();
            if (!check("link count")) return false;
            if (linkCount < 0) return fail("table %zu row %d: negative link count %d", t, r, linkCount);
            // A link is four 16-bit values, hence 8 bytes. Checking before the reserve keeps a
            // false count from allocating memory the file could not fill.
            if (!fits(linkCount, 8)) return fail("table %zu row %d: %d links cannot fit in the file", t, r, linkCount);
            auto& rowLinks = tableLinks[static_cast<std::size_t>(r)];
            rowLinks.reserve(static_cast<std::size_t>(linkCount));
            for (int16_t k = 0; k < linkCount; ++k) {
                EditorDataManager::Link link;
                link.type = _in.ReadJInt16();
                link.index = _in.ReadJInt16();
                link.value1 = _in.ReadJInt16();
                link.value2 = _in.ReadJInt16();
                if (!check("link")) return false;
                rowLinks.push_back(link);
            }

            const int16_t cellCount = _in.ReadJInt16();
            if (!check("cell count")) return false;
            // The row's cell count must equal the column count, because cells carry no kind of
            // their own and getCellKind uses the cell position as the column number.
            if (cellCount < 0 || static_cast<std::size_t>(cellCount) != kinds.size()) {
                return fail("table %zu row %d: %d cells for %zu columns", t, r, cellCount, kinds.size());
            }
            // The total runs across all tables and is tested before the row is reserved. With
            // 32767 columns of unknown kind, a row costs 4 bytes in the file; 128 rows make
            // 4194176 cells and pass, while the 129th goes over the limit of 4194304.
            _totalCells += kinds.size();
            if (_totalCells > kMaxTotalCells) return fail("more than %zu cells", kMaxTotalCells);

            auto& rowCells = tableCells[static_cast<std::size_t>(r)];
            rowCells.reserve(kinds.size());
            for (int16_t kind : kinds) {
                uint16_t index = 0;
                if (!readCell(kind, index)) return false;
                rowCells.push_back(index);
            }
        }
        return true;
    }

    // Reads one cell and gives back its pool index. Each value is checked for overrun before it is
    // interned, so bytes missing at the end of the file cannot enter a pool as a value.
    bool readCell(int16_t kind, uint16_t& index) {
        if (kind == EditorDataManager::kString) {
            std::string s = _in.ReadStringUTF8();
            if (!check("text cell")) return false;
            return intern(_strings, _out.strings, std::move(s), "strings", index);
        }
        if (kind == EditorDataManager::kInt32) {
            const int v = _in.ReadJInt32();
            if (!check("int cell")) return false;
            return intern(_ints, _out.ints, v, "integers", index);
        }
        // 16-bit values are widened and share the pool of the 32-bit ones, so a 7 in either kind
        // of column gets the same index.
        if (isIntKind(kind)) {
            const int v = _in.ReadJInt16();
            if (!check("short cell")) return false;
            return intern(_ints, _out.ints, v, "integers", index);
        }
        if (isPairKind(kind)) {
            const int a = _in.ReadJInt16();
            const int b = _in.ReadJInt16();
            if (!check("pair cell")) return false;
            return intern(_pairs, _out.pairs, std::vector<int>{a, b}, "pairs", index);
        }
        index = 0;  // a kind this reader does not know holds no bytes
        return true;
    }

    // Stores each distinct value once and returns its position. Cells 5, 7, 5 get the indexes 0,
    // 1, 0 and leave the pool as 5, 7. The map and the pool must grow together, because the map's
    // index is the pool's size at the time of insertion.
    template <class Map, class Value>
    bool intern(Map& map, std::vector<Value>& pool, Value value, const char* poolName, uint16_t& index) {
        auto found = map.find(value);
        if (found != map.end()) {
            index = found->second;
            return true;
        }
        // The limit is tested after the search, so a full pool still accepts values it already
        // holds and refuses only new ones.
        if (pool.size() >= EditorDataManager::kMaxPoolSize) {
            return fail("more than %zu distinct %s; a cell cannot name them", EditorDataManager::kMaxPoolSize,
                        poolName);
        }
        index = static_cast<uint16_t>(pool.size());
        // The map takes its copy first, because the next line moves the value away.
        map.emplace(value, index);
        pool.push_back(std::move(value));
        return true;
    }

    // Callers reject negative counts beforehand, since the cast would turn them into huge numbers.
    // The largest 16-bit count times a few bytes cannot overflow, so the product can be compared
    // directly: 100 tables at 6 bytes need 600 bytes remaining.
    bool fits(int16_t count, std::size_t bytesEach) const {
        return static_cast<std::size_t>(count) * bytesEach <= _in.remaining();
    }

    // Reads do not report failure one by one; the stream remembers an overrun. This must therefore
    // be called after a group of reads and before their values are used.
    bool check(const char* what) {
        if (!_in.overran()) return true;
        return fail("file ends inside a %s", what);
    }

    // Always returns false so that callers can log and leave in one statement. The format
    // attribute counts the hidden this pointer as argument 1, which makes fmt argument 2. Messages
    // longer than 255 characters are cut.
    bool fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        eng::logAt(eng::LogLevel::Warning, "qk", "gamedata: %s (byte %zu)", text, _in.position());
        return false;
    }

    InputStream& _in;
    Parsed& _out;
    std::size_t _totalCells = 0;
    std::map<int, uint16_t> _ints;
    std::unordered_map<std::string, uint16_t> _strings;
    std::map<std::vector<int>, uint16_t> _pairs;
};

} // namespace

// The tables are cleared before the file is opened, so a file that cannot be opened leaves them
// empty rather than still holding the previous data.
bool EditorDataManager::initGameDataWithFile(const std::string& fileName) {
    clear();
    InputStream stream(fileName);
    if (stream.invalid()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LoadFile :%s Failed!", fileName.c_str());
        return false;
    }
    if (!initGameDataWithStream(stream)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LoadFile :%s Failed!", fileName.c_str());
        return false;
    }
    return true;
}

// A failed parse leaves the tables empty, because the old contents are gone before reading starts.
// References and pointers obtained from the getters do not survive this call.
bool EditorDataManager::initGameDataWithStream(InputStream& stream) {
    clear();
    if (stream.invalid()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "gamedata: no data");
        return false;
    }
    Parsed parsed;
    if (!Reader(stream, parsed).run()) return false;
    _types = std::move(parsed.types);
    _cells = std::move(parsed.cells);
    _links = std::move(parsed.links);
    _ints = std::move(parsed.ints);
    _strings = std::move(parsed.strings);
    _pairs = std::move(parsed.pairs);
    return true;
}

// Empties the table data only. System variables, their listeners and the animation caches keep
// their contents.
void EditorDataManager::clear() {
    _types.clear();
    _cells.clear();
    _links.clear();
    _ints.clear();
    _strings.clear();
    _pairs.clear();
}

// Negative values are refused before the casts, which would otherwise turn them into large
// unsigned numbers. Each level is checked before it is indexed, because tables differ in their row
// counts.
bool EditorDataManager::rangeCheck(int t, int r, int c) const {
    if (t < 0 || r < 0 || c < 0) return false;
    if (static_cast<std::size_t>(t) >= _cells.size()) return false;
    const auto& rows = _cells[static_cast<std::size_t>(t)];
    if (static_cast<std::size_t>(r) >= rows.size()) return false;
    return static_cast<std::size_t>(c) < rows[static_cast<std::size_t>(r)].size();
}

// -1 stands for a position outside the tables. The typed getters rely on this: they test the kind
// first and index the cells only after it matches.
int16_t EditorDataManager::getCellKind(int t, int r, int c) const {
    if (!rangeCheck(t, r, c)) return -1;
    const auto& kinds = _types[static_cast<std::size_t>(t)].columnKinds;
    // Every row holds exactly one cell per column, so c names a column too.
    return static_cast<std::size_t>(c) < kinds.size() ? kinds[static_cast<std::size_t>(c)] : int16_t(-1);
}

// Gives 0 both for a bad position and for a column of another kind, so a caller that must tell
// these from a stored 0 has to ask getCellKind.
template <>
int EditorDataManager::getValue<int>(int t, int r, int c) const {
    if (!isIntKind(getCellKind(t, r, c))) return 0;
    const uint16_t index = _cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return index < _ints.size() ? _ints[index] : 0;
}

const std::string& EditorDataManager::getString(int t, int r, int c) const {
    if (getCellKind(t, r, c) != kString) return kEmptyString;
    const uint16_t index = _cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return index < _strings.size() ? _strings[index] : kEmptyString;
}

// A pair comes back as a two-element vector in file order, and an empty vector means there was no
// pair at that position.
template <>
const std::vector<int>& EditorDataManager::getVector<int>(int t, int r, int c) const {
    if (!isPairKind(getCellKind(t, r, c))) return kEmptyVector;
    const uint16_t index = _cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return index < _pairs.size() ? _pairs[index] : kEmptyVector;
}

// The caller must choose the cast by the cell's kind: a std::string for text, an int for all
// integer kinds, including the 16-bit ones, and a std::vector<int> for pairs. The pointer leads
// into a pool and is good until the tables are next cleared or loaded.
const void* EditorDataManager::getData(int t, int r, int c) const {
    const int16_t kind = getCellKind(t, r, c);
    if (kind < 0) return nullptr;
    const uint16_t index = _cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    if (kind == kString) return index < _strings.size() ? &_strings[index] : nullptr;
    if (isIntKind(kind)) return index < _ints.size() ? &_ints[index] : nullptr;
    if (isPairKind(kind)) return index < _pairs.size() ? &_pairs[index] : nullptr;
    return nullptr;  // no pool holds cells of an unknown kind
}

const EditorDataManager::GameDataType* EditorDataManager::getDataType(int t) const {
    if (t < 0 || static_cast<std::size_t>(t) >= _types.size()) return nullptr;
    return &_types[static_cast<std::size_t>(t)];
}

int EditorDataManager::getDataCountByType(int t) const {
    if (t < 0 || static_cast<std::size_t>(t) >= _cells.size()) return 0;
    return static_cast<int>(_cells[static_cast<std::size_t>(t)].size());
}

// The width is taken from the first row, which is enough because all rows of a table are equally
// wide. A table with columns but no rows gives 0; its columns are still listed by getDataType.
int EditorDataManager::getElementCountByType(int t) const {
    if (t < 0 || static_cast<std::size_t>(t) >= _cells.size()) return 0;
    const auto& rows = _cells[static_cast<std::size_t>(t)];
    return rows.empty() ? 0 : static_cast<int>(rows.front().size());
}

// A row without links gives 0, while a row that does not exist gives -1.
int EditorDataManager::getLinkDataCount(int t, int r) const {
    if (t < 0 || r < 0 || static_cast<std::size_t>(t) >= _links.size()) return -1;
    const auto& rows = _links[static_cast<std::size_t>(t)];
    if (static_cast<std::size_t>(r) >= rows.size()) return -1;
    return static_cast<int>(rows[static_cast<std::size_t>(r)].size());
}

const EditorDataManager::Link* EditorDataManager::link(int t, int r, int k) const {
    // The count of -1 for a bad row is below every k that is not negative, so this one comparison
    // rejects bad tables and rows as well as a k past the end.
    if (k < 0 || getLinkDataCount(t, r) <= k) return nullptr;
    return &_links[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
}

int EditorDataManager::getLinkDataType(int t, int r, int k) const {
    const Link* l = link(t, r, k);
    return l ? l->type : -1;
}

int EditorDataManager::getLinkDataIndex(int t, int r, int k) const {
    const Link* l = link(t, r, k);
    return l ? l->index : -1;
}

int EditorDataManager::getLinkDataValue1(int t, int r, int k) const {
    const Link* l = link(t, r, k);
    return l ? l->value1 : -1;
}

int EditorDataManager::getLinkDataValue2(int t, int r, int k) const {
    const Link* l = link(t, r, k);
    return l ? l->value2 : -1;
}

bool EditorDataManager::initSystemVariatesAndQuestVarWithFile(const std::string& fileName) {
    return loadPackedFile(fileName, [this](InputStream& stream) { return initSystemVariatesAndQuestVarWithStream(stream); });
}

// Existing variables and listeners are dropped before reading, so listeners have to be registered
// after a load. On failure the variable count stays at zero.
bool EditorDataManager::initSystemVariatesAndQuestVarWithStream(InputStream& stream) {
    _systemValues.clear();
    _systemScopes.clear();
    _systemListeners.clear();
    if (stream.invalid()) return false;
    const int count = stream.ReadJInt16();
    if (!stream.canHold(count, 2)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "questvar: %d variables do not fit the file", count);
        return false;
    }
    std::vector<int> scopes(static_cast<std::size_t>(count), 0);
    for (int k = 0; k < count; ++k) {
        const int number = stream.ReadInt8();
        const int scope = stream.ReadInt8();
        // Entries may come in any order, as each names its own slot. A number outside the table is
        // skipped, a repeated one takes the last scope, and a slot that is not named keeps scope
        // 0.
        if (number >= 0 && number < count) scopes[static_cast<std::size_t>(number)] = scope;
    }
    // The new scopes replace the member only after this test, and the three vectors are then sized
    // alike, so one index check covers them all.
    if (stream.overran()) return false;
    _systemScopes = std::move(scopes);
    _systemValues.assign(_systemScopes.size(), 0);
    _systemListeners.resize(_systemScopes.size());
    return true;
}

int EditorDataManager::getSystemVariateValue(int i) const {
    if (i < 0 || i >= getSystemVariateCount()) return -1;
    return _systemValues[static_cast<std::size_t>(i)];
}

int EditorDataManager::getSystemVariateScope(int i) const {
    if (i < 0 || i >= getSystemVariateCount()) return -1;
    return _systemScopes[static_cast<std::size_t>(i)];
}

// The listener's mode decides whether it runs before the store, after it, or later through a
// posted function. It runs even when v equals the old value.
void EditorDataManager::setSystemVariateValue(int i, int v) {
    if (i < 0 || i >= getSystemVariateCount()) return;
    const std::size_t at = static_cast<std::size_t>(i);
    const int old = _systemValues[at];
    const Listener& listener = _systemListeners[at];
    if (!listener.function) {
        _systemValues[at] = v;
        return;
    }
    switch (listener.mode) {
    case kCallThenStore: {
        SystemVariateListener call = listener.function; // the listener may replace itself
        // During this call the getter still returns the old value. If the listener sets the same
        // variable itself, the store below overwrites that with v.
        call(old, v);
        // The size is checked again because the listener may have reloaded the variables, leaving
        // fewer of them than before.
        if (at < _systemValues.size()) _systemValues[at] = v;
        break;
    }
    case kStoreThenCall: {
        _systemValues[at] = v;
        // The copy keeps the function alive if the listener replaces itself while running.
        SystemVariateListener call = listener.function;
        call(old, v);
        break;
    }
    case kStoreThenPost: {
        _systemValues[at] = v;
        SystemVariateListener call = listener.function;
        // The function and both values are captured by copy, so later changes do not affect a
        // posted call. Setting 1 and then 2 from 0 posts the pairs (0, 1) and (1, 2).
        Tools::pushFunctionToVelaThread([call, old, v] { call(old, v); });
        break;
    }
    }
}

// The sum is formed in 64 bits and clamped, so adding 1 to 2147483647 leaves it there instead of
// overflowing. The listener sees the clamped result, not the raw sum.
void EditorDataManager::changeSystemVariateValue(int i, int delta) {
    if (i < 0 || i >= getSystemVariateCount()) return;
    const int64_t sum = static_cast<int64_t>(_systemValues[static_cast<std::size_t>(i)]) + delta;
    setSystemVariateValue(i, static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
}

// One listener is held per variable, and a new one replaces it. An empty function removes it,
// after which values are stored silently.
void EditorDataManager::setSystemVariateListener(int i, ListenerMode mode, SystemVariateListener listener) {
    if (i < 0 || i >= getSystemVariateCount()) return;
    _systemListeners[static_cast<std::size_t>(i)] = {mode, std::move(listener)};
}

// Zeroes the variables of scope 2 and above and keeps those of lower scope. The values are written
// directly, so no listener hears of it.
void EditorDataManager::resetLocalLSystemVariates() {
    for (std::size_t k = 0; k < _systemValues.size(); ++k) {
        if (_systemScopes[k] >= 2) _systemValues[k] = 0;
    }
}

// Resets values of every scope without calling listeners; the scopes and listeners themselves
// stay.
void EditorDataManager::clearAllSystemVariates() { std::fill(_systemValues.begin(), _systemValues.end(), 0); }

std::shared_ptr<SpineAnimationData> EditorDataManager::getSpineAnimationDataBy(int classId) {
    return getSpineAnimationDataBy(SceneCommonDataManager::getInstance()->getAniFileNameByClassID(classId));
}

// Loads on first request and then hands out the same shared object. A failed load is not
// remembered, so the next request tries the files again. The cache holds its own reference, so an
// entry stays loaded after its users are gone.
std::shared_ptr<SpineAnimationData> EditorDataManager::getSpineAnimationDataBy(const std::string& fileName) {
    auto it = _spineData.find(fileName);
    if (it != _spineData.end()) return it->second;
    std::shared_ptr<SpineAnimationData> data = SpineAnimationData::createWithFileName(fileName);
    if (data) _spineData.emplace(fileName, data);
    return data;
}

// May load the skeleton file on first use. The result is 0 when the skeleton, its data or the
// animation named by the action is missing.
float EditorDataManager::getSpineAnimationDurationBy(int classId, int actionId) {
    const std::shared_ptr<SpineAnimationData> data = getSpineAnimationDataBy(classId);
    if (!data || !data->getSkeletonData()) return 0;
    const skel::Animation* animation = data->getSkeletonData()->findAnimation(data->getActionNameByIndex(actionId));
    return animation ? animation->getDuration() : 0;
}

std::shared_ptr<AnimationData> EditorDataManager::getAnimationDataBy(int classId) {
    return getAnimationDataBy(SceneCommonDataManager::getInstance()->getAniFileNameByClassID(classId));
}

// The cache key is the bare file name; the full path is built only on a miss. As with skeletons,
// only successful loads are kept.
std::shared_ptr<AnimationData> EditorDataManager::getAnimationDataBy(const std::string& fileName) {
    auto it = _clipData.find(fileName);
    if (it != _clipData.end()) return it->second;
    std::shared_ptr<AnimationData> data =
        AnimationData::createWithFileName(GlobleConfig::getInstance()->getAnimationDataPath(fileName));
    if (data) _clipData.emplace(fileName, data);
    return data;
}

} // namespace qk
