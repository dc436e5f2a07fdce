#pragma once

#include "board/settle/ChargedElementState.h"

class GameItemData;

// Fires charged batteries (a battery bomb each); they recharge when the chain
// ends.
class BatteryState : public ChargedElementState {
public:
    BatteryState();

    // Counts the board's batteries once per level; none, and it never looks.
    bool isMatched() override;

protected:
    bool charged(const GameItemData* cell) const override;
    void rearm(GameItemData* cell) override;
};
