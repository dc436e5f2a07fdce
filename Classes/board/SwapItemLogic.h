#pragma once

#include <vector>

#include "board/BoardConstants.h"
#include "board/IntCoord.h"

class GameBoardLogic;
class Level;

// Swap logic; filled by the swap rules.
class SwapItemLogic {
public:
    static void SwapedItemAndMatch(GameBoardLogic* logic, const std::vector<IntCoord>& coords);
};
