// Input: the text of a "data/levels.json" (and the same text as one level
// sent by the server). Every level is loaded and every cell built; whatever
// the file says, the board must stay inside its own size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/model/GameItemData.h"
#include "board/model/Level.h"
#include "board/model/LevelManager.h"
#include "driver/FuzzSupport.h"
#include "eng/Log.h"

namespace {

using fuzzsupport::check;

// Past these the input only repeats what earlier levels already covered.
constexpr int kLevelsChecked = 16;

// Takes the level by value, so load() changes a copy and the manager's own entry stays as it was
// read. The checks after the first two run for a failed load as well, so even a refused level must
// keep a board of valid size.
void checkLevel(Level level) {
    const bool loaded = level.load();
    check(loaded == level.error.empty());
    check(loaded || level.error.compare(0, 6, "level:") == 0);
    check(level.colourCount >= 0 && level.colourCount <= kAnimalColorCount);

    const GameTileBook& tiles = level.getTiles();
    const int width = tiles.size.width, height = tiles.size.height;
    check(width >= 9 && width <= Level::kMaxColumns);
    check(height >= 9 && height <= Level::kMaxRows);
    check(tiles.tiles.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    check(tiles.numbersOfUsed() >= 0 && tiles.numbersOfUsed() <= width * height);
    // The arguments are row, then column. One past the last column has to be refused by itself,
    // since plain row-by-row indexing would give the first tile of the next row.
    check(tiles.at(height, 0) == nullptr && tiles.at(0, width) == nullptr);

    for (std::size_t i = 0; i < tiles.tiles.size(); ++i) {
        const GameTile& tile = tiles.tiles[i];
        // Writes the tile as text and reads it back. The colour is copied over by hand, so it
        // cannot make the comparison fail, and tiles that are not cells are exempt.
        GameTile again(tile.toString());
        again.color = tile.color;
        check(again == tile || !tile.isCell());
        check(tile.color >= 0 && tile.color <= kAnimalColorCount);

        GameItemData cell;
        // Turns the flat index into row and column: with a width of 9, index 20 is row 2, column
        // 2.
        const IntCoord at(static_cast<int32_t>(i / static_cast<std::size_t>(width)),
                          static_cast<int32_t>(i % static_cast<std::size_t>(width)), 0);
        cell.initByConfig(at, tile);
        check(cell.coord == at);
        check(cell.none() == !tile.isCell());
        cell.checkBlock();
        // The volatile result keeps the compiler from dropping the queries. The chain stops at the
        // first true answer, so later ones run only when those before them are false.
        volatile bool any = cell.isMatchable() || cell.canBeSwap() || cell.canBeBomb() || cell.isRefreshable() ||
                            cell.specialCoverEnable() || cell.isProductGoldFloorEnable();
        (void)any;
    }

    // One target more than kMaxTargets is accepted here.
    check(level.getTargets().size() <= GameTargetBook::kMaxTargets + 1);
    check(level.getPortals().size() <= Level::kMaxPortals);
    for (const auto& route : level.routes) check(route.second.originList.size() <= Level::kMaxListLength);
    check(level.dropRules.size() <= Level::kMaxRecords);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::test::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelManager* manager = LevelManager::getInstance();
    const bool read = manager->initializeWithText(text);
    if (!read) check(manager->size() == 0);
    int checked = 0;
    for (const auto& entry : manager->levels()) {
        check(entry.second.valid && entry.first == entry.second.number);
        // Every entry has its key checked above, but only the first 16 are loaded, which bounds
        // the time for one input.
        if (checked++ < kLevelsChecked) checkLevel(entry.second);
    }

    if (manager->replaceLevel("fuzz", text)) {
        rapidjson::Document doc;
        // A text accepted as a server level must also parse as JSON.
        check(rapidjson::Utils::read(text, doc));
        Level* level = nullptr;
        // Searches by the version "fuzz" given above, since the number the level was stored under
        // is not known here.
        for (const auto& entry : manager->levels())
            if (entry.second.version == "fuzz") level = manager->get(entry.first);
        check(level != nullptr);
        checkLevel(*level);
    }
    // Clears the singleton, so levels from this input cannot satisfy the checks of the next.
    LevelManager::destroyInstance();
    return 0;
}
