#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// A state of the after-move chain: it queues its actions on entry and hands
// the chain on once the last of them has ended, or at once when it queued none.
class ChainStableState : public BaseStableState {
public:
    void onEnter() override;
    void onExit() override;
    void onComplete() override;

    // Queues the state's actions; the number queued.
    virtual int32_t play() = 0;

protected:
    // What entering queues: play, unless the state has more to check first.
    virtual int32_t start() { return play(); }
    // Counts one ended action off; the last one finishes the state.
    void countDown();
    // All actions have ended: the chain moves on and the board may fall again.
    virtual void finish();
};
