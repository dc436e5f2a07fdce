/*
 * Builds two shop forms and the product rows of the first. The gold shop fills its list from the
 * gold-shop run data, short at first and in full after a tap on its more row, and a product row's
 * button starts the payment. The life shop trades gold for full lives and sends a player with too
 * little gold to the gold shop. Both forms register refresh functions by name with the UI manager,
 * so a redraw needs the name and no pointer to the form.
 */
#include "game/meta/UIFormShops.h"

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/pay/PaymentLogic.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

constexpr int kPlainGoldBelow = 100000;
constexpr float kFirstLackDelay = 0.2f;

void setShown(qk::UIBase* node, bool shown) {
    if (node) node->setVisible(shown);
}

void playIcon(qk::UIBase* control, const char* name, const qk::AnimationID& id) {
    if (auto* box = dynamic_cast<qk::UIAniBox*>(control->getChildByName(name))) box->setAnimationID(id);
}

qk::UIBase* layoutControl(const char* form, const char* element) {
    return qk::UIManager::getInstance()->createUIControlByNameBase(form, element, true);
}

// The banner leaves while the form shows and comes back when it goes.
void hideBannerWhileShown(qk::UIBase* form) {
    VideoManager* ads = VideoManager::getInstance();
    // With no banner up nothing is registered, so closing the form won't bring up a banner that
    // wasn't there before.
    if (!ads->bannerIsShow()) return;
    ads->closeBanner();
    form->nodeExitDelegate.add(
        [](qk::UIBase*) { VideoManager::getInstance()->showVideoWithType(VideoManager::Banner); });
}

} // namespace

// ---- ShopItemNode ----

ShopItemNode* ShopItemNode::create(const GoldShopItem& item) {
    ShopItemNode* node = CreateT::create();
    if (node && !node->initWithItem(item)) return nullptr;
    return node;
}

// Kind 0 is a pack: it uses the layout with a description and the or6 mark, while other kinds get
// the plain one. Returns false if the layout can't be made; create then returns null, which
// AddItemToList skips.
bool ShopItemNode::initWithItem(const GoldShopItem& item) {
    _item = item;
    const bool pack = item.kind == 0;
    _control = layoutControl(pack ? "shoplist3" : "shoplist1", "or1");
    if (!_control) return false;
    _control->setPosition(eng::Vec2(0, 0));
    addChild(_control);
    setContentSize(_control->getContentSize());
    setLabelText(_control, "tb2", item.name);
    if (pack) {
        setLabelText(_control, "tb1", item.description);
        setShown(_control->getChildByName("or6"), item.payId == PaymentLogic::kBeginnerPack);
    }
    playIcon(_control, "or2", item.icon);
    refreshBadge();
    // The id is copied into the tap handler, so the handler needs neither this node nor its item.
    const int payId = item.payId;
    onTap(_control, "bt1", [payId](qk::UIBase*) { VelaSDK::pay(payId); });
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("CancelShopView", this, [this]() {
        refreshBadge();
        if (_item.kind == 0) refershIsBuy();
    });
    if (pack) refershIsBuy();
    return true;
}

void ShopItemNode::refreshBadge() {
    setShown(_control->getChildByName("or4"), _item.removesAds() && !VideoManager::getInstance()->isADFree());
}

// Covers and locks a daily-limited product already bought today. For a product without the limit
// or5 is hidden and the button is left as it is.
void ShopItemNode::refershIsBuy() {
    const bool soldOut =
        _item.dailyLimited() && UserManager::getInstance()->getUserExtendRef()->getTodayBuy(_item.payId);
    setShown(_control->getChildByName("or5"), soldOut);
    if (_item.dailyLimited()) {
        if (qk::UIBase* button = _control->getChildByName("bt1")) button->setEnableUserTouch(!soldOut);
    }
}

// ---- UIFormGoldShop ----

std::string UIFormGoldShop::goldText(int golds) {
    // Integer division drops the rest: 99999 stays 99999, 100000 gives 100k and 123999 gives 123k.
    if (golds < kPlainGoldBelow) return std::to_string(golds);
    return qk::Tools::format("%dk", golds / 1000);
}

UIFormGoldShop::UIFormGoldShop(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    showGolds();
    for (const char* name : {"RefreshGolds", "RefreshUserGolds"})
        ui->registerUIRefreshFunctionWithName(name, this, [this]() { showGolds(); });
    AddItemToList();
    ui->registerUIRefreshFunctionWithName("RefreshShopList", this, [this]() { AddItemToList(); });
    if (!UserManager::getInstance()->getUserExtendRef()->isFirstGoldNotEnough()) {
        // The delay leaves time for setFormPopWithClick to be called after the constructor
        // returns; _openedUnasked is read when the timer fires, not now.
        CommonTools::delayTimeDo(this, kFirstLackDelay, [this]() {
            if (_openedUnasked) CommonTools::checkFirstGoldEnough();
        });
    }
    hideBannerWhileShown(this);
}

