/*
 * Runs three forms around a level: leaving it, collecting the first-win gift, and trading a video
 * for a booster before play. Each wires its buttons while it is constructed and guards its one-way
 * step with a flag (_left, _claimed, _entered), so repeated taps can't repeat the scene change,
 * the gift or the life charge. Results that come back later, from the award window or a video,
 * reach their form through weak references. The helpers show and touch skip children the layout
 * lacks.
 */
#include "game/uiform/UIFormLevelForms.h"

#include <vector>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "app/scenes/GameScenes.h"
#include "game/meta/LeaveLevel.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormIconFly.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace vesk {

namespace {

void show(qk::UIBase* form, const char* name, bool shown) {
    if (qk::UIBase* child = form->getChildByName(name)) child->setVisible(shown);
}

void touch(qk::UIBase* form, const char* name, bool touchable) {
    if (qk::UIBase* child = form->getChildByName(name)) child->setTouchEnable(touchable);
}

} // namespace

// ---- consume life

UIFormConsumeLife::UIFormConsumeLife(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    initUI();
    chooseBoard();
    // _noticeShown starts true, which means no notice is due. With 0 lives the first tap on leave
    // shows the notice and the second leaves; with 1 or more the first tap leaves.
    if (UserManager::getInstance()->getEnergy() == 0) _noticeShown = false;
}

void UIFormConsumeLife::initUI() {
    onTap(this, "bt3", [this](qk::UIBase* button) { leave(button); });
}

void UIFormConsumeLife::chooseBoard() {
    const bool plain = widgets::currentLevelDiff() == 0;
    show(this, "or3", plain);
    show(this, "or4", !plain);
    touch(this, "bt1", plain);
    touch(this, "bt4", !plain);
}

bool UIFormConsumeLife::checkUpNotice() {
    if (_noticeShown) return false;
    show(this, "or5", true);
    return true;
}

void UIFormConsumeLife::leave(qk::UIBase* button) {
    if (_left) return;
    // checkUpNotice doesn't mark the notice as shown. That is done here, or each tap would stop at
    // it again.
    if (checkUpNotice()) {
        _noticeShown = true;
        return;
    }
    _left = true;
    if (button) button->setTouchEnable(false);
    leaveLevel(VideoManager::ExitInter);
    DcUtil::exitLevel();
    VideoManager* ads = VideoManager::getInstance();
    if (ads->bannerIsShow()) ads->closeBanner();
    CommonTools::replaceSceneWithLoading(kStateMainMap, 1.0f, 1.0f);
}

// ---- first win

UIFormFirstWin::UIFormFirstWin(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initUI();
    // Taps are held back for half a second. The timer leaves them off if a claim got in first, and
    // does nothing if the form is gone.
    setTouchEnable(false);
    eng::WeakRef<UIFormFirstWin> self(this);
    CommonTools::delayTimeDo(this, 0.5f, [self] {
        UIFormFirstWin* form = self.get();
        if (form && !form->_claimed) form->setTouchEnable(true);
    });
    UserManager* user = UserManager::getInstance();
    if (user->isTeached(kTeachId)) return;
    user->setTeachList(kTeachId);
    qk::TeachManager* teach = qk::TeachManager::getInstance();
    teach->runTeachByIndex(kTeachId);
    // onTeachEnd is set only if this lesson really became the current one, so another lesson's
    // handler isn't overwritten. The handler captures nothing of the form and can outlive it.
    if (teach->teachIndex != kTeachId) return;
    teach->onTeachEnd = [] {
        const EventConfigInfo* info = EventSystemManager::getInstance()->getEventInfo(EventType_DailyFirstWin);
        auto* fly = CommonTools::popUp<::UIFormIconFly>(::UIFormIconFly::kFormName);
        if (fly && info) fly->initUI(*info);
    };
}

void UIFormFirstWin::initUI() {
    DailyEventManager* daily = DailyEventManager::getInstance();
    const bool today = daily->todayIsFirstWin();
    _days = daily->getAlreadyFirstWinDay();
    show(this, "tb3", true);
    show(this, "tb5", false);
    if (daily->giftCanGet()) {
        onTap(this, "bt2", [this](qk::UIBase* button) { claim(button); });
        show(this, "or11", false);
    } else {
        if (_days == 0 && today) {
            // The gift was taken today: every seal lit.
            show(this, "tb3", false);
            show(this, "tb5", true);
            // The stored count is 0 at this point, so it is raised to the full count for the seal
            // loop below.
            _days = DailyEventManager::kFirstWinGiftCount;
        }
        show(this, "bt2", false);
        touch(this, "bt2", false);
        show(this, "or11", true);
        // Without a gift to take, the form closes with its out action; with one, claim arranges
        // the close instead.
        outActionDelegate.add([this](qk::UIBase*) { close(); });
    }
    // Seals are named from or4: with _days at 2, or4 and or5 show and the later ones are hidden.
    for (int i = 0; i < DailyEventManager::kFirstWinGiftCount; ++i)
        show(this, qk::Tools::format("or%d", i + 4).c_str(), i < _days);
}

