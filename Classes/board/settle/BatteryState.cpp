/*
 * Defines when a battery is ready and how it is refilled, on top of the search in
 * ChargedElementState. The first entry of a battery's values is its charge counter: 0 means ready,
 * and rearm sets it back to the board's batteryCharge.
 */
#include "board/settle/BatteryState.h"

#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/hooks/BoardTile.h"
#include "board/rules/RuleHelpers.h"

BatteryState::BatteryState() : ChargedElementState(Battery, BoardActionBatteryBomb, kUntilDone) {}

bool BatteryState::charged(const GameItemData* cell) const {
    if (cell->none() || cell->empty() || !cell->isAvailable() || !cell->is(Battery)) return false;
    // A battery with no values yet is not ready.
    return !cell->item.values.empty() && cell->item.values[0] == 0;
}

void BatteryState::rearm(GameItemData* cell) {
    std::vector<int32_t>& values = cell->item.values;
    if (values.empty()) values.push_back(0);
    values[0] = logic->batteryCharge;
    if (!logic->boardView) return;
    if (BoardTile* tile = logic->boardView->tileAt(cell->coord, TileZOrderItem))
        tile->recover(BoardTileRequest().setLogic(logic));
}

bool BatteryState::isMatched() {
    // Counted over the whole board once: batteries below the view count too.
    if (logic && counted < 0) counted = logic->itemBook.count(Battery);
    // The base search is skipped here, so cells left from an earlier match must be dropped.
    if (counted == 0) {
        cells.clear();
        return false;
    }
    return ChargedElementState::isMatched();
}
