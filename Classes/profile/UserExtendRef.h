/*
 * Offers the stored player settings and flags as typed getters and setters, with the members as
 * the in-memory copy of the store. load() fills that copy and has to run before the getters are of
 * use. Some getters return references to members, so what a caller holds through them changes with
 * the next setter call. The flag maps and area lists are reached only through queries by id, while
 * the pay map is handed out whole.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Sign-in, daily flags, profile, first-time flags, map areas, shop day
// limits and pay results, field by field as stored. Every setter writes its
// key at once.
class UserExtendRef {
public:
    void load();

    const std::string& getNextSignInDate() const { return _nextSignInDate; }
    // The day number of the last daily reset, as text.
    const std::string& getDay() const { return _day; }
    // UserManager writes today's number here as the last step of the daily reset. Text that does
    // not parse as a whole number makes checkDailyReset() run the reset.
    void setDay(const std::string& day);
    int32_t getInfiniteEnergyOverTime() const { return _notConsumeEnergyBuff; }
    void setInfiniteEnergyOverTime(int32_t time);
    bool isRevivalGiftBought() const { return _revivalGiftBought; }
    int32_t getDailySignInLv() const { return _signLv; }
    void setDailySignInLv(int32_t level);
    int32_t getReviveCount() const { return _reviveCount; }
    void setReviveCount(int32_t count);
    bool getTodayRevive() const { return _todayRevive; }
    void setTodayRevive(bool flag);
    int32_t getLanguage() const { return _language; }
    void setLanguage(int32_t language);
    bool isCanGetDailyGift() const { return _canGetDailySignInGift; }
    void setCanGetDailyGift(bool flag);
    bool isRemoveAd() const { return _removeAd; }
    // Made and stored on the first read of an empty name.
    const std::string& getNickName();
    void setNickName(const std::string& name);
    const std::string& getIconName() const { return _iconName; }
    // Clamped to 1..9.
    int32_t getIconIndex() const;
    void setIconIndex(int32_t index);
    bool isLoginInFBFirstTime() const { return _loginInFBFirstTime; }
    void setLoginInFBFirstTime(bool flag);
    int32_t getUserUUID() const { return _userUUID; }
    // The live map, not a copy: the keys are pay ids, and updatePayMap() sets their value to 1.
    const std::map<int, int>& getPayInfo() const { return _payInfo; }
    void updatePayMap(int32_t payId);
    // Not the same counter as getFailCount(): this one is stored under UserDefault_fail_times, the
    // other under LevelFailTimes, which the daily reset sets to 0.
    int32_t getFailTimes() const { return _failTimes; }
    void setFailTimes(int32_t count);
    int32_t getFailCount() const { return _levelFailTimes; }
    void setFailCount(int32_t count);
    int32_t getFailADTimes() const { return _failADTimes; }
    void setFailADTimes(int32_t count);
    const std::string& getVersion() const { return _newVersion; }
    void setVersion(const std::string& version);
    int32_t getNewVersionTipsTime() const { return _newVersionTipsTime; }
    bool isReturnPlayer() const { return _returnPlayer; }
    // Takes a day number, not a time in seconds. It checks the gap and overwrites the stored day
    // in one call.
    void checkIsReturnDays(int32_t today);
    int32_t getDailyEnterTime() const { return _dailyEnterTime; }
    void setDailyEnterTime(int32_t time);
    int32_t getDailyLifeVideoCount() const { return _dailyLifeVideoCount; }
    void resetDailyLifeVideoCount();
    bool isPopupRateForm() const { return _rateFormShown; }
    void setPopupRateForm();
    int32_t getExtraGiftPopDays() const { return _extraGiftPopDays; }
    bool isFirstPay() const { return _firstPay; }
    void setFirstPay(bool flag);
    bool isFirstRevive() const { return _firstRevive; }
    void setFirstRevive(bool flag);
    bool isFirstUseProp() const { return _firstUseProp; }
    void setFirstUseProp(bool flag);
    bool isFirstGoldNotEnough() const { return _firstGoldNotEnough; }
    void setFirstGoldNotEnough(bool flag);
    bool isRecallButtonOn() const { return _recallButtonState; }
    void setRecallButtonState(bool on);
    bool isOpenGameTips() const { return _openGameTips; }
    void setOpenGameTips(bool on);

    bool isFirstPopForm(int32_t formType) const;
    void setFirstPopForm(int32_t formType, bool flag);
    bool areaIsOver(int32_t index) const;
    bool areaGiftIsGot(int32_t index) const;
    void setAreaOver(int32_t index, bool flag);
    void setAreaGiftGot(int32_t index, bool flag);
    bool getTodayBuy(int32_t id) const;
    void setTodayBuy(int32_t id, bool flag);
    void resetTodayBuyList();
    // Gold spent since the last daily reset.
    void addGoldUseCount(int32_t amount);
    int32_t getGoldUseCount();
    void resetGoldDot();

private:
    // End of infinite lives as a time in seconds; with 0 or a past time none are running.
    int32_t _notConsumeEnergyBuff = 0;
    int32_t _signLv = 1;
    std::string _nextSignInDate;
    bool _canGetDailySignInGift = true;
    std::string _day;
    bool _revivalGiftBought = false;
    int32_t _reviveCount = 0;
    bool _removeAd = false;
    std::string _nickName;
    std::string _iconName;
    // Kept as given; getIconIndex() applies the limits.
    int32_t _iconIndex = 1;
    bool _loginInFBFirstTime = true;
    int32_t _userUUID = 0;
    // Stays at -1 while no language is stored.
    int32_t _language = -1;
    int32_t _failADTimes = 0;
    int32_t _levelFailTimes = 0;
    std::string _newVersion;
    int32_t _newVersionTipsTime = 0;
    // Time in seconds, set by the daily reset.
    int32_t _dailyEnterTime = 0;
    std::map<int, int> _payInfo;
    bool _rateFormShown = false;
    int32_t _dailyLifeVideoCount = 0;
    int32_t _extraGiftPopDays = 0;
    bool _firstPay = true;
    bool _firstRevive = true;
    bool _firstUseProp = true;
    bool _firstGoldNotEnough = true;
    bool _todayRevive = true;
    bool _recallButtonState = false;
    int32_t _failTimes = 0;
    bool _openGameTips = true;
    // Indexes whose flag is on; an index that is absent counts as off.
    std::vector<int> _areaOver;
    std::vector<int> _areaGiftOver;
    // Form type to 0 or 1; a missing type reads as 0.
    std::map<int, int> _firstPopForm;
    // Only key 0 is used, for the gold counter.
    std::map<int, int> _goldDot;
    // Id to 0 or 1, emptied by the daily reset.
    std::map<int, int> _todayPayment;
    // Held in memory only, so each start begins with false until checkIsReturnDays() finds a long
    // gap.
    bool _returnPlayer = false;
};
