/*
 * Answers false without reading or changing the board.
 */
#include "board/DestructionPlanLogic.h"

bool DestructionPlanLogic::update(GameBoardLogic*) { return false; }
