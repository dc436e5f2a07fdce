#pragma once

#include <cstdint>
#include <vector>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Spiders grow after a move and, once grown, jump onto a piece.
class SpiderState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;
    void onComplete() override;
    // Spiders hit during the move may act again after the next one.
    void onSleep() override;

    // Queues the spider actions; the number queued.
    int32_t play();

    // Where a target stands in the pick order: lower ranks are taken last.
    static int targetRank(const GameItemData* cell);

    // Spider cells of the last play.
    std::vector<GameItemData*> spiders;
};
