#include "board/settle/CollectFloorState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

bool caught(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    const GameItem* floor = cell->layer(CollectFloor);
    const int32_t color = cell->item.color;
    if (!floor || !isPieceColor(color)) return false;
    if (cell->hasAny({Dandelion, CrystalBottle, Locker}) || cell->hasChest() || !cell->has(Furball)) return false;
    return floor->kind == CollectFloor - 1 + color;
}

} // namespace

bool CollectFloorState::isMatched() {
    cells.clear();
    if (!logic) return false;
    // The collect may leave the furball where it is: the piece carries the
    // mark until it no longer sits caught, so one catch is taken once.
    for (GameItemData* cell : logic->itemBook.view)
        if (cell && readyAgain(cell, CollectFloor, caught(cell))) cells.push_back(cell);
    return !cells.empty();
}

int32_t CollectFloorState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        cell->coveredKinds.insert(CollectFloor);
        if (queueAction(BoardActionCollectFloor, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord))
            ++queued;
    }
    cells.clear();
    return queued;
}
