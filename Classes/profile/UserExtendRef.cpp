/*
 * Loads the extended part of the profile from the key-value store into members; a setter then
 * changes the member and writes its key in the same call. Getters answer from memory, so load()
 * has to run before them. Single values go straight to the store, while lists and maps are edited
 * in memory and then written whole through StoredList. UserManager owns the object and calls the
 * per-day resets from its daily reset.
 */
#include "profile/UserExtendRef.h"

#include <algorithm>

#include "eng/Random.h"
#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr int32_t kFirstIcon = 1;
constexpr int32_t kLastIcon = 9;
// More days away than this makes a returning player.
constexpr int32_t kReturnGapDays = 4;

eng::UserStore& store() { return *eng::UserStore::instance(); }

bool contains(const std::vector<int>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The list holds only the indexes whose flag is on, so turning a flag off takes out the first
// entry with that index. An index that is not there leaves the list as it was.
void setMember(std::vector<int>& list, int32_t index, bool flag) {
    if (flag) {
        list.push_back(index);
        return;
    }
    auto it = std::find(list.begin(), list.end(), index);
    if (it != list.end()) list.erase(it);
}

// A missing key and a stored 0 both read as false. find() is used because operator[] would insert
// an entry and does not work on a const map.
bool nonZero(const std::map<int, int>& map, int32_t key) {
    auto it = map.find(key);
    return it != map.end() && it->second != 0;
}

} // namespace

void UserExtendRef::load() {
    eng::UserStore& s = store();
    // The second argument is the value for a key that is not stored yet, so a new player starts
    // with sign-in level 1 and the first-time flags on. The keys have to match those in the
    // setters exactly, or a changed value would be lost at the next start.
    _notConsumeEnergyBuff = s.getInt("UserDefault_NotConsumeEnergyBuff", 0);
    _signLv = s.getInt("UserDefault_Signlv", 1);
    _nextSignInDate = s.getString("UserDefault_NextSignIndate");
    _canGetDailySignInGift = s.getBool("UserDefault_isCanGetDailySignInGift", true);
    _day = s.getString("UserDefault_Day");
    _revivalGiftBought = s.getBool("UserDefault_RevivalGiftValueHasBuy", false);
    _reviveCount = s.getInt("UserDefault_ReviveCount", 0);
    _removeAd = s.getBool("UserDefault_isRemoveAd", false);
    _nickName = s.getString("UserDefault_nickName");
    _iconName = s.getString("UserDefault_iconName");
    _iconIndex = s.getInt("UserDefault_iconIndex", 1);
    _loginInFBFirstTime = s.getBool("UserDefault_isLoginInFBFirstTime", true);
    _userUUID = s.getInt("UserDefault_userUUID", 0);
    _language = s.getInt("UserDefault_Language", -1);
    _failADTimes = s.getInt("FailADTimes", 0);
    _levelFailTimes = s.getInt("LevelFailTimes", 0);
    _newVersion = s.getString("UserDefault_NewVer");
    _newVersionTipsTime = s.getInt("NotPopNewVersionTipsTimestamp", 0);
    _dailyEnterTime = s.getInt("DailyEnterTime", 0);
    _payInfo = StoredList::parseIntMap(s.getString("UserDefault_Pay_Info"));
    _rateFormShown = s.getBool("IsDisplayRateForm", false);
    _dailyLifeVideoCount = s.getInt("DailyLifeVideoWatchCount", 0);
    _extraGiftPopDays = s.getInt("ExtraGiftPopDays", 0);
    _firstPay = s.getBool("UserDefault_IsFirstPay", true);
    _firstRevive = s.getBool("UserDefault_IsFirstRevive", true);
    _firstUseProp = s.getBool("UserDefault_IsFirstUseProp", true);
    _firstGoldNotEnough = s.getBool("UserDefault_IsFirstGoldNotEnough", true);
    _todayRevive = s.getBool("UserDefault_TodayRevive", true);
    _recallButtonState = s.getBool("RecallButtonState", true);
    _failTimes = s.getInt("UserDefault_fail_times", 0);
    _openGameTips = s.getBool("UserDefault_openGameTips", true);
    _areaOver = StoredList::parseIntList(s.getString("UserDefault_AreaOverIndex"));
    _areaGiftOver = StoredList::parseIntList(s.getString("UserDefault_AreaGiftOverIndex"));
    _firstPopForm = StoredList::parseIntMap(s.getString("UserDefault_FirstPopForm"));
    _goldDot = StoredList::parseIntMap(s.getString("UserDefault_GoldDot"));
    _todayPayment = StoredList::parseIntMap(s.getString("UserDefault_TodayPaymentPayid"));
}

