#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "board/settle/MatchedStableState.h"

class GameItemData;

// Sets off the bangers along a route, starting next to a route cell whose
// banger is gone; each one later by its distance from there.
class BangerState : public MatchedStableState {
public:
    bool isMatched() override;

    // Queues a burst per banger found, delayed by its depth; the number queued.
    int32_t play() override;

    // Found by the last isMatched: each banger with its depth, in walk order.
    std::vector<std::pair<GameItemData*, int32_t>> cells;

private:
    // Where each banger found so far sits in cells.
    using Listed = std::map<const GameItemData*, std::size_t>;

    void walk(int32_t route, GameItemData* from, int32_t depth, Listed& listed);
};
