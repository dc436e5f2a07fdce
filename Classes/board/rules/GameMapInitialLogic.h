#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "board/rules/SwapItemLogic.h"

class GameBoardLogic;
class GameItemData;
class Level;

// Turns a loaded level into the starting board: cells, routes, the colours in
// play, a planted move for a player who keeps failing, a colouring without a
// line of three but with a move, and the portal links.
class GameMapInitialLogic {
public:
    // Colouring passes and draws per cell. The start must never hang on a
    // board that cannot get a move, so all passes together stop after
    // kColorDrawBudget draws or kColorMoveChecks colourings without a move.
    static constexpr int kColorPasses = 10000;
    static constexpr int kColorDraws = 100;
    static constexpr int kColorDrawBudget = 20000;
    static constexpr int kColorMoveChecks = 50;

    // failures: how many times the player has just failed this level.
    static void init(GameBoardLogic* logic, Level* level, unsigned failures);

    static void initTileData(GameBoardLogic* logic, Level* level);
    static void initRoute(GameBoardLogic* logic, Level* level);
    // n: the level's colour count.
    static void initColorType(GameBoardLogic* logic, int n);

    // The colours no piece can be drawn in after the start: the palette leaves
    // them out whatever its draws, and no keep rule or spawn table names them.
    static std::vector<AnimalTypeConfig> coloursNeverInPlay(Level* level);

    // Plants the first move the adjust map offers for failures, failures - 1,
    // ..., 1; true when one was planted.
    static bool watering(GameBoardLogic* logic, unsigned failures,
                         const std::map<uint32_t, std::set<int32_t>>& adjust);
    // Plants a move of that result (3 to 16); true when one was planted.
    static bool watering(GameBoardLogic* logic, SwapItemResultType type);

    // Colours every uncoloured piece without a line of three. True when the
    // board got a move too; otherwise it keeps a colouring without lines and
    // the reshuffle has to find the move.
    static bool randomSetColor(GameBoardLogic* logic);
    // Colours one cell with a colour that completes no line; false (cell
    // left uncoloured) when no draw gave one.
    static bool randomSetColor(GameBoardLogic* logic, GameItemData* cell);

    // Links the level's portal pairs, numbered from 1.
    static void initPortal(GameBoardLogic* logic, Level* level);
};
