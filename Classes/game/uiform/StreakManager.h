#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veskCore/component/SingletonT.h"

namespace qk {
class Spine;
}

// The streak booster kinds a stage's pre-level boosters turn into.
enum StreakPropType : int {
    StreakPropType_Line = 0,
    StreakPropType_Wrap = 1,
    StreakPropType_ColorBomb = 2,
    StreakPropType_Moves = 3,
};

// The win streak: while the "streak" activity runs, each first win of the top
// level raises the stage up to 5; a lost or abandoned level ends it. From
// stage 3 the top level is played with fewer moves, and a level once cut
// keeps its cut.
class StreakManager : public qk::SingletonT<StreakManager> {
public:
    static constexpr int kMaxStage = 5;
    static constexpr int kCutFromStage = 3;
    static constexpr int kDefaultMoveCut = 5;
    static constexpr const char* kStageKey = "UserDefault_StreakStage";
    static constexpr const char* kInLevelKey = "UserDefault_LoadResetStreak";
    static constexpr const char* kCutLevelsKey = "UserDefault_AllCutStepLevel";
    static constexpr const char* kActTag = "streak";
    static constexpr const char* kSkeleton = "5streak";

    // The start-up load; a level found in progress ends the streak.
    void load();
    void save() const;
    // A new season of the "streak" activity ends the streak (registered at start-up).
    static void registerSeasonReset();

    bool isStreakOpen() const;
    bool isStreaking() const { return _stage != 0 && isStreakOpen(); }
    int getCurrentStreakStage() const { return _stage; }
    int getMoveCut() const { return _moveCut; }
    const std::vector<int>& getCutLevels() const { return _cutLevels; }
    const std::string& getCountdownText() const { return _countdown; }

    void setGameStart();
    void setGameOver();
    void setStreakFinish();
    // Stored at once, so a kill before the next save keeps it.
    void addStreakStage();

    // Every second while open: the activity's time runs down; its end ends the streak.
    void runTimeCutdown();

    // One pre-level booster 3s abcd (stage s, a lines, b wraps, c colour
    // bombs, d moves) among the chosen ones; nothing without boosters.
    void addCurrentStreakStageProp();
    // The stage's booster kinds, one per unit; empty outside 1 to 5.
    static std::vector<StreakPropType> getStreakProps(int stage);
    static int32_t streakPropKind(int stage, const std::vector<StreakPropType>& kinds);

    // The moves taken from the level at its start.
    int getSubtractMove(int level);

    // The streak's animation for "standby" or "more_5"; null otherwise or while closed.
    qk::Spine* getStreakAni(const std::string& formName);

private:
    friend class qk::SingletonT<StreakManager>;
    StreakManager() = default;

    void readMoveCut();

    int _stage = 0;
    bool _inLevel = false;
    int _moveCut = kDefaultMoveCut;
    std::vector<int> _cutLevels;
    std::string _countdown;
};
