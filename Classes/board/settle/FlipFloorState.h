#pragma once

#include <cstdint>

#include "board/settle/ChainStableState.h"

// Turns every flip floor over after a used move.
class FlipFloorState : public ChainStableState {
public:
    // Advances every flip floor at once and queues one action per floor; the
    // number queued. A level that had no flip floor at its first call never
    // looks again.
    int32_t play() override;
};
