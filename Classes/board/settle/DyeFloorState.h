#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Dyes the piece standing on a dye floor with the floor's colour.
class DyeFloorState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;
    void onComplete() override;
    // Collects the cells whose piece the floor can dye.
    bool isMatched() override;

    // Queues one dye per cell found; the number queued.
    int32_t play();

    // Found by the last isMatched, played by play.
    std::vector<GameItemData*> cells;
};
