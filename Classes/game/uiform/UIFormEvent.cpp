/*
 * Lists the game's events in one form, each as an item with a red point and a button that opens
 * the event's own form. The red points flow one way: the form works them out from the managers and
 * stores them in EventSystemManager, and the items read them from there. They must therefore be
 * worked out before the list is built, which also sorts by them. The items share one base that
 * sets up control, button and red point, while each adds its own drawing through refreshCallbacks.
 * Closing the task, star or sign-in form refreshes its item.
 */
#include "game/uiform/UIFormEvent.h"

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "game/node/ScrollMap.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/EventFormKit.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/SliderHead.h"
#include "game/uiform/StarCollectManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/UIFormDailyTask.h"
#include "game/uiform/UIFormSignIn.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

using eventkit::show;

constexpr int kSeals = 6;
constexpr int kFirstSeal = 10;       // "or10" to "or15"
constexpr int kFirstMaterialSlot = 27;  // "or27" holds group 0
constexpr int kStarRedPointAbove = 9;

EventSystemManager* hub() { return EventSystemManager::getInstance(); }
TaskSystemManager* tasks() { return TaskSystemManager::getInstance(); }

qk::UIBase* control(const std::string& element) {
    return qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(UIFormEvent::kFormName, element, true);
}

void broadcast(const std::string& name) { qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(name, true); }

} // namespace

// A bare item has no type or control, so plain init fails; derived classes go through initWith
// instead.
bool EventItemBase::init() { return false; }

// Sets up what the items share: the named control, its red point and its button. It fails if the
// control cannot be created, and the derived init must then stop too, since its drawing uses
// _control unchecked.
bool EventItemBase::initWith(EventType type, const std::string& name, const std::string& redPoint,
                             const std::string& button) {
    if (!eng::Node::init()) return false;
    _type = type;
    _control = control(name);
    if (!_control) return false;
    const eng::Size size = _control->getContentSize();
    setContentSize(size);
    setAnchorPoint(_control->getAnchorPoint());
    // Half the size places a 600 by 200 control at 300, 100, which fills the item's box when the
    // control is anchored at its middle.
    _control->setPosition(size.width / 2, size.height / 2);
    addChild(_control);
    _redPointNode = _control->getChildByName(redPoint);
    // The tap handler holds the item weakly and calls the virtual open, so a derived class only
    // has to say what it opens.
    eng::WeakRef<EventItemBase> self(this);
    onTap(_control, button, [self](qk::UIBase*) {
        if (EventItemBase* item = self.get()) item->open();
    });
    return true;
}

// The item holds a reference to itself, because a callback or the broadcast could otherwise
// release it halfway through.
void EventItemBase::refersh() {
    eng::RefPtr<EventItemBase> keep(this);
    refreshCallbacks();
    refershUIRedPoint();
    broadcast(UIFormEvent::kRefreshName);
}

// Only reads the stored flag; the form's updateUIRedPoint methods decide it.
void EventItemBase::refershUIRedPoint() {
    _redPoint = hub()->getEventHasRedPoint(_type);
    if (_redPointNode) _redPointNode->setVisible(_redPoint);
}

// The album.
EventItemPhotoAlbum* EventItemPhotoAlbum::create() { return eventkit::createNode<EventItemPhotoAlbum>(); }

bool EventItemPhotoAlbum::init() {
    if (!initWith(EventType_Album, "or4", "or20", "bt1")) return false;
    refershUIRedPoint();
    return true;
}

void EventItemPhotoAlbum::open() { CommonTools::popUp<qk::UIBase>("photos"); }

// The daily tasks.
EventItemDailyTask* EventItemDailyTask::create() { return eventkit::createNode<EventItemDailyTask>(); }

