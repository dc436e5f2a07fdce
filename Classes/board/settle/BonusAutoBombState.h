#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// First bonus state after a won level: the specials left on the board go off
// one by one.
class BonusAutoBombState : public BaseStableState {
public:
    // Updates before the first attempt, and between two attempts.
    static constexpr int32_t kQuietFrames = 120;
    static constexpr int32_t kAttemptEvery = 10;

    void onEnter() override;
    void update(float dt) override;

    int32_t frameCount = 0;
    int32_t tick = 0;
};
