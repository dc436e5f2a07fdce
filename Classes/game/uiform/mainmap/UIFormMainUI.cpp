/*
 * Builds the main screen's bars and tabs, then works through start-up pop-ups one at a time. The
 * constructor reads the level flags, sets up the controller and starts the unlock animation, whose
 * end starts a repeating schedule. checkPopForm fills the static queue, at once or after the
 * loading animation, and each tick takes one name from its back for runEntry. Two things hold the
 * queue: an open pop-up, and _busy, which lessons and dialogues set until their callback clears
 * it.
 */
#include "game/uiform/mainmap/UIFormMainUI.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "game/node/LevelButton.h"
#include "game/node/ScrollMap.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormIconFly.h"
#include "game/uiform/UIFormSignIn.h"
#include "game/meta/RecallSystem.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/UIFormEvent.h"
#include "game/uiform/mainmap/TitleNodes.h"
#include "game/uiform/widgets/GoldTitleNode.h"
#include "game/uiform/mainmap/UIFormStandby.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

std::vector<std::string> UIFormMainUI::mainMenuPopupFormVec;

namespace {
constexpr std::size_t kMaxQueued = 64;
constexpr int kNoConversation = -2;
constexpr int kConversationOver = 1;
int topLevel() { return UserManager::getInstance()->getTopLevelId(); }
bool hasConversation(int state) { return state != kNoConversation && state != kConversationOver; }
} // namespace

// A name already waiting is dropped, as is a new one once 64 are queued. The queue is static, so
// entries not yet run outlive this form.
void UIFormMainUI::pushMainMenuPopupFormVec(const std::string& name) {
    auto& queue = mainMenuPopupFormVec;
    if (queue.size() >= kMaxQueued || std::find(queue.begin(), queue.end(), name) != queue.end()) return;
    queue.push_back(name);
}

UIFormMainUI::UIFormMainUI(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    GameData* data = GameData::getInstance();
    _newLevel = data->isUnlockNewLevel;
    _backFromGame = data->backFromGame;
    data->backFromGame = false;
    // initUI uses the controller throughout, so it must exist first.
    if (!_controller) _controller = std::make_unique<MainUIController>();
    initUI();
    qk::SoundManager::getInstance()->playMusic(kMusic, true);
    RecallSystem::getInstance()->pushAllMessages();
    StreakManager::getInstance()->setGameOver();
    // With the flag set, the queue is filled only when the loading animation reports back; the
    // flag is cleared so that the animation plays once for each time it is set.
    if (!data->mainScreenFlag) {
        checkPopForm();
        return;
    }
    data->mainScreenFlag = false;
    eng::WeakRef<UIFormMainUI> self(this);
    const bool played =
        CommonTools::playOnScreenCentre(this, kLoadingSkeleton, kLoadingAnimation, [self](qk::SkeletonAnimation* cloud) {
            if (UIFormMainUI* form = self.get()) form->checkPopForm();
            cloud->removeFromParent();
        });
    // Without the animation nothing else would build the queue.
    if (!played) checkPopForm();
}

// Defined here because the header only forward-declares MainUIController, and the unique_ptr needs
// the complete type to delete it.
UIFormMainUI::~UIFormMainUI() = default;

void UIFormMainUI::initUI() {
    if (qk::UIBase* holder = getChildByName("or6")) {
        if (GoldTitleNode* gold = GoldTitleNode::create()) holder->addChild(gold);
    }
    if (qk::UIBase* holder = getChildByName("or10")) {
        if (EnergyTitleNode* lives = EnergyTitleNode::create()) holder->addChild(lives);
    }
    MainUIController* controller = _controller.get();
    controller->initAllHighLight(getChildByName("or4"), getChildByName("or3"), getChildByName("or5"));
    controller->initAllNormalLight(getChildByName("bt2"), getChildByName("bt1"), getChildByName("bt3"));
    controller->initAllUIForm(this);
    // The array position is the page index, not the button's number: "bt2" opens page 0, "bt3"
    // page 1 and "bt1" page 2.
    const char* tabs[] = {"bt2", "bt3", "bt1"};
    for (int page = 0; page < 3; ++page) {
        onTap(this, tabs[page], [controller, page](qk::UIBase*) { controller->changeUIToIndex(page); });
    }
    showUnlockNewLevel();
    controller->initJumpBtn();
}

void UIFormMainUI::showUnlockNewLevel() {
    setTouchEnable(false);
    eng::Device::setAccelerometerEnabled(false);
    eng::WeakRef<UIFormMainUI> self(this);
    // The accelerometer is switched back on even if the form has gone meanwhile, because it is a
    // device-wide setting.
    auto done = [self] {
        if (UIFormMainUI* form = self.get()) form->startPopUpForm();
        eng::Device::setAccelerometerEnabled(true);
    };
    ScrollMap* map = _controller->getScrollMap();
    // Without a map there is no animation to wait for, so the pop-up schedule starts immediately.
    if (map) map->unLockNewLevel(done);
    else done();
}

// Three conditions must hold: not signed in today, the event system unlocked, and the top level at
// or above the sign-in event's unlockLevel. A missing configuration counts as no.
bool UIFormMainUI::isPopSignIn() const {
    if (DailyEventManager::getInstance()->todayIsSignIn()) return false;
    if (!EventSystemManager::getInstance()->getEventSystemUnlock()) return false;
    const auto* events = RunDataManager::getInstance()->getRunData<RDEventConfig>();
    const EventConfigInfo* signIn = events ? events->getEventDatasWithType(EventType_SignIn) : nullptr;
    return signIn && topLevel() >= signIn->unlockLevel;
}

