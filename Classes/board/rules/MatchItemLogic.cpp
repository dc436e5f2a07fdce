#include "board/rules/MatchItemLogic.h"

void MatchItemLogic::checkPossibleMatch(GameBoardLogic*) {}
