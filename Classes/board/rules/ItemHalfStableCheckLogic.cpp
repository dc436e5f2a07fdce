#include "board/rules/ItemHalfStableCheckLogic.h"

bool ItemHalfStableCheckLogic::checkAllMap(GameBoardLogic*) { return false; }

void ItemHalfStableCheckLogic::checkElasticAnimation(GameBoardLogic*) {}
