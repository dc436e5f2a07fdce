/*
 * Answers questions about a level's cells, kept as one flat list in row order: what lies at a
 * position, whether and how often a kind occurs, how many positions are covered. Lookups and
 * numbersOfUsed convert between index and position through size.width, so tiles and size must
 * change together. Range and list counts add up count(k), one pass over the cells per kind.
 */
#include "board/model/GameTileBook.h"

#include <set>
#include <utility>

void GameTileBook::clear() {
    tiles.clear();
    size = IntSize();
}

GameTile* GameTileBook::at(int row, int column) {
    return const_cast<GameTile*>(static_cast<const GameTileBook*>(this)->at(row, column));
}

const GameTile* GameTileBook::at(int row, int column) const {
    // Signs are tested before the casts below, where a negative value would turn huge. With width
    // 9, row 2 and column 3 give index 21.
    if (row < 0 || column < 0 || column >= size.width || row >= size.height) return nullptr;
    const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(size.width) +
                          static_cast<std::size_t>(column);
    return i < tiles.size() ? &tiles[i] : nullptr;
}

bool GameTileBook::hasAny(int k) const {
    for (const GameTile& t : tiles)
        if (t.hasAny(k)) return true;
    return false;
}

bool GameTileBook::hasAny(int a, int b) const {
    for (const GameTile& t : tiles)
        if (t.hasAny(a, b)) return true;
    return false;
}

int GameTileBook::count(int k) const {
    int n = 0;
    for (const GameTile& t : tiles)
        if (t.hasAny(k)) ++n;
    return n;
}

int GameTileBook::count(int a, int b) const {
    int n = 0;
    // A cell holding two kinds of the range counts twice. Clamping to the valid kinds keeps a wide
    // range from looping needlessly.
    for (int k = a < 0 ? 0 : a; k <= b && k < GameTile::kKinds; ++k) n += count(k);
    return n;
}

int GameTileBook::count(std::initializer_list<int> kinds) const {
    int n = 0;
    for (int k : kinds) n += count(k);
    return n;
}

int GameTileBook::count(std::initializer_list<GameTile::Range> ranges) const {
    int n = 0;
    for (const GameTile::Range& r : ranges) n += count(r.first, r.second);
    return n;
}

int GameTileBook::numbersOfUsed() const {
    if (size.width <= 0) return 0;
    const int width = size.width;
    const int height = size.height;
    // A set, so a position that is both a board cell and under a rafflesia counts once.
    std::set<std::pair<int, int>> used;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const GameTile& t = tiles[i];
        if (!t.isCell()) continue;
        // Rows follow the book's own width: boards are not always 9 wide.
        const int row = static_cast<int>(i / static_cast<std::size_t>(width));
        const int column = static_cast<int>(i % static_cast<std::size_t>(width));
        used.emplace(row, column);
        if (!t.hasAny(Rafflesia, Rafflesia + 5)) continue;
        for (const auto& d : {std::make_pair(0, 1), std::make_pair(1, 0), std::make_pair(1, 1)}) {
            const int r = row + d.first, c = column + d.second;
            if (r < height && c < width) used.emplace(r, c);
        }
    }
    return static_cast<int>(used.size());
}
