#pragma once

#include <cstdint>

#include "board/model/BoardConstants.h"

class GameBoardLogic;
class Level;

// One spawner drop rule as the board tracks it.
struct BlockRule {
    int32_t ruleType = 0;
    TileConst itemKind = None;
    TileConst familyKind = None;
    int32_t steps = 0;
    int32_t thresholdSteps = 0;
    bool ready = false;
    int32_t batches = 0;
    int32_t dropped = 0;
    int32_t batchSize = 0;
    int32_t maxOnBoard = 0;
    int32_t totalLimit = 0;
};

// Spawners and refill; filled by the refill rules.
class ProductItemLogic {
public:
    static void init(GameBoardLogic* logic, Level* level);
    static void addStep(GameBoardLogic* logic);
};