bool EventItemDailyTask::init() {
    if (!initWith(EventType_DailyTask, "or24", "or25", "bt4")) return false;
    // Added before the first refersh below, so that this call already draws the text, the cookie
    // stage and the tasks. The last broadcast updates the time label and, if it is open, the
    // daily-task form, as both register under that name.
    refreshCallbacks += [this] {
        refershUIDescribe();
        refershUICookieStage();
        refershCycleShowTaskVec();
        broadcast("UpdateTimerUI");
    };
    // Called once here and not in refreshCallbacks, because it registers an update function and
    // would register another on each refresh.
    refershTimeLabel();
    refersh();
    return true;
}

void EventItemDailyTask::open() {
    auto* form = CommonTools::popUp<UIFormDailyTask>(UIFormDailyTask::kFormName);
    if (!form) return;
    eng::WeakRef<EventItemDailyTask> self(this);
    // Claims and baking in the form change what this item shows, so it is refreshed on closing.
    // The weak reference covers an item that has gone by then.
    form->setCloseCallback([self] {
        if (EventItemDailyTask* item = self.get()) item->refersh();
    });
}

void EventItemDailyTask::refershTimeLabel() {
    auto update = [this] {
        const int state = tasks()->getCookieState();
        // The label stays visible for a baked cookie too; getCookieSurplusTime supplies its text
        // in both states.
        const bool baking = state == TaskSystemManager::CookieBaking || state == TaskSystemManager::CookieBaked;
        qk::UIBase* label = _control->getChildByName("tb21");
        if (!label) return;
        label->setVisible(baking);
        if (baking) setLabelText(_control, "tb21", tasks()->getCookieSurplusTime());
    };
    update();
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("UpdateTimerUI", _control, update);
}

// The text is chosen by the cookie's state from the record of cookie type 0. Without records the
// label keeps its text.
void EventItemDailyTask::refershUIDescribe() {
    const auto* cookies = RunDataManager::getInstance()->getRunData<RDCookie>();
    if (!cookies) return;
    setLabelText(_control, "tb12", cookies->getCookieInfoWithType(0).getDesWithStage(tasks()->getCookieState()));
}

// One of three panels is visible: "or31" while baking, "or42" once baked, and otherwise "or26"
// with the materials. The material icons are drawn only in that last case.
void EventItemDailyTask::refershUICookieStage() {
    const int state = tasks()->getCookieState();
    if (state == TaskSystemManager::CookieBaking || state == TaskSystemManager::CookieBaked) {
        show(_control, "or26", false);
        show(_control, "or31", state == TaskSystemManager::CookieBaking);
        show(_control, "or42", state == TaskSystemManager::CookieBaked);
        return;
    }
    show(_control, "or26", true);
    show(_control, "or31", false);
    show(_control, "or42", false);
    UserManager* user = UserManager::getInstance();
    for (int g = 0; g < TaskSystemManager::kGroups; ++g) {
        const int item = TaskSystemManager::groupToItemType(g);
        // Group 3 goes to "or30", as 3 + 27 = 30. The last argument is true for a material the
        // player has none of.
        eventkit::putItemIcon(_control->getChildByName("or" + std::to_string(g + kFirstMaterialSlot)), item,
                              user->getUserPropNumber(item) < 1);
    }
}

// Entries and index are reset together with the holder's children, so that the cycle cannot start
// from an index past the new list.
void EventItemDailyTask::resetItemRoot(qk::UIBase* holder) {
    if (holder) holder->removeAllChildren();
    _entries.clear();
    _index = 0;
}

