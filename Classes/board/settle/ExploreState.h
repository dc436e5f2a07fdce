#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Walks the explore heroes by the explore power gathered since their last walk.
class ExploreState : public BaseStableState {
public:
    void onEnter() override;
    void onComplete() override;
    bool isMatched() override;

    // Queues a walk per hero found and spends the power; the number queued.
    int32_t play();

    // Found by the last isMatched, in board order.
    std::vector<GameItemData*> cells;
};
