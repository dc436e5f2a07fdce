#include "board/settle/CrownState.h"

#include <functional>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

constexpr int32_t kCrownScore = 10;

bool standsFree(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(Crown) && !cell->has(CrystalBottle) && !cell->hasChest();
}

} // namespace

bool CrownState::ByCoord::operator()(const GameItemData* a, const GameItemData* b) const {
    if (a->coord < b->coord) return true;
    return !(b->coord < a->coord) && std::less<const GameItemData*>()(a, b);
}

void CrownState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void CrownState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

bool CrownState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell) continue;
        // A break that left the crown standing must not go again while it
        // stays free; the mark travels with the crown.
        if (!standsFree(cell)) {
            cell->coveredKinds.erase(Crown);
            continue;
        }
        if (cell->coveredKinds.count(Crown) == 0) cells.insert(cell);
    }
    return !cells.empty();
}

int32_t CrownState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        cell->coveredKinds.insert(Crown);
        logic->addScoreAction(cell, kCrownScore, 1.f);
        auto action = GameBoardActionDataSet::create(BoardActionCrownBreak,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
