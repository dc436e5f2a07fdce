/*
 * Sets up the charged-element state for guns: a gun is ready to fire at level 0 on an available,
 * non-empty cell, and rearming puts it back to its highest grade.
 */
#include "board/settle/GunBombState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"

GunBombState::GunBombState()
    : ChargedElementState(Gun, BoardActionGunShot, float(GameBoardActionDataSet::UNLIMITED_BUDGET)) {}

bool GunBombState::charged(const GameItemData* cell) const {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(Gun) && cell->item.level == 0;
}

void GunBombState::rearm(GameItemData* cell) { cell->item.level = GamePlayConfig::getTileMaxGrade(Gun); }
