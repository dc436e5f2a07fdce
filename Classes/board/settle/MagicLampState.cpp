#include "board/settle/MagicLampState.h"

#include <functional>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

bool opened(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(MagicLamp) && cell->item.level == 0;
}

} // namespace

bool MagicLampState::ByCoord::operator()(const GameItemData* a, const GameItemData* b) const {
    if (a->coord < b->coord) return true;
    return !(b->coord < a->coord) && std::less<const GameItemData*>()(a, b);
}

void MagicLampState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void MagicLampState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

void MagicLampState::onSleep() {
    if (!fired || !logic) return;
    for (GameItemData* cell : logic->itemBook.page)
        if (cell && cell->coveredKinds.erase(MagicLamp) != 0) cell->item.level = 0;
    fired = false;
}

bool MagicLampState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !opened(cell) || cell->coveredKinds.count(MagicLamp) != 0) continue;
        cell->coveredKinds.insert(MagicLamp);
        cells.insert(cell);
    }
    return !cells.empty();
}

int32_t MagicLampState::play() {
    if (!logic) return 0;
    fired = true;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        auto action = GameBoardActionDataSet::create(BoardActionMagicLampRelease,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
