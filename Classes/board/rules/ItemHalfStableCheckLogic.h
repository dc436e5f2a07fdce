#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Pieces that have just landed, and the whole-board match pass of the
// settle states.
class ItemHalfStableCheckLogic {
public:
    // True when a landed cell joined the check list.
    static bool checkAllMap(GameBoardLogic* logic);
    // Landing bounce and sound of every piece that has just landed.
    static void checkElasticAnimation(GameBoardLogic* logic);
    // Matches the whole visible board; true when anything matched.
    static bool checkAllMapWithNoMove(GameBoardLogic* logic);
};
