#pragma once

#include <vector>

#include "boardview/tiles/TileSprite.h"

class BoardViewHooks;
namespace eng {
class FiniteTimeAction;
}

// The rabbit that the hat collects.
class TileRabbit : public TileSprite {
public:
    // 1 or 0: which of the two looks it has.
    int32_t variant() const { return _variant; }

protected:
    TileRabbit() { _className = "TileRabbit"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    void standAnimation() override;
    void enterAnimation(float delay, float duration, const Callback& callback) override;

    int32_t _variant = 1;
};

class TileRabbitHat : public TileSprite {
protected:
    TileRabbitHat() { _className = "TileRabbitHat"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    void standAnimation() override;
};

// The portals pieces fall through (11 entrance, 12 exit).
class TilePortal : public TileSprite {
protected:
    TilePortal() { _className = "TilePortal"; }
    friend struct TileFactory;

    void initialize() override;
    void layout() override;
    void playAnimation() override;
    bool mergeAnimation(Animation& request) override;
    void standAnimation() override;
};

// The portals of the conveyor belts (52, 53); a linked pair shares one look.
class TileConveyorPortal : public TileSprite {
public:
    static int32_t ANIMATION_INDEX;
    // The turn (in quarter turns) for the conveyor floor kind under the portal kind.
    static int32_t quarterTurns(TileConst portal, TileConst floor);

    int32_t getAnimationIndex() const { return _animationIndex; }
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;

protected:
    TileConveyorPortal() { _className = "TileConveyorPortal"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    void standAnimation() override;
    // The next index: the counter plus one, kept within the skeleton's looks.
    int32_t newIndex() const;

    int32_t _animationIndex = 0;
};

// Moves a cell's contents from its entrance to its exit (86, 87).
class TileWormHole : public TileSprite {
public:
    // The layers whose views travel with the main piece.
    static const std::vector<int>& travelLayers();

protected:
    TileWormHole() { _className = "TileWormHole"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    void standAnimation() override;
    // Takes the views of the cell out (in) or shows them at the exit (out) over the duration.
    eng::FiniteTimeAction* createAction(BoardViewHooks* view, const IntCoord& cell, bool out, float duration);

    std::vector<eng::RefPtr<TileSprite>> _transit;
};
