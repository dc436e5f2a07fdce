#include "boardview/tiles/TileSprite.h"

#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileButterfly.h"
#include "boardview/tiles/TileMissile.h"
#include "eng/Create.h"

TileSprite* TileSprite::create(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) {
    switch (kind) {
    case Missile:
    case MissileColumn: return TileMissile::create(kind, color);
    case Bird: return TileBird::create(color);
    case Butterfly: return TileButterfly::create(color);
    default: break;
    }
    return eng::finishCreate(new TileSprite(), [&](TileSprite* t) { return t->initTile(kind, color, ints); });
}

bool TileSprite::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) {
    _player = TilePlayer::create(kind, color, ints);
    if (!_player) return false;
    _player->attach(this);
    return true;
}

void TileSprite::update(float dt) {
    if (_player->isLogicUpdating()) _player->onLogicUpdate(dt);
}

void TileSprite::setTicking(bool on) {
    if (on) {
        scheduleUpdate();
    } else {
        unscheduleUpdate();
    }
}

void TileSprite::removeTile() {
    if (!getParent()) return;
    // Leaving the parent may be the last reference; keep this alive until the
    // frame is over, since a scheduler call may still be on the stack.
    retain();
    autorelease();
    removeFromParent();
}
