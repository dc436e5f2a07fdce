#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/ChainStableState.h"

class GameItemData;

// Moves the lifts along their routes when their countdown runs out.
class LiftState : public ChainStableState {
public:
    // Counts every lift down and queues a move for each one that is due; the
    // number queued.
    int32_t play() override;
    // Points every portal entry at the exit with its number again (lifts
    // carry portal ends away) and drops the remembered isolated pairs.
    void updatePortal();

    // The cells whose lift moves at this turn.
    std::vector<GameItemData*> cells;

protected:
    // The last lift arrived: portals are linked again before the board falls.
    void finish() override;
};
