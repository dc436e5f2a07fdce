/*
 * Answers false at once and leaves the board untouched.
 */
#include "board/DestroyItemLogic.h"

bool DestroyItemLogic::update(GameBoardLogic*) { return false; }
