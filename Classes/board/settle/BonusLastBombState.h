#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Third bonus state: the specials on the board (the new line specials among
// them) go off one by one.
class BonusLastBombState : public BaseStableState {
public:
    // Updates from entry, or from the last bomb, to the next attempt.
    static constexpr int32_t kAttemptAt = 31;

    void onEnter() override;
    void update(float dt) override;

    int32_t frameCount = 0;
};
