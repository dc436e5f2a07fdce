#include "boardview/tiles/TileButterfly.h"

TileButterfly* TileButterfly::create(AnimalTypeConfig color) {
    return static_cast<TileButterfly*>(TileSprite::create(Butterfly, color));
}
