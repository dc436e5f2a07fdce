/*
 * Shows the daily tasks together with the cookie baked from their materials, and the notice that
 * counts up a task's progress. Task counts, claims and the cookie's state live in
 * TaskSystemManager; the form, its items and the notice read them from there, so a change made
 * through the manager shows only after a refresh. The form builds its controls first and then
 * updates them, both at the end of its constructor and later on taps and on the "UpdateTimerUI"
 * refresh. A claim goes from the item to the manager, through the award form, and back to the
 * form's finger hint. The notice stands apart from the form and chains its three steps by
 * callbacks.
 */
#include "game/uiform/UIFormDailyTask.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "game/uiform/EventFormKit.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/SliderHead.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

using eventkit::show;

constexpr int kFirstMaterialHolder = 5;  // "or5" holds group 0
// The tips' head sits this much left of the rule's place.
constexpr float kTipsHeadShift = 1.0f;

TaskSystemManager* tasks() { return TaskSystemManager::getInstance(); }

qk::UIBase* control(const std::string& form, const std::string& element) {
    return qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(form, element, true);
}

} // namespace

DailyTaskItem* DailyTaskItem::create() { return eventkit::createNode<DailyTaskItem>(); }

bool DailyTaskItem::init() {
    if (!eng::Node::init()) return false;
    _control = control(UIFormDailyTask::kFormName, "or12");
    if (!_control) return false;
    _control->setPosition(0, 0);
    addChild(_control);
    setContentSize(_control->getContentSize());
    // The full bar is filled once here and kept hidden; later refreshes only switch its
    // visibility.
    if (qk::UIBase* full = _control->getChildByName("or25")) {
        eventkit::setBar(full, 100);
        full->setVisible(false);
    }
    return true;
}

void DailyTaskItem::initWithTaskInfo(const DailyTaskInfo& task) {
    _task = task;
    qk::UIBase* display = _control->getChildByName("or17");
    // The order of these two calls matters: updateBtnStateAndPanelVisible picks the players by
    // position, child 0 while the task is in progress and child 1 once it is finished.
    eventkit::putAnimation(display, task.display5, true, -1);
    eventkit::putAnimation(display, task.display6, false, -1);
    eventkit::putItemIcon(_control->getChildByName("or16"), TaskSystemManager::groupToItemType(task.group));
    eventkit::putAnimation(_control->getChildByName("or26"), task.anim8);
    eventkit::putAnimation(_control->getChildByName("or18"), task.display7);
    setLabelText(_control, "tb6", task.description);
    onTap(_control, "bt4", [this](qk::UIBase*) { getBtnCallBack(); });
    eventkit::putAnimation(_control->getChildByName("or14"), task.icon);
}

// The count is tested before the start time, so a met need wins over a running wait. With a need
// of 10, a count of 10 gives Finished; a count of 4 gives Claimed if a start time is set and
// InProgress if it is 0.
int DailyTaskItem::updateState() {
    TaskSystemManager* t = tasks();
    if (t->getAlreadyGetCount(_task) >= _task.needCount) _state = Finished;
    else _state = t->getRefershStartTime(_task) != 0 ? Claimed : InProgress;
    return _state;
}