void UserExtendRef::setDay(const std::string& day) {
    _day = day;
    store().setString("UserDefault_Day", day);
}

// The member and the key have another name than the method: the value is the moment when infinite
// lives end, in seconds on the clock of qk::Tools::currentTime(), not a duration.
void UserExtendRef::setInfiniteEnergyOverTime(int32_t time) {
    _notConsumeEnergyBuff = time;
    store().setInt("UserDefault_NotConsumeEnergyBuff", time);
}

void UserExtendRef::setDailySignInLv(int32_t level) {
    _signLv = level;
    store().setInt("UserDefault_Signlv", level);
}

void UserExtendRef::setReviveCount(int32_t count) {
    _reviveCount = count;
    store().setInt("UserDefault_ReviveCount", count);
}

void UserExtendRef::setTodayRevive(bool flag) {
    _todayRevive = flag;
    store().setBool("UserDefault_TodayRevive", flag);
}

void UserExtendRef::setLanguage(int32_t language) {
    _language = language;
    store().setInt("UserDefault_Language", language);
}

void UserExtendRef::setCanGetDailyGift(bool flag) {
    _canGetDailySignInGift = flag;
    store().setBool("UserDefault_isCanGetDailySignInGift", flag);
}

// Not const, because an empty name is replaced here with "player" and a number from 100000 to
// 199999: a draw of 250042 gives player150042. setNickName() stores it, so later reads return the
// same name.
const std::string& UserExtendRef::getNickName() {
    if (_nickName.empty()) setNickName("player" + std::to_string(100000 + eng::random()->lrand48() % 100000));
    return _nickName;
}

void UserExtendRef::setNickName(const std::string& name) {
    _nickName = name;
    store().setString("UserDefault_nickName", name);
}

// Clamps on reading only: a stored 0 gives 1 and a stored 12 gives 9, while the member and the
// store keep the number they were given.
int32_t UserExtendRef::getIconIndex() const { return std::min(std::max(_iconIndex, kFirstIcon), kLastIcon); }

void UserExtendRef::setIconIndex(int32_t index) {
    _iconIndex = index;
    store().setInt("UserDefault_iconIndex", index);
}

void UserExtendRef::setLoginInFBFirstTime(bool flag) {
    _loginInFBFirstTime = flag;
    store().setBool("UserDefault_isLoginInFBFirstTime", flag);
}

// Sets a mark, not a count, so a repeated call for the same id leaves its entry at 1.
void UserExtendRef::updatePayMap(int32_t payId) {
    _payInfo[payId] = 1;
    StoredList::save("UserDefault_Pay_Info", _payInfo);
}

void UserExtendRef::setFailTimes(int32_t count) {
    _failTimes = count;
    store().setInt("UserDefault_fail_times", count);
}

void UserExtendRef::setFailCount(int32_t count) {
    _levelFailTimes = count;
    store().setInt("LevelFailTimes", count);
}

void UserExtendRef::setFailADTimes(int32_t count) {
    _failADTimes = count;
    store().setInt("FailADTimes", count);
}

void UserExtendRef::setVersion(const std::string& version) {
    _newVersion = version;
    store().setString("UserDefault_NewVer", version);
}

// Without a stored day the default is today, so a first start has a gap of 0. With a last day of
// 100, day 105 (gap 5) makes a returning player and day 104 (gap 4) does not. The comparison must
// come before the write, which replaces the old day; a second call on the same day sees a gap of 0
// but leaves the flag set.
void UserExtendRef::checkIsReturnDays(int32_t today) {
    const int32_t entered = store().getInt("EnterGameDays", today);
    if (int64_t(today) - entered > kReturnGapDays) _returnPlayer = true;
    store().setInt("EnterGameDays", today);
}