// Rebuilds the rotating task entries from the current counts. The timer is stopped before the old
// entries go, so it cannot fire between the two lists.
void EventItemDailyTask::refershCycleShowTaskVec() {
    qk::UIBase* holder = _control->getChildByName("or36");
    _control->unschedule(kCycleKey);
    resetItemRoot(holder);
    if (!holder) return;
    _shown = tasks()->getItemCycleShowVec();
    if (_shown.empty()) {
        // With no task to show, a single entry displays "tb22". It is not added to _entries, so no
        // cycle starts for it.
        if (qk::UIBase* entry = control("or33")) {
            show(entry, "tb22", true);
            show(entry, "or34", false);
            entry->setPosition(0, 0);
            holder->addChild(entry);
        }
        return;
    }
    for (const auto& [count, task] : _shown) {
        qk::UIBase* entry = control("or33");
        if (!entry) continue;
        show(entry, "or34", true);
        show(entry, "tb22", false);
        // Capped at the need, so 12 collected of 10 reads 10 of 10; done still compares the real
        // count.
        setLabelText(entry, "tb18", std::to_string(std::min(count, task.needCount)));
        setLabelText(entry, "tb20", std::to_string(task.needCount));
        eventkit::putAnimation(entry->getChildByName("or35"), task.icon);
        eventkit::putItemIcon(entry->getChildByName("or38"), TaskSystemManager::groupToItemType(task.group));
        eventkit::putAnimation(entry->getChildByName("or39"), task.display5);
        const float percent = sliderhead::percentOf(count, task.needCount);
        const bool done = count >= task.needCount;
        eventkit::setBar(entry->getChildByName("tb17"), percent);
        eventkit::setBar(entry->getChildByName("tb23"), 100);
        show(entry, "tb23", done);
        show(entry, "tb17", !done);
        // The fades in runCycleAction set the opacity of the entry alone, so it has to pass that
        // on to its children.
        entry->setCascadeOpacityEnabled(true);
        // Entries lie on top of each other at the same place, so they start hidden and only the
        // first is shown below.
        entry->setVisible(false);
        entry->setPosition(0, 0);
        holder->addChild(entry);
        _entries.push_back({entry, percent});
    }
    if (!_entries.empty()) {
        _entries[0].control->setVisible(true);
        runCycleAction();
    }
    updateSliderHeadPos();
}

void EventItemDailyTask::updateSliderHeadPos() {
    for (const Entry& entry : _entries) sliderhead::place(entry.control->getChildByName("tb17"), entry.percent);
}

// Waits, fades the current entry out and the next one in, and then calls itself for the next
// round. A new wait begins only after the fade-in, so two rounds do not overlap.
void EventItemDailyTask::runCycleAction() {
    _control->scheduleOnce(
        [this](float) {
            if (_entries.empty()) return;
            // A single entry just stays visible, and as no new timer is set the cycle ends here.
            if (_entries.size() == 1) {
                _entries[0].control->setVisible(true);
                return;
            }
            qk::UIBase* current = _entries[static_cast<std::size_t>(_index)].control.get();
            // The index wraps around: with three entries, 2 is followed by (2 + 1) % 3 = 0.
            _index = (_index + 1) % static_cast<int>(_entries.size());
            qk::UIBase* next = _entries[static_cast<std::size_t>(_index)].control.get();
            current->setOpacity(255);
            // Each step runs on an entry of this item: leaving with it stops the cycle.
            current->runAction(eng::Sequence::create(
                eng::FadeOut::create(kFade), eng::Hide::create(), eng::CallFunc::create([this, next] {
                    next->setOpacity(0);
                    next->setVisible(true);
                    next->runAction(eng::Sequence::create(eng::FadeIn::create(kFade),
                                                          eng::CallFunc::create([this] { runCycleAction(); }), nullptr));
                }),
                nullptr));
        },
        kCycleDelay, kCycleKey);
}

// The star collection.
EventItemStarCollect* EventItemStarCollect::create() { return eventkit::createNode<EventItemStarCollect>(); }

bool EventItemStarCollect::init() { return initWith(EventType_StarCollect, "or44", "or45", "bt5"); }

void EventItemStarCollect::open() {
    qk::UIBase* form = CommonTools::popUp<qk::UIBase>("stars");
    if (!form) return;
    eng::WeakRef<EventItemStarCollect> self(this);
    // The form is opened as a plain control with no close callback of its own, so its leaving the
    // scene triggers the refresh.
    form->nodeExitDelegate += [self](qk::UIBase*) {
        if (EventItemStarCollect* item = self.get()) item->refersh();
    };
}

