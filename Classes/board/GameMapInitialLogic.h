#pragma once

#include <vector>

#include "board/BoardConstants.h"
#include "board/IntCoord.h"

class GameBoardLogic;
class Level;

// Initial board; filled by the initial-board rules. Until then init builds
// each cell from its level tile as the level file gives it.
class GameMapInitialLogic {
public:
    static void init(GameBoardLogic* logic, Level* level, unsigned failures);
    static void initColorType(GameBoardLogic* logic, int n);
};
