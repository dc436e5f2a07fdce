/*
 * Shows the sign-in cycle, lets the player claim the current day and can start a tutorial for it.
 * The constructor reads the state from DailyEventManager, fills one item per day and keeps the
 * button of the claimable day. A tap on that button goes to claim, which grants through the
 * manager, shows the goods and closes the form; the close buttons leave without a grant.
 * enableCloseBtn(false) also blocks the back key and schedules the guide, and close takes the
 * form's name off the shared back key list again.
 */
#include "game/uiform/UIFormSignIn.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "app/runData/RunDataManager.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/SpineAniPlayer.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

namespace {

constexpr int kFirstDayNode = 4;  // "or4" holds day 0
constexpr float kGuideDelay = 3;

void show(qk::UIBase* root, const std::string& name, bool visible) {
    if (qk::UIBase* node = root->getChildByName(name)) node->setVisible(visible);
}

qk::AniPlayer* picture(const qk::AnimationID& id, const std::string& skin) {
    qk::AniPlayer* player = qk::AniPlayer::create(id);
    if (!player || skin.empty()) return player;
    // Only a picture played by a spine player can take a skin; other kinds are returned as they
    // are.
    if (auto* spine = dynamic_cast<qk::SpineAniPlayer*>(player->getPlayer())) spine->setSkin(skin);
    return player;
}

} // namespace

UIFormSignIn::Tutorials UIFormSignIn::teachManagerTutorials() {
    return Tutorials{[](int index) { qk::TeachManager::getInstance()->runTeachByIndex(index); },
                     [] { return qk::TeachManager::getInstance()->teachIndex != -1; },
                     [] { qk::TeachManager::getInstance()->setTeachEnd(); }};
}

// One set is shared by the forms and returned by reference, so a part replaced through it stays
// replaced for later forms.
UIFormSignIn::Tutorials& UIFormSignIn::tutorials() {
    static Tutorials t = teachManagerTutorials();
    return t;
}

std::vector<std::string>& UIFormSignIn::backKeyIgnored() {
    static std::vector<std::string> names;
    return names;
}

UIFormSignIn::UIFormSignIn(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initUI();
    checkTeach();
    for (const char* name : {"bt1", "bt3"}) {
        onTap(this, name, [this](qk::UIBase*) {
            // The callback and close may drop the last other reference to the form; this one keeps
            // it alive until the handler is done.
            eng::RefPtr<qk::UIBase> keep(this);
            if (_onClose) _onClose();
            unschedule(kGuideKey);
            close();
        });
    }
}

// Records the first opening; once the flag is set, nothing more is written.
void UIFormSignIn::checkTeach() {
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    if (!extend->isFirstPopForm(kFirstPopFlag)) extend->setFirstPopForm(kFirstPopFlag, true);
}

void UIFormSignIn::initUI() {
    DailyEventManager* daily = DailyEventManager::getInstance();
    const bool yesterday = daily->checkLastDaySignIn();
    const bool signedToday = daily->todayIsSignIn();
    // A missed day restarts the cycle, but only while today is unsigned, since a sign-in made
    // today already belongs to the current run. This must come before the day count is read below.
    if (!yesterday && !signedToday) daily->resetSingInDay();
    const int c = daily->getAlreadySignInDay();
    // When today is already signed, _guideDay stays -1 and showGuide does nothing.
    if (!signedToday) _guideDay = c;
    initUI(c, !signedToday);
}

void UIFormSignIn::initUI(int signedDays, bool canSign) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    for (int i = 0; i < DailyEventManager::kSignInDays; ++i) {
        qk::UIBase* item = ui->createUIControlByName<qk::UIBase>(kFormName, "or12", true);
        qk::UIBase* holder = getChildByName("or" + std::to_string(i + kFirstDayNode));
        // Skipping before initItemWithDay ensures that _claimButton is not taken from an item that
        // has no place in the form.
        if (!item || !holder) continue;
        initItemWithDay(i, signedDays, canSign, item);
        item->setPosition(0, 0);
        holder->addChild(item);
    }
    if (_claimButton) _claimButton->setTouchEndCallback([this, signedDays](qk::UIBase*) { claim(signedDays); });

    setLabelText(this, "tb4", DailyEventManager::getInstance()->getSurplusTime());
    ui->registerUIRefreshFunctionWithName("UpdateTimerUI", this, [this]() {
        setLabelText(this, "tb4", DailyEventManager::getInstance()->getSurplusTime());
    });
    // No signed days together with nothing to claim is the state in which initItemWithDay shows
    // all days as claimed. It gets its own pair of labels instead of the running ones.
    const bool running = signedDays != 0 || canSign;
    show(this, "tb2", running);
    show(this, "tb3", running);
    show(this, "tb7", !running);
    show(this, "tb8", !running);
}

