#pragma once

#include <vector>

#include "board/BoardConstants.h"
#include "board/IntCoord.h"

class GameBoardLogic;
class Level;

// Special-piece explosions; filled by the explosion rules.
class BombItemLogic {
public:
    static int getNumSpecialBomb(GameBoardLogic* logic);
};
