#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The player's basic progress, field by field as stored. Every setter
// writes its key at once.
class UserRef {
public:
    UserRef();
    void load();

    int32_t getTopLevelId() const { return _topLevelId; }
    void setTopLevelId(int32_t level);
    int32_t getEnergy() const { return _energy; }
    void setEnergy(int32_t lives);
    // Start of the running lives period.
    int32_t getEnergyUpdateTime() const { return _energyUpdateTime; }
    void setEnergyUpdateTime(int32_t time);
    // Kept in memory only: at full lives the period start follows the clock.
    void holdEnergyUpdateTime(int32_t time) { _energyUpdateTime = time; }
    int32_t getGolds() const { return _golds; }
    void setGolds(int32_t golds);
    bool isNewPlayer() const { return _newPlayer; }
    void setNewPlayer(bool flag);
    bool isFirstTimeEnterPreDirect() const { return _firstTimeEnterPreDirect; }
    void setIsFirstTimeEnterPreDirect(bool flag);

    int32_t getUserScore(int32_t level) const;
    void setUserScore(int32_t level, int32_t score);
    // Clamped to 0..3.
    int32_t getUserStar(int32_t level) const;
    void setUserStar(int32_t level, int32_t stars);
    const std::map<int, int>& getUserStarsMap() const { return _stars; }
    void setUserStarsMap(const std::map<int, int>& stars);
    const std::map<int, int>& getUserScoreMap() const { return _scores; }
    const std::map<int, int>& getUserGoldLandmarkMap() const { return _goldLandmarks; }
    void setUserGoldLandmark(int32_t level, int32_t flag);
    void setUserGoldLandmarkMap(const std::map<int, int>& landmarks);
    // event x 100 + 20001 when the event has none.
    int32_t getEventTopLevelId(int32_t event) const;
    void setEventTopLevelId(int32_t event, int32_t value);
    const std::map<int, int>& getEventFirstUnlockMap() const { return _eventFirstUnlock; }
    const std::map<std::string, int>& getEventGiftGetMap() const { return _eventGiftGet; }

    // Each level counts 0..3.
    int32_t getTotalStarCount() const;
    int32_t getTotalGoldLandmarkCount() const;

    // Levels started in this run of the application; never stored.
    bool getLevelAlreadyTry(int32_t level) const;
    void setLevelAlreadyTry(int32_t level);

private:
    bool _firstTimeEnterPreDirect = true;
    int32_t _topLevelId = 1;
    int32_t _energy = 5;
    int32_t _energyUpdateTime = 0;
    int32_t _golds = 0;
    bool _newPlayer = true;
    std::map<int, int> _scores;
    std::map<int, int> _stars;
    std::map<int, int> _goldLandmarks;
    std::map<int, int> _eventTopLevels;
    std::map<int, int> _eventFirstUnlock;
    std::map<std::string, int> _eventGiftGet;
    std::vector<int32_t> _levelsTried;
};
