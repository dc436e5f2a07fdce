#pragma once

#include <vector>

#include "board/tiles/ColorBombPlayer.h"
#include "boardview/tiles/TileSprite.h"

// Colour bomb: a single bomb spreads over its colour, two send a wave.
class TileBird : public TileSprite {
public:
    static TileBird* create(AnimalTypeConfig color);

    void boom() { bomb().boom(); }
    const std::vector<IntCoord>& targets() const { return bomb().targets(); }
    int32_t stage() const { return bomb().stage(); }
    size_t waveLeft() const { return bomb().waveLeft(); }

protected:
    TileBird() { _className = "TileBird"; }
    friend struct TileFactory;

    void initialize() override { _spine.files[State::Stand] = "powergem"; }
    void playAnimation() override;
    void standAnimation() override { loopStand("ball_stand"); }
    // The skeleton's part of the explosion; the rules keep its timing.
    void drawBroken(Animation& front);

private:
    ColorBombPlayer& bomb() const { return static_cast<ColorBombPlayer&>(player()); }
};
