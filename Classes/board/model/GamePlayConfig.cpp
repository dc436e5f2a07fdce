/*
 * One switch supplies the level at which cell building starts spiders, lamps and guns.
 */
#include "board/model/GamePlayConfig.h"

int32_t GamePlayConfig::getTileMaxGrade(TileConst kind) {
    switch (kind) {
    case Spider: return 2;
    case MagicLamp: return 3;
    case Dandelion: return 4;
    case CrystalBottle: return 4;
    case Gun: return 3;
    default: return -1;
    }
}
