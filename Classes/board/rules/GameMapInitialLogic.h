#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Initial board; filled by the initial-board rules. Until then init builds
// each cell from its level tile as the level file gives it.
class GameMapInitialLogic {
public:
    static void init(GameBoardLogic* logic, Level* level, unsigned failures);
    static void initColorType(GameBoardLogic* logic, int n);
};
