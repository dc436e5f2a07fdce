#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

namespace eng {
class Node;
}

// The level mode: how a level starts, what a move costs and when it ends.
// The base keeps empty defaults and never ends the level.
class GameMode {
public:
    // Every level plays the order mode.
    static std::unique_ptr<GameMode> create(GameBoardLogic* logic, const std::string& name);

    explicit GameMode(GameBoardLogic* owner) : logic(owner) {}
    virtual ~GameMode() = default;

    virtual void initModeSpecial(Level* level) { (void)level; }
    virtual void update(float dt) { (void)dt; }
    virtual void addSteps(int n) { (void)n; }
    virtual void afterSwap(const IntCoord& c) { (void)c; }
    // A piece the mode takes here is left in status removed.
    virtual void afterStable(const IntCoord& c) { (void)c; }
    // Play status becomes failed.
    virtual void afterFail();
    virtual void useMove() {}
    virtual bool reachEndCondition() { return false; }
    virtual bool canChangeMoveToStripe() { return true; }
    // Hands the targets to the screen and starts play.
    virtual void onGameInit();

    GameBoardLogic* logic = nullptr;
    std::string name;
    int32_t spare = 0;
    // Targets met although no reshuffle is possible.
    bool levelOver = false;

protected:
    // The target panel's answer: play starts.
    void startPlay(eng::Node* panel);
};

// Counts moves: the level ends when they run out.
class MoveMode : public GameMode {
public:
    using GameMode::GameMode;

    void addSteps(int n) override;
    void afterFail() override;
    void useMove() override;
    bool reachEndCondition() override;
};

// Targets with a move limit, plus ingredients that leave through the hat.
class OrderMode : public MoveMode {
public:
    // Tries before the starting ingredients give up on their spawners.
    static constexpr int kIngredientPlaceTries = 300;
    static constexpr int32_t kIngredientScore = 1000;

    // The player's top level; the profile does not keep it yet, and while
    // this is empty no level counts as the top one.
    static std::function<int32_t()> topLevelSource;

    using MoveMode::MoveMode;

    void initModeSpecial(Level* level) override;
    void afterSwap(const IntCoord& c) override;
    void afterStable(const IntCoord& c) override;
    bool reachEndCondition() override;

    // An ingredient standing on the hat leaves the board; whether one did.
    bool tryCollectIngredient(const IntCoord& c);
};
