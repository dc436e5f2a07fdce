/*
 * Loads the event, sign-in, streak, daily-task, cookie and star-collection records from their
 * numbered tables and answers lookups on them. Each init walks one table row by row through
 * RDReader and stores one struct per row; the lookups work on those stored rows alone. Run init
 * once per record and before any lookup, because it does not clear what the containers already
 * hold. Lookups that return a pointer or reference point into the record or at a shared empty
 * value, so the record must outlive their use.
 */
#include "app/runData/RDEventRecords.h"

#include <algorithm>

#include "app/runData/RDReader.h"
#include "veskCore/component/Tools.h"

namespace vesk {

namespace {
constexpr int kEventTable = 17;
constexpr int kSignInTable = 20;
constexpr int kStreakTable = 22;
constexpr int kDailyTaskTable = 23;
constexpr int kCookieTable = 24;
constexpr int kStarCollectTable = 27;
// Starting value of the minimum search, so an unlock level above it is reported as 10000 too.
constexpr int kNoUnlockLevel = 10000;
constexpr std::size_t kCookieNeeds = 4;
} // namespace

// Its stage stays 0, which no stored row has, since stages count from 1.
const StreakRewardInfo RDStreakReward::nullInfo;
const DailyTaskInfo RDDailyTask::TaskInfoNull;

bool RDEventConfig::init() {
    const int t = kEventTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        EventConfigInfo info;
        info.unlockLevel = RDReader::getInt(t, r, 0);
        info.name = RDReader::getText(t, r, 1);
        info.icon = RDReader::getAnim(t, r, 2);
        info.order = RDReader::getInt(t, r, 3);
        info.formName = RDReader::getText(t, r, 4);
        info.teachIndex = RDReader::getInt(t, r, 5);
        // Row 1 becomes type 0 (album) and row 5 type 4 (sign-in), so the row order of the table
        // must match the enum. Row 0 keeps EventType_None.
        if (r > 0) info.type = static_cast<EventType>(r - 1);
        // Two rows with the same order leave only the later one here; an event with order 0 can
        // still be found by row and by type.
        if (info.order != 0) _byOrder[info.order] = info;
        if (r > 0) _byType[info.type] = info;
        // Moved last, because both maps above copy from info.
        _byRow[r] = std::move(info);
    }
    // True means that the table exists, even if it has no rows.
    return RDReader::hasTable(t);
}

std::vector<EventConfigInfo> RDEventConfig::getEventDatasWithLevel(int level) const {
    std::vector<EventConfigInfo> events;
    for (const auto& entry : _byRow) {
        if (entry.second.unlockLevel == level) events.push_back(entry.second);
    }
    return events;
}

const EventConfigInfo* RDEventConfig::getEventDatasWithType(EventType type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : &it->second;
}

int RDEventConfig::getEventUnlockLessLevel() const {
    int lowest = kNoUnlockLevel;
    for (const auto& entry : _byRow) {
        // Levels 12, 8 and 20 in rows 1 to 3 give 8, whatever row 0 holds.
        if (entry.first > 0) lowest = std::min(lowest, entry.second.unlockLevel);
    }
    return lowest;
}

bool RDSignInReward::init() {
    const int t = kSignInTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        SignInRewardInfo info;
        info.day = r;
        info.anim0 = RDReader::getAnim(t, r, 0);
        info.anim1 = RDReader::getAnim(t, r, 1);
        info.skin = RDReader::getText(t, r, 2);
        info.anim3 = RDReader::getAnim(t, r, 3);
        info.anim4 = RDReader::getAnim(t, r, 4);
        info.goods = RDReader::getGoods(t, r);
        // Rows are appended without gaps, so the position in _days equals the day;
        // getRewardInfoByDay indexes by it.
        _days.push_back(std::move(info));
    }
    return RDReader::hasTable(t);
}

