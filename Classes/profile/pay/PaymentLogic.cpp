/*
 * Turns a payment result from the bridge into granted goods and the flags and events that go with
 * them. init registers onPayResult; it looks the pay id up in the gold shop, records a first
 * purchase, then branches by id to grant the goods. Grants go through grant, and show runs after
 * it, so the display never precedes the stored goods. Bookkeeping shared by the branches follows
 * the switch.
 */
#include "profile/pay/PaymentLogic.h"

#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "profile/ExtraSystem.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"

namespace {

// A function-local static is built on first use, so setAwardDisplay works however early it is
// called.
PaymentLogic::AwardDisplay& display() {
    static PaymentLogic::AwardDisplay d;
    return d;
}

// Null when the pay id names no gold-shop row.
const vesk::RDGoldShop* shop() { return vesk::RunDataManager::getInstance()->getRunData<vesk::RDGoldShop>(); }

bool findItem(int32_t payId, vesk::GoldShopItem& out) {
    const vesk::RDGoldShop* table = shop();
    if (!table) return false;
    out = table->GetShopItemDataWithPayId(payId);
    // The row counts only if it carries the id that was asked for. Zero is refused separately,
    // because a blank row with payId 0 would otherwise match a request for 0.
    return out.payId == payId && payId != 0;
}

// The goods and, where asked, the fulfilled mark go in one store commit, so
// a kill at any moment leaves both or neither.
void grant(const vesk::GoldShopItem& item, bool mark) {
    eng::UserStore::Batch batch;
    UserManager::getInstance()->addItems(item.goods);
    if (mark) UserManager::getInstance()->updatePayResult(item.payId);
    batch.commit();
}

void show(const vesk::GoldShopItem& item) {
    // With no display set the goods are still granted; they are just not shown.
    if (display()) display()(item.payId, item.goods);
}

} // namespace

void PaymentLogic::setAwardDisplay(AwardDisplay d) { display() = std::move(d); }

void PaymentLogic::init() { VelaSDK::registerPaymentCallback(&PaymentLogic::onPayResult); }

// The bridge must deliver only verified results, each purchase once: a
// result carries no purchase id, so a repeat would be granted again.
void PaymentLogic::onPayResult(int32_t result, int32_t payId) {
    if (result != 0) return;
    vesk::GoldShopItem item;
    if (!findItem(payId, item)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "PaymentLogic: pay id %d names no product; nothing granted", payId);
        return;
    }
    UserManager* user = UserManager::getInstance();
    // Runs after the lookup, so an unknown pay id does not use up the first-purchase event. The
    // flag is set before the event is sent, and later purchases skip both.
    if (!user->getUserExtendRef()->isFirstPay()) {
        user->getUserExtendRef()->setFirstPay(true);
        VelaSDK::trackEvent("firstpurchase_passlevels", "level_" + std::to_string(user->getTopLevelId()));
    }

    switch (payId) {
    case kPreRegistrationGift:
        grant(item, true);
        show(item);
        break;
    case kRevivePack: {
        // This pack gets no fulfilled mark and no award display. The batch stays open across grant
        // and the revive flag, and the refresh is sent after the commit.
        eng::UserStore::Batch batch;
        grant(item, false);
        user->getUserExtendRef()->setTodayRevive(true);
        batch.commit();
        ProfileRefresh::send("PaySuccess_ReviveGiftPack");
        break;
    }
    case kBeginnerPack:
        EventSystemManager::getInstance()->buyNewbieGift();
        ProfileRefresh::send("RefreshShopList");
        // Looks the item up again from the id, since getAward can also be called on its own.
        getAward(payId);
        break;
    default: getAward(payId); break;
    }

    // The cases break rather than return, so these steps also run for the gift and the packs with
    // special handling.
    if (item.dailyLimited()) user->getUserExtendRef()->setTodayBuy(payId, true);
    if (ExtraSystem::hasInstance()) ExtraSystem::getInstance()->recordBought(payId);
    VideoManager* ads = VideoManager::getInstance();
    // A repeat purchase of an ad-removing item does not call freeAD again.
    if (item.removesAds() && !ads->isADFree()) ads->freeAD();
}

void PaymentLogic::getAward(int32_t payId) {
    vesk::GoldShopItem item;
    if (!findItem(payId, item)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "PaymentLogic::getAward: pay id %d names no product", payId);
        return;
    }
    grant(item, true);
    show(item);
    ProfileRefresh::send("CancelShopView");
}
