#include "board/settle/FlipFloorState.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

void FlipFloorState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = play();
    if (pending == 0) nextState();
}

void FlipFloorState::onExit() {
    BaseStableState::onExit();
    next = nullptr;
}

void FlipFloorState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending != 0) return;
    nextState();
    if (logic) logic->setNeedCheckFalling(false);
}

int32_t FlipFloorState::play() {
    if (!logic) return 0;
    if (counted < 0) {
        // The whole board, not only the view: a tall board may hold its
        // floors further down.
        counted = 0;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->has(FlipFloor)) ++counted;
    }
    if (counted == 0) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !cell->has(FlipFloor)) continue;
        cell->flip();
        auto action = GameBoardActionDataSet::create(BoardActionFlipFloor,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    return queued;
}
