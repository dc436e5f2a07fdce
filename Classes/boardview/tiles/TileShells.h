#pragma once

#include "boardview/tiles/TileExplore.h"
#include "boardview/tiles/TileMovers.h"
#include "boardview/tiles/TilePieces.h"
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

TILE_VIEW_SHELL(TilePropsItemShuffle, TileSprite);
TILE_VIEW_SHELL(TilePropsItemRetreat, TileSprite);
TILE_VIEW_SHELL(TilePropsItemRefresh, TileSprite);
TILE_VIEW_SHELL(TilePropsSelect, TileSprite);
TILE_VIEW_SHELL(TilePropsTip, TileSprite);
TILE_VIEW_SHELL(TilePropsTipPowerful, TilePropsTip);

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
