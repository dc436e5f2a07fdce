#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameItemData;
class Level;

// Setting off special pieces and the blasts they deal to single cells.
class BombItemLogic {
public:
    // Results of one blast on a cell.
    enum CoverResult : int32_t {
        CoverNothing = 0,
        CoverHit = 1,
        // A line missile stops at the cell.
        CoverStop = 2,
    };
    // Modes of setting off: the special in the cell is used up (1), or a
    // pair places a line where no special stands (0, 2).
    static constexpr int kModePlaced = 0;
    static constexpr int kModeUsedUp = 1;
    static constexpr int kModePlacedAside = 2;

    // Sets off the special at c as piece kind `kind`; the kind when something
    // was set off (a battery answers its kind without a plan), else 0.
    static int32_t bombItemToChange(GameBoardLogic* logic, const IntCoord& c, TileConst kind, int mode, float scale,
                                    bool noScore, int32_t goldMode);
    // Sets off the cell's own special; the result of bombItemToChange.
    static int32_t BombItem(GameBoardLogic* logic, const IntCoord& c, int mode, float scale);

    static void _BombItemLine(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                              int32_t goldMode);
    static void _BombItemColumn(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                                int32_t goldMode);
    static void _BombItemWrap(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                              int32_t goldMode);
    static void _BombItemColor(GameBoardLogic* logic, const IntCoord& c, float scale);
    static void _BombItemButterfly(GameBoardLogic* logic, const IntCoord& c, float scale);

    // One blast on one cell: landedOnly also takes pieces that are moving,
    // force takes them even before they rest. A CoverResult.
    static int32_t tryCoverByBomb(GameBoardLogic* logic, const IntCoord& c, bool landedOnly, float scale, bool force,
                                  bool noScore);
    static void _removeGameItemBySpecialBomb(GameBoardLogic* logic, const IntCoord& c, int32_t factor, bool noScore);
    // One colour-bomb hit: pair is (target, colour bomb).
    static void tryCoverByBird(GameBoardLogic* logic, const std::array<IntCoord, 2>& pair, float scale);
    // One hit of the two-colour-bomb wave on the cell at (row, column).
    static void tryCoverByBirdBird(GameBoardLogic* logic, int32_t row, int32_t column, float scale, bool gold);

    // Cell-pointer forms, shaped like the action runner's hooks. The blast
    // takes pieces that are moving when landedOnly is set, with no own score.
    static int32_t tryCoverByBomb(GameBoardLogic* logic, GameItemData* cell, bool landedOnly, float scale);
    // Sets off a placed special of that kind at the cell (mode 0), laying gold
    // floor in every direction when gold is set.
    static void bombItemToChange(GameBoardLogic* logic, GameItemData* cell, TileConst kind, float scale, bool gold);

    // Bonus helpers.
    static int getNumSpecialBomb(const GameBoardLogic* logic);
    static bool bonusTime_RandomBombOne(GameBoardLogic* logic, bool fire);
    static void initRandomAnimalChangeList(GameBoardLogic* logic);
    static IntCoord getRandomAnimalChangeToLineSpecial(GameBoardLogic* logic);
};
