#include "board/rules/DestroyItemLogic.h"

bool DestroyItemLogic::update(GameBoardLogic*) { return false; }
