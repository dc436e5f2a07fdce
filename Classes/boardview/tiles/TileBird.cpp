#include "boardview/tiles/TileBird.h"

TileBird* TileBird::create(AnimalTypeConfig color) { return static_cast<TileBird*>(TileSprite::create(Bird, color)); }
