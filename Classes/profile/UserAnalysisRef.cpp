/*
 * Holds the player's usage counters in memory and mirrors them in the key-value store. load()
 * fills the fields; the single setters and counters write their key at once, while the group in
 * save() waits for that call. load() has to come first, or later writes replace stored values with
 * ones that were never read. The key texts must match between reading and writing, as a changed
 * key makes the old value read as 0.
 */
#include "profile/UserAnalysisRef.h"

#include "eng/UserStore.h"
#include "profile/StoredList.h"

namespace {
eng::UserStore& store() { return *eng::UserStore::instance(); }
} // namespace

// A key not stored yet reads as 0, so a new player starts with zero everywhere.
void UserAnalysisRef::load() {
    eng::UserStore& s = store();
    _payCash = s.getFloat("UserDefault_PayCash", 0);
    _allRewardAdSuccess = s.getInt("UserDefault_AllRewardAdSuccess", 0);
    _allRewardAdShow = s.getInt("UserDefault_AllRewardAdShow", 0);
    _firstEnterGameDay = s.getInt("UserDefault_FirstEnterGameDay", 0);
    _allEnterGameDay = s.getInt("UserDefault_AllEnterGameDay", 0);
    _allPlayTime = s.getInt("UserDefault_AllPlayTime", 0);
    _dailyPlayTime = s.getInt("UserDefault_DailyPlayTime", 0);
    _firstEnterBigMap = s.getInt("UserDefault_First_Enter_BigMap", 0);
    _enterBigMapCount = s.getInt("UserDefault_Enter_BigMap_Count", 0);
    _dailyPassLevelCount = s.getInt("UserDefault_DailyPassLevelCount", 0);
    _dailyShareCount = s.getInt("UserDefault_DailyShareCount", 0);
    _dailyCostCoins = s.getInt("UserDefault_DailyCostCoins", 0);
    _dailyThreeCostCoins = s.getInt("UserDefault_DailyThreeCostCoins", 0);
    _dailyRevivalTimes = s.getInt("UserDefault_DailyRevivalTimes", 0);
    _dailyWishingTimes = s.getInt("UserDefault_DailyWishingTimes", 0);
}

// Writes only the values that have no write of their own in this class's setters here; the daily
// and map counters are already stored when they change.
void UserAnalysisRef::save() {
    eng::UserStore& s = store();
    s.setFloat("UserDefault_PayCash", _payCash);
    s.setInt("UserDefault_AllRewardAdSuccess", _allRewardAdSuccess);
    s.setInt("UserDefault_AllRewardAdShow", _allRewardAdShow);
    s.setInt("UserDefault_FirstEnterGameDay", _firstEnterGameDay);
    s.setInt("UserDefault_AllEnterGameDay", _allEnterGameDay);
}

// Changes memory only; the new count reaches the store with the next save(). The sum is made in 64
// bits and clamped, so a large step cannot overflow.
void UserAnalysisRef::addAllEnterGameDay(int32_t days) {
    _allEnterGameDay = StoredList::clampInt(int64_t(_allEnterGameDay) + days);
}

// Takes the day's full total, not a step. GameData counts the seconds itself and passes its total
// here, so a repeated call with the same value changes nothing.
void UserAnalysisRef::setDailyPlayTime(int32_t seconds) {
    _dailyPlayTime = seconds;
    store().setInt("UserDefault_DailyPlayTime", seconds);
}

void UserAnalysisRef::setFirstEnterBigMap(int32_t time) {
    _firstEnterBigMap = time;
    store().setInt("UserDefault_First_Enter_BigMap", time);
}

// At 2147483647 the count stays there instead of wrapping to a negative number.
void UserAnalysisRef::increaseEnterBigMap() {
    _enterBigMapCount = StoredList::clampInt(int64_t(_enterBigMapCount) + 1);
    store().setInt("UserDefault_Enter_BigMap_Count", _enterBigMapCount);
}

// The clamp is to the int32 range and not to zero, so a negative n can take the count below 0.
void UserAnalysisRef::addDailyPassLevelCount(int32_t n) {
    _dailyPassLevelCount = StoredList::clampInt(int64_t(_dailyPassLevelCount) + n);
    store().setInt("UserDefault_DailyPassLevelCount", _dailyPassLevelCount);
}

void UserAnalysisRef::resetDailyPassLevelCount() {
    _dailyPassLevelCount = 0;
    store().setInt("UserDefault_DailyPassLevelCount", 0);
}

void UserAnalysisRef::resetDailyShareCount() {
    _dailyShareCount = 0;
    store().setInt("UserDefault_DailyShareCount", 0);
}

// Replaces the day's sum, so a caller that adds coins must read the old value first. TrackUtil
// reads this counter for its spending steps, the lowest of which is 100.
void UserAnalysisRef::setDailyCostCoins(int32_t coins) {
    _dailyCostCoins = coins;
    store().setInt("UserDefault_DailyCostCoins", coins);
}

void UserAnalysisRef::setDailyThreeCostCoins(int32_t coins) {
    _dailyThreeCostCoins = coins;
    store().setInt("UserDefault_DailyThreeCostCoins", coins);
}

// TrackUtil tells 1 from 2 or more here, so the exact count beyond 2 does not change its event.
void UserAnalysisRef::setDailyRevivalTimes(int32_t times) {
    _dailyRevivalTimes = times;
    store().setInt("UserDefault_DailyRevivalTimes", times);
}

void UserAnalysisRef::setDailyWishingTimes(int32_t times) {
    _dailyWishingTimes = times;
    store().setInt("UserDefault_DailyWishingTimes", times);
}
