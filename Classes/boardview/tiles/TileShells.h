#pragma once

#include "boardview/tiles/TileExplore.h"
#include "boardview/tiles/TileMovers.h"
#include "boardview/tiles/TilePieces.h"
#include "boardview/tiles/TileProps.h"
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

#undef TILE_VIEW_SHELL
