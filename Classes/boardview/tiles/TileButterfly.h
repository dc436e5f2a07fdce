#pragma once

#include <string>

#include "board/tiles/ButterflyPlayer.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Ref.h"

class GameItemData;

// Butterfly: released, it picks a target cell and flies there.
class TileButterfly : public TileSprite {
public:
    static constexpr float kRetrySeconds = ButterflyPlayer::kRetrySeconds;
    static constexpr int kMaxRetries = ButterflyPlayer::kMaxRetries;
    static constexpr float kFlightSeconds = ButterflyPlayer::kFlightSeconds;
    // The flight: an arc, then straight onto the target.
    static constexpr float kArcSeconds = 1.f;
    static constexpr float kApproachSeconds = kFlightSeconds - kArcSeconds;
    static constexpr int kFlightTag = 23;
    static constexpr int kArrivalOrder = 36;

    static TileButterfly* create(AnimalTypeConfig color);

    // The target of a flight, or null. goldMode is the flight's gold-floor mode.
    static GameItemData* findAimItem(GameBoardLogic* logic, int32_t goldMode) {
        return ButterflyPlayer::findAimItem(logic, goldMode);
    }

    int retries() const { return butterfly().retries(); }
    IntCoord target() const { return butterfly().target(); }
    // The skeletons riding on the butterfly for the special it carries.
    size_t attachedCount() const;

    // The flight from one point to another, along which the view turns.
    static eng::ActionInterval* flightTo(const eng::Vec2& from, const eng::Vec2& to);
    // The flight animation for the special carried (the action's kind).
    static std::string flightName(const qk::Spine* skeleton, int32_t carried);

    // Where the rules put the butterfly: during a released flight it flies there.
    void setTilePosition(const eng::Vec2& at) override;

protected:
    TileButterfly() { _className = "TileButterfly"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    void playAnimation() override;
    void standAnimation() override { loopStand("stand"); }
    bool onAnimationEnded(Animation& front) override;

private:
    const ButterflyPlayer& butterfly() const { return static_cast<const ButterflyPlayer&>(player()); }
    void addAttach(int32_t carried, AnimalTypeConfig color);
    void removeAttach();
    void arrive();

    bool _released = false;
    bool _flying = false;
    eng::WeakRef<eng::Node> _trail;
};
