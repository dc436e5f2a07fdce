/*
 * Runs the player's profile: it loads the parts from the store, changes gold, lives and props, and
 * sets counters back when a new day begins. Props, timed props, videos and teach ids are lists
 * held here, which save() writes whole; the other values are stored through the objects that hold
 * them. load() comes first: it also starts the one-second timer that drops ended timed props and
 * sets the hooks that give other code the top level. Many changes end with a named ProfileRefresh
 * message. checkDailyReset() decides by day number whether runDailyReset() has to run.
 */
#include "profile/UserManager.h"

#include <algorithm>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/runData/RDRoleClothes.h"
#include "board/logic/GameMode.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "profile/GameData.h"
#include "profile/ProfileRefresh.h"
#include "profile/StoredList.h"
#include "profile/TrackUtil.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr const char* kTimePropTimer = "updateTimeProp";

eng::UserStore& store() { return *eng::UserStore::instance(); }
eng::Scheduler* scheduler() { return eng::Director::instance()->getScheduler(); }
int32_t now() { return StoredList::clampInt(qk::Tools::currentTime()); }

// Used as a hook by other code, so it may be called when there is no profile: hasInstance() is
// asked first, and the answer is then -1.
int32_t topLevelOfProfile() { return UserManager::hasInstance() ? UserManager::getInstance()->getTopLevelId() : -1; }

// Timed boosters of addItem: item type -> booster.
int32_t timedPropOfItem(int32_t itemId) {
    // Item ids and booster ids are separate number ranges and the pairs follow no formula: item 19
    // gives booster 4, but item 20 gives booster 18. A result of 0 tells addItem() that the item
    // is no timed booster.
    switch (itemId) {
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 19: return 4;
    case 20: return 18;
    case 21: return 6;
    default: return 0;
    }
}

// Keeps the first cap entries and drops the tail.
template <class T>
void capList(std::vector<T>& list, std::size_t cap) {
    if (list.size() > cap) list.resize(cap);
}

} // namespace

// The timer's lambda holds this, so it has to be unscheduled before the object is gone. The hooks
// are cleared only if load() has set them.
UserManager::~UserManager() {
    scheduler()->unscheduleAllForTarget(this);
    if (!_loaded) return;
    OrderMode::topLevelSource = nullptr;
    vesk::Clothes::topLevelSource = nullptr;
}

void UserManager::load() {
    _user.load();
    _extend.load();
    _analysis.load();

    _props.clear();
    for (const auto& pair : StoredList::parsePairs(store().getString("UserDefault_Props"))) {
        // Counts below 1 are skipped, and a repeated id keeps its first place but takes the later
        // count: the pairs (3, 2) and (3, 5) give one entry with count 5.
        if (pair.second < 1) continue;
        auto it = std::find_if(_props.begin(), _props.end(), [&](const PropRef& p) { return p.id == pair.first; });
        if (it != _props.end())
            it->count = pair.second;
        else
            _props.push_back({pair.first, pair.second});
    }
    capList(_props, kMaxListEntries);
    _videos.clear();
    for (const auto& pair : StoredList::parsePairs(store().getString("UserDefault_Videos")))
        _videos.push_back({pair.first, pair.second});
    capList(_videos, kMaxListEntries);
    _teach.clear();
    // isTeached() searches the list that is being filled, so a repeated id is added once.
    for (int id : StoredList::parseIntList(store().getString("UserDefault_Teach")))
        if (!isTeached(id)) _teach.push_back(id);
    capList(_teach, kMaxListEntries);
    _timeProps.clear();
    // Each row is id, count and end time, in the same order as save() writes them.
    for (const auto& row : StoredList::parseRows(store().getString("UserDefault_TimeProps"), 3))
        _timeProps.push_back({row[0], row[1], row[2]});
    capList(_timeProps, kMaxListEntries);

    // Going through the setters tells SoundManager the stored choice; it also writes the same
    // value back.
    setMusicCanPlay(store().getBool("UserDefault_Music", true));
    setSoundCanPlay(store().getBool("UserDefault_Sound", true));

    scheduler()->schedule([this](float) { updateTimeProp(); }, this, 1.0f, false, kTimePropTimer);
    OrderMode::topLevelSource = topLevelOfProfile;
    vesk::Clothes::topLevelSource = topLevelOfProfile;
    _loaded = true;
}