// Draws the state that updateState left in _state and does not work it out again. Each branch sets
// the button, both players and the two panels anew, because the same control passes from state to
// state and would otherwise keep parts of the last one.
void DailyTaskItem::updateBtnStateAndPanelVisible() {
    qk::UIBase* button = _control->getChildByName("bt4");
    qk::UIBase* bar = _control->getChildByName("or24");
    qk::UIBase* display = _control->getChildByName("or17");
    // The display holder's two players: the first and the second display.
    eng::Node* first = display && display->getChildrenCount() > 0 ? display->getChildren().at(0) : nullptr;
    eng::Node* second = display && display->getChildrenCount() > 1 ? display->getChildren().at(1) : nullptr;
    const int count = tasks()->getAlreadyGetCount(_task);
    switch (_state) {
    case InProgress: {
        if (button) button->setEnableUserTouch(false);
        const float percent = sliderhead::percentOf(count, _task.needCount);
        if (percent < 100) {
            eventkit::setBar(bar, percent);
            if (bar) bar->setVisible(true);
            show(_control, "or25", false);
            sliderhead::place(bar, percent);
        }
        setLabelText(_control, "tb10", std::to_string(count));
        setLabelText(_control, "tb12", std::to_string(_task.needCount));
        if (second) second->setVisible(false);
        if (first) first->setVisible(true);
        show(_control, "or17", true);
        show(_control, "or18", false);
        break;
    }
    case Finished:
        if (button) button->setEnableUserTouch(true);
        if (bar) bar->setVisible(false);
        show(_control, "or25", true);
        // The need stands in for the count here, so 12 collected of 10 still reads as 10 of 10.
        setLabelText(_control, "tb10", std::to_string(_task.needCount));
        setLabelText(_control, "tb12", std::to_string(_task.needCount));
        show(_control, "or17", true);
        show(_control, "or18", false);
        if (second) second->setVisible(true);
        if (first) first->setVisible(false);
        break;
    // Claimed: the task waits for its next start, so the button takes no touch, the bar is emptied
    // and "or18" replaces the players.
    default:
        if (button) button->setEnableUserTouch(false);
        eventkit::setBar(bar, 0);
        sliderhead::place(bar, 0);
        show(_control, "or25", false);
        if (first) first->setVisible(false);
        if (second) second->setVisible(false);
        show(_control, "or17", false);
        show(_control, "or18", true);
        break;
    }
}

// The wait ends 3600 after the stored start, in the units of currentTime. A start of 1000 seen at
// 1600 leaves 3000; past the end the difference is negative and is shown as 0 until the state
// changes.
void DailyTaskItem::updateSurplusTime() {
    if (_state != Claimed) return;
    const int64_t left = int64_t(tasks()->getRefershStartTime(_task)) + 3600 - qk::Tools::currentTime();
    setLabelText(_control, "tb8", qk::Tools::formatTime(std::max<int64_t>(left, 0), true));
}

// updateState has to run first, since the other two calls branch on _state.
void DailyTaskItem::refershUI() {
    updateState();
    updateBtnStateAndPanelVisible();
    updateSurplusTime();
}

// Touch is switched off before the claim so that a second tap cannot start another one meanwhile;
// refershUI then sets it again to suit the new state.
void DailyTaskItem::getBtnCallBack() {
    if (qk::UIBase* button = _control->getChildByName("bt4")) button->setEnableUserTouch(false);
    // Granted with the claim; a claim already taken grants and shows nothing.
    const bool claimed = tasks()->getCurrentTaskGift(_task);
    refershUI();
    if (!claimed) return;
    // The award form may outlast this item, so the callback holds it weakly and does nothing once
    // it is gone.
    eng::WeakRef<DailyTaskItem> self(this);
    auto after = [self] {
        DailyTaskItem* item = self.get();
        if (item && item->_onClaim) item->_onClaim();
    };
    // A false return is taken to mean that no award form will run the callback, so it runs here
    // and the claim is still reported.
    if (!CommonTools::showAward(ShowAwardData{"task", _task.goods, 0, true}, after)) after();
}

DailyTaskTips* DailyTaskTips::create() { return eventkit::createNode<DailyTaskTips>(); }

bool DailyTaskTips::init() {
    if (!eng::Node::init()) return false;
    _control = control("up_notice", "or2");
    if (!_control) return false;
    _control->setPosition(0, 0);
    addChild(_control);
    setContentSize(_control->getContentSize());
    return true;
}

// Stores the task that showSliderIncrease later reads, so it must run before the notice is shown.
// It draws the old count, which is where the rise begins.
void DailyTaskTips::refershWithTask(const DailyTaskInfo& task) {
    _task = task;
    eventkit::putAnimation(_control->getChildByName("or3"), task.icon);
    setLabelText(_control, "tb1", task.description);
    setLabelText(_control, "tb5", std::to_string(task.needCount));
    eventkit::putItemIcon(_control->getChildByName("or4"), TaskSystemManager::groupToItemType(task.group));
    eventkit::putAnimation(_control->getChildByName("or6"), task.anim8);
    const int before = tasks()->getOldCollectCount(task.group);
    setLabelText(_control, "tb3", std::to_string(before));
    const float percent = sliderhead::percentOf(before, task.needCount);
    eventkit::setBar(_control->getChildByName("tb2"), percent);
    addSliderHead(percent);
}

