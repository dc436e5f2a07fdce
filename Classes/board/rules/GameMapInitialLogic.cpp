#include "board/rules/GameMapInitialLogic.h"

#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "board/model/Level.h"

void GameMapInitialLogic::init(GameBoardLogic* logic, Level* level, unsigned) {
    if (!logic || !level) return;
    logic->batteryCharge = level->batteryCharge;
    logic->gunRotation = level->gunRotation;
    GameTileBook& tiles = level->getTiles();
    GameItemBook::CellPage& page = logic->itemBook.page;
    const size_t n = std::min(tiles.tiles.size(), page.items.size());
    for (size_t i = 0; i < n; ++i) {
        GameItemData* cell = page.items[i];
        if (cell) cell->initByConfig(page.coord(int(i)), tiles.tiles[i], logic);
    }
    // Pre-coloured pieces put their colours in play, ascending, once each.
    for (GameItemData* cell : page.items) {
        if (!cell || cell->kind != Animal || cell->has(Dandelion)) continue;
        const AnimalTypeConfig c = cell->item.color;
        if (c < AnimalColor1 || c > AnimalColor6) continue;
        if (std::find(logic->mapColors.begin(), logic->mapColors.end(), c) == logic->mapColors.end())
            logic->mapColors.push_back(c);
    }
    std::sort(logic->mapColors.begin(), logic->mapColors.end());
    logic->checkItemBlock();
}

void GameMapInitialLogic::initColorType(GameBoardLogic*, int) {}
