#pragma once

#include "board/settle/DandelionState.h"

// A full crystal bottle pours its piece onto a few plain pieces.
class CrystalBottleState : public SpreadPieceState {
public:
    CrystalBottleState();
};
