#pragma once

#include <vector>

#include "board/model/IntCoord.h"

// A move shown as a hint: its cells (the moving cell last) and the direction
// the last one moves; the direction is NPOS when there is none.
struct PossibleMove {
    std::vector<IntCoord> coords;
    IntCoord direction = IntCoord::NPOS;

    void clear() {
        coords.clear();
        direction = IntCoord::NPOS;
    }
    bool empty() const { return coords.empty(); }
};
