/*
 * Loads the records for falling speeds, items, combos, effects, general settings, target texts,
 * tutorials and languages from their numbered tables. The falling speeds and general settings come
 * from row 0 alone; the others keep one entry per row in a list or a map, which their getters hand
 * out or search. Call init once before using a record, since a second call would append the list
 * rows again.
 */
#include "app/runData/RDGameRecords.h"

#include <algorithm>

#include "app/runData/RDReader.h"

namespace vesk {

namespace {
constexpr int kComboTable = 0;
constexpr int kEffectTable = 1;
constexpr int kGamePlayTable = 3;
constexpr int kGeneralTable = 4;
constexpr int kItemTable = 6;
constexpr int kTargetTable = 7;
constexpr int kTeachTable = 16;
constexpr int kLanguageTable = 21;

// The table stores whole numbers, so 250 stands for 2.5; dividing by a float keeps the fraction.
float hundredths(int value) { return static_cast<float>(value) / 100.f; }
} // namespace

bool RDGamePlayConfig::init() {
    const int t = kGamePlayTable;
    _fallInitSpeed = hundredths(RDReader::getInt(t, 0, 0));
    _fallAcceleration = hundredths(RDReader::getInt(t, 0, 1));
    _fallMaxSpeed = hundredths(RDReader::getInt(t, 0, 2));
    _portalInitSpeed = hundredths(RDReader::getInt(t, 0, 3));
    _value4 = RDReader::getInt(t, 0, 4);
    // Row 0 is the whole record, so a table without rows counts as missing here, while the list
    // records accept an empty table.
    return RDReader::rowCount(t) > 0;
}

bool RDItemData::init() {
    const int t = kItemTable;
    const int rows = RDReader::rowCount(t);
    _items.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Item item;
        item.id = RDReader::getInt(t, r, 0);
        item.icon = RDReader::getAnim(t, r, 1);
        item.text2 = RDReader::getText(t, r, 2);
        item.text3 = RDReader::getText(t, r, 3);
        item.text4 = RDReader::getText(t, r, 4);
        item.text5 = RDReader::getText(t, r, 5);
        item.text6 = RDReader::getText(t, r, 6);
        item.anim7 = RDReader::getAnim(t, r, 7);
        item.anim8 = RDReader::getAnim(t, r, 8);
        item.anim9 = RDReader::getAnim(t, r, 9);
        item.anim10 = RDReader::getAnim(t, r, 10);
        item.anim11 = RDReader::getAnim(t, r, 11);
        item.anim12 = RDReader::getAnim(t, r, 12);
        item.anim13 = RDReader::getAnim(t, r, 13);
        _items.push_back(std::move(item));
    }
    return RDReader::hasTable(t);
}

// Scans the rows in order; the pointer aims into _items and holds as long as that list is not
// changed.
const Item* RDItemData::getItemById(int id) const {
    for (const auto& item : _items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

bool RDCombo::init() {
    const int t = kComboTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        Combo combo;
        combo.anim = RDReader::getAnim(t, r, 0);
        combo.sound = RDReader::getText(t, r, 1);
        combo.count = RDReader::getInt(t, r, 2);
        _combos.push_back(std::move(combo));
    }
    // The stable sort is what keeps equal counts in row order: rows with counts 8, 3, 8 become 3,
    // then the first 8, then the second.
    std::stable_sort(_combos.begin(), _combos.end(),
                     [](const Combo& a, const Combo& b) { return a.count < b.count; });
    return RDReader::hasTable(t);
}

bool RDEffectData::init() {
    const int t = kEffectTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        EffectInfo effect;
        effect.name = RDReader::getText(t, r, 0);
        effect.anim = RDReader::getAnim(t, r, 1);
        effect.text2 = RDReader::getText(t, r, 2);
        effect.text3 = RDReader::getText(t, r, 3);
        // The name is copied into the key before the assignment moves the effect away. When a name
        // repeats, the last row wins.
        _effects[effect.name] = std::move(effect);
    }
    return RDReader::hasTable(t);
}

const EffectInfo* RDEffectData::getEffectByName(const std::string& name) const {
    auto it = _effects.find(name);
    return it == _effects.end() ? nullptr : &it->second;
}

bool RDGeneral::init() {
    const int t = kGeneralTable;
    _maxLockLevelCount = RDReader::getInt(t, 0, 0);
    _goldFlyIcon = RDReader::getAnim(t, 0, 1);
    return RDReader::rowCount(t) > 0;
}

bool RDTarget::init() {
    const int t = kTargetTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        TargetStr texts;
        // Column c becomes text c, so the position in the array is the column number.
        for (int c = 0; c < 4; ++c) texts[static_cast<std::size_t>(c)] = RDReader::getText(t, r, c);
        _targetStr.push_back(std::move(texts));
    }
    return RDReader::hasTable(t);
}

bool RDTeachData::init() {
    const int t = kTeachTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        Teach teach;
        // Level and id are kept in 16 bits, so table values must lie between -32768 and 32767 to
        // come through unchanged.
        teach.level = static_cast<int16_t>(RDReader::getInt(t, r, 0));
        teach.teachId = static_cast<int16_t>(RDReader::getInt(t, r, 1));
        teach.type = RDReader::getInt(t, r, 2);
        teach.anim = RDReader::getAnim(t, r, 3);
        // A level keeps one tutorial, a type keeps all of its own. Two rows for level 5 leave the
        // later one in _byLevel, but both stay in their type lists.
        _byLevel[teach.level] = teach;
        _byType[teach.type].push_back(teach);
    }
    return RDReader::hasTable(t);
}

const Teach* RDTeachData::getTeachData(int level) const {
    auto it = _byLevel.find(level);
    return it == _byLevel.end() ? nullptr : &it->second;
}

const std::vector<Teach>& RDTeachData::getTeachListWithType(TeachType type) const {
    // Shared empty list, so an unknown type can still be answered by reference, without adding an
    // entry to the map.
    static const std::vector<Teach> kNone;
    auto it = _byType.find(type);
    return it == _byType.end() ? kNone : it->second;
}

bool RDLanguage::init() {
    const int t = kLanguageTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        Language language;
        language.fontFile = RDReader::getText(t, r, 4);
        language.textField = RDReader::getText(t, r, 6);
        // Append every row, even one with empty texts: skipping or sorting rows would shift the
        // stored language indexes.
        _languages.push_back(std::move(language));
    }
    return RDReader::hasTable(t);
}

} // namespace vesk
