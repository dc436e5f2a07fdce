#pragma once

#include <cstdint>

#include "board/settle/ChainStableState.h"

// Turns every gun one step after a used move.
class GunRotateState : public ChainStableState {
public:
    // Queues one turn per gun; the number queued.
    int32_t play() override;
};
