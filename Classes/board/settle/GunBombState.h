#pragma once

#include "board/settle/ChargedElementState.h"

class GameItemData;

// Fires loaded guns (a shot each); they reload when the chain ends.
class GunBombState : public ChargedElementState {
public:
    GunBombState();

protected:
    bool charged(const GameItemData* cell) const override;
    void rearm(GameItemData* cell) override;
};
