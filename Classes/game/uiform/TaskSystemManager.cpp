/*
 * Runs two linked loops on a one-second tick: daily tasks, one per group, that are counted,
 * claimed and replaced, and a cookie that is baked from four materials and then collected. load()
 * must come first, because update() does nothing until the configuration rows and stored progress
 * are in. Task state is kept in maps keyed by group, and save() writes it together with the bake
 * start. The cookie moves through collecting, ready, baking and baked; ticks drive the waiting
 * steps, while makeCookie() and getCookieGift() drive the other two. The gate flag halts cookie
 * progress while the gift animation plays.
 */
#include "game/uiform/TaskSystemManager.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/Random.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

// These names address data stored in earlier sessions. Renaming one makes load() fall back to its
// default and lose that part of the progress.
constexpr const char* kTaskDayKey = "UserDefault_TaskDay";
constexpr const char* kTaskListKey = "UserDefault_TaskList";
constexpr const char* kClaimKey = "UserDefault_TaskTimeInfo";
constexpr const char* kCountKey = "UserDefault_TaskCountInfo";
constexpr const char* kCookieKey = "UserDefault_TaskCookieTime";
constexpr const char* kTeachOverKey = "UserDefault_TaskTeachOver";
constexpr const char* kAwardTag = "task";

eng::UserStore* store() { return eng::UserStore::instance(); }

bool validGroup(int group) { return group >= 0 && group < TaskSystemManager::kGroups; }

// A stored map with its keys limited to the groups.
std::map<int, int> readGroups(const char* key) {
    std::map<int, int> raw;
    qk::Tools::praseString(store()->getString(key), raw);
    std::map<int, int> out;
    for (const auto& [group, value] : raw) {
        if (validGroup(group)) out[group] = value;
    }
    return out;
}

qk::UIBase* taskForm() { return qk::UIManager::getInstance()->getPopUpForm<qk::UIBase>(TaskSystemManager::kTaskForm); }

} // namespace

int TaskSystemManager::now() { return static_cast<int>(qk::Tools::currentTime()); }

// The day turns over at 06:00: at 05:59 on day 20000 the hour is below 6, so the result is 19999,
// and one minute later it is 20000.
int TaskSystemManager::getDays() {
    const std::tm date = qk::Tools::getCurrentDate();
    return qk::Tools::getDays() - (date.tm_hour < kDayStartHour ? 1 : 0);
}

void TaskSystemManager::load() {
    _byGroup.clear();
    _cookies.clear();
    const auto* data = vesk::RunDataManager::getInstance();
    if (const auto* tasks = data->getRunData<vesk::RDDailyTask>()) {
        for (const vesk::DailyTaskInfo& info : tasks->getAllTaskInfo()) {
            if (validGroup(info.group)) _byGroup[info.group].push_back(info);
        }
    }
    if (const auto* cookies = data->getRunData<vesk::RDCookie>()) _cookies = cookies->getAllCookieInfo();

    _taskDay = store()->getInt(kTaskDayKey, 0);
    _cookieStart = store()->getInt(kCookieKey, 0);
    _claimTimes = readGroups(kClaimKey);
    _counts = readGroups(kCountKey);
    _current.clear();
    bool redrawn = false;
    // Only the task kind is stored per group, so the full row is looked up again in the
    // configuration. If the group no longer has a row of that kind, a new task is drawn; its
    // stored claim time and count stay as they were read.
    for (const auto& [group, kind] : readGroups(kTaskListKey)) {
        const auto& rows = _byGroup[group];
        auto row = std::find_if(rows.begin(), rows.end(), [kind = kind](const auto& r) { return r.taskType == kind; });
        if (row != rows.end()) {
            _current[group] = *row;
        } else {
            drawTask(group);
            redrawn = true;
        }
    }
    _teachOver = store()->getBool(kTeachOverKey, false);
    _loaded = true;
    // Needs the stored day and claims read above: it starts a new day or replaces claimed tasks
    // whose hour passed while the game was not running.
    updateCurrentDayTask();
    if (redrawn) save();
}

