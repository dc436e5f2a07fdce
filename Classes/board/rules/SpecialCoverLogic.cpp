#include "board/rules/SpecialCoverLogic.h"

void SpecialCoverLogic::specialCoverLightUpAtPos(GameBoardLogic*, const IntCoord&, float, bool) {}

bool SpecialCoverLogic::specialCoverAtPos(GameBoardLogic*, const IntCoord&, int, float, bool, bool, const Callback&) {
    return false;
}

void SpecialCoverLogic::specialCoverFenceAtPos(GameBoardLogic*, const IntCoord&, float) {}

void SpecialCoverLogic::specialCoverAroundFenceAtPos(GameBoardLogic*, const IntCoord&, float) {}

bool SpecialCoverLogic::effectBlockerAt(GameBoardLogic*, const IntCoord&, float, bool, bool, const Callback&) {
    return false;
}

bool SpecialCoverLogic::doEffectRafflesia(GameBoardLogic*, const IntCoord&, std::map<IntCoord, bool>&,
                                          const Callback&) {
    return false;
}
