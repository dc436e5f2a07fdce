/*
 * Offers a failed level another chance and carries out the choice. initWithRevive takes the board
 * logic, measures how far the targets are from done, picks one of two looks and wires the buttons.
 * Coins are charged here, while the video and the pack report back through refresh functions
 * registered by name. Each of these routes chooses the revive booster before it calls resurrect,
 * and closes the form. Declining leaves the level after a short delay. Work that outlives the form
 * holds a LiveLogic copy and checks it again, because the board may be gone by then.
 */
#include "game/meta/UIFormMore5.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/LevelManager.h"
#include "eng/Director.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/meta/LeaveLevel.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/pay/PaymentLogic.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

namespace {

constexpr int kFewLeftBelow = 4;
constexpr int kWarnAtMost = 3;
constexpr int kBeginnerPackForm = 3;

void setShown(qk::UIBase* node, bool shown) {
    if (node) node->setVisible(shown);
}
void setTouchable(qk::UIBase* node, bool touchable) {
    if (node) node->setTouchEnable(touchable);
}

void addDailyRevive() {
    UserAnalysisRef* analysis = UserManager::getInstance()->getUserAnalysisRef();
    analysis->setDailyRevivalTimes(analysis->getDailyRevivalTimes() + 1);
}

// One revive booster for the board, whose five moves come with resurrect.
void chooseReviveBooster() {
    GameData::getInstance()->prevProps.produce(static_cast<GamePropsType>(UIFormMore5::kReviveBooster),
                                               GameProp::Normal);
}

// Captures the LiveLogic by value, so the job needs nothing from the form, and looks the board up
// only when it runs. If the level has gone by then, nothing happens.
void postResurrect(const LiveLogic& logic) {
    eng::Director::instance()->getScheduler()->performInMainThread([logic]() {
        if (GameBoardLogic* l = logic.get()) l->resurrect(UIFormMore5::kReviveMoves);
    });
}

} // namespace

// A null logic leaves the token empty, and an empty weak_ptr counts as expired, so get() returns
// null without a separate check.
LiveLogic::LiveLogic(GameBoardLogic* logic) : _logic(logic) {
    if (logic) _alive = logic->aliveToken();
}

eng::Node* LiveLogic::view() const {
    GameBoardLogic* logic = get();
    return logic ? dynamic_cast<eng::Node*>(logic->boardView) : nullptr;
}

// The count is of coin revives already made: 0 gives 900, 1 gives 1350, and 2 or more give 1800. A
// negative count is priced like 0.
int UIFormMore5::revivePrice(int coinRevives) {
    if (coinRevives <= 0) return 900;
    if (coinRevives == 1) return 1350;
    return 1800;
}

UIFormMore5::UIFormMore5(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initStreak();
}

// The order matters: _canRevive decides which offers chooseBoard enables, and the shortfall from
// initTargetRemain decides which label it shows, so both must be set first. A null logic still
// offers a revive.
void UIFormMore5::initWithRevive(GameBoardLogic* logic) {
    _logic = LiveLogic(logic);
    _canRevive = !logic || logic->movesLeft <= 0;
    const Level* level = logic ? LevelManager::getInstance()->get(logic->levelNumber) : nullptr;
    initTargetRemain();
    // Difficulty 0 becomes skin 1 and difficulty 1 becomes skin 2. Difficulty 2 would give 3,
    // which initBaseUI turns back into 1.
    chooseBoard((level ? level->difficulty : 0) + 1);
    registUICallBack();
}

void UIFormMore5::initStreak() {
    StreakManager* streak = StreakManager::getInstance();
    if (!streak->isStreakOpen() || !streak->isStreaking()) return;
    eng::Node* holder = getChildByName("or21");
    qk::Spine* skeleton = streak->getStreakAni(kFormName);
    if (holder && skeleton) holder->addChild(skeleton);
}

void UIFormMore5::initTargetRemain() {
    GameBoardLogic* logic = _logic.get();
    if (!logic) return;
    for (const GameTarget& target : logic->targetBook) {
        // Keeps the worst single target, not the sum: targets at 8 of 10 and 1 of 6 lack 2 and 5,
        // so the result is 5. Starting from 0 means an overfilled target cannot make it negative.
        _largestShortfall = std::max(_largestShortfall, target.total - target.count);
    }
}

void UIFormMore5::chooseBoard(int skin) {
    initBaseUI(skin);
    initDetailedUI();
    registerReviveGoldButton();
    registerReviveGigtPackButton(_skin);
}