// The batch groups the five writes, so the day, claims, counts and tasks belong to the same
// moment. The teach-over flag is not among them; setTeachOver() stores it by itself.
void TaskSystemManager::save() {
    std::map<int, int> kinds;
    for (const auto& [group, info] : _current) kinds[group] = info.taskType;
    eng::UserStore::Batch batch;
    store()->setInt(kTaskDayKey, _taskDay);
    store()->setInt(kCookieKey, _cookieStart);
    store()->setString(kClaimKey, qk::Tools::toString(_claimTimes));
    store()->setString(kCountKey, qk::Tools::toString(_counts));
    store()->setString(kTaskListKey, qk::Tools::toString(kinds));
    batch.commit();
}

void TaskSystemManager::update() {
    ++ticksForTests;
    // A tick before the load would start a day without the configuration's tasks.
    if (!_loaded) return;
    updateCurrentDayTask();
    updateCookieState();
}

void TaskSystemManager::updateCurrentDayTask() {
    const int today = getDays();
    // Only a later day resets the tasks, so a clock set back leaves them alone. With nothing
    // stored the day is 0, which makes the first load draw the first set.
    if (today > _taskDay) {
        _taskDay = today;
        resetAllTask();
        return;
    }
    bool changed = false;
    for (int group = 0; group < kGroups; ++group) {
        auto claim = _claimTimes.find(group);
        if (claim == _claimTimes.end() || claim->second == 0) continue;
        // The difference is taken in 64 bits so it cannot overflow. A task claimed at 1000 stays
        // claimed at 4599, where 3599 seconds have passed, and is replaced at 4600.
        if (int64_t(now()) - claim->second <= kClaimedSeconds) continue;
        claim->second = 0;
        drawTask(group);
        _counts[group] = 0;
        changed = true;
    }
    if (changed) save();
}

// Starts all groups afresh, dropping unclaimed progress as well. The cookie's start time is
// untouched, so a bake runs on across the day change.
void TaskSystemManager::resetAllTask() {
    _claimTimes.clear();
    _current.clear();
    _counts.clear();
    for (int group = 0; group < kGroups; ++group) {
        drawTask(group);
        _claimTimes[group] = 0;
        _counts[group] = 0;
    }
    save();
}

const vesk::DailyTaskInfo* TaskSystemManager::getRandomTask(int group) const {
    auto rows = _byGroup.find(group);
    if (rows == _byGroup.end() || rows->second.empty()) return nullptr;
    const int last = static_cast<int>(rows->second.size()) - 1;
    // The clamp keeps the index inside the rows whatever the generator returns. The pointer goes
    // into the configuration rows and holds until load() rebuilds them.
    const int pick = std::clamp(eng::random()->randomInt(0, last), 0, last);
    return &rows->second[static_cast<std::size_t>(pick)];
}

// Keeps a copy of the drawn row. A group without rows loses its entry, so the loops over the
// current tasks skip it.
void TaskSystemManager::drawTask(int group) {
    if (const vesk::DailyTaskInfo* info = getRandomTask(group)) _current[group] = *info;
    else _current.erase(group);
}

bool TaskSystemManager::taskOpen() const {
    EventSystemManager* events = EventSystemManager::getInstance();
    const vesk::EventConfigInfo* row = events->getEventInfo(vesk::EventType_DailyTask);
    return events->getEventSystemUnlock() && row && UserManager::getInstance()->getTopLevelId() >= row->unlockLevel;
}

bool TaskSystemManager::taskIsTodayTask(vesk::DailyTaskType kind) const {
    return std::any_of(_current.begin(), _current.end(), [&](const auto& e) { return e.second.taskType == kind; });
}

// Searches the configuration rows in group order, not today's tasks, so it can name a group whose
// current task is of another kind.
int TaskSystemManager::getGroupWithTaskType(vesk::DailyTaskType kind) const {
    for (const auto& [group, rows] : _byGroup) {
        for (const auto& row : rows) {
            if (row.taskType == kind) return group;
        }
    }
    return -1;
}

