#include "board/settle/WormHoleState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

int32_t WormHoleState::play() {
    if (!countedOnce(WormHole)) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        const GameItem* hole = cell ? cell->layer(WormHole) : nullptr;
        if (!hole) continue;
        // An end the level never paired, or paired off the board, has nothing
        // to exchange with.
        const GameItemData* partner = logic->getCell(hole->offset(0));
        if (!partner || partner == cell) continue;
        if (queueAction(BoardActionWormHoleSwap, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord,
                        partner->coord))
            ++queued;
    }
    return queued;
}
