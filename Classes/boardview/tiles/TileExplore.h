#pragma once

#include "boardview/tiles/TileSprite.h"

namespace skel {
class TrackEntry;
} // namespace skel

class GameItemData;

// The hero who walks the road of an explore level (220, and 221 its second form).
class TileExploreHero : public TileSprite {
public:
    static constexpr float kIdleSeconds = 9.f;
    static constexpr int32_t kStateAttack = 19;
    static constexpr int32_t kStateMoving = 20;
    static constexpr int32_t kStateSpurt = 21;
    static constexpr int32_t kStateAfterGoal = 22;
    static constexpr int32_t kStateBreak = 23;

    // The road cell or goal after c; null when there is none.
    static GameItemData* getNext(GameBoardLogic* logic, const IntCoord& c);
    // 1 right, -1 left.
    static int32_t getFaceDirection(GameBoardLogic* logic, const IntCoord& c);
    static bool checkFinishing(const GameItemData* cell);
    static bool hasBarrier(const GameItemData* cell);
    static int32_t barrierLevel(const GameItemData* cell);

    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    void update(float dt) override;
    // The idle clock keeps it ticking once it stands on the board.
    void setTicking(bool on) override { TileSprite::setTicking(on || _standing); }

    int32_t face() const { return _face; }
    bool finished() const { return _finished; }
    // What the last walk step played: 19 to 22, or 1 when there was no next cell.
    int32_t lastStep() const { return _step; }

protected:
    TileExploreHero() { _className = "TileExploreHero"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    bool mergeAnimation(Animation& request) override;
    void standAnimation() override;
    // A walk step: the animation of the step, the hero moving onto the next cell.
    void walk(Animation& front);
    // The hero moves onto the next cell after the delay, over the step's
    // time in the entry's animation; the piece there takes the hero's place
    // (on a break-through only from a chain or a chest).
    void runMoveAction(GameBoardLogic* logic, const IntCoord& next, skel::TrackEntry* entry, float delay,
                       bool breakThrough);

    int32_t _face = 1;
    bool _finished = false;
    float _idle = kIdleSeconds;
    int32_t _step = 0;
    bool _standing = false;
};

// The power gem whose match sends the hero a step.
class TileExplorePower : public TileSprite {
public:
    // Where the power lands on the hero.
    eng::Vec2 destination(const TileSprite* hero) const;

protected:
    TileExplorePower() { _className = "TileExplorePower"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    void playAnimation() override;
    void standAnimation() override;
    void shineAnimation(int n) override;
    // The view of the hero (220 or 221) on the board view; null when none.
    static TileSprite* findHero(GameBoardLogic* logic);
};

// The road, start and goal signs: they play no request, completing each at once.
class TileExploreSign : public TileSprite {
protected:
    void playAnimation() override;
};

class TileExploreRoad : public TileExploreSign {
public:
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;

protected:
    TileExploreRoad() { _className = "TileExploreRoad"; }
    friend struct TileFactory;

    void initialize() override { _spine.files[State::Stand] = "path_belt"; }
    void standAnimation() override { loopStand(format("conveyor%d_stand", _property.type)); }
};

class TileExplorePoint : public TileExploreSign {
protected:
    TileExplorePoint() { _className = "TileExplorePoint"; }
    friend struct TileFactory;

    void initialize() override { _spine.files[State::Stand] = "path_sf"; }
    void standAnimation() override { loopStand(_property.type == 223 ? "goal_stand2" : "start_stand2"); }
};

class TileExploreFlag : public TileExploreSign {
protected:
    TileExploreFlag() { _className = "TileExploreFlag"; }
    friend struct TileFactory;

    void initialize() override { _spine.files[State::Stand] = "path_sf"; }
    void standAnimation() override { loopStand(_property.type == 225 ? "goal_stand" : "start_stand"); }
};