// Looks up the chosen skin's controls, plus the other skin's close button, which initDetailedUI
// has to hide and disable. It must run before that method.
void UIFormMore5::initBaseUI(int skin) {
    // Only a hard level has a skin of its own; every other one is normal.
    _skin = skin == 2 ? 2 : 1;
    const bool hard = _skin == 2;
    _closeButton = getChildByName(hard ? "bt6" : "bt2");
    _otherCloseButton = getChildByName(hard ? "bt2" : "bt6");
    _skinPanel = getChildByName(hard ? "or4" : "or3");
    _fewLeftLabel = getChildByName(hard ? "tb4" : "tb2");
    _manyLeftLabel = getChildByName(hard ? "tb16" : "tb15");
    _skinLabel = getChildByName(hard ? "tb5" : "tb3");
}

void UIFormMore5::initDetailedUI() {
    if (_closeButton) _closeButton->setTouchEndCallback([this](qk::UIBase*) { decline(); });
    setTouchable(_otherCloseButton, false);
    setShown(_otherCloseButton, false);
    setShown(_skinPanel, true);
    // A shortfall of 3 still counts as few and 4 does not, the same boundary at which decline()
    // gives its warning.
    const bool few = _largestShortfall < kFewLeftBelow;
    setShown(_fewLeftLabel, few);
    setShown(_manyLeftLabel, !few);
    setShown(_skinLabel, true);
    setShown(getChildByName("or20"), false);
    setLabelText(this, "tb1", std::to_string(UserManager::getInstance()->getGolds()));
}

void UIFormMore5::registerReviveGoldButton() {
    const std::string price = std::to_string(revivePrice(GameData::getInstance()->reviveCount));
    if (onTap(this, "bt4", [this](qk::UIBase*) { goldReviveBtnCallback(); })) setLabelText(this, "tb10", price);
    qk::UIBase* holder = getChildByName("or15");
    if (qk::UIBase* badge = holder ? qk::UIManager::getInstance()->createUIControlByNameBase(kFormName, "or13", true) : nullptr) {
        badge->setPosition(eng::Vec2(0, 0));
        setLabelText(badge, "tb13", "5");
        holder->addChild(badge);
        holder->setVisible(true);
    }
    if (onTap(this, "bt7", [this](qk::UIBase*) { goldReviveBtnCallback(); })) setLabelText(this, "tb22", price);
    onTap(this, "bt8", [](qk::UIBase*) {
        VideoManager::getInstance()->showVideoWithType(VideoManager::ReviveVideo);
        VelaSDK::trackEvent("revival_video_click");
    });

    // The two layouts exclude each other. With a video ready, "or22" is shown and both "bt7" for
    // coins and "bt8" for the video respond; without one, "or9" is shown and only "bt4" responds.
    // When no revive is allowed, all of these stay off.
    const bool video = _canRevive && VideoManager::getInstance()->getVideoCanShowWithType(VideoManager::ReviveVideo);
    setShown(getChildByName("or9"), _canRevive && !video);
    setTouchable(getChildByName("bt4"), _canRevive && !video);
    setShown(getChildByName("or22"), video);
    setTouchable(getChildByName("bt8"), video);
    setTouchable(getChildByName("bt7"), video);
    if (!_canRevive) setShown(holder, false);
    if (video) VelaSDK::trackEvent("revival_video_show");
}

void UIFormMore5::registerReviveGigtPackButton(int skin) {
    qk::UIBase* button = getChildByName(skin == 2 ? "bt10" : "bt9");
    qk::UIBase* group = getChildByName(skin == 2 ? "or24" : "or23");
    // Both skins' pack offers are switched off first, so each early return below leaves no pack
    // button that responds. Only the current skin's offer is switched on again at the end.
    for (const char* name : {"bt9", "bt10"}) setTouchable(getChildByName(name), false);
    for (const char* name : {"or23", "or24"}) setShown(getChildByName(name), false);
    if (!button) return;
    button->setTouchEndCallback([](qk::UIBase*) {
        VelaSDK::pay(PaymentLogic::kRevivePack);
        VelaSDK::trackEvent("revival_pack_click");
    });
    if (!_canRevive || UserManager::getInstance()->getUserExtendRef()->getTodayRevive()) return;
    setShown(group, true);
    setTouchable(button, true);
    VelaSDK::trackEvent("revival_pack_show");
}

