#pragma once

#include "board/tiles/ButterflyPlayer.h"
#include "boardview/tiles/TileSprite.h"

class GameItemData;

// Butterfly: released, it picks a target cell and flies there.
class TileButterfly : public TileSprite {
public:
    static constexpr float kRetrySeconds = ButterflyPlayer::kRetrySeconds;
    static constexpr int kMaxRetries = ButterflyPlayer::kMaxRetries;
    static constexpr float kFlightSeconds = ButterflyPlayer::kFlightSeconds;

    static TileButterfly* create(AnimalTypeConfig color);

    // The target of a flight, or null. goldMode is the flight's gold-floor mode.
    static GameItemData* findAimItem(GameBoardLogic* logic, int32_t goldMode) {
        return ButterflyPlayer::findAimItem(logic, goldMode);
    }

    int retries() const { return butterfly().retries(); }
    IntCoord target() const { return butterfly().target(); }

protected:
    TileButterfly() { _className = "TileButterfly"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    void playAnimation() override;
    void standAnimation() override { loopStand("stand"); }

private:
    const ButterflyPlayer& butterfly() const { return static_cast<const ButterflyPlayer&>(player()); }
};
