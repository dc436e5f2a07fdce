#pragma once

#include "board/settle/ChargedElementState.h"

class GameItemData;

// Opens the magic lamps whose cover is gone (a release each); they are
// rearmed when the chain ends.
class MagicLampState : public ChargedElementState {
public:
    MagicLampState();

protected:
    bool charged(const GameItemData* cell) const override;
    void rearm(GameItemData* cell) override;
};