// The first win.
EventItemDailyFirstWin* EventItemDailyFirstWin::create() { return eventkit::createNode<EventItemDailyFirstWin>(); }

bool EventItemDailyFirstWin::init() {
    if (!initWith(EventType_DailyFirstWin, "or9", "or21", "bt3")) return false;
    refreshCallbacks += [this] { refershSeals(); };
    refershSeals();
    return true;
}

void EventItemDailyFirstWin::refershSeals() {
    DailyEventManager* daily = DailyEventManager::getInstance();
    // The count is held between 0 and 6, so day 3 shows "or10" to "or12" and a count above 6 shows
    // all six.
    int shown = std::clamp(daily->getAlreadyFirstWinDay(), 0, kSeals);
    // A count of 0 has two meanings. If today's win is in and no gift is waiting, all six seals
    // are shown; otherwise none is.
    if (daily->getAlreadyFirstWinDay() == 0) shown = daily->todayIsFirstWin() && !daily->giftCanGet() ? kSeals : 0;
    for (int i = 0; i < kSeals; ++i) show(_control, "or" + std::to_string(kFirstSeal + i), i < shown);
}

void EventItemDailyFirstWin::open() { CommonTools::popUp<qk::UIBase>("daily_win"); }

// The sign-in.
EventItemSignIn* EventItemSignIn::create() { return eventkit::createNode<EventItemSignIn>(); }

bool EventItemSignIn::init() { return initWith(EventType_SignIn, "or6", "or7", "bt2"); }

void EventItemSignIn::open() {
    auto* form = CommonTools::popUp<UIFormSignIn>(UIFormSignIn::kFormName);
    if (!form) return;
    form->enableCloseBtn(true);
    eng::WeakRef<EventItemSignIn> self(this);
    form->setCloseCallback([self] {
        if (EventItemSignIn* item = self.get()) item->refersh();
    });
}

// The form.
UIFormEvent::UIFormEvent(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    // _hub is set first because initUI uses it, and the red points are stored next because
    // initListView puts the marked events on top.
    _hub = hub();
    updateUIRedPoint();
    initUI();
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName(kRefreshName, this, [this] {
        updateUIRedPoint();
        refershUIState();
    });
    broadcast(kRefreshName);
}

void UIFormEvent::initUI() {
    // While the event system is locked "or19" is left as it is and no list is built; refersh does
    // both once it is unlocked.
    if (!_hub->getEventSystemUnlock()) return;
    show(this, "or19", false);
    initListView();
}

bool UIFormEvent::itemShow(EventType type) {
    switch (type) {
    case EventType_Album: {
        const EventConfigInfo* row = hub()->getEventInfo(EventType_Album);
        // The unlock level itself counts: with an unlock level of 20, a top level of 20 shows the
        // album and 19 does not. Without a config row it stays out.
        return row && UserManager::getInstance()->getTopLevelId() >= row->unlockLevel;
    }
    case EventType_DailyTask: return tasks()->taskOpen();
    case EventType_StarCollect: return true;
    case EventType_DailyFirstWin: return DailyEventManager::getInstance()->firstWinUnlock();
    case EventType_SignIn: return DailyEventManager::getInstance()->signInUnlock();
    default: return false;
    }
}

EventItemBase* UIFormEvent::createItem(EventType type) {
    switch (type) {
    case EventType_Album: return EventItemPhotoAlbum::create();
    case EventType_DailyTask: return EventItemDailyTask::create();
    case EventType_StarCollect: return EventItemStarCollect::create();
    case EventType_DailyFirstWin: return EventItemDailyFirstWin::create();
    case EventType_SignIn: return EventItemSignIn::create();
    default: return nullptr;
    }
}

