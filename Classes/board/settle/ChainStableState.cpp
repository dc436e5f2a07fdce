#include "board/settle/ChainStableState.h"

#include "board/logic/GameBoardLogic.h"

void ChainStableState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = start();
    if (pending == 0) nextState();
}

void ChainStableState::onExit() {
    BaseStableState::onExit();
    next = nullptr;
}

void ChainStableState::onComplete() {
    // A late callback after the chain moved on must not finish it twice.
    if (pending <= 0) return;
    countDown();
}

void ChainStableState::countDown() {
    BaseStableState::onComplete();
    if (pending == 0) finish();
}

void ChainStableState::finish() {
    nextState();
    if (logic) logic->setNeedCheckFalling(false);
}
