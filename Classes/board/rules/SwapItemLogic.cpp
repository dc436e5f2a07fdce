#include "board/rules/SwapItemLogic.h"

void SwapItemLogic::SwapedItemAndMatch(GameBoardLogic*, const std::vector<IntCoord>&) {}