void UIFormGoldShop::showGolds() { setLabelText(this, "tb4", goldText(UserManager::getInstance()->getGolds())); }

// Rebuilds the whole list: top piece, products, the more row in the short form, then the bottom
// piece. It runs again on RefreshShopList and after the more button, so the old rows are cleared
// first.
void UIFormGoldShop::AddItemToList() {
    auto* list = dynamic_cast<qk::UIListView*>(getChildByName("tb3"));
    const auto* shop = RunDataManager::getInstance()->getRunData<RDGoldShop>();
    if (!list || !shop) return;
    list->removeAllItems();
    _more = nullptr;
    if (qk::UIBase* top = layoutControl(kFormName, "or7")) list->pushBackCustomItem(top);
    const bool beginner = EventSystemManager::getInstance()->hasNewbieGift();
    auto add = [list](const GoldShopItem& item) {
        if (ShopItemNode* node = ShopItemNode::create(item)) list->pushBackCustomItem(node);
    };
    if (_expanded) {
        for (const GoldShopItem& item : shop->GetAllShopItemData()) {
            if (item.kind == 2) continue;
            if (item.payId == PaymentLogic::kBeginnerPack && !beginner) continue;
            add(item);
        }
    } else {
        int golds = 0;
        int packs = 0;
        // The short list takes at most two products of kind 1 and two of kind 0, in data order.
        // The beginner pack uses up a place in neither.
        for (const GoldShopItem& item : shop->GetAllShopItemWithNotReadyData()) {
            if (item.kind == 2) continue;
            if (item.payId == PaymentLogic::kBeginnerPack) {
                if (beginner) add(item);
            } else if (item.kind == 1 && golds < kShortListEach) {
                ++golds;
                add(item);
            } else if (item.kind == 0 && packs < kShortListEach) {
                ++packs;
                add(item);
            }
        }
        _more = layoutControl("shoplist2", "or2");
        if (_more) {
            eng::WeakRef<UIFormGoldShop> self(this);
            onTap(_more, "bt1", [self](qk::UIBase*) {
                if (UIFormGoldShop* shop = self.get()) shop->_expanded = true;
                // The rebuild removes the row whose button is being handled, so it is left to the
                // scheduler instead of running inside the tap. The weak reference covers a form
                // closed before then.
                eng::Director::instance()->getScheduler()->performInMainThread([self]() {
                    if (UIFormGoldShop* shop = self.get()) shop->AddItemToList();
                });
            });
            list->pushBackCustomItem(_more);
        }
    }
    if (qk::UIBase* bottom = layoutControl(kFormName, "or8")) list->pushBackCustomItem(bottom);
}

// ---- UIFormEnergyShop ----

UIFormEnergyShop::UIFormEnergyShop(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("UpdateTimerUI", this, [this]() {
        if (UserManager::getInstance()->getEnergy() != _livesShown) fill();
        else showCountdown();
    });
    onTap(this, "bt3", [this](qk::UIBase* button) { buy(button); });
    fill();
}

// _livesShown is set before the UpdateTimerUI call at the end. When that call reaches this form's
// own function the counts match, so it redraws the countdown instead of calling fill again without
// end.
void UIFormEnergyShop::fill() {
    _livesShown = UserManager::getInstance()->getEnergy();
    const bool full = _livesShown >= UserManager::kMaxEnergy;
    setLabelText(this, "tb2", std::to_string(_livesShown));
    setShown(getChildByName("tb5"), full);
    setShown(getChildByName("tb6"), !full);
    showCountdown();
    setLabelText(this, "tb11", std::to_string(_price));
    // Nothing to buy at full lives.
    if (qk::UIBase* button = getChildByName("bt3")) button->setEnableUserTouch(!full);
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName("UpdateTimerUI", true);
}

void UIFormEnergyShop::showCountdown() {
    // Clamped so a negative remainder shows 00:00. 125 seconds give 02:05, and an hour gives 60:00
    // as there is no hours field.
    const int seconds = std::max(0, UserEnergyRecoverManager::getInstance()->getCountdownSecondRemain());
    setLabelText(this, "tb6", qk::Tools::format("%02d:%02d", seconds / 60, seconds % 60));
}

// The price is the same however many lives are missing. With 899 gold against a price of 900
// nothing is taken and the gold shop opens instead.
void UIFormEnergyShop::buy(qk::UIBase* button) {
    UserManager* user = UserManager::getInstance();
    if (user->getEnergy() >= UserManager::kMaxEnergy) return;
    if (user->getGolds() < _price) {
        CommonTools::popUp<qk::UIBase>(UIFormGoldShop::kFormName);
        return;
    }
    // Locked before the trade so a further tap can't start another while the form is being
    // removed.
    button->setTouchEnable(false);
    {
        // Gold and lives change inside one batch and are committed together after both.
        eng::UserStore::Batch batch;
        user->addGolds(-_price);
        user->setEnergy(UserManager::kMaxEnergy);
        batch.commit();
    }
    CommonTools::removePopUp(kFormName);
}

} // namespace vesk
