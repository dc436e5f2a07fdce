/*
 * Holds the player's basic progress in memory and mirrors it to the key-value store. load() fills
 * the stored fields, getters then answer from memory alone, and the setter of a stored field
 * changes memory first and writes its key right after. Each map is kept as one text under one key,
 * so changing a single entry writes the whole map again. load() therefore has to run before any
 * map setter, or the stored text is replaced by a map that lacks the earlier entries.
 */
#include "profile/UserRef.h"

#include <algorithm>

#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr int32_t kMaxStars = 3;
constexpr int32_t kFirstEventLevel = 20001;
constexpr int32_t kEventLevelStep = 100;

eng::UserStore& store() { return *eng::UserStore::instance(); }

// Applied when stars are read, not when they are stored: a stored 7 counts as 3 and a stored -1 as
// 0.
int32_t clampStars(int v) { return std::min(std::max(v, 0), kMaxStars); }

} // namespace

// Until load() runs, the lives period starts at the time of construction; load() replaces it with
// the stored time, or with 0 when none is stored.
UserRef::UserRef() : _energyUpdateTime(StoredList::clampInt(qk::Tools::currentTime())) {}

// With an empty store this yields a new player at level 1 with 5 lives and no gold. It only reads,
// and leaves the list of levels tried alone.
void UserRef::load() {
    eng::UserStore& s = store();
    _firstTimeEnterPreDirect = s.getBool("UserDefault_isFirstTimeEnterPreDirect", true);
    _topLevelId = s.getInt("UserDefault_TopLevelId", 1);
    _energy = s.getInt("UserDefault_Energy", 5);
    _energyUpdateTime = s.getInt("UserDefault_EnergyUpdateTime", 0);
    _golds = s.getInt("UserDefault_Golds", 0);
    _newPlayer = s.getBool("UserDefault_IsNewPlayer", true);
    _scores = StoredList::parseIntMap(s.getString("UserDefault_Score"));
    _stars = StoredList::parseIntMap(s.getString("UserDefault_Stars"));
    _goldLandmarks = StoredList::parseIntMap(s.getString("UserDefault_Golds_Landmark"));
    _eventTopLevels = StoredList::parseIntMap(s.getString("UserDefault_EventTopLevelId"));
    _eventFirstUnlock = StoredList::parseIntMap(s.getString("UserDefault_IsEventFirstUnlockMap"));
    _eventGiftGet = StoredList::parseTextMap(s.getString("UserDefault_IsEventGiftGet"));
}

void UserRef::setTopLevelId(int32_t level) {
    _topLevelId = level;
    store().setInt("UserDefault_TopLevelId", level);
}

void UserRef::setEnergy(int32_t lives) {
    _energy = lives;
    store().setInt("UserDefault_Energy", lives);
}

void UserRef::setEnergyUpdateTime(int32_t time) {
    _energyUpdateTime = time;
    store().setInt("UserDefault_EnergyUpdateTime", time);
}

void UserRef::setGolds(int32_t golds) {
    _golds = golds;
    store().setInt("UserDefault_Golds", golds);
}

void UserRef::setNewPlayer(bool flag) {
    _newPlayer = flag;
    store().setBool("UserDefault_IsNewPlayer", flag);
}

void UserRef::setIsFirstTimeEnterPreDirect(bool flag) {
    _firstTimeEnterPreDirect = flag;
    store().setBool("UserDefault_isFirstTimeEnterPreDirect", flag);
}

int32_t UserRef::getUserScore(int32_t level) const {
    auto it = _scores.find(level);
    return it == _scores.end() ? 0 : it->second;
}

// The new score replaces the old one even when it is lower, so a caller that wants to keep the
// best must compare first.
void UserRef::setUserScore(int32_t level, int32_t score) {
    _scores[level] = score;
    StoredList::save("UserDefault_Score", _scores);
}

int32_t UserRef::getUserStar(int32_t level) const {
    auto it = _stars.find(level);
    return it == _stars.end() ? 0 : clampStars(it->second);
}

void UserRef::setUserStar(int32_t level, int32_t stars) {
    _stars[level] = stars;
    StoredList::save("UserDefault_Stars", _stars);
}

// Replaces the whole map: levels missing from the argument lose their stars, in memory and in the
// store.
void UserRef::setUserStarsMap(const std::map<int, int>& stars) {
    _stars = stars;
    StoredList::save("UserDefault_Stars", _stars);
}

void UserRef::setUserGoldLandmark(int32_t level, int32_t flag) {
    _goldLandmarks[level] = flag;
    StoredList::save("UserDefault_Golds_Landmark", _goldLandmarks);
}

void UserRef::setUserGoldLandmarkMap(const std::map<int, int>& landmarks) {
    _goldLandmarks = landmarks;
    StoredList::save("UserDefault_Golds_Landmark", _goldLandmarks);
}

// The search adds no entry for an unknown event. The product is taken in 64 bits so a large event
// number cannot overflow before the clamp; event 3 without an entry gives 3 x 100 + 20001 = 20301.
int32_t UserRef::getEventTopLevelId(int32_t event) const {
    auto it = _eventTopLevels.find(event);
    if (it != _eventTopLevels.end()) return it->second;
    return StoredList::clampInt(int64_t(event) * kEventLevelStep + kFirstEventLevel);
}

void UserRef::setEventTopLevelId(int32_t event, int32_t value) {
    _eventTopLevels[event] = value;
    StoredList::save("UserDefault_EventTopLevelId", _eventTopLevels);
}

// Stored stars of 3, 7 and -1 add up to 3 + 3 + 0 = 6.
int32_t UserRef::getTotalStarCount() const {
    int64_t sum = 0;
    for (const auto& entry : _stars) sum += clampStars(entry.second);
    return StoredList::clampInt(sum);
}

// Only a flag of exactly 1 counts: flags 1, 0 and 2 give a total of 1.
int32_t UserRef::getTotalGoldLandmarkCount() const {
    return int32_t(std::count_if(_goldLandmarks.begin(), _goldLandmarks.end(),
                                 [](const std::pair<const int, int>& e) { return e.second == 1; }));
}

bool UserRef::getLevelAlreadyTry(int32_t level) const {
    return std::find(_levelsTried.begin(), _levelsTried.end(), level) != _levelsTried.end();
}

// The check keeps each level in the list once, however often it is started.
void UserRef::setLevelAlreadyTry(int32_t level) {
    if (!getLevelAlreadyTry(level)) _levelsTried.push_back(level);
}
