#pragma once

#include <cstdint>

#include "board/model/IntCoord.h"
#include "board/settle/ChainStableState.h"

class GameItemData;

// Carries what stands on the conveyor floors one cell on.
class ConveyorFloorState : public ChainStableState {
public:
    // Queues one carry per conveyor cell of a closed belt; the number queued.
    int32_t play() override;

    // Where a conveyor cell hands its contents: the next cell of its first
    // route (by route id) that lies on the board, else the far end of its
    // conveyor portal; NPOS when neither leads to another conveyor cell.
    IntCoord nextOf(const GameItemData& cell) const;
};
