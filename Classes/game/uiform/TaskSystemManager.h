#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/runData/RDEventRecords.h"
#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"

namespace qk {
class Spine;
}

// The daily tasks: four groups with one task of the day each, their counts,
// claims and the hourly replacement of a claimed task; and the cookie baked
// from the four materials the groups give. Main thread only.
class TaskSystemManager : public qk::SingletonT<TaskSystemManager> {
public:
    static constexpr int kGroups = 4;
    static constexpr int kMaterialFirst = 14;
    static constexpr int kClaimedSeconds = 3599;
    static constexpr int kBakeSeconds = 3600;
    static constexpr int kTeachBakeHead = 3595;
    static constexpr int kDayStartHour = 6;
    static constexpr const char* kTaskForm = "task";

    enum CookieState { CookieCollecting = 0, CookieReady = 1, CookieBaking = 2, CookieBaked = 3 };

    void load();
    void save();
    // The one-second tick.
    void update();

    // Today's day number; before 06:00 still yesterday's.
    static int getDays();
    void updateCurrentDayTask();
    void resetAllTask();
    // Null when the group has no rows.
    const vesk::DailyTaskInfo* getRandomTask(int group) const;

    bool taskOpen() const;
    bool taskIsTodayTask(vesk::DailyTaskType kind) const;
    // The group of the kind's first configuration row; -1 when none.
    int getGroupWithTaskType(vesk::DailyTaskType kind) const;
    void collectElem(vesk::DailyTaskType kind);
    int getRefershStartTime(const vesk::DailyTaskInfo& info) const;
    int getAlreadyGetCount(const vesk::DailyTaskInfo& info) const;
    // Claims the group's current task when it is that task, finished and
    // unclaimed: its goods and the claim in one store batch. The caller
    // shows the goods display-only. False, and nothing changes, otherwise.
    bool getCurrentTaskGift(const vesk::DailyTaskInfo& info);
    bool hasTaskOverNotGet() const;
    std::vector<std::pair<int, vesk::DailyTaskInfo>> getItemCycleShowVec() const;
    void saveOldCollectCount() { _oldCounts = _counts; }
    int getOldCollectCount(int group) const;
    std::vector<vesk::DailyTaskInfo> getNeedShowTipsTask() const;
    static int groupToItemType(int group);
    // Null while the group has no task.
    const vesk::DailyTaskInfo* getCurrentTask(int group) const;
    int getTaskDay() const { return _taskDay; }

    // The cookie.
    void updateCookieState();
    void checkMaterialsNeedMake();
    void checkCookieMakeOver();
    void makeCookie();
    void getCookieGift();
    std::string getCookieSurplusTime() const;
    bool makeCookieOver() const { return _cookieState == CookieBaked; }
    bool cookieCanMake() const { return _cookieState == CookieReady; }
    int getCookieState() const { return _cookieState; }
    int getCookieStartTime() const { return _cookieStart; }
    bool animationGateOpen() const { return _gate; }
    void showCookieAnimation();
    // The daily-task form's skeletons, held weakly.
    void setSkeletons(qk::Spine* cook, qk::Spine* clock);

    void addTeachMaterial();
    bool hasTeachMaterial() const { return _teachMaterial; }
    void clearTeachMaterial() { _teachMaterial = false; }
    bool checkTeachOver() const { return _teachOver; }
    void setTeachOver();

    int ticksForTests = 0;

private:
    friend class qk::SingletonT<TaskSystemManager>;
    TaskSystemManager() = default;

    static int now();
    void drawTask(int group);
    bool ownsMaterials(int each) const;
    void openGate();

    std::map<int, std::vector<vesk::DailyTaskInfo>> _byGroup;
    std::map<int, vesk::CookieInfo> _cookies;
    std::map<int, vesk::DailyTaskInfo> _current;
    std::map<int, int> _claimTimes;
    std::map<int, int> _counts;
    std::map<int, int> _oldCounts;
    int _taskDay = 0;
    int _cookieStart = 0;
    int _cookieState = CookieCollecting;
    bool _loaded = false;
    bool _teachMaterial = false;
    bool _teachOver = false;
    bool _gate = true;
    bool _giftJustTaken = false;
    eng::WeakRef<qk::Spine> _cook;
    eng::WeakRef<qk::Spine> _clock;
};
