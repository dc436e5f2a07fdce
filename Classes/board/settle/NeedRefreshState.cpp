/*
 * Ends the after-move chain by making sure the board has a move. If no reshuffle is needed the
 * board logic is told at once; otherwise the pieces are rearranged, a notice is shown and the
 * flights are counted until the last one reports the end.
 */
#include "board/settle/NeedRefreshState.h"

#include <memory>

#include "board/hooks/GameBoardDelegate.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/RefreshItemLogic.h"

void NeedRefreshState::onEnter() {
    BaseStableState::onEnter();
    completed = 0;
    expected = 0;
    next = nullptr;
    if (!logic) return;
    if (!RefreshItemLogic::checkNeedRefresh(logic)) {
        logic->refreshComplete();
        return;
    }
    // When no reshuffle works, a level whose targets are met still ends normally; otherwise it
    // fails, and refreshComplete is not called.
    if (!RefreshItemLogic::tryRefresh(logic)) {
        if (logic->targetBook.finished(logic->score)) {
            if (logic->mode) logic->mode->levelOver = true;
            logic->refreshComplete();
        } else {
            logic->setGamePlayStatus(GamePlayStatusFailed);
        }
        return;
    }
    // The pieces fly once the notice has shown. The turn ends with the last
    // flight: the general list only runs while falling and matching.
    if (!logic->delegate) return flyPieces();
    const std::weak_ptr<void> alive = logic->aliveToken();
    logic->delegate->showRefreshNotice([this, alive]() {
        // The token is tested first, so no member is read once the board's token has expired.
        if (!alive.expired() && logic) flyPieces();
    });
}

void NeedRefreshState::flyPieces() {
    expected = RefreshItemLogic::runRefreshAction(logic, false, [this]() { refreshComplete(); });
    // Without flights no callback would ever come, so the turn is ended here.
    if (expected <= 0) logic->refreshComplete();
}

void NeedRefreshState::onExit() {
    BaseStableState::onExit();
    completed = 0;
    expected = 0;
    next = nullptr;
}

void NeedRefreshState::refreshComplete() {
    completed += 1;
    if (completed == expected && logic) logic->refreshComplete();
}
