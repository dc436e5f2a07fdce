/*
 * Reports zero special bombs for whatever board is passed in.
 */
#include "board/BombItemLogic.h"

int BombItemLogic::getNumSpecialBomb(GameBoardLogic*) { return 0; }
