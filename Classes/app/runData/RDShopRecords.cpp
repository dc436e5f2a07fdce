/*
 * Reads the gold shop, award-box and turntable tables into containers that answer lookups without
 * going back to the tables. Gold-shop rows are copied into three maps, one per key, so the
 * listings come out sorted by the map itself. Award-box lookups return references and fall back to
 * another entry on a miss, while the turntable turns item-row links into item ids once, at load.
 */
#include "app/runData/RDShopRecords.h"

#include "app/runData/RDReader.h"
#include "eng/Log.h"

namespace vesk {

namespace {
constexpr int kItemTable = 6;
constexpr int kGoldShopTable = 11;
constexpr int kFormTypeTable = 12;
constexpr int kBoxSkinTable = 13;
constexpr int kTurntableTable = 25;
constexpr int kCoinItem = 0;
constexpr int kCoinScale = 10;

// A map iterates in ascending key order, so the copied list needs no sorting.
std::vector<GoldShopItem> values(const std::map<int, GoldShopItem>& items) {
    std::vector<GoldShopItem> list;
    list.reserve(items.size());
    for (const auto& entry : items) list.push_back(entry.second);
    return list;
}

// The fallback is the entry with the lowest key, not the first table row: with keys 3 and 5,
// asking for 4 returns entry 3. kNone is static so that the returned reference stays valid after
// the call.
template <class Map>
const AwardBoxTypeData& findOrFirst(const Map& map, const typename Map::key_type& key) {
    static const AwardBoxTypeData kNone;
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    return map.empty() ? kNone : map.begin()->second;
}
} // namespace

bool RDGoldShop::init() {
    const int t = kGoldShopTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        GoldShopItem item;
        item.name = RDReader::getText(t, r, 0);
        item.icon = RDReader::getAnim(t, r, 1);
        item.payId = RDReader::getInt(t, r, 2);
        item.order = RDReader::getInt(t, r, 3);
        item.kind = RDReader::getIntOr(t, r, 4, 2);
        item.flag5 = RDReader::getInt(t, r, 5) != 0;
        item.flag6 = RDReader::getInt(t, r, 6) != 0;
        item.int7 = RDReader::getInt(t, r, 7);
        item.description = RDReader::getText(t, r, 8);
        // Rows that end up with -1 share one key, so the last of them is the one kept in
        // _byNotReadyOrder.
        item.notReadyOrder = RDReader::getIntOr(t, r, 9, -1);
        item.goods = RDReader::getGoods(t, r);
        // Scaling comes before the item is copied into the maps, so all three hold the same
        // counts; a coin count of 50 becomes 500.
        for (auto& good : item.goods) {
            // The table holds coins in tens.
            if (good.itemId == kCoinItem) good.count *= kCoinScale;
        }
        // A repeated key replaces the earlier row in that map only, so a row can be missing from
        // one listing and present in another. The move comes last because the first two maps need
        // copies.
        _byPayId[item.payId] = item;
        _byOrder[item.order] = item;
        _byNotReadyOrder[item.notReadyOrder] = std::move(item);
    }
    return RDReader::hasTable(t);
}

GoldShopItem RDGoldShop::GetShopItemDataWithPayId(int payId) const {
    auto it = _byPayId.find(payId);
    return it == _byPayId.end() ? GoldShopItem() : it->second;
}

std::vector<GoldShopItem> RDGoldShop::GetAllShopItemData() const { return values(_byOrder); }

std::vector<GoldShopItem> RDGoldShop::GetAllShopItemWithNotReadyData() const { return values(_byNotReadyOrder); }

bool RDAwardBoxType::init() {
    int t = kFormTypeTable;
    int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        AwardBoxTypeData data;
        data.text0 = RDReader::getText(t, r, 0);
        data.text1 = RDReader::getText(t, r, 1);
        data.text2 = RDReader::getText(t, r, 2);
        // std::move is only a cast here: operator[] copies text0 as the key before the assignment
        // empties data.
        _byFormType[data.text0] = std::move(data);
    }
    // Kept now because t is about to point at the second table.
    const bool formTypes = RDReader::hasTable(t);

    t = kBoxSkinTable;
    rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        AwardBoxTypeData data;
        data.text0 = RDReader::getText(t, r, 0);
        data.text1 = RDReader::getText(t, r, 1);
        data.text2 = RDReader::getText(t, r, 2);
        data.text3 = RDReader::getText(t, r, 3);
        data.skinType = RDReader::getInt(t, r, 4);
        _bySkinType[data.skinType] = std::move(data);
    }
    return formTypes && RDReader::hasTable(t);
}

const AwardBoxTypeData& RDAwardBoxType::GetFormTypeData(const std::string& formType) const {
    return findOrFirst(_byFormType, formType);
}

const AwardBoxTypeData& RDAwardBoxType::GetFormBoxTypeData(AwardBoxSkinType skinType) const {
    return findOrFirst(_bySkinType, skinType);
}

bool RDTurntable::init() {
    const int t = kTurntableTable;
    const int rows = RDReader::rowCount(t);
    const int items = RDReader::rowCount(kItemTable);
    for (int r = 0; r < rows; ++r) {
        DiaryData row;
        row.int0 = RDReader::getInt(t, r, 0);
        row.int1 = RDReader::getInt(t, r, 1);
        for (const auto& link : RDReader::getGoods(t, r)) {
            // The link names a row of the item table, not an item id.
            if (link.itemId < 0 || link.itemId >= items) {
                eng::logAt(eng::LogLevel::Warning, "qk", "RDTurntable: row %d links item row %d of %d, skipped", r,
                           link.itemId, items);
                continue;
            }
            // Column 0 of the linked row gives the item id: a link to row 3 whose column 0 holds
            // 12 becomes item 12 with the link's count.
            row.goods.emplace_back(RDReader::getInt(kItemTable, link.itemId, 0), link.count);
        }
        // Added even when all its links were skipped, so that list positions keep matching table
        // rows.
        _rows.push_back(std::move(row));
    }
    return RDReader::hasTable(t);
}

const DiaryData* RDTurntable::getDiaryDataById(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _rows.size()) return nullptr;
    // Points into _rows, so it is valid only while this record exists and its list is unchanged.
    return &_rows[static_cast<std::size_t>(index)];
}

} // namespace vesk
