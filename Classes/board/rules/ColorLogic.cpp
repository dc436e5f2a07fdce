/*
 * Lists, for a group of cells, the colours in play that would not line up there. The whole group
 * is blanked before the first test, so its old colours cannot rule anything out. The cells are
 * still colourless on return, and each record keeps the old colour.
 */
#include "board/rules/ColorLogic.h"

#include "board/logic/GameBoardLogic.h"

namespace {
constexpr int kReach = 2;
constexpr int kEnough = 2;

int countColor(const GameBoardLogic* logic, const IntCoord& c, int dRow, int dColumn, AnimalTypeConfig color) {
    int n = 0;
    for (int step = -kReach; step <= kReach; ++step) {
        if (step == 0) continue;
        const GameItemData* cell = logic->getCell(c.by(step * dRow, step * dColumn));
        if (cell && !cell->none() && cell->item.color == color) ++n;
    }
    return n;
}
} // namespace

bool ColorLogic::match(const GameBoardLogic* logic, const IntCoord& c, AnimalTypeConfig color, bool flag) {
    (void)flag;
    if (!logic || color == AnimalColorNone) return false;
    return countColor(logic, c, 1, 0, color) >= kEnough || countColor(logic, c, 0, 1, color) >= kEnough;
}

std::vector<ColorLogic::Color> ColorLogic::tryColor(GameBoardLogic* logic, const std::vector<GameItemData*>& cells) {
    std::vector<Color> out;
    if (!logic) return out;
    for (GameItemData* cell : cells) {
        if (!cell) continue;
        Color record;
        record.cell = cell;
        record.original = cell->item.color;
        cell->item.color = AnimalColorNone;
        out.push_back(record);
    }
    // Each cell is tested while the rest of the group is blank, so two neighbours can both be
    // offered the same colour and line up once filled.
    for (Color& record : out) {
        for (AnimalTypeConfig color : logic->mapColors) {
            if (!match(logic, record.cell->coord, color, false)) record.candidates.push_back(color);
        }
    }
    return out;
}
