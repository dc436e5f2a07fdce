#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Falling; filled by the falling rules.
class FallingItemLogic {
public:
    // True while a piece still has to fall / is falling.
    static bool update(GameBoardLogic* logic);
    static bool run(GameBoardLogic* logic);
};
