#pragma once

#include <cstdint>
#include <set>

#include "board/settle/MatchedStableState.h"

class GameItemData;

// Breaks the crowns that are free of bottles and chests.
class CrownState : public MatchedStableState {
public:
    bool isMatched() override;

    // Scores and queues a crown break per cell found; the number queued.
    int32_t play() override;

    // Found by the last isMatched.
    std::set<GameItemData*, ByCoord> cells;
};
