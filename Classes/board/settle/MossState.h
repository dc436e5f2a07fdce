#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/model/IntCoord.h"
#include "board/settle/BaseStableState.h"

class GameItemData;

// Moss grows into one neighbouring cell unless moss was hit in the move.
class MossState : public BaseStableState {
public:
    // Row and column steps, tried in this order: below, above, left, right.
    static const std::array<std::pair<int, int>, 4> OFFSETS;

    void onEnter() override;
    void onExit() override;
    void onComplete() override;
    bool isMatched() override;

    // Queues at most one invasion; the number queued.
    int32_t play();

    bool isMossInvadeEnable(const IntCoord& coord);

    // (moss cell, target) pairs of the last isMatched.
    std::vector<std::pair<GameItemData*, IntCoord>> pairs;
};
