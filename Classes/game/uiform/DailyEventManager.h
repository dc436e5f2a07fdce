#pragma once

#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "veskCore/component/SingletonT.h"

// The two daily rewards: the seven-day sign-in cycle and the first-win count
// with its gift. Their day runs from 06:00 to 06:00 local time.
class DailyEventManager : public qk::SingletonT<DailyEventManager> {
public:
    static constexpr int kSignInDays = 7;
    static constexpr int kFirstWinGiftCount = 6;
    static constexpr int kDayStartHour = 6;
    static constexpr const char* kSignInKey = "UserDefault_SignInInfo";
    static constexpr const char* kFirstWinKey = "UserDefault_FirstWinInfo";

    // The start-up load: the first-win record, then the sign-in record.
    void load();
    // Every second: the countdown to the next 06:00.
    void update();
    const std::string& getSurplusTime() const { return _surplusTime; }
    // Today's day number, yesterday's before 06:00.
    static int getDays();

    bool signInUnlock() const;
    // True while locked; a day before the last signed one counts as signed.
    bool todayIsSignIn() const;
    bool checkLastDaySignIn() const;
    int getAlreadySignInDay() const { return _signedDays; }
    int getLastSignInDay() const { return _lastSignInDay; }
    void setTodaySignIn();
    void resetSingInDay();
    void saveSignInData() const;
    // Grants the reward of today's day and signs today, stored together; the
    // granted goods come back. False, and nothing changes, when today is signed.
    bool claimTodaySignIn(std::vector<vesk::Goods>* granted = nullptr);

    bool firstWinUnlock() const;
    // True while locked, once today (or a later day) counted, or at the gift count.
    bool todayIsFirstWin() const;
    void setTodayFirstWin();
    bool giftCanGet() const { return _firstWinCount >= kFirstWinGiftCount; }
    int getAlreadyFirstWinDay() const { return _firstWinCount; }
    int getLastFirstWinDay() const { return _lastFirstWinDay; }
    void resetDailyFirstWinDay();
    void saveDailyFirstWinData() const;
    // Grants the gift and starts a new count, stored together; false when the gift cannot be taken.
    bool takeFirstWinGift(const std::vector<vesk::Goods>& goods);

    bool needShowFirstwinInMainUI() const { return _showFirstWin; }
    void setNeedShowFirstwinInMainUI(bool show) { _showFirstWin = show; }

private:
    friend class qk::SingletonT<DailyEventManager>;
    DailyEventManager() = default;

    int _lastSignInDay = 0;
    int _signedDays = 0;
    int _firstWinCount = 0;
    int _lastFirstWinDay = 0;
    bool _showFirstWin = false;
    std::string _surplusTime;
};
