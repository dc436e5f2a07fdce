#include "board/settle/FlipFloorState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

int32_t FlipFloorState::play() {
    // The whole board, not only the view: a tall board may hold its floors
    // further down.
    if (!countedOnce(FlipFloor)) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !cell->has(FlipFloor)) continue;
        cell->flip();
        if (queueAction(BoardActionFlipFloor, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord)) ++queued;
    }
    return queued;
}