// Takes one of the Save constants; another value writes nothing. A list is written whole, so one
// call after several changes is enough.
void UserManager::save(int state) {
    switch (state) {
    case SaveProps: {
        std::vector<std::pair<int, int>> pairs;
        for (const PropRef& p : _props) pairs.emplace_back(p.id, p.count);
        store().setString("UserDefault_Props", StoredList::pairsText(pairs));
        break;
    }
    case SaveTimeProps: {
        std::vector<std::vector<int>> rows;
        for (const TimePropRef& p : _timeProps) rows.push_back({p.id, p.count, p.endTime});
        store().setString("UserDefault_TimeProps", StoredList::rowsText(rows));
        break;
    }
    case SaveVideos: {
        std::vector<std::pair<int, int>> pairs;
        for (const VideoRef& v : _videos) pairs.emplace_back(v.id, v.time);
        store().setString("UserDefault_Videos", StoredList::pairsText(pairs));
        break;
    }
    case SaveTeach: StoredList::save("UserDefault_Teach", _teach); break;
    case SaveAnalysis: _analysis.save(); break;
    default: break;
    }
}

// Adds gold, or spends it when the amount is negative. With 100 gold, -30 leaves 70 and adds 30 to
// the spending counters, while -130 would give -30 and returns false before anything is changed. A
// gain does not touch the spending counters.
bool UserManager::addGolds(int32_t amount) {
    // 64 bits keep this sum, and the negation of the smallest int32_t further down, from
    // overflowing; clampCount() then brings the results back into range.
    const int64_t golds = int64_t(_user.getGolds()) + amount;
    if (amount < 0) {
        if (golds < 0) return false;
        const int32_t spent = StoredList::clampCount(-int64_t(amount));
        _analysis.setDailyCostCoins(StoredList::clampCount(int64_t(_analysis.getDailyCostCoins()) + spent));
        _analysis.setDailyThreeCostCoins(StoredList::clampCount(int64_t(_analysis.getDailyThreeCostCoins()) + spent));
        ProfileRefresh::send("RefreshUserGolds");
        _extend.addGoldUseCount(spent);
    }
    _user.setGolds(StoredList::clampCount(golds));
    // Sent after the new balance is set, so a listener that reads the gold gets the new amount.
    ProfileRefresh::send("RefreshGolds");
    return true;
}

// Refuses a loss larger than the lives at hand and changes nothing then. A gain is not cut at
// kMaxEnergy here. A life spent below full lives leaves the running period alone, so the countdown
// does not start over.
bool UserManager::addEnergy(int32_t amount, bool broadcast) {
    const int64_t lives = int64_t(_user.getEnergy()) + amount;
    if (lives < 0) return false;
    // At full lives the period start only followed the clock in memory: a
    // spent life starts its period now, stored before the lives.
    if (amount < 0 && _user.getEnergy() >= kMaxEnergy) _user.setEnergyUpdateTime(now());
    _user.setEnergy(StoredList::clampInt(lives));
    if (broadcast) ProfileRefresh::send("RefreshLife");
    return true;
}

void UserManager::setEnergy(int32_t lives) {
    _user.setEnergy(lives);
    ProfileRefresh::send("RefreshLife");
}

// Fills the lives to kMaxEnergy unless there are more already, then extends the end time. Time
// still running is kept: with 600 seconds left, 30 more minutes end 2400 seconds from now. An end
// in the past counts from now.
void UserManager::addInfiniteEnergyTime(int32_t minutes) {
    if (_user.getEnergy() <= kMaxEnergy) setEnergy(kMaxEnergy);
    const int64_t from = std::max<int64_t>(_extend.getInfiniteEnergyOverTime(), now());
    setInfiniteEnergyOverTime(StoredList::clampInt(from + int64_t(minutes) * 60));
}

void UserManager::setInfiniteEnergyOverTime(int32_t time) {
    _extend.setInfiniteEnergyOverTime(time);
    ProfileRefresh::send("RefreshProp");
}

// Sets the value to itself because the setter stores it, while refreshEnergy() only holds it in
// memory at full lives.
void UserManager::saveEnergyUpdateTime() { _user.setEnergyUpdateTime(_user.getEnergyUpdateTime()); }

// Returns a pointer into _props, or nullptr for an unknown id. Adding or removing props, or
// loading again, can make the pointer invalid, so don't keep it.
const PropRef* UserManager::getUserProp(int32_t id) const {
    auto it = std::find_if(_props.begin(), _props.end(), [id](const PropRef& p) { return p.id == id; });
    return it == _props.end() ? nullptr : &*it;
}

int32_t UserManager::getUserPropNumber(int32_t itemId) const {
    const PropRef* prop = getUserProp(itemId);
    return prop ? prop->count : 0;
}

