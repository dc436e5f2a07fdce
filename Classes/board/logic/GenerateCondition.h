#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "board/model/Level.h"

class GameBoardLogic;
class GameTarget;

// A spawn condition; the spawn rules ask it whether to produce its element
// now. The base never holds.
class GenerateCondition {
public:
    virtual ~GenerateCondition() = default;

    virtual void setup(GameBoardLogic* logic) { (void)logic; }
    virtual bool isConditionOK(const GameBoardLogic* logic) const {
        (void)logic;
        return false;
    }
    virtual std::pair<int32_t, int32_t> generateElement(const GameBoardLogic* logic) const {
        (void)logic;
        return {0, 0};
    }
};

// Keeps a target element supplied: spawns it while the board holds too few,
// and often enough that the target can still be met in the moves left.
class GenerateConditionKeep : public GenerateCondition {
public:
    // The condition must not outlive the logic.
    static std::unique_ptr<GenerateConditionKeep> create(GameBoardLogic* logic, const Level::KP& record);

    GenerateConditionKeep(GameBoardLogic* owner, const Level::KP& record);

    void setup(GameBoardLogic* logic) override;
    void setupPerRound();
    // Asking is not free: it moves the chance along, so the logic's own
    // state changes through the owner pointer.
    bool isConditionOK(const GameBoardLogic* logic) const override;
    std::pair<int32_t, int32_t> generateElement(const GameBoardLogic* logic) const override;

    GameBoardLogic* logic = nullptr;
    int32_t minOnBoard = 0;
    int32_t maxOnBoard = 0;
    int32_t startSpawn = 0;
    int32_t expects = 0;
    mutable int32_t nextStep = 0;
    int32_t probabilityStep = 0;
    mutable int32_t probability = 0;
    mutable bool done = false;
    std::pair<int32_t, int32_t> element{0, 0};
    // Null while the element serves no target of the level; such a
    // condition never asks for a spawn.
    mutable GameTarget* target = nullptr;

private:
    GameTarget* findTarget() const;
};
