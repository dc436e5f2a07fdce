#pragma once

#include <string>

#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// The level mode; filled by the level-mode rules. The base does nothing and
// never ends the level.
class GameMode {
public:
    // The caller owns the mode.
    static GameMode* create(GameBoardLogic* logic, const std::string& name);

    explicit GameMode(GameBoardLogic* owner) : logic(owner) {}
    virtual ~GameMode() = default;

    virtual void initModeSpecial(Level* level) { (void)level; }
    virtual void onGameInit() {}
    virtual void update(float dt) { (void)dt; }
    virtual void useMove() {}
    virtual void addSteps(int n) { (void)n; }
    virtual void afterFail() {}
    virtual bool reachEndCondition() { return false; }
    virtual bool canChangeMoveToStripe() { return false; }
    virtual void afterStable(const IntCoord& c) { (void)c; }

    GameBoardLogic* logic = nullptr;
    std::string name;
    // Targets met although no reshuffle is possible.
    bool levelOver = false;
};
