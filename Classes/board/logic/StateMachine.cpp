#include "board/logic/StateMachine.h"

#include "board/logic/GameBoardLogic.h"

void GameState::init(StateMachine* owner) {
    machine = owner;
    logic = owner ? owner->logic() : nullptr;
    view = logic ? logic->boardView : nullptr;
}

StateMachine* StateMachine::create(GameBoardLogic* logic) { return new StateMachine(logic); }

StateMachine::StateMachine(GameBoardLogic* logic) : _logic(logic) {
    // Built in this order: falling-and-matching, waiting, swap, booster use.
    installState(FallingMatch, std::unique_ptr<GameState>(new FallingMatchState()));
    installState(Waiting, std::unique_ptr<GameState>(new WaitingState()));
    installState(Swap, std::unique_ptr<GameState>(new SwapState()));
    installState(UseProp, std::unique_ptr<GameState>(new UsePropState()));
}

StateMachine::~StateMachine() { _current = nullptr; }

void StateMachine::initState() { changeState(getState(FallingMatch)); }

void StateMachine::changeState(GameState* state) {
    if (!state) return;
    if (_current) _current->onExit();
    _current = state;
    _current->onEnter();
}

void StateMachine::update(float dt) {
    if (!_current) return;
    GameState* next = _current->nextState;
    changeState(next);
    _current->update(dt);
}

void StateMachine::afterRefreshStable() {
    if (_current) _current->afterRefreshStable();
}

void StateMachine::onBoardStableBegan() {
    if (_current) _current->onBoardStableBegan();
}

void StateMachine::onBoardStableEnded() {
    if (_current) _current->onBoardStableEnded();
}

void StateMachine::onSwapBegan() {
    if (_current) _current->onSwapBegan();
}

GameState* StateMachine::getState(Slot slot) const {
    return slot >= 0 && slot < SlotCount ? _states[size_t(slot)].get() : nullptr;
}

WaitingState* StateMachine::getWaitingState() const { return static_cast<WaitingState*>(getState(Waiting)); }
SwapState* StateMachine::getSwapState() const { return static_cast<SwapState*>(getState(Swap)); }
FallingMatchState* StateMachine::getFallingMatchState() const {
    return static_cast<FallingMatchState*>(getState(FallingMatch));
}
UsePropState* StateMachine::getUsePropState() const { return static_cast<UsePropState*>(getState(UseProp)); }

bool StateMachine::installState(Slot slot, std::unique_ptr<GameState> state) {
    if (!state || slot < 0 || slot >= SlotCount) return false;
    GameState* raw = state.get();
    const bool fits = (slot == Waiting && dynamic_cast<WaitingState*>(raw)) ||
                      (slot == Swap && dynamic_cast<SwapState*>(raw)) ||
                      (slot == FallingMatch && dynamic_cast<FallingMatchState*>(raw)) ||
                      (slot == UseProp && dynamic_cast<UsePropState*>(raw));
    if (!fits) return false;
    raw->init(this);
    std::unique_ptr<GameState>& place = _states[size_t(slot)];
    if (place && _current == place.get()) _current = raw;
    // Requests that pointed at the old state now point at the new one.
    for (auto& other : _states)
        if (place && other && other->nextState == place.get()) other->nextState = raw;
    place = std::move(state);
    return true;
}
