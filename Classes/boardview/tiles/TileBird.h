#pragma once

#include <vector>

#include "board/tiles/ColorBombPlayer.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Ref.h"

namespace qk {
class Spine;
}

// Colour bomb: a single bomb spreads over its colour, two send a wave.
class TileBird : public TileSprite {
public:
    static constexpr float kRayUnit = 500.f;
    static constexpr int kSelectOrder = 41;
    static constexpr int kTransformOrder = 42;
    static constexpr int kSwingTag = 57;

    static TileBird* create(AnimalTypeConfig color);
    using TileSprite::onLogicUpdate;

    void boom() { bomb().boom(); }
    const std::vector<IntCoord>& targets() const { return bomb().targets(); }
    int32_t stage() const { return bomb().stage(); }
    size_t waveLeft() const { return bomb().waveLeft(); }
    // Rays drawn and "select" marks still shown by the spread playing.
    size_t raysDrawn() const { return _rays; }
    size_t marksShown() const;

    // The swing of a reached piece: to +-a and back past the rest, for ever.
    static void _swing(eng::Node* piece);

protected:
    TileBird() { _className = "TileBird"; }
    friend struct TileFactory;

    void initialize() override { _spine.files[State::Stand] = "powergem"; }
    void playAnimation() override;
    void standAnimation() override { loopStand("ball_stand"); }
    void onLogicUpdate(Animation& front, float dt) override;
    bool onAnimationEnded(Animation& front) override;
    // The skeleton's part of the explosion; the rules keep its timing.
    void drawBroken(Animation& front);

private:
    ColorBombPlayer& bomb() const { return static_cast<ColorBombPlayer&>(player()); }
    void shoot(GameBoardLogic* logic, const IntCoord& target, int32_t partner);
    void reach(GameBoardLogic* logic, const IntCoord& target, int32_t partner);
    void releaseSpread(Animation& front);
    // Magic lamps the rules have hit stop their actions and rest again.
    void settleLamps(GameBoardLogic* logic);
    // The mark plays "dead" and leaves.
    static void markDead(qk::Spine* mark);
    void endSpread();

    size_t _rays = 0;
    size_t _settled = 0;
    bool _released = false;
    bool _spreading = false;
    std::vector<eng::WeakRef<qk::Spine>> _marks;
    std::vector<eng::WeakRef<eng::Node>> _swinging;
};