// signedDays is both the number of claimed days and the index of the next one. With 3 signed and
// canSign set, days 0 to 2 are claimed, day 3 glows and can be tapped, and the later ones wait.
// Without canSign, day 3 waits as well.
void UIFormSignIn::initItemWithDay(int day, int signedDays, bool canSign, qk::UIBase* item) {
    auto* rewards = RunDataManager::getInstance()->getRunData<RDSignInReward>();
    const SignInRewardInfo* info = rewards ? rewards->getRewardInfoByDay(day) : nullptr;
    if (info) {
        const std::pair<const qk::AnimationID*, const char*> pictures[] = {
            {&info->anim0, "or16"}, {&info->anim1, "or14"}, {&info->anim3, "or20"}, {&info->anim4, "or22"}};
        for (std::size_t k = 0; k < 4; ++k) {
            qk::UIBase* holder = item->getChildByName(pictures[k].second);
            // The skin applies only to the last two pictures, "or20" and "or22".
            qk::AniPlayer* player = holder ? picture(*pictures[k].first, k >= 2 ? info->skin : "") : nullptr;
            if (player) holder->addChild(player);
        }
    }
    const std::string label = "Day " + std::to_string(day + 1);
    setLabelText(item, "tb6", label);
    setLabelText(item, "tb5", label);

    qk::UIBase* button = item->getChildByName("bt2");
    auto state = [&](bool claimed, bool waiting, bool glow, bool on) {
        show(item, "or16", claimed);
        show(item, "or14", waiting);
        show(item, "or24", glow);
        if (button) button->setTouchEnable(on);
    };
    if (day < signedDays) {
        state(true, false, false, false);
    } else if (day == signedDays && canSign) {
        state(false, false, true, true);
        _claimButton = button;
    } else {
        state(false, true, false, false);
    }
    if (day == signedDays) {
        const bool last = day == DailyEventManager::kSignInDays - 1;
        show(item, "or19", last);
        show(item, "or13", !last);
    }
    // Replaces the waiting state chosen above, so it has to come after the branches.
    if (signedDays == 0 && !canSign) state(true, false, false, false);
}

// Returns the first child that is a UI control, so other nodes in the holder are passed over; null
// if there is none.
qk::UIBase* UIFormSignIn::getDayItem(int day) const {
    auto* self = const_cast<UIFormSignIn*>(this);
    qk::UIBase* holder = self->getChildByName("or" + std::to_string(day + kFirstDayNode));
    if (!holder) return nullptr;
    for (eng::Node* child : holder->getChildren())
        if (auto* item = dynamic_cast<qk::UIBase*>(child)) return item;
    return nullptr;
}

void UIFormSignIn::claim(int day) {
    if (_closed) return;
    if (_claimButton) _claimButton->setTouchEnable(false);
    DailyEventManager* daily = DailyEventManager::getInstance();
    // day is the count from when the items were built. If the manager's count has changed since,
    // the claim is dropped and the button stays disabled.
    if (daily->getAlreadySignInDay() != day) return;
    std::vector<Goods> goods;
    // On failure the form stays open and nothing is shown or closed.
    if (!daily->claimTodaySignIn(&goods)) return;
    // Granted with the signed day: the award form only shows the goods.
    if (!goods.empty()) CommonTools::showAward(ShowAwardData{"sign_in", goods, 0, true}, nullptr);
    // The pending guide is cancelled, and a tutorial already running is ended, before the form
    // they refer to goes away.
    unschedule(kGuideKey);
    eng::RefPtr<qk::UIBase> keep(this);
    if (_onClose) _onClose();
    Tutorials& t = tutorials();
    if (t.running && t.running() && t.end) t.end();
    close();
}

void UIFormSignIn::enableCloseBtn(bool enable) {
    if (!enable && !_claimButton) return;
    for (const char* name : {"bt1", "bt3"}) {
        qk::UIBase* button = getChildByName(name);
        if (!button) continue;
        button->setVisible(enable);
        button->setTouchEnable(enable);
    }
    auto& ignored = backKeyIgnored();
    // Erasing first keeps the name in the list at most once over repeated calls, and is all that
    // enabling needs.
    ignored.erase(std::remove(ignored.begin(), ignored.end(), kFormName), ignored.end());
    if (!enable) {
        ignored.push_back(kFormName);
        showGuide(kGuideDelay);
    }
}

void UIFormSignIn::showGuide(float delay) {
    if (_guideDay == -1) return;
    // Each day has its own tutorial: day 0 runs index 27 and day 3 runs index 30.
    const int index = kFirstGuideTutorial + _guideDay;
    scheduleOnce(
        [index](float) {
            if (tutorials().run) tutorials().run(index);
        },
        delay, kGuideKey);
}

// Runs its work once, whichever button leads here. The ignore list is static and outlives the
// form, so a name left in it would block the back key for the next one.
void UIFormSignIn::close() {
    if (_closed) return;
    _closed = true;
    auto& ignored = backKeyIgnored();
    ignored.erase(std::remove(ignored.begin(), ignored.end(), kFormName), ignored.end());
    CommonTools::removePopUp(kFormName);
}

} // namespace vesk
