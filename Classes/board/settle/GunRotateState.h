#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Turns every gun one step after a used move.
class GunRotateState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;
    void onComplete() override;

    // Queues one turn per gun; the number queued.
    int32_t play();
};
