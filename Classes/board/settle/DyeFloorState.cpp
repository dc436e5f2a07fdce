#include "board/settle/DyeFloorState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

// Pieces a floor may dye, by the kind matching sees: plain pieces (crystals,
// explore power and add-moves pieces read as plain), row lines, wraps and
// butterflies.
bool isDyeable(const GameItemData& cell) {
    switch (cell.getAnimalType()) {
    case Animal:
    case Missile:
    case Wrap:
    case Butterfly: return cell.special != AnimalBird;
    default: return false;
    }
}

// The floor's colour; none for a variant outside the six.
AnimalTypeConfig floorColor(const GameItemData& cell) {
    const GameItem* floor = cell.layer(DyeFloor);
    if (!floor) return AnimalColorNone;
    const int32_t color = int32_t(floor->kind) - (int32_t(DyeFloor) - 1);
    return color >= AnimalColor1 && color <= kAnimalColorCount ? AnimalTypeConfig(color) : AnimalColorNone;
}

} // namespace

int32_t DyeFloorState::start() { return isMatched() ? play() : 0; }

bool DyeFloorState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->none() || !cell->isAvailable() || !cell->has(DyeFloor)) continue;
        if (cell->hasAny({Chest, ChestAlt, Locker, Dandelion, Furball, CrystalBottle})) continue;
        if (!isDyeable(*cell) || floorColor(*cell) == AnimalColorNone) continue;
        cells.push_back(cell);
    }
    return !cells.empty();
}

int32_t DyeFloorState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        const AnimalTypeConfig color = cell ? floorColor(*cell) : AnimalColorNone;
        if (color == AnimalColorNone) continue;
        GameBoardActionDataSet* action =
            queueAction(BoardActionDyeFloor, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->param = color;
        action->color = color;
        ++queued;
    }
    return queued;
}
