#include "board/rules/MatchCoverLogic.h"

void MatchCoverLogic::signEffectByMatchHelpMap(GameBoardLogic*) {}

void MatchCoverLogic::doEffectByMatchHelpMap(GameBoardLogic*) {}

void MatchCoverLogic::doEffect(GameBoardLogic*, const IntCoord&) {}
