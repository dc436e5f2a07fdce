#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Turns every flip floor over after a used move.
class FlipFloorState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;
    void onComplete() override;

    // Advances every flip floor at once and queues one action per floor; the
    // number queued. A level that had no flip floor at its first call never
    // looks again.
    int32_t play();
};
