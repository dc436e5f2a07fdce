#pragma once

#include <cstdint>
#include <set>

#include "board/model/BoardConstants.h"
#include "board/settle/MatchedStableState.h"

class GameItemData;

// An element that goes off once charged. The mark it gets when found keeps it
// from going again until the chain ends; then it is rearmed.
class ChargedElementState : public MatchedStableState {
public:
    ChargedElementState(TileConst kind, GameItemActionType actionType, float budget);

    void onSleep() override;
    bool isMatched() override;
    // Queues one action per cell found; the number queued.
    int32_t play() override;

    // Found by the last isMatched.
    std::set<GameItemData*, ByCoord> cells;
    // Something went off since the last end of the chain.
    bool fired = false;

protected:
    virtual bool charged(const GameItemData* cell) const = 0;
    // Called for each cell that went off since the last end of the chain.
    virtual void rearm(GameItemData* cell) = 0;

private:
    const TileConst _kind;
    const GameItemActionType _actionType;
    const float _budget;
};
