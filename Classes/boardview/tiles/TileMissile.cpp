#include "boardview/tiles/TileMissile.h"

TileMissile* TileMissile::create(TileConst kind, AnimalTypeConfig color) {
    if (kind != Missile && kind != MissileColumn) return nullptr;
    return static_cast<TileMissile*>(TileSprite::create(kind, color));
}