// A known id is changed even when the list is full; a new one is added only while there is room.
// The count is taken as given: it is addUserPropNumber() that turns a count below 1 into a
// removal.
void UserManager::setUserPropNumber(int32_t id, int32_t count) {
    auto it = std::find_if(_props.begin(), _props.end(), [id](const PropRef& p) { return p.id == id; });
    if (it != _props.end())
        it->count = count;
    else if (_props.size() < kMaxListEntries)
        _props.push_back({id, count});
    save(SaveProps);
}

void UserManager::removeUserProp(int32_t id) {
    _props.erase(std::remove_if(_props.begin(), _props.end(), [id](const PropRef& p) { return p.id == id; }),
                 _props.end());
    save(SaveProps);
}

void UserManager::clearUserProps() {
    _props.clear();
    save(SaveProps);
}

// A missing prop counts as 0. With 3 at hand, a delta of -5 gives -2, so the prop is removed and
// no debt is kept. The list is saved before the messages go out.
void UserManager::addUserPropNumber(int32_t id, int32_t delta, bool broadcast) {
    const int64_t count = int64_t(getUserPropNumber(id)) + delta;
    if (count < 1)
        removeUserProp(id);
    else
        setUserPropNumber(id, StoredList::clampCount(count));
    if (!broadcast) return;
    ProfileRefresh::send("RefreshProp");
    ProfileRefresh::send("RefreshPrevProp");
}

bool UserManager::isTeached(int32_t teachId) const {
    return std::find(_teach.begin(), _teach.end(), teachId) != _teach.end();
}

// Adds one id rather than replacing the list. An id already there, or a full list, returns without
// a write.
void UserManager::setTeachList(int32_t teachId) {
    if (isTeached(teachId) || _teach.size() >= kMaxListEntries) return;
    _teach.push_back(teachId);
    save(SaveTeach);
}

// load() keeps repeated ids in this list, and the first entry is the one found. The pointer has
// the same limits as that of getUserProp().
const VideoRef* UserManager::getUserVideo(int32_t id) const {
    auto it = std::find_if(_videos.begin(), _videos.end(), [id](const VideoRef& v) { return v.id == id; });
    return it == _videos.end() ? nullptr : &*it;
}

int32_t UserManager::getUserVideoTime(int32_t id) const {
    const VideoRef* video = getUserVideo(id);
    return video ? video->time : 0;
}

// Passes an item on to the part that keeps it. The result is false for an unknown id, for a loss
// of gold larger than the balance, and for a timed booster with a count below 1.
bool UserManager::addItem(int32_t itemId, int32_t count) {
    if (itemId == 0) return addGolds(count);
    if (itemId >= 1 && itemId <= 7) {
        addUserPropNumber(itemId, count, true);
        ProfileRefresh::send("RefreshPrevProp");
        return true;
    }
    if (itemId >= 14 && itemId <= 18) {
        addUserPropNumber(itemId, count, true);
        return true;
    }
    // For this item the count is a number of minutes, not of pieces.
    if (itemId == 13) {
        addInfiniteEnergyTime(count);
        return true;
    }
    const int32_t timed = timedPropOfItem(itemId);
    if (timed == 0) return false;
    if (count > kMaxTimedGrants) eng::log("addItem: %d grants of item %d, %d kept", count, itemId, kMaxTimedGrants);
    // Each grant is a call of its own in the loop below, so the cap also bounds the work done for
    // a huge count.
    const int32_t grants = std::min(count, kMaxTimedGrants);
    for (int32_t i = 0; i < grants; ++i) TimeLimitPropSystem::getInstance()->addPropAtNow(kTimedPropSeconds, timed);
    return grants > 0;
}

// A refused item does not stop the ones after it, and the caller is not told about it.
void UserManager::addItems(const std::vector<vesk::Goods>& goods) {
    for (const vesk::Goods& g : goods) addItem(g.itemId, g.count);
}

void UserManager::addFailADTimes(int32_t n) {
    _extend.setFailADTimes(StoredList::clampInt(int64_t(_extend.getFailADTimes()) + n));
}

void UserManager::resetDailyPlayTime() {
    _analysis.setDailyPlayTime(0);
    // The running counter would otherwise store yesterday's time again.
    GameData::getInstance()->playTimeToday = 0;
}

// The setter changes memory only, so the save has to follow.
void UserManager::setFirstEnterGameDay(int32_t day) {
    _analysis.setFirstEnterGameDay(day);
    save(SaveAnalysis);
}

void UserManager::addAllEnterGameDay(int32_t days) {
    _analysis.addAllEnterGameDay(days);
    save(SaveAnalysis);
}

// Either record is enough: a level with a star but a score of 0 counts as passed.
bool UserManager::isLevelPass(int32_t level) const {
    return _user.getUserScore(level) >= 1 || _user.getUserStar(level) > 0;
}

