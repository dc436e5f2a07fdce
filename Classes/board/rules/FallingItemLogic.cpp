#include "board/rules/FallingItemLogic.h"

bool FallingItemLogic::update(GameBoardLogic*) { return false; }

bool FallingItemLogic::run(GameBoardLogic*) { return false; }
