#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/MatchedStableState.h"

class GameItemData;

// Clears tarot cards once no ice is left over them.
class TarotState : public MatchedStableState {
public:
    bool isMatched() override;

    // Counts, scores and queues the area clear of every card found, and takes
    // the cards off the board; the number of actions queued.
    int32_t play() override;

    // Found by the last isMatched, in board order.
    std::vector<GameItemData*> cells;
};
