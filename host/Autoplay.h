#pragma once

#include <ostream>

#include "HostOptions.h"

namespace host {

// --level N with --autoplay or --booster-run: the level alone on the real
// board logic and board view, played through the view's touch handlers;
// prints what each move and booster did. The exit code: 0 when the run
// reached its end, 1 when it got stuck, 2 on bad input.
int runBoardPlay(const HostOptions& options, std::ostream& out);

// --level N --autoplay in the game scene: each frame the in-level screen's
// board waits for a move with touch on, the game's hint is dragged by
// injected touches. Prints the board when it shows, each
// move and the level's end.
class SceneAutoplay {
public:
    explicit SceneAutoplay(std::ostream& out) : _out(out) {}
    // Once a frame, before it runs.
    void step(long frame);
    // The level was passed or failed, or its prompt is open.
    bool levelOver() const { return _over; }

private:
    std::ostream& _out;
    const void* _logic = nullptr;
    int _moves = 0;
    int _prompts = 0;
    int _dragStage = 0;
    bool _over = false;
    int _fromRow = 0, _fromColumn = 0, _toRow = 0, _toColumn = 0;
};

} // namespace host