// Reading clears the flag, so a return from the game is reported to the first caller only.
bool UIFormMainUI::isBackFromGame() {
    const bool back = _backFromGame;
    _backFromGame = false;
    return back;
}

// On a new level this uses up the back flag: after a game the first call gives false and a second
// would give true. Call it once for each queue build. Without a new level a pending conversation
// decides, and the flag stays untouched.
bool UIFormMainUI::isPopStandyBy() {
    if (_newLevel) return !isBackFromGame();
    return hasConversation(DialogueSystem::getInstance()->checkConversationOver(topLevel()));
}

bool UIFormMainUI::isPopDialogue() const {
    if (_newLevel) return true;
    return hasConversation(DialogueSystem::getInstance()->checkConversationOver(topLevel()));
}

// The queue is emptied from its back, so the pushes stand in reverse order of showing: "perform"
// runs first, then "icon_fly", "gift_1", the standby form and finally "sign_in".
void UIFormMainUI::checkPopForm() {
    if (isPopSignIn()) pushMainMenuPopupFormVec("sign_in");
    if (isPopStandyBy()) pushMainMenuPopupFormVec(UIFormStandby::kFormName);
    const UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    if (!extend->isFirstPopForm(kFirstPopGift1) && EventSystemManager::getInstance()->hasNewbieGift())
        pushMainMenuPopupFormVec("gift_1");
    if (_newLevel) pushMainMenuPopupFormVec("icon_fly");
    if (isPopDialogue()) pushMainMenuPopupFormVec("perform");
}

void UIFormMainUI::startPopUpForm() {
    // A second start while the schedule runs would change nothing but the touch state, so it is
    // refused.
    if (isScheduled(kPopUpSchedule)) return;
    setTouchEnable(false);
    schedule([this](float) { updatePopUpForm(); }, kPopUpInterval, kPopUpSchedule);
}

void UIFormMainUI::updatePopUpForm() {
    if (_busy) return;
    // An empty queue gives touch back but leaves the schedule running. Names pushed later, such as
    // those added after the loading animation, are picked up by a following tick.
    if (mainMenuPopupFormVec.empty()) {
        setTouchEnable(true);
        return;
    }
    if (qk::UIManager::getInstance()->popUpCount() > 0) return;
    // The name is copied because pop_back destroys the string in the vector. Removing it before it
    // runs also lets the same name be queued again from within the entry.
    const std::string name = mainMenuPopupFormVec.back();
    mainMenuPopupFormVec.pop_back();
    runEntry(name);
}

void UIFormMainUI::runEntry(const std::string& name) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    UserManager* user = UserManager::getInstance();
    const int top = topLevel();
    eng::WeakRef<UIFormMainUI> self(this);
    auto idle = [self] {
        if (UIFormMainUI* form = self.get()) form->_busy = false;
    };
    if (name == UIFormStandby::kFormName) {
        GameData* data = GameData::getInstance();
        data->curLevel = top;
        // Past the last level there is nothing to offer; the entry is already off the queue, so
        // the next tick goes on.
        if (data->maxLevel < top) return;
        if (auto* standby = CommonTools::popUp<UIFormStandby>(name)) standby->initUIWithLevelId(data->curLevel, false);
    } else if (name == "sign_in") {
        if (user->getUserExtendRef()->isFirstPopForm(kFirstPopSignIn)) {
            if (auto* signIn = CommonTools::popUp<UIFormSignIn>(name)) signIn->enableCloseBtn(false);
            return;
        }
        // From here the queue waits until the lesson calls idle; the branch above needs no flag,
        // since the open pop-up itself holds the queue.
        _busy = true;
        EventSystemManager::getInstance()->runEventTeach(EventType_SignIn, idle);
    } else if (name == "perform") {
        _busy = true;
        DialogueSystem::getInstance()->run(top, true, [self] {
            UIFormMainUI* form = self.get();
            if (!form) return;
            // Touch stays off and _busy stays set until the level button's effect ends. If there
            // is no button, finish is called directly, or the queue would stall.
            form->setTouchEnable(false);
            auto finish = [self] {
                if (UIFormMainUI* f = self.get()) {
                    f->setTouchEnable(true);
                    f->_busy = false;
                }
            };
            LevelButton* button = form->_controller->getTopLevelButton();
            if (button) button->showDialogueOverEffect(finish);
            else finish();
        });
    } else if (name == "clothIconFly") {
        const auto* events = RunDataManager::getInstance()->getRunData<RDEventConfig>();
        const std::vector<EventConfigInfo> rows = events ? events->getEventDatasWithLevel(top)
                                                         : std::vector<EventConfigInfo>{};
        // Without a row the form still closes itself, so the queue goes on.
        auto* fly = CommonTools::popUp<UIFormIconFly>(UIFormIconFly::kFormName);
        // An empty result is replaced by a default record, so front is never called on an empty
        // vector.
        if (fly) fly->initUI(rows.empty() ? EventConfigInfo{} : rows.front());
    } else if (name == "icon_fly") {
        _busy = true;
        EventSystemManager::getInstance()->runEventTeach(top, idle);
    } else {
        // Marked as shown, so checkPopForm does not queue the gift again.
        if (name == "gift_1") user->getUserExtendRef()->setFirstPopForm(kFirstPopGift1, true);
        if (!ui->popUpFormByName(name, true)) eng::logAt(eng::LogLevel::Warning, "main", "no form %s", name.c_str());
    }
}

} // namespace vesk
