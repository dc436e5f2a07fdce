#include "board/settle/CollectFloorState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

bool caught(const GameItemData* cell) {
    if (cell->none() || cell->empty() || !cell->isAvailable()) return false;
    const GameItem* floor = cell->layer(CollectFloor);
    const int32_t color = cell->item.color;
    if (!floor || color < AnimalColor1 || color > AnimalColor6) return false;
    if (cell->hasAny({Dandelion, CrystalBottle, Locker}) || cell->hasChest() || !cell->has(Furball)) return false;
    return floor->kind == CollectFloor - 1 + color;
}

} // namespace

void CollectFloorState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void CollectFloorState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

bool CollectFloorState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell) continue;
        // The collect may leave the furball where it is: the piece carries the
        // mark until it no longer sits caught, so one catch is taken once.
        if (!caught(cell)) {
            cell->coveredKinds.erase(CollectFloor);
            continue;
        }
        if (cell->coveredKinds.count(CollectFloor) == 0) cells.push_back(cell);
    }
    return !cells.empty();
}

int32_t CollectFloorState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        cell->coveredKinds.insert(CollectFloor);
        auto action = GameBoardActionDataSet::create(BoardActionCollectFloor,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
