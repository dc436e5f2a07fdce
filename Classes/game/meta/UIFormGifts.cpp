/*
 * Runs two gift popups. The first turns a tap into a purchase: it disables the button, closes
 * itself and passes the pack's id to the payment call. The second acts when it leaves the screen,
 * giving the goods unless they came with a payment, then opening the award popup to show them, so
 * setPaid has to be called before that exit.
 */
#include "game/meta/UIFormGifts.h"

#include "app/CommonTools.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/UserStore.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/pay/PaymentLogic.h"

namespace vesk {

UIFormNewbieGift::UIFormNewbieGift(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    initUI();
    VelaSDK::trackEvent("beginner_pack_show");
}

void UIFormNewbieGift::initUI() {
    onTap(this, "bt2", [](qk::UIBase* button) {
        button->setTouchEnable(false);
        VelaSDK::trackEvent("beginner_pack_click");
        CommonTools::removePopUp(kFormName);
        VelaSDK::pay(PaymentLogic::kBeginnerPack);
    });
}

UIFormPreRegistGift::UIFormPreRegistGift(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    initUI();
}

void UIFormPreRegistGift::initUI() {
    // Leaving the screen by any means ends the opening.
    nodeExitDelegate.add([this](qk::UIBase*) { grantAndShow(); });
}

void UIFormPreRegistGift::grantAndShow() {
    if (_done) return;
    _done = true;
    const auto* shop = RunDataManager::getInstance()->getRunData<RDGoldShop>();
    if (!shop) return;
    const GoldShopItem item = shop->GetShopItemDataWithPayId(PaymentLogic::kPreRegistrationGift);
    // An item with a different id means the lookup did not find the gift, so nothing is granted or
    // shown.
    if (item.payId != PaymentLogic::kPreRegistrationGift) return;
    if (!_paid) {
        UserManager* user = UserManager::getInstance();
        // The goods and the form's flag go into one batch, committed once both are set.
        eng::UserStore::Batch batch;
        user->addItems(item.goods);
        user->getUserExtendRef()->setFirstPopForm(kFirstPopForm, true);
        batch.commit();
    }
    ShowAwardData shown{"all", item.goods, 0};
    shown.granted = true;
    if (auto* award = CommonTools::popUp<UIFormShowAward>(UIFormShowAward::kFormName)) award->initUIWithData(shown);
}

} // namespace vesk
