#include "board/rules/ProductItemLogic.h"

void ProductItemLogic::init(GameBoardLogic*, Level*) {}

void ProductItemLogic::addStep(GameBoardLogic*) {}
