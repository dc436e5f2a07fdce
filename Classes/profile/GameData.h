#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardProfile.h"
#include "veskCore/component/SingletonT.h"

namespace eng {
class Label;
}

// A store product's local price.
struct LocalPayInfo {
    std::string price; // as the store formats it, currency sign included
    float priceAmount = 0;
    std::string currency;
};

// Run-time data of the running game that is never stored, and the two
// one-second timers that drive the periodic work of the meta systems.
class GameData : public qk::SingletonT<GameData>, public BoardRunData {
public:
    static constexpr std::size_t kMaxLocalPrices = 256;
    // The daily play time is stored this often, in seconds.
    static constexpr int32_t kPlayTimeSaveSeconds = 60;

    ~GameData() override;

    // Pre-level boosters, consumed by the board.
    GamePropBook prevProps;
    int32_t curLevel = 0;
    // A level is running and may be paused: set when a level starts, cleared
    // when it ends or its bonus phase starts.
    bool canPause = true;
    // Left by the in-level screen for the map's star and unlock animations.
    int32_t starChangeLevel = 0;
    bool starsChanged = false;
    int32_t previousStars = 0;
    // A won level asks the map to offer the rate form.
    bool rateFormRequest = false;
    int32_t moveCount = 0;
    bool isUnlockNewLevel = false;
    bool isReplay = false;
    int32_t eventId = 0;
    bool isEventLevel = false;
    // 0 when a level starts, +1 on each revive.
    int32_t reviveCount = 0;
    // Highest level that may be opened.
    int32_t maxLevel = 0;
    // Back on the map from a level, and whether it was passed.
    bool backFromGame = false;
    bool isLevelPass = false;
    // The cover's cloud transition into the main map is to be finished there.
    bool mapCloud = false;
    // The standby form's values; the first is copied into the second when a
    // level is left from it.
    int32_t standbyValue = 0;
    int32_t lastStandbyValue = 0;
    bool renderCheck = false;
    bool shaderFlag = false;
    bool mainScreenFlag = false;
    int32_t playTimeSinceStart = 0;
    int32_t playTimeToday = 0;
    int32_t totalPlayTime = 0;
    std::map<int32_t, LocalPayInfo> localPrices;

    GamePropBook& prevPropBook() override { return prevProps; }
    void countRevive() override;
    void disallowPause() override { canPause = false; }

    // Current level from the top level; the timers start.
    void loadAll();
    void initTimer();
    // The store's payment data, a JSON object of pay id -> {currency, price, price_amount}.
    void readLocalPayInfo(const std::string& paymentData);
    // Null when the pay id has no local price.
    const LocalPayInfo* getLocalPayInfo(int32_t payId) const;
    void showLocalPrice(int32_t payId, eng::Label* label) const;
    // Stores the daily play time (every minute, and going to the background).
    void savePlayTime();

    int32_t getCurrentBackgroundId() const { return _currentBackgroundId; }
    void setCurrentBackgroundId(int32_t id) { _currentBackgroundId = id; }

    // An event's level n is numbered 20000 + event x 100 + n.
    static int32_t decodeEventLevel(int32_t event, int32_t number, bool isEvent);

private:
    friend class qk::SingletonT<GameData>;
    GameData() = default;

    void timer();
    void checkUpDataTimer();

    int32_t _currentBackgroundId = 0;
};
