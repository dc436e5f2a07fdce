#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Poison spreads to one neighbouring piece unless poison was destroyed in the move.
class InactiveBlockerState : public BaseStableState {
public:
    using Spread = std::pair<GameItemData*, GameItemData*>;

    void onEnter() override;
    void onExit() override;
    void onComplete() override;

    // Queues at most one spread; the number queued.
    int32_t play();

    // Every (poison, neighbour) pair the poison may spread along, in board order.
    std::vector<Spread> spreads() const;
    // The neighbour kinds poison takes over, read as piece kinds.
    static bool canBePoisoned(const GameItemData* cell);
};
