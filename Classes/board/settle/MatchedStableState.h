#pragma once

#include <cstdint>

#include "board/model/BoardConstants.h"
#include "board/settle/BaseStableState.h"

class GameItemData;

// A state asked at every stable moment: when it is matched it goes off alone,
// queues its actions on entry and, once the last has ended, lets the board
// fall again. It never becomes the chain's current state.
class MatchedStableState : public BaseStableState {
public:
    // Board position order, so that a replay queues the same way.
    struct ByCoord {
        bool operator()(const GameItemData* a, const GameItemData* b) const;
    };

    void onEnter() override;
    void onComplete() override;

    // Queues the actions for what the last isMatched found; the number queued.
    virtual int32_t play() = 0;

protected:
    // Whether a cell takes its turn: it is ready and kind does not mark it.
    // One that is not ready loses the mark, so that a piece that stays where
    // it is goes once while it stays ready, and again once it is ready again.
    static bool readyAgain(GameItemData* cell, TileConst kind, bool ready);
};
