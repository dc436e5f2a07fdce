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

private:
    ColorBombPlayer& bomb() const { return static_cast<ColorBombPlayer&>(player()); }
};
