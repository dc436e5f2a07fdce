#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

enum EventType : int {
    EventType_None = -1,  // row 0 of the table is no event
    EventType_Album = 0,
    EventType_DailyTask = 1,
    EventType_StarCollect = 2,
    EventType_DailyFirstWin = 3,
    EventType_SignIn = 4,
};

// One row of the event table (table 17).
struct EventConfigInfo {
    int unlockLevel = 0;
    std::string name;
    qk::AnimationID icon;
    int order = 0;  // place in the event list, 0 when not listed
    std::string formName;
    int teachIndex = 0;
    EventType type = EventType_None;  // row - 1
};

class RDEventConfig : public RDDelegate {
public:
    bool init() override;
    // By event type (rows 1 and up).
    const std::map<EventType, EventConfigInfo>& getAllEventData() const { return _byType; }
    // The listed events, ascending by order.
    const std::map<int, EventConfigInfo>& getEventDataWithOrder() const { return _byOrder; }
    // Every row, row 0 included, whose unlock level is the level, in row order.
    std::vector<EventConfigInfo> getEventDatasWithLevel(int level) const;
    const EventConfigInfo* getEventDatasWithType(EventType type) const;
    // The lowest unlock level of rows 1 and up; 10000 when there are none.
    int getEventUnlockLessLevel() const;

private:
    std::map<int, EventConfigInfo> _byRow;
    std::map<int, EventConfigInfo> _byOrder;
    std::map<EventType, EventConfigInfo> _byType;
};

// One sign-in day (table 20); the pair columns are animation references.
struct SignInRewardInfo {
    int day = 0;  // row
    qk::AnimationID anim0;
    qk::AnimationID anim1;
    std::string skin;  // for the third and fourth pictures
    qk::AnimationID anim3;
    qk::AnimationID anim4;
    std::vector<Goods> goods;
};

class RDSignInReward : public RDDelegate {
public:
    bool init() override;
    // Null for a day without a row.
    const SignInRewardInfo* getRewardInfoByDay(int day) const;
    const std::vector<SignInRewardInfo>& getAllRewardInfo() const { return _days; }

private:
    std::vector<SignInRewardInfo> _days;
};

// The boosters of one win-streak stage (table 22, row = stage - 1). In props
// the item id is a pre-level booster's index in RDPrevPropData.
struct StreakRewardInfo {
    int stage = 0;
    std::vector<Goods> props;
};

class RDStreakReward : public RDDelegate {
public:
    static const StreakRewardInfo nullInfo;

    bool init() override;
    // nullInfo for a stage without a row.
    const StreakRewardInfo& getPropWithStreakStage(int stage) const;

private:
    std::vector<StreakRewardInfo> _stages;
};

using DailyTaskType = int;

// One daily task (table 23); the pair columns are animation references.
struct DailyTaskInfo {
    DailyTaskType taskType = -1;
    qk::AnimationID icon;
    int needCount = 0;
    int group = 0;
    std::string description;
    qk::AnimationID display5;
    qk::AnimationID display6;
    qk::AnimationID display7;
    qk::AnimationID anim8;
    std::vector<Goods> goods;
};

class RDDailyTask : public RDDelegate {
public:
    static const DailyTaskInfo TaskInfoNull;

    bool init() override;
    // The first task of that type, else TaskInfoNull.
    const DailyTaskInfo& getInfoWithTaskType(DailyTaskType type) const;
    const std::vector<DailyTaskInfo>& getAllTaskInfo() const { return _tasks; }

private:
    std::vector<DailyTaskInfo> _tasks;
};

using CookieType = int;

// One cookie (table 24).
struct CookieInfo {
    CookieType type = 0;  // row
    std::map<int, int> needs;  // position 0 to 3 -> needed count of material 14 + position
    std::array<std::string, 4> descriptions;  // by cookie state, columns 1 to 4
    std::vector<Goods> goods;

    // Empty for a state outside 0 to 3.
    const std::string& getDesWithStage(int stage) const;
};

class RDCookie : public RDDelegate {
public:
    bool init() override;
    // The first cookie when the type has no row, an empty one when there are none.
    const CookieInfo& getCookieInfoWithType(CookieType type) const;
    const std::map<CookieType, CookieInfo>& getAllCookieInfo() const { return _cookies; }

private:
    std::map<CookieType, CookieInfo> _cookies;
};

// One star-collection stage (table 27).
struct StarCollectStageInfo {
    int index = 0;  // row
    qk::AnimationID gift;  // shared by all stages, from row 0
    int stars = 0;
    std::vector<Goods> goods;
};

class RDStarCollect : public RDDelegate {
public:
    bool init() override;
    const qk::AnimationID& getGiftAnimation() const { return _gift; }
    const std::vector<StarCollectStageInfo>& getAllStageInfo() const { return _stages; }

private:
    qk::AnimationID _gift;
    std::vector<StarCollectStageInfo> _stages;
};

} // namespace vesk
