/*
 * Answers false for the map and leaves elastic animation alone.
 */
#include "board/ItemHalfStableCheckLogic.h"

bool ItemHalfStableCheckLogic::checkAllMap(GameBoardLogic*) { return false; }

void ItemHalfStableCheckLogic::checkElasticAnimation(GameBoardLogic*) {}
