#pragma once

#include "board/tiles/TilePlayer.h"

class GameItemData;

// Butterfly. Released, it picks a target cell, flies there and ends its
// flight; a butterfly that finds no target looks again a few times and then
// gives up, so the board can rest.
class ButterflyPlayer : public TilePlayer {
public:
    static constexpr float kRetrySeconds = 1.5f;
    // Looks after the first one before the flight is given up.
    static constexpr int kMaxRetries = 4;
    // The arc and the straight approach of the flight.
    static constexpr float kFlightSeconds = 1.75f;

    // The target of a flight, or null. goldMode is the flight's gold-floor mode.
    static GameItemData* findAimItem(GameBoardLogic* logic, int32_t goldMode);

    void onLogicUpdate(float dt) override;
    int retries() const { return _retries; }
    IntCoord target() const { return _target; }

protected:
    friend class TilePlayer;
    ButterflyPlayer() = default;
    void onAnimationBegan(Animation& request) override;

private:
    bool tryTakeOff(GameBoardLogic* logic, GameBoardActionDataSet* action);
    void land(GameBoardActionDataSet* action);
    void giveUp(GameBoardActionDataSet* action);

    IntCoord _target = IntCoord::NPOS;
    float _wait = 0.f;
    float _flight = 0.f;
    int _retries = 0;
    bool _flying = false;
};
