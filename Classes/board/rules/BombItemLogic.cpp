#include "board/rules/BombItemLogic.h"

int BombItemLogic::getNumSpecialBomb(GameBoardLogic*) { return 0; }
