#pragma once

#include <cstdint>

#include "board/model/BoardConstants.h"

// Fixed per-kind numbers of the board elements.
class GamePlayConfig {
public:
    // Highest level of a levelled element kind, -1 for any other kind.
    static int32_t getTileMaxGrade(TileConst kind);

    // View layers of the rabbit hat and of the portal ends.
    static TileZOrder getRabbitHatItemType() { return TileZOrderRabbitHat; }
    static TileZOrder getPassEnterItemType() { return TileZOrderPortalEnter; }
    static TileZOrder getPassExitItemType() { return TileZOrderPortalExit; }
};