void DailyTaskTips::addSliderHead(float percent) {
    sliderhead::place(_control->getChildByName("tb2"), percent, sliderhead::kPicture, kTipsHeadShift);
}

// Runs the configured action and then the callback. If there is no action under that number the
// callback runs at once, so a chain such as showEffect still reaches its end.
void DailyTaskTips::runData(int action, Callback callback) {
    eng::FiniteTimeAction* data = qk::VelaActionDataManager::getInstance()->getGameActionBy(action);
    if (!data) {
        if (callback) callback();
        return;
    }
    _control->runAction(eng::Sequence::create(data, eng::CallFunc::create([callback] {
                                                  if (callback) callback();
                                              }),
                                              nullptr));
}

void DailyTaskTips::show(Callback callback) {
    _control->setPosition(0, 0);
    runData(kShowAction, std::move(callback));
}

void DailyTaskTips::hide(Callback callback) { runData(kHideAction, std::move(callback)); }

// Raises the count and the bar frame by frame from the old count to the present one, capped at the
// need. A call made while a rise is running is dropped, and its callback is not run.
void DailyTaskTips::showSliderIncrease(Callback callback) {
    if (isScheduled(kIncreaseKey)) return;
    const int from = tasks()->getOldCollectCount(_task.group);
    const int to = std::min(tasks()->getAlreadyGetCount(_task), _task.needCount);
    const float start = sliderhead::percentOf(from, _task.needCount);
    const float end = sliderhead::percentOf(to, _task.needCount);
    // The frame number is shared because the lambda is not mutable and a copy of it must go on
    // with the same count.
    auto frame = std::make_shared<int>(0);
    schedule(
        [this, from, to, start, end, frame, callback](float) {
            const int k = ++*frame;
            // Multiplying before dividing keeps the steps even: from 3 to 10, frame 30 gives 3 + 7
            // * 30 / 60 = 6, and frame 60 gives exactly 10.
            setLabelText(_control, "tb3", std::to_string(from + int64_t(to - from) * k / kCountFrames));
            // The last frame uses end itself, so rounding in the float steps cannot leave the bar
            // short. If start equals end, the first frame already finishes the run.
            const float percent = k >= kCountFrames ? end : start + (end - start) / kCountFrames * float(k);
            eventkit::setBar(_control->getChildByName("tb2"), percent);
            addSliderHead(percent);
            if (percent >= end || k >= kCountFrames) {
                // Copied first, because unschedule may destroy this lambda along with the callback
                // it captured.
                Callback done = callback;
                unschedule(kIncreaseKey);
                if (done) done();
            }
        },
        1.0f / 60, kIncreaseKey);
}

// Chains show, the rise and hide, each started by the callback of the one before. The notice is
// held weakly; if it goes away in between, the chain stops and the caller's callback is not run.
void DailyTaskTips::showEffect(Callback callback) {
    eng::WeakRef<DailyTaskTips> self(this);
    show([self, callback] {
        DailyTaskTips* tips = self.get();
        if (!tips) return;
        tips->showSliderIncrease([self, callback] {
            DailyTaskTips* t = self.get();
            if (!t) return;
            t->hide(callback);
        });
    });
}

// updateUIState writes to the clock label and the materials, so the steps that create them come
// before it. checkShowFinger comes last and starts the hint's delay if a cookie can already be
// baked.
UIFormDailyTask::UIFormDailyTask(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initUI();
    initMaterialIcon();
    initListView();
    initBtn();
    updateUIState();
    checkShowFinger();
    VelaSDK::trackEvent("daily_task_show");
}

// Takes back the skeletons handed over in initUI, so the manager does not keep them after the
// form. The hasInstance test avoids calling getInstance when there is no manager.
UIFormDailyTask::~UIFormDailyTask() {
    if (TaskSystemManager::hasInstance()) tasks()->setSkeletons(nullptr, nullptr);
}

