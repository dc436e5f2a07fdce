#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/ChainStableState.h"

class GameItemData;

// Dyes the piece standing on a dye floor with the floor's colour.
class DyeFloorState : public ChainStableState {
public:
    // Collects the cells whose piece the floor can dye.
    bool isMatched() override;

    // Queues one dye per cell found; the number queued.
    int32_t play() override;

    // Found by the last isMatched, played by play.
    std::vector<GameItemData*> cells;

protected:
    int32_t start() override;
};
