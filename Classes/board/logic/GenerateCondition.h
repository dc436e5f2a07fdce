#pragma once

#include <cstdint>
#include <utility>

class GameBoardLogic;

// A spawn condition; filled by the level-mode rules. The base never holds.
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
