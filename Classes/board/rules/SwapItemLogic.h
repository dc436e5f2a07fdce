#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Swap logic; filled by the swap rules.
class SwapItemLogic {
public:
    static void SwapedItemAndMatch(GameBoardLogic* logic, const std::vector<IntCoord>& coords);
};
