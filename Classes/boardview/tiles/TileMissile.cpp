#include "boardview/tiles/TileMissile.h"

#include "eng/Create.h"

TileMissile* TileMissile::create(TileConst kind, AnimalTypeConfig color) {
    return eng::finishCreate(new TileMissile(), [&](TileMissile* t) { return t->initTile(kind, color, {}); });
}

bool TileMissile::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) {
    if (kind != Missile && kind != MissileColumn) return false;
    return TileSprite::initTile(kind, color, ints);
}
