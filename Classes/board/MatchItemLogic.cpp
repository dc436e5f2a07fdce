/*
 * Returns at once, without searching or changing the board.
 */
#include "board/MatchItemLogic.h"

void MatchItemLogic::checkPossibleMatch(GameBoardLogic*) {}