const SignInRewardInfo* RDSignInReward::getRewardInfoByDay(int day) const {
    // Days count from 0: with 7 rows, day 6 is the last one answered and day 7 gives null.
    if (day < 0 || static_cast<std::size_t>(day) >= _days.size()) return nullptr;
    return &_days[static_cast<std::size_t>(day)];
}

bool RDStreakReward::init() {
    const int t = kStreakTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        StreakRewardInfo info;
        info.stage = r + 1;
        info.props = RDReader::getGoods(t, r);
        _stages.push_back(std::move(info));
    }
    return RDReader::hasTable(t);
}

const StreakRewardInfo& RDStreakReward::getPropWithStreakStage(int stage) const {
    // Stages count from 1: with 5 rows, stage 5 is valid and reads index 4, while 0 and 6 give
    // nullInfo.
    if (stage < 1 || static_cast<std::size_t>(stage) > _stages.size()) return nullInfo;
    return _stages[static_cast<std::size_t>(stage - 1)];
}

bool RDDailyTask::init() {
    const int t = kDailyTaskTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        DailyTaskInfo info;
        info.taskType = RDReader::getInt(t, r, 0);
        info.icon = RDReader::getAnim(t, r, 1);
        info.needCount = RDReader::getInt(t, r, 2);
        info.group = RDReader::getInt(t, r, 3);
        info.description = RDReader::getText(t, r, 4);
        info.display5 = RDReader::getAnim(t, r, 5);
        info.display6 = RDReader::getAnim(t, r, 6);
        info.display7 = RDReader::getAnim(t, r, 7);
        info.anim8 = RDReader::getAnim(t, r, 8);
        info.goods = RDReader::getGoods(t, r);
        _tasks.push_back(std::move(info));
    }
    return RDReader::hasTable(t);
}

const DailyTaskInfo& RDDailyTask::getInfoWithTaskType(DailyTaskType type) const {
    for (const auto& task : _tasks) {
        if (task.taskType == type) return task;
    }
    return TaskInfoNull;
}

const std::string& CookieInfo::getDesWithStage(int stage) const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const std::string kNone;
    if (stage < 0 || static_cast<std::size_t>(stage) >= descriptions.size()) return kNone;
    return descriptions[static_cast<std::size_t>(stage)];
}

bool RDCookie::init() {
    const int t = kCookieTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        CookieInfo info;
        info.type = r;
        // Four counts; extra numbers are ignored, missing ones stay absent.
        std::vector<int> counts;
        qk::Tools::praseString(RDReader::getText(t, r, 0), counts);
        // Three numbers in the cell give keys 0 to 2 and no key 3, so a reader of needs must allow
        // for an absent position.
        for (std::size_t i = 0; i < counts.size() && i < kCookieNeeds; ++i) info.needs[static_cast<int>(i)] = counts[i];
        for (int c = 1; c <= 4; ++c) {
            // Column 0 holds the counts, so the text for state 0 comes from column 1.
            info.descriptions[static_cast<std::size_t>(c - 1)] = RDReader::getText(t, r, c);
        }
        info.goods = RDReader::getGoods(t, r);
        _cookies[r] = std::move(info);
    }
    return RDReader::hasTable(t);
}

const CookieInfo& RDCookie::getCookieInfoWithType(CookieType type) const {
    static const CookieInfo kNone;
    auto it = _cookies.find(type);
    if (it != _cookies.end()) return it->second;
    // The map is ordered by row, so begin() is row 0. A caller can notice the fallback by
    // comparing the returned type with the one it asked for.
    return _cookies.empty() ? kNone : _cookies.begin()->second;
}

bool RDStarCollect::init() {
    const int t = kStarCollectTable;
    // Read before the loop because each stage copies it; column 0 of the later rows is not used.
    _gift = RDReader::getAnim(t, 0, 0);
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        StarCollectStageInfo stage;
        stage.index = r;
        stage.gift = _gift;
        stage.stars = RDReader::getInt(t, r, 1);
        stage.goods = RDReader::getGoods(t, r);
        _stages.push_back(std::move(stage));
    }
    return RDReader::hasTable(t);
}

} // namespace vesk
