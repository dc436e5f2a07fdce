#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/ChainStableState.h"

class GameItemData;

// Spiders grow after a move and, once grown, jump onto a piece.
class SpiderState : public ChainStableState {
public:
    // Counts every completion off, however late it comes.
    // Spiders hit during the move may act again after the next one.
    void onSleep() override;

    // Queues the spider actions; the number queued.
    int32_t play() override;

    // Where a target stands in the pick order: lower ranks are taken last.
    static int targetRank(const GameItemData* cell);

    // Spider cells of the last play.
    std::vector<GameItemData*> spiders;
};
