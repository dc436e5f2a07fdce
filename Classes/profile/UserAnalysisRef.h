/*
 * Keeps play, spending and ad counters of one profile in memory and hands them out through plain
 * getters. UserManager fills them in its load(), raises the coin totals when gold is spent, and
 * sets several of the per-day values back to 0 in its daily reset. A value that only save() stores
 * needs a save() after the change, as UserManager does for the two game-day values.
 */
#pragma once

#include <cstdint>

// Analytics counters. The setters write through; save() writes the paid
// amount, the rewarded-ad counters, the first game day and the days played.
class UserAnalysisRef {
public:
    void load();
    void save();

    float getPayCash() const { return _payCash; }
    int32_t getAllRewardAdSuccess() const { return _allRewardAdSuccess; }
    int32_t getAllRewardAdShow() const { return _allRewardAdShow; }
    int32_t getFirstEnterGameDay() const { return _firstEnterGameDay; }
    // Stored by save().
    void setFirstEnterGameDay(int32_t day) { _firstEnterGameDay = day; }
    int32_t getAllEnterGameDay() const { return _allEnterGameDay; }
    // Adds to the total held here; UserManager follows it with save(SaveAnalysis), since the days
    // played are among the values that save() writes.
    void addAllEnterGameDay(int32_t days);
    int32_t getAllPlayTime() const { return _allPlayTime; }
    int32_t getDailyPlayTime() const { return _dailyPlayTime; }
    void setDailyPlayTime(int32_t seconds);
    int32_t getFirstEnterBigMap() const { return _firstEnterBigMap; }
    void setFirstEnterBigMap(int32_t time);
    int32_t getEnterBigMapCount() const { return _enterBigMapCount; }
    void increaseEnterBigMap();
    int32_t getDailyPassLevelCount() const { return _dailyPassLevelCount; }
    void addDailyPassLevelCount(int32_t n);
    void resetDailyPassLevelCount();
    int32_t getDailyShareCount() const { return _dailyShareCount; }
    void resetDailyShareCount();
    int32_t getDailyCostCoins() const { return _dailyCostCoins; }
    // Takes the new total, not an increment: UserManager::addGolds() passes the old total plus the
    // gold just spent.
    void setDailyCostCoins(int32_t coins);
    int32_t getDailyThreeCostCoins() const { return _dailyThreeCostCoins; }
    void setDailyThreeCostCoins(int32_t coins);
    int32_t getDailyRevivalTimes() const { return _dailyRevivalTimes; }
    void setDailyRevivalTimes(int32_t times);
    int32_t getDailyWishingTimes() const { return _dailyWishingTimes; }
    void setDailyWishingTimes(int32_t times);

private:
    float _payCash = 0;
    int32_t _allRewardAdSuccess = 0;
    int32_t _allRewardAdShow = 0;
    int32_t _firstEnterGameDay = 0;
    int32_t _allEnterGameDay = 0;
    int32_t _allPlayTime = 0;
    int32_t _dailyPlayTime = 0;
    int32_t _firstEnterBigMap = 0;
    int32_t _enterBigMapCount = 0;
    int32_t _dailyPassLevelCount = 0;
    int32_t _dailyShareCount = 0;
    int32_t _dailyCostCoins = 0;
    int32_t _dailyThreeCostCoins = 0;
    int32_t _dailyRevivalTimes = 0;
    int32_t _dailyWishingTimes = 0;
};
