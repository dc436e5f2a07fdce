#include "board/settle/BatteryState.h"

#include <functional>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "boardview/tiles/TileSprite.h"

namespace {

bool charged(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable() || !cell->is(Battery)) return false;
    return !cell->item.values.empty() && cell->item.values[0] == 0;
}

} // namespace

bool BatteryState::ByCoord::operator()(const GameItemData* a, const GameItemData* b) const {
    if (a->coord < b->coord) return true;
    return !(b->coord < a->coord) && std::less<const GameItemData*>()(a, b);
}

void BatteryState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void BatteryState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

void BatteryState::onSleep() {
    if (!fired || !logic) return;
    for (GameItemData* cell : logic->itemBook.page) {
        if (!cell || cell->coveredKinds.erase(Battery) == 0) continue;
        std::vector<int32_t>& values = cell->item.values;
        if (values.empty()) values.push_back(0);
        values[0] = logic->batteryCharge;
        if (!logic->boardView) continue;
        if (TileSprite* tile = logic->boardView->getTileSprite(cell->coord, TileZOrderItem))
            tile->recover(TileSprite::Animation().setLogic(logic));
    }
    fired = false;
}

bool BatteryState::isMatched() {
    cells.clear();
    if (!logic) return false;
    // Counted over the whole board once: batteries below the view count too.
    if (counted < 0) counted = logic->itemBook.count(Battery);
    if (counted == 0) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !charged(cell) || cell->coveredKinds.count(Battery) != 0) continue;
        cell->coveredKinds.insert(Battery);
        cells.insert(cell);
    }
    return !cells.empty();
}

int32_t BatteryState::play() {
    if (!logic) return 0;
    fired = true;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        auto action = GameBoardActionDataSet::create(BoardActionBatteryBomb, -1.f, cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
