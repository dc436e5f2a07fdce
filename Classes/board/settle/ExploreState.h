#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/MatchedStableState.h"

class GameItemData;

// Walks the explore heroes by the explore power gathered since their last walk.
class ExploreState : public MatchedStableState {
public:
    bool isMatched() override;

    // Queues a walk per hero found and spends the power; the number queued.
    int32_t play() override;

    // Found by the last isMatched, in board order.
    std::vector<GameItemData*> cells;
};
