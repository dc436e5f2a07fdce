#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

// One gold-shop row (table 11).
struct GoldShopItem {
    std::string name;
    qk::AnimationID icon;
    int payId = 0;
    int order = 0;  // place in GetAllShopItemData
    int kind = 2;   // 1 gold product, 0 gift pack, 2 not listed
    bool flag5 = false;
    bool flag6 = false;
    int int7 = 0;
    std::string description;  // column 8
    int notReadyOrder = -1;   // place in GetAllShopItemWithNotReadyData
    std::vector<Goods> goods; // coin counts are already multiplied by 10

    // At most one purchase a day.
    bool dailyLimited() const { return flag5; }
    bool removesAds() const { return flag6; }
};

class RDGoldShop : public RDDelegate {
public:
    bool init() override;
    // A default item when no row has that pay id.
    GoldShopItem GetShopItemDataWithPayId(int payId) const;
    // Ascending by order; rows sharing an order appear once, the later one.
    std::vector<GoldShopItem> GetAllShopItemData() const;
    // Ascending by the second order, same rule.
    std::vector<GoldShopItem> GetAllShopItemWithNotReadyData() const;

private:
    std::map<int, GoldShopItem> _byPayId;
    std::map<int, GoldShopItem> _byOrder;
    std::map<int, GoldShopItem> _byNotReadyOrder;
};

using AwardBoxSkinType = int;

// An award-box row: form types (table 12) fill text0 to text2, box skins
// (table 13) text0 to text3 and the skin type.
struct AwardBoxTypeData {
    std::string text0, text1, text2, text3;
    AwardBoxSkinType skinType = 0;
};

class RDAwardBoxType : public RDDelegate {
public:
    bool init() override;
    // Both fall back to the first entry, or an empty one when the table is empty.
    const AwardBoxTypeData& GetFormTypeData(const std::string& formType) const;
    const AwardBoxTypeData& GetFormBoxTypeData(AwardBoxSkinType skinType) const;

private:
    std::map<std::string, AwardBoxTypeData> _byFormType;
    std::map<AwardBoxSkinType, AwardBoxTypeData> _bySkinType;
};

// One lucky-wheel row (table 25); goods name items through rows of the item table.
struct DiaryData {
    int int0 = 0;
    int int1 = 0;
    std::vector<Goods> goods;
};

class RDTurntable : public RDDelegate {
public:
    bool init() override;
    // Null when the index is out of range.
    const DiaryData* getDiaryDataById(int index) const;
    int getDiaryDataLength() const { return static_cast<int>(_rows.size()); }

private:
    std::vector<DiaryData> _rows;
};

} // namespace vesk
