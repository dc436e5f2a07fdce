#pragma once

#include <cstdint>
#include <set>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Breaks the crowns that are free of bottles and chests.
class CrownState : public BaseStableState {
public:
    // Board position order, so that a replay queues the same way.
    struct ByCoord {
        bool operator()(const GameItemData* a, const GameItemData* b) const;
    };

    void onEnter() override;
    void onComplete() override;
    bool isMatched() override;

    // Scores and queues a crown break per cell found; the number queued.
    int32_t play();

    // Found by the last isMatched.
    std::set<GameItemData*, ByCoord> cells;
};
