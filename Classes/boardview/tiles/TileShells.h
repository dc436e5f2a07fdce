#pragma once

#include "boardview/tiles/TileSprite.h"

// The element views whose drawing is still to come: each is its own class
// already, so the factory hands out the class that will draw the kind. Each
// moves to a file of its own when it gets its look.
#define TILE_VIEW_SHELL(Name, Base)          \
    class Name : public Base {               \
    protected:                               \
        Name() { _className = #Name; }       \
        friend struct TileFactory;           \
    }

TILE_VIEW_SHELL(TileAnimal, TileSprite);
TILE_VIEW_SHELL(TileAddStep, TileAnimal);
TILE_VIEW_SHELL(TileBackground, TileSprite);
TILE_VIEW_SHELL(TileLocker, TileSprite);
TILE_VIEW_SHELL(TileRabbit, TileSprite);
TILE_VIEW_SHELL(TileRabbitHat, TileSprite);
TILE_VIEW_SHELL(TilePortal, TileSprite);
TILE_VIEW_SHELL(TileCoin, TileSprite);
TILE_VIEW_SHELL(TileLift, TileSprite);
TILE_VIEW_SHELL(TileDeskLamp, TileSprite);
TILE_VIEW_SHELL(TileSnow, TileSprite);
TILE_VIEW_SHELL(TileExplorePower, TileSprite);
TILE_VIEW_SHELL(TileWall, TileSprite);
TILE_VIEW_SHELL(TileFurball, TileSprite);
TILE_VIEW_SHELL(TileSpider, TileSprite);
TILE_VIEW_SHELL(TileCrystal, TileSprite);
TILE_VIEW_SHELL(TilePoison, TileSprite);
TILE_VIEW_SHELL(TileDigJewel, TileSprite);
TILE_VIEW_SHELL(TilePoisonBottle, TileSprite);
TILE_VIEW_SHELL(TileConveyorPortal, TileSprite);
TILE_VIEW_SHELL(TileWrap, TileSprite);
TILE_VIEW_SHELL(TileMagicLamp, TileSprite);
TILE_VIEW_SHELL(TileChameleon, TileSprite);
TILE_VIEW_SHELL(TileBattery, TileSprite);
TILE_VIEW_SHELL(TileWormHole, TileSprite);
TILE_VIEW_SHELL(TileIce, TileSprite);
TILE_VIEW_SHELL(TileGoldFloor, TileSprite);
TILE_VIEW_SHELL(TileDandelion, TileSprite);
TILE_VIEW_SHELL(TileCrystalBottle, TileDandelion);
TILE_VIEW_SHELL(TileDyeFloor, TileSprite);
TILE_VIEW_SHELL(TileConveyorFloor, TileSprite);
TILE_VIEW_SHELL(TileFlipFloor, TileSprite);
TILE_VIEW_SHELL(TileHoneyPuddle, TileSprite);
TILE_VIEW_SHELL(TileHoneyJar, TileSprite);
TILE_VIEW_SHELL(TileFence, TileSprite);
TILE_VIEW_SHELL(TileRafflesia, TileSprite);
TILE_VIEW_SHELL(TileExploreHero, TileSprite);
TILE_VIEW_SHELL(TileExplorePoint, TileSprite);
TILE_VIEW_SHELL(TileExploreFlag, TileSprite);
TILE_VIEW_SHELL(TileExploreRoad, TileSprite);
TILE_VIEW_SHELL(TileRock, TileSprite);
TILE_VIEW_SHELL(TileTarot, TileSprite);
TILE_VIEW_SHELL(TileChest, TileSprite);
TILE_VIEW_SHELL(TileBanger, TileSprite);
TILE_VIEW_SHELL(TileCrown, TileSprite);
TILE_VIEW_SHELL(TileMoss, TileSprite);
TILE_VIEW_SHELL(TileGun, TileSprite);
TILE_VIEW_SHELL(TileCollide, TileSprite);
TILE_VIEW_SHELL(TileCollideWrapWrap, TileSprite);
TILE_VIEW_SHELL(TileMixAnimal, TileSprite);
TILE_VIEW_SHELL(TilePropsItemShuffle, TileSprite);
TILE_VIEW_SHELL(TilePropsItemRetreat, TileSprite);
TILE_VIEW_SHELL(TilePropsItemRefresh, TileSprite);
TILE_VIEW_SHELL(TilePropsSelect, TileSprite);
TILE_VIEW_SHELL(TilePropsTip, TileSprite);
TILE_VIEW_SHELL(TilePropsTipPowerful, TilePropsTip);
TILE_VIEW_SHELL(TileStreak, TileSprite);

// The booster previews that aim with a picture pair.
class TilePropsItem : public TileSprite {
protected:
    TilePropsItem() { _className = "TilePropsItem"; }
    friend struct TileFactory;

    std::string _itemName;
    std::string _itemNameAlt;
};

TILE_VIEW_SHELL(TilePropsItemHammer, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemCross, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemBird, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemWrap, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemSwap, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemRandomCrossHammer, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemRandomGenerateMissle, TilePropsItem);
TILE_VIEW_SHELL(TilePropsItemRandomGenerateWrap, TilePropsItem);

#undef TILE_VIEW_SHELL