void UserExtendRef::setDailyEnterTime(int32_t time) {
    _dailyEnterTime = time;
    store().setInt("DailyEnterTime", time);
}

void UserExtendRef::resetDailyLifeVideoCount() {
    _dailyLifeVideoCount = 0;
    store().setInt("DailyLifeVideoWatchCount", 0);
}

void UserExtendRef::setPopupRateForm() {
    _rateFormShown = true;
    store().setBool("IsDisplayRateForm", true);
}

void UserExtendRef::setFirstPay(bool flag) {
    _firstPay = flag;
    store().setBool("UserDefault_IsFirstPay", flag);
}

void UserExtendRef::setFirstRevive(bool flag) {
    _firstRevive = flag;
    store().setBool("UserDefault_IsFirstRevive", flag);
}

void UserExtendRef::setFirstUseProp(bool flag) {
    _firstUseProp = flag;
    store().setBool("UserDefault_IsFirstUseProp", flag);
}

void UserExtendRef::setFirstGoldNotEnough(bool flag) {
    _firstGoldNotEnough = flag;
    store().setBool("UserDefault_IsFirstGoldNotEnough", flag);
}

void UserExtendRef::setRecallButtonState(bool on) {
    _recallButtonState = on;
    store().setBool("RecallButtonState", on);
}

void UserExtendRef::setOpenGameTips(bool on) {
    _openGameTips = on;
    store().setBool("UserDefault_openGameTips", on);
}

bool UserExtendRef::isFirstPopForm(int32_t formType) const { return nonZero(_firstPopForm, formType); }

// Turning a flag off stores a 0 instead of erasing the key; nonZero() reads both the same way.
void UserExtendRef::setFirstPopForm(int32_t formType, bool flag) {
    _firstPopForm[formType] = flag ? 1 : 0;
    StoredList::save("UserDefault_FirstPopForm", _firstPopForm);
}

bool UserExtendRef::areaIsOver(int32_t index) const { return contains(_areaOver, index); }

bool UserExtendRef::areaGiftIsGot(int32_t index) const { return contains(_areaGiftOver, index); }

void UserExtendRef::setAreaOver(int32_t index, bool flag) {
    setMember(_areaOver, index, flag);
    StoredList::save("UserDefault_AreaOverIndex", _areaOver);
}

void UserExtendRef::setAreaGiftGot(int32_t index, bool flag) {
    setMember(_areaGiftOver, index, flag);
    StoredList::save("UserDefault_AreaGiftOverIndex", _areaGiftOver);
}

bool UserExtendRef::getTodayBuy(int32_t id) const { return nonZero(_todayPayment, id); }

void UserExtendRef::setTodayBuy(int32_t id, bool flag) {
    _todayPayment[id] = flag ? 1 : 0;
    StoredList::save("UserDefault_TodayPaymentPayid", _todayPayment);
}

// Drops the ids altogether, so getTodayBuy() is false for each of them until it is set again.
void UserExtendRef::resetTodayBuyList() {
    _todayPayment.clear();
    StoredList::save("UserDefault_TodayPaymentPayid", _todayPayment);
}

// The counter lives under key 0 of the map, and operator[] creates it at 0 when it is missing. The
// sum is done in 64 bits so that it can be clamped instead of overflowing. UserManager::addGolds()
// passes the spent gold as a positive number.
void UserExtendRef::addGoldUseCount(int32_t amount) {
    _goldDot[0] = StoredList::clampCount(int64_t(_goldDot[0]) + amount);
    StoredList::save("UserDefault_GoldDot", _goldDot);
}

// Not const, since reading through operator[] may insert key 0.
int32_t UserExtendRef::getGoldUseCount() { return _goldDot[0]; }

void UserExtendRef::resetGoldDot() {
    _goldDot[0] = 0;
    StoredList::save("UserDefault_GoldDot", _goldDot);
}
