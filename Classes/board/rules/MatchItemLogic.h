#pragma once

#include <map>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameItemData;
class Level;

// Lines of three or more of one colour, the groups they form, the special
// each group makes and where it is placed.
class MatchItemLogic {
public:
    // Group results beside the special kinds.
    static constexpr int32_t kGroupPlain = 1;

    // Scans the check list; true when any line was found.
    static bool checkPossibleMatch(GameBoardLogic* logic);
    // True when a new line through c was recorded.
    static bool checkMatchStep1(GameBoardLogic* logic, const IntCoord& c, AnimalTypeConfig color);
    // Records the line first..last (rows when vertical, else columns) through
    // the origin under the new group number.
    static void _checkCombineItem(GameBoardLogic* logic, const IntCoord& origin, int first, int last,
                                  bool vertical, int group);
    // Writes the group number on the line's cells.
    static void _swapHelpMakeSign(GameBoardLogic* logic, int row, int column, int first, int last, bool vertical,
                                  int group);
    // Where the group's special goes; NPOS when no cell can take it.
    static IntCoord calculateSpecialMergePos(GameBoardLogic* logic, int group);
    static void _MatchSuccessAndMix(GameBoardLogic* logic);
    static void cleanSwapHelpMap(GameBoardLogic* logic);

    // The cells that line up with c in that colour (c itself excluded).
    static std::vector<IntCoord> matchCoords(const GameBoardLogic* logic, const IntCoord& c,
                                             const AnimalTypeConfig& color);

    // Colour booster: the colour of the rank group holding c.
    static AnimalTypeConfig checkMostNeedOfColor(const GameBoardLogic* logic, const IntCoord& c);
    // Plain movable pieces by (rank, colour), lowest key first.
    static std::map<std::pair<int32_t, AnimalTypeConfig>, std::vector<IntCoord>>
    groupMostNeedOfColor(const GameBoardLogic* logic, bool flag);
};
