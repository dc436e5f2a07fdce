#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "board/model/GameTile.h"
#include "board/model/IntCoord.h"

// The cell sets of a level, row by row from the top, left to right.
class GameTileBook {
public:
    std::vector<GameTile> tiles;
    // Width = cells per row, height = rows; width x height == tiles.size()
    // once the level loader has filled it.
    IntSize size;

    bool empty() const { return tiles.empty(); }
    void clear();

    // Null off the book.
    GameTile* at(int row, int column);
    const GameTile* at(int row, int column) const;

    bool hasAny(int k) const;
    bool hasAny(int a, int b) const;
    // Cell sets holding k; for a range the sum over its kinds.
    int count(int k) const;
    int count(int a, int b) const;
    int count(std::initializer_list<int> kinds) const;
    int count(std::initializer_list<GameTile::Range> ranges) const;

    // Board positions covered by board cells; a rafflesia (211 to 216) also
    // covers the cells right of, below and below-right of its own, where
    // those are on the board.
    int numbersOfUsed() const;
};
