#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Collects furballs that sit on a collect floor of their colour.
class CollectFloorState : public BaseStableState {
public:
    void onEnter() override;
    void onComplete() override;
    bool isMatched() override;

    // Queues a collect per cell found; the number queued.
    int32_t play();

    // Found by the last isMatched, in board order.
    std::vector<GameItemData*> cells;
};
