#include "board/settle/CrownState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

constexpr int32_t kCrownScore = 10;

bool standsFree(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(Crown) && !cell->has(CrystalBottle) && !cell->hasChest();
}

} // namespace

bool CrownState::isMatched() {
    cells.clear();
    if (!logic) return false;
    // A break that left the crown standing must not go again while it stays
    // free; the mark travels with the crown.
    for (GameItemData* cell : logic->itemBook.view)
        if (cell && readyAgain(cell, Crown, standsFree(cell))) cells.insert(cell);
    return !cells.empty();
}

int32_t CrownState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        cell->coveredKinds.insert(Crown);
        logic->addScoreAction(cell, kCrownScore, 1.f);
        if (queueAction(BoardActionCrownBreak, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord))
            ++queued;
    }
    cells.clear();
    return queued;
}
