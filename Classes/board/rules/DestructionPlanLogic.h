#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Special pairs and destruction plans; filled by the plan rules.
class DestructionPlanLogic {
public:
    // True while a plan is still running.
    static bool update(GameBoardLogic* logic);
};
