#pragma once

#include <ostream>

#include "HostOptions.h"

namespace host {

// --level N with --autoplay or --booster-run: the level alone on the real
// board logic and board view, played through the view's touch handlers;
// prints what each move and booster did. The exit code: 0 when the run
// reached its end, 1 when it got stuck, 2 on bad input.
int runBoardPlay(const HostOptions& options, std::ostream& out);

} // namespace host
