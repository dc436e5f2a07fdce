/*
 * Sells the booster given to initWithProp for gold, singly or in threes, and shows what was
 * bought. Both buy buttons lead to buyProp, which checks price and gold, locks the buttons,
 * exchanges gold for goods and opens the award form. The lock ends when that form exits, or at
 * once if it could not open.
 */
#include "game/uiform/UIFormPropShop.h"

#include "app/CommonTools.h"
#include "app/runData/RDPropRecords.h"
#include "eng/UserStore.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace vesk {

UIFormPropShop::UIFormPropShop(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt2", [this](qk::UIBase*) { buyProp(true); });
    onTap(this, "bt3", [this](qk::UIBase*) { buyProp(false); });
}

void UIFormPropShop::initWithProp(const Prop* prop, int skin) {
    _prop = prop;
    _skin = skin;
    if (prop) {
        if (auto* box = dynamic_cast<qk::UIAniBox*>(getChildByName("or3"))) box->setAnimationID(prop->icon);
        setLabelText(this, "tb5", std::to_string(prop->priceOne));
        setLabelText(this, "tb8", std::to_string(prop->priceThree));
    }
    chooseBoard(skin);
}

void UIFormPropShop::chooseBoard(int mode) {
    const bool one = mode == 1;
    if (qk::UIBase* n = getChildByName("or2")) n->setVisible(one);
    if (qk::UIBase* n = getChildByName("or10")) n->setVisible(!one);
    if (qk::UIBase* n = getChildByName("bt1")) n->setTouchEnable(one);
    if (qk::UIBase* n = getChildByName("bt5")) n->setTouchEnable(!one);
}

void UIFormPropShop::buyProp(bool one) {
    // _bought stays set while an earlier purchase is being shown, so a repeated call cannot pay
    // twice.
    if (!_prop || _bought) return;
    const int price = one ? _prop->priceOne : _prop->priceThree;
    UserManager* user = UserManager::getInstance();
    if (price < 0) return;
    if (price > user->getGolds()) {
        CommonTools::popUp<qk::UIBase>("shop");
        return;
    }
    setButtonsTouchable(false);
    const Goods goods{_prop->itemType, one ? 1 : 3};
    {
        // Payment and goods belong to one batch, committed after both changes; keep them together.
        eng::UserStore::Batch batch;
        user->addGolds(-price);
        user->addItems({goods});
        batch.commit();
    }
    if (auto* award = CommonTools::popUp<UIFormShowAward>(UIFormShowAward::kFormName)) {
        ShowAwardData shown{"shop", {goods}, 0};
        shown.granted = true;
        award->initUIWithData(shown);
        // The award form can outlive the shop, so its exit handler holds a weak reference and does
        // nothing once the shop has gone.
        eng::WeakRef<UIFormPropShop> self(this);
        award->nodeExitDelegate.add([self](qk::UIBase*) {
            if (UIFormPropShop* shop = self.get()) shop->setButtonsTouchable(true);
        });
    } else {
        setButtonsTouchable(true);
    }
}

void UIFormPropShop::setButtonsTouchable(bool touchable) {
    _bought = !touchable;
    for (const char* name : {"bt2", "bt3"}) {
        if (qk::UIBase* button = getChildByName(name)) button->setTouchEnable(touchable);
    }
}

} // namespace vesk
