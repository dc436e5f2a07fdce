/*
 * Queues a turn for each gun on a non-empty cell in view, whether or not the cell is available,
 * and counts only the actions actually queued.
 */
#include "board/settle/GunRotateState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

int32_t GunRotateState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->none() || cell->empty() || !cell->is(Gun)) continue;
        if (queueAction(BoardActionGunRotation, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord))
            ++queued;
    }
    return queued;
}
