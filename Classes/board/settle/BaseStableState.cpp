/*
 * Carries the bookkeeping that settle states share: the links to machine and board, the count of
 * queued actions still running, and the successor picked by the machine. An action made by
 * queueAction reports its end through onComplete, which lowers pending. Raising pending is left to
 * the caller, as queueAction does not touch it.
 */
#include "board/settle/BaseStableState.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/settle/StableStateMachine.h"

void BaseStableState::init(StableStateMachine* owner) {
    machine = owner;
    logic = owner ? owner->getLogic() : nullptr;
}

void BaseStableState::onEnter() {
    pending = 0;
    // A hold from an earlier chain must not outlive it.
    stopped = false;
}

void BaseStableState::onExit() { pending = 0; }

void BaseStableState::onComplete() {
    // A completion may arrive after onExit has zeroed the count; the floor keeps it from going
    // negative.
    if (pending > 0) pending -= 1;
}

BaseStableState* BaseStableState::getNextState() { return next; }

void BaseStableState::stopUpdate() { stopped = true; }

BaseStableState* BaseStableState::nextState() {
    next = machine ? machine->getNextState(this) : nullptr;
    return next;
}

bool BaseStableState::isMatched() { return false; }

bool BaseStableState::countedOnce(TileConst layer) {
    if (!logic) return false;
    // The negative start value tells "not counted" from a count of zero, so a level without the
    // layer is scanned once too.
    if (counted < 0) {
        counted = 0;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->has(layer)) ++counted;
    }
    return counted != 0;
}

GameBoardActionDataSet* BaseStableState::queueAction(GameItemActionType type, float budget, const IntCoord& first,
                                                     const IntCoord& second) {
    if (!logic) return nullptr;
    auto action = GameBoardActionDataSet::create(type, budget, first, second);
    if (!action) return nullptr;
    action->callback = [this]() { onComplete(); };
    return logic->actionArray.push(ActionListGeneral, std::move(action));
}
