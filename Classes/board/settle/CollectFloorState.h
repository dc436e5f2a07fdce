#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/MatchedStableState.h"

class GameItemData;

// Collects furballs that sit on a collect floor of their colour.
class CollectFloorState : public MatchedStableState {
public:
    bool isMatched() override;

    // Queues a collect per cell found; the number queued.
    int32_t play() override;

    // Found by the last isMatched, in board order.
    std::vector<GameItemData*> cells;
};
