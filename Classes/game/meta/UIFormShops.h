#pragma once

#include <string>

#include "app/runData/RDShopRecords.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// One gold-shop product in the shop's list.
class ShopItemNode : public qk::CreateT<ShopItemNode, qk::UIBase> {
public:
    static ShopItemNode* create(const GoldShopItem& item);
    const GoldShopItem& getItem() const { return _item; }
    qk::UIBase* getControl() const { return _control; }
    void refershIsBuy();

private:
    bool initWithItem(const GoldShopItem& item);
    void refreshBadge();

    qk::UIBase* _control = nullptr;
    GoldShopItem _item;
};

// The gold shop "shop".
class UIFormGoldShop : public qk::CreateSimpleT<UIFormGoldShop, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "shop";
    static constexpr int kShortListEach = 2;

    explicit UIFormGoldShop(const qk::CustomControlCreateFuncParameters& parameters);
    // The gold title's add button opened it.
    void setFormPopWithClick() { _openedUnasked = false; }
    bool isExpanded() const { return _expanded; }
    void AddItemToList();
    // Below 100000 the number, else thousands as "%dk".
    static std::string goldText(int golds);

private:
    void showGolds();

    bool _expanded = false;
    qk::UIBase* _more = nullptr;
    bool _openedUnasked = true;
};

// The life shop "life_shop": lives back to five for 900 gold.
class UIFormEnergyShop : public qk::CreateSimpleT<UIFormEnergyShop, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "life_shop";

    explicit UIFormEnergyShop(const qk::CustomControlCreateFuncParameters& parameters);
    int getPrice() const { return _price; }

private:
    void fill();
    void buy(qk::UIBase* button);
    void showCountdown();

    int _price = 900;
    int _livesShown = 0;
};

} // namespace vesk
