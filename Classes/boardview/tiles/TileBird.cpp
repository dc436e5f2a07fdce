#include "boardview/tiles/TileBird.h"

#include "eng/Create.h"

TileBird* TileBird::create(AnimalTypeConfig color) {
    return eng::finishCreate(new TileBird(), [&](TileBird* t) { return t->initTile(Bird, color, {}); });
}