void UIFormDailyTask::initUI() {
    // The label is created on its own because its parent varies: the clock's "text" slot, the
    // clock itself if that slot is missing, or the form if the stage or a skeleton is missing.
    _clockText = control(kFormName, "tb13");
    qk::UIBase* stage = getChildByName("or22");
    qk::Spine* cook = qk::Spine::create(kSkeleton);
    qk::Spine* clock = qk::Spine::create(kSkeleton);
    if (stage && cook && clock) {
        stage->addChild(cook);
        stage->addChild(clock);
        if (_clockText) {
            eng::Node* slot = clock->getSlotNode("text");
            (slot ? slot : static_cast<eng::Node*>(clock))->addChild(_clockText);
        }
        const int state = tasks()->getCookieState();
        const bool baking = state == TaskSystemManager::CookieBaking;
        clock->setVisible(baking);
        clock->setAnimation(0, baking ? "clock_stand_on" : "clock_stand_off", true);
        // This comparison depends on the order of the cookie states: those up to CookieReady use
        // the first animation, later ones the second.
        cook->setAnimation(0, state <= TaskSystemManager::CookieReady ? "cook_stand_01" : "cook_stand_02", true);
        _cook = cook;
        _clock = clock;
        tasks()->setSkeletons(cook, clock);
    } else if (_clockText) {
        addChild(_clockText);
    }
}

void UIFormDailyTask::initMaterialIcon() {
    for (int g = 0; g < TaskSystemManager::kGroups; ++g) {
        // Group 2 goes to "or7", as 2 + 5 = 7. A group without a holder or slot gets no entry in
        // _materials, so updateUIState passes over it.
        qk::UIBase* holder = getChildByName("or" + std::to_string(g + kFirstMaterialHolder));
        qk::UIBase* slot = holder ? control(kFormName, "or20") : nullptr;
        if (!slot) continue;
        const int item = TaskSystemManager::groupToItemType(g);
        Material m;
        if (qk::UIBase* icons = slot->getChildByName("or21")) {
            const auto* records = RunDataManager::getInstance()->getRunData<RDItemData>();
            if (const Item* record = records ? records->getItemById(item) : nullptr) {
                // Both pictures share one holder and updateUIState shows one of them at a time.
                // Without an item record both stay null, which it allows for.
                m.icon = eventkit::putAnimation(icons, record->icon, false);
                m.grey = eventkit::putAnimation(icons, record->anim8, false);
            }
        }
        m.owned = slot->getChildByName("tb9");
        m.needed = slot->getChildByName("tb15");
        slot->setPosition(0, 0);
        holder->addChild(slot);
        _materials[g] = m;
    }
}

void UIFormDailyTask::initListView() {
    std::vector<DailyTaskInfo> current;
    for (int g = 0; g < TaskSystemManager::kGroups; ++g) {
        if (const DailyTaskInfo* task = tasks()->getCurrentTask(g)) current.push_back(*task);
    }
    auto* list = getChildByName<qk::UIListView>("tb1");
    for (const DailyTaskInfo& task : current) {
        DailyTaskItem* item = createItem(task);
        if (!item) continue;
        if (list) list->pushBackCustomItem(item);
        // The form keeps its own reference, so updateAllItem reaches the item even if the layout
        // has no list.
        _items.emplace_back(item);
    }
    if (tasks()->checkTeachOver()) return;
    // The claim tutorial needs a finished task to point at and takes the first one in group order.
    // With none finished it is not started, and a later opening of the form tries again.
    auto done = std::find_if(current.begin(), current.end(),
                             [](const DailyTaskInfo& t) { return tasks()->getAlreadyGetCount(t) >= t.needCount; });
    if (done == current.end()) return;
    const int group = done->group;
    // The group picks the lesson: group 2 runs 36 + 2 = 38 and, after the award form, 40 + 2 = 42.
    // The callbacks capture only the group, so they do not depend on this form still being open.
    EventSystemManager::getInstance()->runTeach(kClaimTeach + group, [group] {
        EventSystemManager::afterAwardForm([group] {
            EventSystemManager::getInstance()->runTeach(kClaimTeachEnd + group, nullptr);
            tasks()->setTeachOver();
        });
    });
}

