/*
 * Sets up the charged-element state for magic lamps with a release action of unlimited budget; a
 * lamp is ready at level 0 on an available, non-empty cell.
 */
#include "board/settle/MagicLampState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/GameItemData.h"

MagicLampState::MagicLampState()
    : ChargedElementState(MagicLamp, BoardActionMagicLampRelease, float(GameBoardActionDataSet::UNLIMITED_BUDGET)) {}

bool MagicLampState::charged(const GameItemData* cell) const {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(MagicLamp) && cell->item.level == 0;
}

void MagicLampState::rearm(GameItemData* cell) { cell->item.level = 0; }
