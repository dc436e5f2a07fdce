#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "board/settle/ChainStableState.h"

class GameItemData;

// Poison spreads to one neighbouring piece unless poison was destroyed in the move.
class InactiveBlockerState : public ChainStableState {
public:
    using Spread = std::pair<GameItemData*, GameItemData*>;

    // Counts every completion off, however late it comes.

    // Queues at most one spread; the number queued.
    int32_t play() override;

    // Every (poison, neighbour) pair the poison may spread along, in board order.
    std::vector<Spread> spreads() const;
    // The neighbour kinds poison takes over, read as piece kinds.
    static bool canBePoisoned(const GameItemData* cell);

protected:
    int32_t start() override;
};