void UserManager::setMusicCanPlay(bool on) {
    _musicOn = on;
    qk::SoundManager::getInstance()->setMusicCanPlay(on);
    store().setBool("UserDefault_Music", on);
}

void UserManager::setSoundCanPlay(bool on) {
    _soundOn = on;
    qk::SoundManager::getInstance()->setSoundCanPlay(on);
    store().setBool("UserDefault_Sound", on);
}

// Runs once a second, so the list is written only when something was removed. An end time of 1000
// is kept at 999 and removed at 1000.
void UserManager::updateTimeProp() {
    const int32_t t = now();
    const std::size_t before = _timeProps.size();
    _timeProps.erase(std::remove_if(_timeProps.begin(), _timeProps.end(),
                                    [t](const TimePropRef& p) { return p.count < 1 || p.endTime == 0 || t >= p.endTime; }),
                     _timeProps.end());
    if (_timeProps.size() != before) save(SaveTimeProps);
}

// Runs the reset when the day number has grown. With 200 stored, day 200 does nothing, nor does
// 199 after the clock went back; 201 and 205 both run it once, not once per missed day. A stored
// day that does not parse runs it too.
bool UserManager::checkDailyReset() {
    const int32_t today = qk::Tools::getDays();
    int32_t stored = 0;
    if (StoredList::parseWholeInt(_extend.getDay(), stored) && today <= stored) return false;
    runDailyReset(today);
    return true;
}

void UserManager::runDailyReset(int32_t today) {
    // The share count is reported here because resetDailyShareCount() clears it further down;
    // after that the event would carry 0.
    VelaSDK::trackEvent("share_times", "share,times_" + std::to_string(_analysis.getDailyShareCount()));
    resetDailyLifeVideoCount();
    _extend.setDailyEnterTime(now());
    resetDailyPayResult();
    // Adds 1 however many days have passed, so the total counts days played.
    addAllEnterGameDay(1);
    setReviveCount(0);
    resetDailyPlayTime();
    _extend.checkIsReturnDays(today);
    _extend.setFailADTimes(0);
    _extend.setFailCount(0);
    _extend.setTodayRevive(false);
    _extend.resetTodayBuyList();
    _analysis.resetDailyPassLevelCount();
    _analysis.resetDailyShareCount();
    // Both calls stand before the daily coin and revival counters are set to 0, so these still
    // hold the values of the day that ended.
    TrackUtil::_trackExpendCoins();
    TrackUtil::_trackRevivalTimes();
    _analysis.setDailyCostCoins(0);
    _analysis.setDailyRevivalTimes(0);
    _analysis.setDailyWishingTimes(0);
    VideoManager::getInstance()->resetVideoDailyCount();
    VelaSDK::trackEvent("coins_num", "num_" + std::to_string(_user.getGolds()));
    // Has to come before resetGoldDot(), which clears the count reported here.
    VelaSDK::trackEvent("spend_coins_num", "num_" + std::to_string(_extend.getGoldUseCount()));
    _extend.resetGoldDot();
    // Last: until it is written the next start runs the reset again.
    setDay(std::to_string(today));
}

// Builds one JSON object with a few main values under their store key names. The props use the
// same text form as save(SaveProps).
std::string UserManager::buildUserDefaultInfoJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    std::vector<std::pair<int, int>> props;
    for (const PropRef& p : _props) props.emplace_back(p.id, p.count);
    const std::string propsText = StoredList::pairsText(props);
    const std::string starsText = qk::Tools::toString(_user.getUserStarsMap());
    const std::string landmarksText = qk::Tools::toString(_user.getUserGoldLandmarkMap());
    writer.StartObject();
    writer.Key("UserDefault_TopLevelId");
    writer.Int(_user.getTopLevelId());
    writer.Key("UserDefault_Golds");
    writer.Int(_user.getGolds());
    writer.Key("UserDefault_isLoginInFBFirstTime");
    writer.Bool(_extend.isLoginInFBFirstTime());
    writer.Key("UserDefault_Props");
    // Props, stars and landmarks each go in as one JSON string, not as arrays or objects; a reader
    // has to parse that text again.
    writer.String(propsText.c_str(), rapidjson::SizeType(propsText.size()));
    writer.Key("UserDefault_Stars");
    writer.String(starsText.c_str(), rapidjson::SizeType(starsText.size()));
    writer.Key("UserDefault_Golds_Landmark");
    writer.String(landmarksText.c_str(), rapidjson::SizeType(landmarksText.size()));
    writer.EndObject();
    // The buffer is local, so its text is copied into the returned string.
    return buffer.GetString();
}
