#include "board/rules/DestructionPlanLogic.h"

bool DestructionPlanLogic::update(GameBoardLogic*) { return false; }