void UIFormFirstWin::showGetSeal() {
    // _days + 3 names the last lit seal: 2 days give or5.
    if (qk::UIBase* seal = getChildByName(qk::Tools::format("or%d", _days + 3)))
        qk::VelaActionDataManager::getInstance()->runActionByNode(seal, kSealAction);
}

void UIFormFirstWin::setCloseBtnDisnable() {
    for (const char* name : {"bt1", "bt3"}) {
        show(this, name, false);
        touch(this, name, false);
    }
}

void UIFormFirstWin::claim(qk::UIBase* button) {
    if (_claimed) return;
    _claimed = true;
    if (button) button->setTouchEnable(false);
    setTouchEnable(false);
    DailyEventManager* daily = DailyEventManager::getInstance();
    const std::vector<Goods> goods{Goods{0, kGiftCoins}};
    // The coins and the count's reset in one store batch; a gift already taken grants nothing.
    if (!daily->takeFirstWinGift(goods)) {
        // No award window opens on this path, so close is called directly.
        runOutAction();
        close();
        return;
    }
    eng::WeakRef<UIFormFirstWin> self(this);
    // Copied now because the form may be gone when the award window closes; close can't run then,
    // and the copy is called in its place.
    std::function<void()> callback = _closeCallback;
    auto onClose = [self, callback] {
        if (UIFormFirstWin* form = self.get()) form->close();
        else if (callback) callback();
    };
    ShowAwardData shown;
    shown.type = kFormName;
    shown.goods = goods;
    shown.granted = true;
    CommonTools::showAward(shown, onClose);
    VelaSDK::trackEvent("daily_win_reward");
    if (MainUIController* controller = MainUIController::getMainUIController()) controller->refershEventForm();
    runOutAction();
}

void UIFormFirstWin::close() {
    if (_closed) return;
    _closed = true;
    if (_closeCallback) _closeCallback();
}

// ---- ad boost

UIFormADBost_1::UIFormADBost_1(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initUI();
}

// The refresh is registered under this pointer, so it has to be taken out before the form is gone.
UIFormADBost_1::~UIFormADBost_1() { qk::UIManager::getInstance()->removeUIRefreshByNameFunction(this); }

void UIFormADBost_1::initUI() {
    VelaSDK::trackEvent("standbyvideo", "action,show");
    eng::WeakRef<UIFormADBost_1> self(this);
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName(kVideoRefresh, this, [self] {
        UIFormADBost_1* form = self.get();
        if (form && PrevPropVideoAsker::take(form)) form->reward();
    });
    UserManager::getInstance()->addFailADTimes(1);
    onTap(this, "bt2", [this](qk::UIBase*) {
        if (_entered) return;
        VelaSDK::trackEvent("standbyvideo", "action,click");
        // Asked before the ad is shown, so a result that comes back at once already finds its
        // asker.
        PrevPropVideoAsker::ask(this);
        VelaSDK::showRewardAd("freevideo", VideoManager::PrevPropVideo);
    });
    onTap(this, "bt1", [this](qk::UIBase*) { enterToGameScene(); });
}

void UIFormADBost_1::reward() {
    if (_entered) return;
    VelaSDK::trackEvent("standbyvideo", "action,success");
    setTouchEnable(false);
    // Free, as the video's own booster: the board charges nothing for it.
    GameData::getInstance()->prevProps.produce(GamePropsType(kBooster), GameProp::Teach);
    enterToGameScene();
}

void UIFormADBost_1::enterToGameScene() {
    if (_entered) return;
    setTouchEnable(false);
    UserEnergyRecoverManager* lives = UserEnergyRecoverManager::getInstance();
    // Only Normal mode charges a life: 1 becomes 0 and play starts, while 0 opens the life shop.
    // In that case _entered stays false and touch comes back, so the player can try again.
    if (lives->getMode() == UserEnergyRecoverManager::Normal) {
        UserManager* user = UserManager::getInstance();
        if (user->getEnergy() < 1) {
            setTouchEnable(true);
            CommonTools::popUp<qk::UIBase>("life_shop");
            return;
        }
        user->addEnergy(-1, false);
    }
    _entered = true;
    // An open game form replays in place, with the retry window removed; otherwise the scene is
    // switched.
    if (auto* game = qk::UIManager::getInstance()->getFormByName<UIFormGame>("battleui")) {
        CommonTools::removePopUp("retry");
        game->replayGame();
    } else {
        CommonTools::replaceScene(kStateGame, kSceneFade);
    }
    runOutAction();
    CommonTools::removePopUp(kFormName);
}

} // namespace vesk
