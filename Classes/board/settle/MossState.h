#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/model/IntCoord.h"
#include "board/settle/ChainStableState.h"

class GameItemData;

// Moss grows into one neighbouring cell unless moss was hit in the move.
class MossState : public ChainStableState {
public:
    // Row and column steps, tried in this order: below, above, left, right.
    static const std::array<std::pair<int, int>, 4> OFFSETS;

    // Counts every completion off, however late it comes.
    bool isMatched() override;

    // Queues at most one invasion; the number queued.
    int32_t play() override;

    bool isMossInvadeEnable(const IntCoord& coord) const;

    // (moss cell, target) pairs of the last isMatched.
    std::vector<std::pair<GameItemData*, IntCoord>> pairs;
};
