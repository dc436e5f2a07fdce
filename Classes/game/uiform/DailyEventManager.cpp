/*
 * Keeps the progress of two daily rewards and stores each as a short text of two numbers. load
 * restores both records, and the today checks compare the current day number with the last one
 * recorded. The claim methods test their condition first, then add the goods and save the new
 * progress in one storage batch. update only refreshes the countdown text and doesn't touch the
 * records.
 */
#include "game/uiform/DailyEventManager.h"

#include <cstdio>

#include "app/runData/RDEventRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "profile/StoredList.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr int kDaySeconds = 24 * 3600;
constexpr std::size_t kMaxPieces = 16;

// The first and last whole numbers of "a,b,"; false unless the text holds at least two.
bool readRecord(const std::string& text, int& first, int& last) {
    std::vector<int32_t> numbers;
    for (const auto& piece : qk::Tools::split(text, ",")) {
        // Stored texts end in a comma, so empty pieces are expected and skipped: "3,120," gives
        // first 3 and last 120.
        if (piece.empty()) continue;
        int32_t v = 0;
        // A piece that isn't a whole number, or a seventeenth number, rejects the entire text, so
        // no half-read record gets through.
        if (numbers.size() >= kMaxPieces || !StoredList::parseWholeInt(piece, v)) return false;
        numbers.push_back(v);
    }
    if (numbers.size() < 2) return false;
    first = numbers.front();
    last = numbers.back();
    return true;
}

std::string recordText(int first, int last) { return std::to_string(first) + "," + std::to_string(last) + ","; }

bool unlockedFor(vesk::EventType type) {
    if (!EventSystemManager::getInstance()->getEventSystemUnlock()) return false;
    auto* events = vesk::RunDataManager::getInstance()->getRunData<vesk::RDEventConfig>();
    const vesk::EventConfigInfo* info = events ? events->getEventDatasWithType(type) : nullptr;
    // A missing configuration entry counts as locked, the same as a player whose top level is
    // below unlockLevel.
    return info && UserManager::getInstance()->getTopLevelId() >= info->unlockLevel;
}

} // namespace

void DailyEventManager::load() {
    eng::UserStore* store = eng::UserStore::instance();
    int count = 0, day = 0;
    // This record holds the count first and the day second, the reverse of the sign-in record
    // below. If either number is bad both are reset, so they can't disagree.
    if (!readRecord(store->getString(kFirstWinKey, "0,0"), count, day) || count < 0 || day < 0) count = day = 0;
    _firstWinCount = count;
    _lastFirstWinDay = day;
    int signedDays = 0;
    // _signedDays is the position in the cycle and must stay within 0 to 6; a stored 7 resets the
    // record.
    if (!readRecord(store->getString(kSignInKey, "0,0"), day, signedDays) || day < 0 || signedDays < 0 ||
        signedDays >= kSignInDays)
        day = signedDays = 0;
    _lastSignInDay = day;
    _signedDays = signedDays;
}

int DailyEventManager::getDays() {
    const std::tm now = qk::Tools::getCurrentDate();
    const int today = qk::Tools::getDays(now.tm_year, now.tm_mon, now.tm_mday);
    // At 05:59 the previous day's number still applies; from 06:00 on it is today's.
    return now.tm_hour < kDayStartHour ? today - 1 : today;
}

void DailyEventManager::update() {
    const std::tm now = qk::Tools::getCurrentDate();
    const int sinceMidnight = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
    int left = kDayStartHour * 3600 - sinceMidnight;
    // At 05:59:30 there are 30 seconds left, shown as 00:00:30. At 07:00:00 the difference is
    // -3600, and adding a day gives 23:00:00. Exactly 06:00:00 shows 24:00:00.
    if (left <= 0) left += kDaySeconds;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
    _surplusTime = text;
}

bool DailyEventManager::signInUnlock() const { return unlockedFor(vesk::EventType_SignIn); }

bool DailyEventManager::todayIsSignIn() const {
    if (!signInUnlock()) return true;
    // Less-or-equal and not just equal, so setting the clock back doesn't open a second sign-in.
    return getDays() <= _lastSignInDay;
}

bool DailyEventManager::checkLastDaySignIn() const { return getDays() == _lastSignInDay + 1; }

void DailyEventManager::setTodaySignIn() {
    _lastSignInDay = getDays();
    // Sent before the position moves on, so the event counts from 1: position 6 reports
    // daily_sign_7 and then wraps to 0.
    VelaSDK::trackEvent("daily_sign_" + std::to_string(_signedDays + 1));
    _signedDays = _signedDays < kSignInDays - 1 ? _signedDays + 1 : 0;
    saveSignInData();
}

void DailyEventManager::resetSingInDay() {
    _lastSignInDay = 0;
    _signedDays = 0;
    saveSignInData();
}

void DailyEventManager::saveSignInData() const {
    eng::UserStore::instance()->setString(kSignInKey, recordText(_lastSignInDay, _signedDays));
}

bool DailyEventManager::claimTodaySignIn(std::vector<vesk::Goods>* granted) {
    if (todayIsSignIn()) return false;
    auto* rewards = vesk::RunDataManager::getInstance()->getRunData<vesk::RDSignInReward>();
    // Must come before setTodaySignIn, which advances _signedDays and would pick the next day's
    // reward.
    const vesk::SignInRewardInfo* day = rewards ? rewards->getRewardInfoByDay(_signedDays) : nullptr;
    std::vector<vesk::Goods> goods = day ? day->goods : std::vector<vesk::Goods>();
    // A kill at any moment leaves both the goods and the signed day, or neither.
    eng::UserStore::Batch batch;
    UserManager::getInstance()->addItems(goods);
    setTodaySignIn();
    batch.commit();
    // Goods are moved out only after addItems has used them; a caller that passes null just
    // doesn't get the list.
    if (granted) *granted = std::move(goods);
    return true;
}

bool DailyEventManager::firstWinUnlock() const { return unlockedFor(vesk::EventType_DailyFirstWin); }

bool DailyEventManager::todayIsFirstWin() const {
    if (!firstWinUnlock()) return true;
    // A full count also answers true, so no more wins are due until the gift is taken and the
    // count starts again.
    return getDays() <= _lastFirstWinDay || _firstWinCount >= kFirstWinGiftCount;
}

// Makes no check of its own, so todayIsFirstWin has to be asked first or one day could count
// twice.
void DailyEventManager::setTodayFirstWin() {
    _lastFirstWinDay = getDays();
    ++_firstWinCount;
    VelaSDK::trackEvent("daily_win_" + std::to_string(_firstWinCount));
    saveDailyFirstWinData();
}

void DailyEventManager::resetDailyFirstWinDay() {
    // The last win day is kept on purpose: after the gift is taken, a win on that same day doesn't
    // count towards the new round.
    _firstWinCount = 0;
    saveDailyFirstWinData();
}

void DailyEventManager::saveDailyFirstWinData() const {
    eng::UserStore::instance()->setString(kFirstWinKey, recordText(_firstWinCount, _lastFirstWinDay));
}

bool DailyEventManager::takeFirstWinGift(const std::vector<vesk::Goods>& goods) {
    if (!giftCanGet()) return false;
    eng::UserStore::Batch batch;
    UserManager::getInstance()->addItems(goods);
    // Saves the zeroed count inside the batch, so it is stored together with the goods.
    resetDailyFirstWinDay();
    batch.commit();
    return true;
}
