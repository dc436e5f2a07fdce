#pragma once

#include <cstdint>
#include <set>

#include "board/settle/BaseStableState.h"

class GameItemData;

// Fires loaded guns; they reload when the chain ends.
class GunBombState : public BaseStableState {
public:
    // Board position order, so that a replay queues the same way.
    struct ByCoord {
        bool operator()(const GameItemData* a, const GameItemData* b) const;
    };

    void onEnter() override;
    void onComplete() override;
    void onSleep() override;
    bool isMatched() override;

    // Queues a shot per gun found; the number queued.
    int32_t play();

    // Found by the last isMatched.
    std::set<GameItemData*, ByCoord> cells;
    // Something went off since the last end of the chain.
    bool fired = false;
};
