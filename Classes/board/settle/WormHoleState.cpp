#include "board/settle/WormHoleState.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

void WormHoleState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = play();
    if (pending == 0) nextState();
}

void WormHoleState::onExit() {
    BaseStableState::onExit();
    next = nullptr;
}

void WormHoleState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending != 0) return;
    nextState();
    if (logic) logic->setNeedCheckFalling(false);
}

int32_t WormHoleState::play() {
    if (!logic) return 0;
    if (counted < 0) {
        counted = 0;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->has(WormHole)) ++counted;
    }
    if (counted == 0) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        const GameItem* hole = cell ? cell->layer(WormHole) : nullptr;
        if (!hole) continue;
        // An end the level never paired, or paired off the board, has nothing
        // to exchange with.
        const GameItemData* partner = logic->getCell(hole->offset(0));
        if (!partner || partner == cell) continue;
        auto action = GameBoardActionDataSet::create(BoardActionWormHoleSwap,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord,
                                                     partner->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    return queued;
}
