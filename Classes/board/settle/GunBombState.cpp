#include "board/settle/GunBombState.h"

#include <functional>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"

namespace {

bool loaded(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    return cell->is(Gun) && cell->item.level == 0;
}

} // namespace

bool GunBombState::ByCoord::operator()(const GameItemData* a, const GameItemData* b) const {
    if (a->coord < b->coord) return true;
    return !(b->coord < a->coord) && std::less<const GameItemData*>()(a, b);
}

void GunBombState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void GunBombState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

void GunBombState::onSleep() {
    if (!fired || !logic) return;
    for (GameItemData* cell : logic->itemBook.page)
        if (cell && cell->coveredKinds.erase(Gun) != 0) cell->item.level = GamePlayConfig::getTileMaxGrade(Gun);
    fired = false;
}

bool GunBombState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !loaded(cell) || cell->coveredKinds.count(Gun) != 0) continue;
        cell->coveredKinds.insert(Gun);
        cells.insert(cell);
    }
    return !cells.empty();
}

int32_t GunBombState::play() {
    if (!logic) return 0;
    fired = true;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        auto action = GameBoardActionDataSet::create(BoardActionGunShot,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
