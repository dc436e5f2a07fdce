/*
 * Turns a won level into stored progress and holds the small number rules of the level screens.
 * storeLevelWin compares the win with the stored score, stars and top level, raises what is
 * better, and passes the win on to tasks, streak and daily counts. The other functions are plain
 * calculations without state.
 */
#include "game/uiform/LevelWin.h"

#include <algorithm>

#include "board/model/LevelManager.h"
#include "eng/UserStore.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "profile/FBLogic.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"

namespace vesk {

namespace {

constexpr int kTaskStar = 12;
constexpr int kTaskLevelPassed = 0;
constexpr int kMaxFlyingCoins = 10;

} // namespace

LevelWinResult storeLevelWin(int32_t level, int32_t score) {
    LevelWinResult result;
    GameData* data = GameData::getInstance();
    UserManager* user = UserManager::getInstance();
    UserRef* ref = user->getUserRef();
    TaskSystemManager* tasks = TaskSystemManager::getInstance();
    Level* record = LevelManager::getInstance()->get(level);
    // Read before anything is raised; the life and the top level checks below both compare with
    // this old value.
    const int32_t top = user->getTopLevelId();

    eng::UserStore::Batch batch;
    if (ref->getUserScore(level) < score) {
        user->setUserScore(level, score);
        result.scoreRaised = true;
        const int32_t oldStars = ref->getUserStar(level);
        // Stars are rated only for a new best score, so a weaker replay cannot lower them. A level
        // without a record rates 0.
        const int32_t newStars = record ? std::clamp(record->getScores().rate(score), 0, 3) : 0;
        // Each newly earned star counts once for the tasks: going from 1 to 3 collects two and
        // sets starsGained to 2.
        for (int32_t i = oldStars; i < newStars; ++i) tasks->collectElem(kTaskStar);
        if (newStars > oldStars) {
            user->setUserStar(level, newStars);
            data->starsChanged = true;
            data->previousStars = oldStars;
            result.starsGained = newStars - oldStars;
        }
    }
    // The free life is for a first win of the top level, with normal recovery and below the
    // maximum; replays give none.
    if (UserEnergyRecoverManager::getInstance()->getMode() == UserEnergyRecoverManager::Normal &&
        user->getEnergy() <= UserManager::kMaxEnergy - 1 && level == top) {
        user->addEnergy(1, true);
        result.lifeGiven = true;
    }
    if (data->isEventLevel) {
        if (level == ref->getEventTopLevelId(data->eventId)) {
            // Event levels move only their own top level, and skip the daily, streak and rating
            // steps below.
            ref->setEventTopLevelId(data->eventId, level + 1);
            data->isUnlockNewLevel = true;
            result.topLevelRaised = true;
        }
    } else if (level == top) {
        tasks->collectElem(kTaskLevelPassed);
        user->setTopLevelId(level + 1);
        data->isUnlockNewLevel = true;
        result.topLevelRaised = true;
        user->getUserAnalysisRef()->addDailyPassLevelCount(1);
        DailyEventManager* daily = DailyEventManager::getInstance();
        if (!daily->todayIsFirstWin()) {
            daily->setTodayFirstWin();
            result.firstWinToday = true;
        }
        StreakManager* streak = StreakManager::getInstance();
        // Runs after the top level was raised, and the streak needs one above 29. So the win of
        // level 29 can already count as a stage.
        if (streak->isStreakOpen()) streak->addStreakStage();
        if (VelaSDK::isLogin()) FBLogic::pushUserData(VelaSDK::me(), user->buildUserDefaultInfoJson(), nullptr);
        if (record) {
            UserExtendRef* extend = user->getUserExtendRef();
            // The fail count has to be read before it is set back to 0 below. The request needs a
            // level of non-zero difficulty, two or more fails and a rate form not yet shown.
            if (record->difficulty != 0 && !extend->isPopupRateForm() && extend->getFailTimes() >= 2)
                data->rateFormRequest = true;
            extend->setFailTimes(0);
        }
    }
    // Saved before the commit, so the task counts belong to the same batch as the win.
    tasks->save();
    batch.commit();
    return result;
}

// 0 lives show 1, 3 show 4, and a full count stays at the maximum.
int32_t livesLabelCount(int32_t lives) { return std::clamp(lives + 1, 1, UserManager::kMaxEnergy); }

// A cut of 5 on 3 moves becomes 2; with 0 moves the inner max keeps the upper bound at 0, so the
// range stays valid.
int32_t clampMoveCut(int32_t cut, int32_t moves) { return std::clamp(cut, 0, std::max(0, moves - 1)); }

bool checkPropEnough(int32_t useType, int32_t owned, int32_t timedRunning) {
    switch (useType) {
    case 1: return true;
    case 2: return owned > 0;
    case 3: return timedRunning > 0;
    default: return false;
    }
}

std::vector<int32_t> splitWinCoins(int32_t coins) {
    std::vector<int32_t> split;
    if (coins <= 0) return split;
    const int32_t n = std::min(coins, kMaxFlyingCoins);
    split.assign(size_t(n), 1);
    // The last entry takes the rest so the sum stays exact: 25 coins give nine ones and a 16, 3
    // coins give three ones.
    split.back() = coins - (n - 1);
    return split;
}

} // namespace vesk
