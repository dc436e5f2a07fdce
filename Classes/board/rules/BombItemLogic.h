#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Special-piece explosions; filled by the explosion rules.
class BombItemLogic {
public:
    static int getNumSpecialBomb(GameBoardLogic* logic);
};