void UIFormMore5::goldReviveBtnCallback() {
    GameData* data = GameData::getInstance();
    // Worked out again from the same count as the button's label, so the amount charged matches
    // the amount shown as long as the count has not changed.
    const int price = revivePrice(data->reviveCount);
    UserManager* user = UserManager::getInstance();
    if (user->getGolds() < price) {
        // With too few coins the shop opens and this form stays as it was, its buttons still
        // working, so the player can try again afterwards.
        qk::UIManager::getInstance()->popUpFormByName("shop", false);
        return;
    }
    // Every way to revive is disabled before anything is charged, so a second tap cannot pay
    // twice.
    for (const char* name : {"bt4", "bt7", "bt8", "bt9", "bt10"}) setTouchable(getChildByName(name), false);
    ++DcUtil::levelInfo.goldRevives;
    chooseReviveBooster();
    postResurrect(_logic);
    {
        eng::UserStore::Batch batch;
        user->addGolds(-price);
        addDailyRevive();
        batch.commit();
    }
    close();
    // Raised only after this revive has been charged, so the price moves on for the next one, for
    // example from 900 to 1350.
    ++data->reviveCount;
    VelaSDK::trackEvent("revivals", "action,coin");
}

void UIFormMore5::registUICallBack() {
    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->registerUIRefreshFunctionWithName("PaySuccess_ReviveGiftPack", this, [this]() {
        VelaSDK::trackEvent("revival_pack_buy");
        setShown(getChildByName("or23"), false);
        setTouchable(getChildByName("bt9"), false);
        ++DcUtil::levelInfo.goldRevives;
        addDailyRevive();
        // Copied before closing, so the steps below and the award form's exit handler do not
        // depend on this form.
        const LiveLogic logic = _logic;
        close();
        // The payment granted the goods and set today's flag; the form only shows them.
        GoldShopItem item;
        if (const auto* shop = RunDataManager::getInstance()->getRunData<RDGoldShop>())
            item = shop->GetShopItemDataWithPayId(PaymentLogic::kRevivePack);
        auto* award = CommonTools::popUp<UIFormShowAward>(UIFormShowAward::kFormName);
        auto resurrect = [logic]() {
            GameBoardLogic* l = logic.get();
            if (!l) return;
            chooseReviveBooster();
            l->resurrect(kReviveMoves);
        };
        // Without an award form there is no exit to wait for, so the paid revive happens at once.
        // Otherwise the board resumes when the award form leaves the screen.
        if (!award) {
            resurrect();
            return;
        }
        award->nodeExitDelegate.add([resurrect](qk::UIBase*) { resurrect(); });
        ShowAwardData shown{"shop", item.goods, 0};
        shown.granted = true;
        award->initUIWithData(shown);
    });
    ui->registerUIRefreshFunctionWithName("RewardAD_FreeReviveVideo", this, [this]() {
        chooseReviveBooster();
        postResurrect(_logic);
        close();
        VelaSDK::trackEvent("revivals", "action,video");
        addDailyRevive();
        VelaSDK::trackEvent("revival_video_success");
        ++DcUtil::levelInfo.videoRevives;
    });
}

// The refresh functions capture this form, so they are unregistered before it is removed; left in
// place, a later payment or video result could call into a form that is gone.
void UIFormMore5::close() {
    qk::UIManager::getInstance()->removeUIRefreshByNameFunction(this);
    CommonTools::removePopUp(kFormName);
}

void UIFormMore5::decline() {
    // With 3 or fewer missing on the worst target, the first tap only shows "or20" and keeps the
    // form open; the next tap declines. With 4 or more missing, the first tap already declines.
    if (!_warned && _largestShortfall <= kWarnAtMost) {
        _warned = true;
        setShown(getChildByName("or20"), true);
        return;
    }
    setTouchable(_closeButton, false);
    close();
    const LiveLogic logic = _logic;
    eng::Node* on = logic.view();
    // The delay needs a node to run on, and this form is already closed. The board view is
    // preferred, then the running scene; with neither, the steps below are dropped.
    if (!on) on = eng::Director::instance()->getRunningScene();
    if (!on) return;
    CommonTools::delayTimeDo(on, kDeclineDelay, [logic]() {
        GameBoardLogic* l = logic.get();
        if (!l) return;
        UserManager* user = UserManager::getInstance();
        EventSystemManager* events = EventSystemManager::getInstance();
        if (!user->getUserExtendRef()->isFirstPopForm(kBeginnerPackForm) && events->checkNewBieUnlock())
            events->unlockNewbieGift();
        leaveLevel(VideoManager::FailInter);
        VideoManager* ads = VideoManager::getInstance();
        DcUtil::failLevel(static_cast<int32_t>(l->targetBook.sum_short()));
        CommonTools::popUp<qk::UIBase>("standby");
        if (ads->bannerIsShow()) ads->closeBanner();
    });
}

} // namespace vesk
