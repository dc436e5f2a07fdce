/*
 * Sets the shared piece spreading up for crystal bottles by three constants.
 */
#include "board/settle/CrystalBottleState.h"

CrystalBottleState::CrystalBottleState()
    : SpreadPieceState(CrystalBottle, CrystalBottleAim, BoardActionCrystalBottleReplace) {}
