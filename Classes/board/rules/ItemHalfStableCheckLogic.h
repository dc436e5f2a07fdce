#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Landed pieces; filled by the match rules.
class ItemHalfStableCheckLogic {
public:
    // True when a landed cell joined the check list.
    static bool checkAllMap(GameBoardLogic* logic);
    static void checkElasticAnimation(GameBoardLogic* logic);
};