// Puts the header first, then events with a red point, then the rest, then the footer, both groups
// in config order. With album, tasks and sign-in configured and only sign-in marked, the order
// becomes sign-in, album, tasks. It adds to _items without clearing it, so callers run it only
// while _items is empty.
void UIFormEvent::initListView() {
    auto* list = getChildByName<qk::UIListView>("tb4");
    if (!list) return;
    list->removeAllItems();
    if (qk::UIBase* header = control("or17")) list->pushBackCustomItem(header);
    const auto* config = RunDataManager::getInstance()->getRunData<RDEventConfig>();
    // Plain pointers are enough here, since _items already holds a reference to each of them.
    std::vector<EventItemBase*> later;
    if (config) {
        for (const auto& [order, info] : config->getEventDataWithOrder()) {
            if (!itemShow(info.type)) continue;
            EventItemBase* item = createItem(info.type);
            if (!item) continue;
            _items.emplace_back(item);
            if (_hub->getEventHasRedPoint(info.type)) list->pushBackCustomItem(item);
            else later.push_back(item);
        }
    }
    for (EventItemBase* item : later) list->pushBackCustomItem(item);
    if (qk::UIBase* footer = control("or18")) list->pushBackCustomItem(footer);
}

void UIFormEvent::refersh() {
    ++refreshes;
    eng::RefPtr<qk::UIBase> keep(this);
    if (_hub->getEventSystemUnlock()) {
        show(this, "or19", false);
        // Builds the list if the unlock came after the form was opened; an existing list keeps its
        // order even when red points change.
        if (_items.empty()) initListView();
    }
    // The loop walks a copy with its own references, so it stays valid if a refresh changes _items
    // or releases an item.
    const std::vector<eng::RefPtr<EventItemBase>> items = _items;
    for (const auto& item : items) item->refersh();
}

void UIFormEvent::refershUIState() {
    refersh();
    if (MainUIController* main = MainUIController::getMainUIController()) main->refershRedPoint();
}

void UIFormEvent::updateUIRedPoint() {
    updateUIRedPointAlbum();
    updateUIRedPointDailyTask();
    updateUIRedPointStarCollect();
    updateUIRedPointDailyFirstWin();
    updateUIRedPointSingIn();
}

void UIFormEvent::updateUIRedPointAlbum() {
    // Marked while fewer album gifts were taken than chapters finished: 2 taken with 3 finished
    // gives a red point, 3 with 3 does not.
    hub()->setEventHasRedPoint(EventType_Album,
                               hub()->getAlbumGiftGetCount() < DialogueSystem::getInstance()->getOverChapterCount());
}

void UIFormEvent::updateUIRedPointDailyTask() {
    // Any one of three is enough: a cookie can be baked, a cookie is ready to take, or a finished
    // task is unclaimed.
    hub()->setEventHasRedPoint(EventType_DailyTask,
                               tasks()->cookieCanMake() || tasks()->makeCookieOver() || tasks()->hasTaskOverNotGet());
}

void UIFormEvent::updateUIRedPointStarCollect() {
    // A waiting gift is marked only above level 9, so from a top level of 10 on, although the item
    // itself is always listed.
    hub()->setEventHasRedPoint(EventType_StarCollect, StarCollectManager::getInstance()->haveGiftCanGet() &&
                                                          UserManager::getInstance()->getTopLevelId() > kStarRedPointAbove);
}

void UIFormEvent::updateUIRedPointDailyFirstWin() {
    // Marked only when the count of first-win days equals the gift's count exactly; fewer days
    // give no red point.
    hub()->setEventHasRedPoint(EventType_DailyFirstWin, DailyEventManager::getInstance()->getAlreadyFirstWinDay() ==
                                                            DailyEventManager::kFirstWinGiftCount);
}

void UIFormEvent::updateUIRedPointSingIn() {
    hub()->setEventHasRedPoint(EventType_SignIn, !DailyEventManager::getInstance()->todayIsSignIn());
}

} // namespace vesk