// Adds one to each unclaimed current task of this kind. The count may run past the needed number
// and stops at INT32_MAX. It changes in memory only and reaches the store with the next save().
void TaskSystemManager::collectElem(vesk::DailyTaskType kind) {
    if (!taskOpen()) return;
    for (const auto& [group, info] : _current) {
        if (info.taskType != kind) continue;
        auto claim = _claimTimes.find(group);
        // A claimed group counts nothing until its replacement is drawn, so the new task starts
        // from 0.
        if (claim != _claimTimes.end() && claim->second != 0) continue;
        int& count = _counts[group];
        if (count < INT32_MAX) ++count;
    }
}

// Zero means unclaimed, also when the group has no entry; any other value is the second at which
// the task was claimed.
int TaskSystemManager::getRefershStartTime(const vesk::DailyTaskInfo& info) const {
    auto claim = _claimTimes.find(info.group);
    return claim == _claimTimes.end() ? 0 : claim->second;
}

int TaskSystemManager::getAlreadyGetCount(const vesk::DailyTaskInfo& info) const {
    auto count = _counts.find(info.group);
    return count == _counts.end() ? 0 : count->second;
}

const vesk::DailyTaskInfo* TaskSystemManager::getCurrentTask(int group) const {
    auto task = _current.find(group);
    return task == _current.end() ? nullptr : &task->second;
}

bool TaskSystemManager::getCurrentTaskGift(const vesk::DailyTaskInfo& info) {
    const vesk::DailyTaskInfo* current = getCurrentTask(info.group);
    // The caller's copy may be older than the current task, so the kind must still match, and the
    // needed count is taken from the current row.
    if (!current || current->taskType != info.taskType) return false;
    if (getRefershStartTime(info) != 0 || getAlreadyGetCount(info) < current->needCount) return false;
    VelaSDK::trackEvent("daily_task_rewad_" + std::to_string(info.group + 1));
    eng::UserStore::Batch batch;
    UserManager::getInstance()->addItems(current->goods);
    // The claim time starts the hour until replacement and also blocks a second claim, since the
    // check above demands zero.
    _claimTimes[info.group] = now();
    _counts[info.group] = 0;
    save();
    return batch.commit();
}

// Claim times need no check here: claiming sets the count to 0 and collectElem() adds nothing to a
// claimed group.
bool TaskSystemManager::hasTaskOverNotGet() const {
    for (const auto& [group, info] : _current) {
        auto count = _counts.find(group);
        if (count != _counts.end() && count->second >= info.needCount) return true;
    }
    return false;
}

std::vector<std::pair<int, vesk::DailyTaskInfo>> TaskSystemManager::getItemCycleShowVec() const {
    std::vector<std::pair<int, vesk::DailyTaskInfo>> out;
    for (const auto& [group, info] : _current) {
        if (getRefershStartTime(info) == 0) out.emplace_back(getAlreadyGetCount(info), info);
    }
    return out;
}

int TaskSystemManager::getOldCollectCount(int group) const {
    auto count = _oldCounts.find(group);
    return count == _oldCounts.end() ? 0 : count->second;
}

// Compares with the counts kept by saveOldCollectCount(). For a task needing 10, going from 4 to 7
// or from 9 to 12 is listed, but 10 to 12 is not, because it was already finished at the snapshot.
std::vector<vesk::DailyTaskInfo> TaskSystemManager::getNeedShowTipsTask() const {
    std::vector<vesk::DailyTaskInfo> out;
    for (const auto& [group, info] : _current) {
        const int before = getOldCollectCount(group);
        if (before < getAlreadyGetCount(info) && before < info.needCount) out.push_back(info);
    }
    return out;
}

// Groups 1 to 3 give items 15 to 17; group 0 and any number outside the range give item 14.
int TaskSystemManager::groupToItemType(int group) {
    return group >= 1 && group <= 3 ? group + kMaterialFirst : kMaterialFirst;
}

bool TaskSystemManager::ownsMaterials(int each) const {
    UserManager* user = UserManager::getInstance();
    for (int item = kMaterialFirst; item < kMaterialFirst + kGroups; ++item) {
        if (user->getUserPropNumber(item) < each) return false;
    }
    return true;
}

