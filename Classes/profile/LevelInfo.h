#pragma once

#include <array>
#include <cstdint>
#include <string>

// The statistics record of the level being played, sent when it ends.
struct LevelInfo {
    enum EndKind : int32_t { Failed = 0, Won = 1, Left = 2 };

    int32_t level = 0;
    std::string levelText; // sent as "sub_version"
    int32_t failCount = 0;
    int32_t winCount = 0;
    int32_t exitCount = 0;
    int32_t endKind = Failed;
    int32_t movesOnFirstWin = 0;
    int32_t targetsLeftAtRevive = 0;
    int32_t revivePrompts = 0;
    int32_t goldLandmark = 0;
    int32_t stars = 0;
    bool firstTry = false;
    int32_t startPlayTime = 0;
    int32_t endPlayTime = 0;
    int32_t videoRevives = 0;
    int32_t goldRevives = 0;
    int32_t discountRevives = 0;
    int32_t purchaseRevives = 0;
    int32_t furtherRevives = 0;
    int32_t secondPromptRevives = 0;
    int32_t teachRevives = 0;
    int32_t finalMoves = 0;
    int32_t failFigure = 0;
    int32_t revivesBeforeWin = 0;
    int32_t revivesBeforeFail = 0;
    // "props1" to "props5", then "revival_props_times".
    std::array<int32_t, 6> props{};
    std::array<int32_t, 5> propsLimited{};
    std::array<int32_t, 3> standbyProps{};
    std::array<int32_t, 3> standbyLimited{};
    int32_t streakStage = 0;

    void reset() { *this = LevelInfo{}; }
    int32_t reviveTotal() const;
    // The statistics text: "[{" "\"level_id\":N" then ",\"name\":value" ... "}]".
    std::string AllToString() const;
};
