/*
 * Finds charged cells, sets them off and rearms them when the chain ends: isMatched marks and
 * gathers them, play queues an action per gathered cell, and onSleep takes the marks off.
 */
#include "board/settle/ChargedElementState.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"

ChargedElementState::ChargedElementState(TileConst kind, GameItemActionType actionType, float budget)
    : _kind(kind), _actionType(actionType), _budget(budget) {}

void ChargedElementState::onSleep() {
    if (!fired || !logic) return;
    // The search covers the whole page, not just the view; erase gives 0 for an unmarked cell,
    // which is then not rearmed.
    for (GameItemData* cell : logic->itemBook.page)
        if (cell && cell->coveredKinds.erase(_kind) != 0) rearm(cell);
    fired = false;
}

bool ChargedElementState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !charged(cell) || cell->coveredKinds.count(_kind) != 0) continue;
        cell->coveredKinds.insert(_kind);
        cells.insert(cell);
    }
    return !cells.empty();
}

int32_t ChargedElementState::play() {
    if (!logic) return 0;
    fired = true;
    int32_t queued = 0;
    for (GameItemData* cell : cells)
        if (queueAction(_actionType, _budget, cell->coord)) ++queued;
    cells.clear();
    return queued;
}