void TaskSystemManager::updateCookieState() {
    // A closed gate is reopened by the end of the gift animation. If the skeleton or the form has
    // gone, that end may not come, so the gate is opened here and the cookie can go on.
    if (!_gate && !(_cook && taskForm())) openGate();
    if (!_gate) return;
    if (_cookieState == CookieBaking) return checkCookieMakeOver();
    if (_cookieState != CookieCollecting) return;
    checkMaterialsNeedMake();
    // After a load the state is collecting even if a bake was stored. A non-zero start time
    // resumes it and overrides the ready state that the material check may just have set.
    if (_cookieStart != 0) {
        _cookieState = CookieBaking;
        checkCookieMakeOver();
    }
}

// Takes the first cookie whose needs are all met, matching need i with item 14 + i. A need that is
// not listed counts as 0, and with no cookies configured the state stays as it is.
void TaskSystemManager::checkMaterialsNeedMake() {
    UserManager* user = UserManager::getInstance();
    for (const auto& [kind, cookie] : _cookies) {
        bool ready = true;
        for (int i = 0; i < kGroups && ready; ++i) {
            auto need = cookie.needs.find(i);
            ready = user->getUserPropNumber(kMaterialFirst + i) >= (need == cookie.needs.end() ? 0 : need->second);
        }
        if (ready) {
            _cookieState = CookieReady;
            showCookieAnimation();
            return;
        }
    }
}

void TaskSystemManager::checkCookieMakeOver() {
    if (_cookieState == CookieBaked) return;
    // A bake started at 1000 is done at 4600. The 64-bit sum cannot overflow.
    if (int64_t(_cookieStart) + kBakeSeconds - now() <= 0) {
        _cookieState = CookieBaked;
        showCookieAnimation();
    }
}

void TaskSystemManager::makeCookie() {
    if (_cookieState != CookieReady) return;
    // Readiness is not checked again while it waits: the materials may be gone.
    if (!ownsMaterials(1)) {
        // Back to collecting, so the next tick with an open gate looks at the materials again.
        _cookieState = CookieCollecting;
        return;
    }
    UserManager* user = UserManager::getInstance();
    {
        eng::UserStore::Batch batch;
        for (int item = kMaterialFirst; item < kMaterialFirst + kGroups; ++item) user->addUserPropNumber(item, -1, true);
        // With teaching material the start is set 3595 seconds back, which leaves 5 of the 3600
        // seconds to wait.
        _cookieStart = now() - (_teachMaterial ? kTeachBakeHead : 0);
        save();
        batch.commit();
    }
    ProfileRefresh::send("RefreshPrevProp");
    _cookieState = CookieBaking;
    showCookieAnimation();
}

// The goods are added before any animation, so they do not depend on the form staying open. The
// closing material check can make the next cookie ready at once.
void TaskSystemManager::getCookieGift() {
    if (_cookieState != CookieBaked) return;
    // Must be set before showCookieAnimation(), whose collecting case does nothing without it.
    _giftJustTaken = true;
    _cookieState = CookieCollecting;
    VelaSDK::trackEvent("make_cake_reward");
    auto cookie = _cookies.find(0);
    {
        eng::UserStore::Batch batch;
        if (cookie != _cookies.end()) UserManager::getInstance()->addItems(cookie->second.goods);
        _cookieStart = 0;
        save();
        batch.commit();
    }
    showCookieAnimation();
    checkMaterialsNeedMake();
}

std::string TaskSystemManager::getCookieSurplusTime() const {
    if (_cookieStart == 0) return "";
    const int64_t left = int64_t(_cookieStart) + kBakeSeconds - now();
    return qk::Tools::formatTime(std::max<int64_t>(left, 0), true);
}

void TaskSystemManager::setSkeletons(qk::Spine* cook, qk::Spine* clock) {
    _cook = cook;
    _clock = clock;
    // Without a skeleton no animation is left to open the gate, so it is opened now.
    if (!cook) openGate();
}

void TaskSystemManager::openGate() {
    _gate = true;
    if (qk::UIBase* form = taskForm()) form->setTouchEnable(true);
}

