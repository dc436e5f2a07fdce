#pragma once

#include <map>
#include <set>

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Effects of a match on covers, floors and neighbours.
class MatchCoverLogic {
public:
    // Per step, the group numbers that already took a level off each rafflesia anchor.
    using RafflesiaRecord = std::map<IntCoord, std::set<int>>;

    // Scores the groups of the match pass and breaks fences next to them.
    static void signEffectByMatchHelpMap(GameBoardLogic* logic);
    // Hits the covers of the matched cells and their neighbours.
    static void doEffectByMatchHelpMap(GameBoardLogic* logic);
    // The match effect at the cell where a special is made.
    static void doEffect(GameBoardLogic* logic, const IntCoord& c);

    // ---- steps ----
    // Zeroes the swap-help grid (sized to the board) and every side counter.
    static void resetEffectHalpMap(GameBoardLogic* logic);
    // Writes and answers the number of matched, unlocked side neighbours of a
    // cell in no group.
    static int trySignAtByAround(GameBoardLogic* logic, const IntCoord& c);
    // Floors under a matched cell; true when they acted.
    static bool doEffectToLightUp(GameBoardLogic* logic, const IntCoord& c);
    static bool _doEffectHoneyPuddle(GameBoardLogic* logic, const IntCoord& c);
    static bool _doEffectMoss(GameBoardLogic* logic, const IntCoord& c);
    // Breaks the fences on the sides a match touched.
    static void _doEffectFence(GameBoardLogic* logic, int row, int column, bool score);
    // The matched cell itself; gold: its group touches a gold floor.
    static void doEffectAtByMatchAt(GameBoardLogic* logic, const IntCoord& c, bool gold);
    // An unmatched cell with n matched side neighbours.
    static void doEffectAtByMatchAround(GameBoardLogic* logic, const IntCoord& c, int n);
    // A rafflesia loses a level per neighbouring group, once per group and step.
    static void _doEffectRafflesia(GameBoardLogic* logic, const IntCoord& c, RafflesiaRecord& record);
};
