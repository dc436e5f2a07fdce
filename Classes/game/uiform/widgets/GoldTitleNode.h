#pragma once

#include <string>

#include "eng/Node.h"
#include "game/meta/UIFormShops.h"

namespace qk {
class UIBase;
}

// The coin counter bar: a copy of "shop" "or12" with the gold label and an
// add button that opens the coin shop; it follows "RefreshGolds".
class GoldTitleNode : public eng::Node {
public:
    static constexpr const char* kForm = "shop";
    static constexpr const char* kShopForm = vesk::UIFormGoldShop::kFormName;
    static constexpr int32_t kThousandsFrom = 100000;

    static GoldTitleNode* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // "bt2" touch and visibility; "or4" shown with it, "or11" otherwise.
    void setAddBtnEnable(bool touch, bool shown);
    void setAddBtnVisible(bool visible) { setAddBtnEnable(visible, visible); }
    void refresh();

    // Below 100000 the number, from then whole thousands as "%dk".
    static std::string goldText(int32_t golds);

    qk::UIBase* getLabel() const { return _label; }
    qk::UIBase* getAddButton() const { return _add; }

private:
    qk::UIBase* _control = nullptr;
    qk::UIBase* _label = nullptr;
    qk::UIBase* _add = nullptr;
};
