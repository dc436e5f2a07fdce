#pragma once

#include <cstdint>

#include "board/settle/ChainStableState.h"

// Exchanges what stands at the two ends of every worm hole.
class WormHoleState : public ChainStableState {
public:
    // Queues one exchange per worm-hole entry whose far end is on the board;
    // the number queued. A level that had no worm hole at its first call
    // never looks again.
    int32_t play() override;
};
