#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Last state of the after-move chain: reshuffles a board without moves (or
// fails the level) and hands the end of the chain to the board logic.
class NeedRefreshState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;

    // One reshuffle flight has ended.
    void refreshComplete();

    int32_t completed = 0;
    int32_t expected = 0;

private:
    // Queues one flight per moved piece.
    void flyPieces();
};
