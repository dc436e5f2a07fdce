#include "board/settle/BaseStableState.h"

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
    if (pending > 0) pending -= 1;
}

BaseStableState* BaseStableState::getNextState() { return next; }

void BaseStableState::stopUpdate() { stopped = true; }

BaseStableState* BaseStableState::nextState() {
    next = machine ? machine->getNextState(this) : nullptr;
    return next;
}

bool BaseStableState::isMatched() { return false; }
