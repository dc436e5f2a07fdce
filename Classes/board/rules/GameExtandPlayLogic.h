#pragma once

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Element rules shared by the match, explosion and destroy steps.
class GameExtandPlayLogic {
public:
    // One level off the dig mineral at c; factor scales the score (0 counts
    // as 1), noScore skips it. The last flag is not read.
    static void decreaseDigJewel(GameBoardLogic* logic, const IntCoord& c, float factor, bool noScore, bool unused);
    // What a destroyed piece does to the cell it leaves (a snow level less).
    static void itemDestroyHandler(GameBoardLogic* logic, const IntCoord& c);
};
