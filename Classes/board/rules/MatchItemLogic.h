#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class Level;

// Match detection; filled by the match rules.
class MatchItemLogic {
public:
    static void checkPossibleMatch(GameBoardLogic* logic);
};
