/*
 * Runs a state that plays on entry and asks for falling once its last action has ended, and gives
 * its subclasses a stable cell order and a once-per-readiness check.
 */
#include "board/settle/MatchedStableState.h"

#include <functional>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"

bool MatchedStableState::ByCoord::operator()(const GameItemData* a, const GameItemData* b) const {
    if (a->coord < b->coord) return true;
    // Cells with equal coordinates fall back to pointer order, so different cells never compare as
    // equal in a sorted set.
    return !(b->coord < a->coord) && std::less<const GameItemData*>()(a, b);
}

void MatchedStableState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void MatchedStableState::onComplete() {
    // With nothing pending, a stray completion must not restart falling.
    if (pending <= 0) return;
    BaseStableState::onComplete();
    if (pending == 0 && logic) logic->setNeedCheckFalling(false);
}

bool MatchedStableState::readyAgain(GameItemData* cell, TileConst kind, bool ready) {
    if (!ready) {
        cell->coveredKinds.erase(kind);
        return false;
    }
    return cell->coveredKinds.count(kind) == 0;
}