DailyTaskItem* UIFormDailyTask::createItem(const DailyTaskInfo& task) {
    DailyTaskItem* item = DailyTaskItem::create();
    if (!item) return nullptr;
    item->initWithTaskInfo(task);
    eng::WeakRef<UIFormDailyTask> self(this);
    item->setClaimCallback([self] {
        // A claim may have brought the last material a cookie needed, so the finger hint is judged
        // again.
        if (UIFormDailyTask* form = self.get()) form->checkShowFinger();
    });
    item->refershUI();
    return item;
}

void UIFormDailyTask::initBtn() {
    for (const char* name : {"bt6", "bt1"}) {
        onTap(this, name, [this](qk::UIBase* button) {
            button->setEnableUserTouch(false);
            close();
        });
    }
    // Baked: take the cookie; ready: bake it; otherwise the button takes no touch.
    onTap(this, "bt3", [this](qk::UIBase*) { onBake(); });
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("UpdateTimerUI", this, [this] {
        updateUIState();
        updateAllItem();
    });
}

// Closes once; later calls return at once. The reference in keep holds the form alive until
// _onClose has run, even if removing the pop-up drops the last other one. _onClose is called right
// after the closing starts or is done, without a wait for the out action's end.
void UIFormDailyTask::close() {
    if (_closed) return;
    _closed = true;
    eng::RefPtr<qk::UIBase> keep(this);
    if (getOutActionId().isValid()) runOutAction();
    else CommonTools::removePopUp(kFormName);
    if (_onClose) _onClose();
}

void UIFormDailyTask::updateUIState() {
    UserManager* user = UserManager::getInstance();
    const auto* cookies = RunDataManager::getInstance()->getRunData<RDCookie>();
    for (auto& [group, m] : _materials) {
        const int item = TaskSystemManager::groupToItemType(group);
        const int owned = user->getUserPropNumber(item);
        if (m.icon) m.icon->setVisible(owned > 0);
        if (m.grey) m.grey->setVisible(owned <= 0);
        if (auto* label = dynamic_cast<qk::UILabelBase*>(m.owned)) label->setString(std::to_string(owned));
        int need = 0;
        if (cookies) {
            const auto& needs = cookies->getCookieInfoWithType(0).needs;
            // Needs are keyed by the material's offset from kMaterialFirst, so the item
            // kMaterialFirst + 2 is looked up under 2. A material the cookie does not list shows a
            // need of 0.
            auto it = needs.find(item - TaskSystemManager::kMaterialFirst);
            if (it != needs.end()) need = it->second;
        }
        if (auto* label = dynamic_cast<qk::UILabelBase*>(m.needed)) label->setString(std::to_string(need));
    }
    if (auto* label = dynamic_cast<qk::UILabelBase*>(_clockText)) label->setString(tasks()->getCookieSurplusTime());

    qk::UIBase* bake = getChildByName("bt3");
    if (!bake) return;
    const bool live = tasks()->makeCookieOver() || tasks()->cookieCanMake();
    // Once there is nothing to take or bake, a hint that is pending or shown is withdrawn;
    // checkShowFinger does this because cookieCanMake is false here.
    if (!live && _finger) {
        _finger = false;
        checkShowFinger();
    }
    bake->setEnableUserTouch(live);
}

void UIFormDailyTask::onBake() {
    if (tasks()->makeCookieOver()) {
        tasks()->getCookieGift();
        updateUIState();
        // The materials left may be enough for another cookie, so the hint is judged again after
        // the gift.
        checkShowFinger();
    } else if (tasks()->cookieCanMake()) {
        _finger = false;
        checkShowFinger();
        tasks()->makeCookie();
        // Must follow makeCookie: it reads the new state, and if the button has nothing left to
        // do, it also drops the hint that checkShowFinger has just set up.
        updateUIState();
    }
}

// The pending timer is dropped first, so each call starts the 3 second delay afresh and no two
// timers wait together. A finger already on screen stays there while a cookie can be baked.
void UIFormDailyTask::checkShowFinger() {
    unschedule(kFingerKey);
    if (tasks()->cookieCanMake()) {
        _finger = true;
        scheduleOnce(
            [this](float) {
                if (_finger) show(this, "or38", true);
            },
            kFingerDelay, kFingerKey);
    } else {
        _finger = false;
        show(this, "or38", false);
    }
}

void UIFormDailyTask::updateAllItem() {
    for (const auto& item : _items) item->refershUI();
}

} // namespace vesk
