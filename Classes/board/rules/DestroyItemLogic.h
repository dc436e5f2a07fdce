#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// The destroy step; filled by the destroy rules.
class DestroyItemLogic {
public:
    // True while something is being destroyed.
    static bool update(GameBoardLogic* logic);
};
