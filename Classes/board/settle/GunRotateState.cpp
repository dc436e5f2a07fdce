#include "board/settle/GunRotateState.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

void GunRotateState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = play();
    if (pending == 0) nextState();
}

void GunRotateState::onExit() {
    BaseStableState::onExit();
    next = nullptr;
}

void GunRotateState::onComplete() {
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending != 0) return;
    nextState();
    if (logic) logic->setNeedCheckFalling(false);
}

int32_t GunRotateState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->none() || cell->empty() || !cell->is(Gun)) continue;
        auto action = GameBoardActionDataSet::create(BoardActionGunRotation,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->callback = [this]() { onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    return queued;
}
