#include "boardview/tiles/TileButterfly.h"

#include "eng/Create.h"

TileButterfly* TileButterfly::create(AnimalTypeConfig color) {
    return eng::finishCreate(new TileButterfly(), [&](TileButterfly* t) { return t->initTile(Butterfly, color, {}); });
}