// Changes no cookie state: without the skeleton or the form it returns and the cookie goes on
// unseen. The clock is optional. Listeners hold weak references because the form may close before
// an animation ends.
void TaskSystemManager::showCookieAnimation() {
    qk::Spine* cook = _cook.get();
    qk::UIBase* form = taskForm();
    if (!cook || !form) return;
    qk::Spine* clock = _clock.get();
    switch (_cookieState) {
    case CookieCollecting: {
        if (!_giftJustTaken) return;
        // Stops updateCookieState() until the award display has finished, so a tick cannot start
        // another animation over this one.
        _gate = false;
        form->setTouchEnable(false);
        if (clock) {
            clock->setAnimation(0, "clock_dead", false);
            eng::WeakRef<qk::Spine> weakClock(clock);
            clock->setCompleteListener([weakClock](skel::TrackEntry*) {
                qk::Spine* c = weakClock.get();
                if (!c) return;
                // Removed before the looping animation starts, since a looping track completes
                // again on every round.
                c->setCompleteListener(nullptr);
                c->setAnimation(0, "clock_stand_off", true);
                c->setVisible(false);
            });
        }
        cook->setAnimation(0, "cook_show_02_03", false);
        eng::WeakRef<qk::Spine> weakCook(cook);
        cook->setCompleteListener([weakCook](skel::TrackEntry*) {
            TaskSystemManager* self = getInstance();
            qk::Spine* c = weakCook.get();
            if (!c) return self->openGate();
            c->setCompleteListener(nullptr);
            auto cookie = self->_cookies.find(0);
            vesk::ShowAwardData data{kAwardTag, {}, 0, true};
            if (cookie != self->_cookies.end()) data.goods = cookie->second.goods;
            // The goods were already added in getCookieGift(). The gate opens in this callback
            // even when the skeleton has gone by then.
            CommonTools::showAward(data, [weakCook] {
                if (qk::Spine* again = weakCook.get()) {
                    again->setAnimation(0, "cook_show_03_01", false);
                    again->addAnimation(0, "cook_stand_01", true);
                }
                getInstance()->openGate();
            });
        });
        break;
    }
    case CookieReady:
        // getCookieGift() may find materials for the next cookie right away. The flag then keeps
        // this case from replacing the gift animation, whose complete listener leads to the gate
        // opening.
        if (!_giftJustTaken) cook->setAnimation(0, "cook_stand_01", true);
        break;
    case CookieBaking: {
        // Only touch is blocked here; the gate stays open, so ticks keep checking the bake time.
        form->setTouchEnable(false);
        cook->setAnimation(0, "cook_show_01_02", false);
        eng::WeakRef<qk::Spine> weakCook(cook);
        cook->setCompleteListener([weakCook](skel::TrackEntry*) {
            qk::Spine* c = weakCook.get();
            if (c) {
                c->setCompleteListener(nullptr);
                c->setAnimation(0, "cook_stand_02", true);
            }
            if (qk::UIBase* f = taskForm()) f->setTouchEnable(true);
        });
        cook->setEventNameListener([](skel::TrackEntry*, const std::string& name) {
            qk::Spine* c = getInstance()->_clock.get();
            // The clock appears when the cook animation raises its "clock" event, not when the
            // animation starts. It is looked up at that moment, so a clock that has gone is
            // skipped.
            if (name != "clock" || !c) return;
            c->setVisible(true);
            c->setAnimation(0, "clock_show", false);
            c->addAnimation(0, "clock_stand_on", true);
        });
        break;
    }
    case CookieBaked:
        if (clock) clock->setAnimation(0, "clock_stand_off", true);
        cook->setAnimation(0, "cook_stand_02", true);
        break;
    default: break;
    }
}

// Gives one of each material. The flag shortens every bake started until clearTeachMaterial() is
// called.
void TaskSystemManager::addTeachMaterial() {
    eng::UserStore::Batch batch;
    for (int item = kMaterialFirst; item < kMaterialFirst + kGroups; ++item) UserManager::getInstance()->addItem(item, 1);
    batch.commit();
    _teachMaterial = true;
}

void TaskSystemManager::setTeachOver() {
    _teachOver = true;
    store()->setBool(kTeachOverKey, true);
}
