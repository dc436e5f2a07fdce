#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Scrolls a board taller than the view up to its next row sign once the
// targets let it.
class BoardBoostState : public BaseStableState {
public:
    void onEnter() override;
    void onComplete() override;

    // Queues the scroll; the number of actions queued (0 or 1).
    int32_t play();
    // Rows from the view's last row to the next row sign (or the board's end).
    int32_t numbersOfScrollLine() const;
};
