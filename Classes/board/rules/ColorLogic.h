#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameItemData;

// Which colours a set of cells could take without lining up.
class ColorLogic {
public:
    // One cell's colour as it was, and the colours it could take.
    struct Color {
        GameItemData* cell = nullptr;
        AnimalTypeConfig original = AnimalColorNone;
        std::vector<AnimalTypeConfig> candidates;
    };

    // Two of the cells within two steps above and below, or left and right,
    // hold that colour.
    static bool match(const GameBoardLogic* logic, const IntCoord& c, AnimalTypeConfig color, bool flag);
    // Clears the cells' colours and lists, per cell, the colours in play that
    // would not line up there.
    static std::vector<Color> tryColor(GameBoardLogic* logic, const std::vector<GameItemData*>& cells);
};
