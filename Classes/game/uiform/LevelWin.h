#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

// What storing a won level changed, for the win form and the tests.
struct LevelWinResult {
    bool scoreRaised = false;
    int32_t starsGained = 0;
    bool lifeGiven = false;
    bool topLevelRaised = false;
    bool firstWinToday = false;
};

// Stores a won level (best score and stars, a free life, the top level or the
// event's, the day's counts, streak stage, fail times, daily tasks) in one
// store batch, and sets the run-time flags the map reads.
LevelWinResult storeLevelWin(int32_t level, int32_t score);

// The lives label of the in-level screen: lives + 1 within 1 ... 5.
int32_t livesLabelCount(int32_t lives);
// The streak's move cut, kept within 0 ... moves - 1 so a level never starts
// without a move.
int32_t clampMoveCut(int32_t cut, int32_t moves);
// Whether a bar booster of that use type can be used: 1 free, 2 owned, 3 timed.
bool checkPropEnough(int32_t useType, int32_t owned, int32_t timedRunning);
// The win form's flying coins: one per coin up to ten, the tenth carrying the rest.
std::vector<int32_t> splitWinCoins(int32_t coins);

} // namespace vesk
