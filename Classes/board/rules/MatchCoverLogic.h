#pragma once

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Effects of a match on covers, floors and neighbours.
class MatchCoverLogic {
public:
    // Scores the groups of the match pass and breaks fences next to them.
    static void signEffectByMatchHelpMap(GameBoardLogic* logic);
    // Hits the covers of the matched cells and their neighbours.
    static void doEffectByMatchHelpMap(GameBoardLogic* logic);
    // The match effect at the cell where a special is made.
    static void doEffect(GameBoardLogic* logic, const IntCoord& c);
};
