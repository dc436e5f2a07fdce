#include "board/logic/StateMachine.h"

#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/StableStateMachine.h"
#include "eng/AudioEngine.h"

namespace {

const char* const kSwapBackSound = "sounds/battle_nochange.mp3";
const char* const kMoveParticle = "element_move";
constexpr int kMoveParticleZ = -1;
// Layers whose tile view travels with a swapped piece, first found wins.
constexpr int kMovedLayers[] = {TileZOrderItem, TileZOrderChest, TileZOrderCrystalBottle};
// The border layer facing the first cell, by the side of the second cell.
constexpr int kFacingBorder[] = {TileZOrderBorderBottom, TileZOrderBorderTop, TileZOrderBorderRight,
                                 TileZOrderBorderLeft};

TileSprite* movedTile(GameBoardView* view, const IntCoord& c) {
    for (int layer : kMovedLayers)
        if (TileSprite* tile = view->getTileSprite(c, layer)) return tile;
    return nullptr;
}

// The border that held the swap shows itself.
void activeBorder(GameBoardView* view, const IntCoord& a, const IntCoord& b) {
    const int d = a.toward(b);
    if (d < TileSideTop || d > TileSideRight) return;
    TileSprite* border = view->getTileSprite(a, TileZOrderBorder + d);
    if (!border) border = view->getTileSprite(b, kFacingBorder[d]);
    if (border) view->activeTileSprite(border);
}

} // namespace

void GameState::init(StateMachine* owner) {
    machine = owner;
    logic = owner ? owner->logic() : nullptr;
    view = logic ? logic->boardView : nullptr;
}

// ---- waiting ----

void WaitingState::onEnter() {
    nextState = nullptr;
    if (logic) logic->startWaitingOperation();
}

void WaitingState::onExit() {
    if (logic) logic->stopWaitingOperation();
    nextState = nullptr;
}

void WaitingState::onSwapBegan() {
    if (logic) logic->stopWaitingOperation();
    nextState = machine ? machine->getSwapState() : nullptr;
}

// ---- swap ----

void SwapState::onEnter() { nextState = nullptr; }

void SwapState::onExit() { nextState = nullptr; }

void SwapState::update(float) {
    if (!logic) return;
    // A step may erase or replace actions, or queue new ones (which start
    // next frame): walk what the list held, skipping actions gone meanwhile.
    std::vector<std::pair<GameBoardActionDataSet*, std::weak_ptr<const void>>> walk;
    for (const auto& slot : logic->actionArray.swap())
        if (slot) walk.emplace_back(slot.get(), slot->lifetime());
    for (auto& entry : walk) {
        if (entry.second.expired()) continue;
        if (!runSwapActionLogic(logic, entry.first)) continue;
        if (entry.second.expired()) continue;
        runSwapActionView(logic->boardView, entry.first);
    }
}

bool SwapState::runSwapActionLogic(GameBoardLogic* board, GameBoardActionDataSet* action) {
    if (!board || !action) return false;
    if (action->isRunning()) {
        action->budget -= 1;
        if (action->budget <= -1) action->state = ActionStateFinished;
    }
    if (!action->isFinished()) return true;
    const auto life = action->lifetime();
    switch (action->type) {
    case BoardActionSwap:
        action->runCallback();
        if (!life.expired()) board->actionArray.erase(action);
        break;
    case BoardActionSwapBack:
    case BoardActionSwapRefused:
        // Neither uses a move: the player is asked again.
        board->actionArray.erase(action);
        nextState = machine ? machine->getWaitingState() : nullptr;
        break;
    default:
        // A stray type would hold the turn for ever.
        board->actionArray.erase(action);
        break;
    }
    return false;
}

void SwapState::runSwapActionView(GameBoardView* view, GameBoardActionDataSet* action) {
    if (!action || !action->isWaiting()) return;
    action->state = ActionStateRunning;
    switch (action->type) {
    case BoardActionSwapRefused:
        runSwapItemActionFun(view, action);
        break;
    case BoardActionSwapBack:
        runSwapItemActionWithDuration(view, action, GameBoardView::getActionTime(action->budget), true);
        eng::AudioEngine::play2d(kSwapBackSound);
        break;
    case BoardActionSwap:
        runSwapItemActionWithDuration(view, action, GameBoardView::getActionTime(kSwapFrames), false);
        break;
    default:
        break;
    }
}

void SwapState::runSwapItemActionWithDuration(GameBoardView* view, GameBoardActionDataSet* action, float seconds,
                                              bool back) {
    if (!view || !action) return;
    TileSprite* first = movedTile(view, action->coord1);
    TileSprite* second = movedTile(view, action->coord2);
    if (!first || !second) return;
    const eng::Vec2 p1 = view->toPosition(action->coord1);
    const eng::Vec2 p2 = view->toPosition(action->coord2);
    view->moveTileSprite(first, back ? p1 : p2, seconds, nullptr);
    view->moveTileSprite(second, back ? p2 : p1, seconds, nullptr);
    playPartical(view, first);
}

void SwapState::runSwapItemActionFun(GameBoardView* view, GameBoardActionDataSet* action) {
    if (!view || !action) return;
    const IntCoord a = action->coord1;
    const IntCoord b = action->coord2;
    TileSprite* first = movedTile(view, a);
    TileSprite* second = movedTile(view, b);
    if (!first || !second) {
        activeBorder(view, a, b);
        return;
    }
    const eng::Vec2 p1 = view->toPosition(a);
    const eng::Vec2 p2 = view->toPosition(b);
    const eng::Vec2 middle = (p1 + p2) * 0.5f;
    // No swap back follows, so the pieces go out and home within the action.
    const float half = GameBoardView::getActionTime(kRefusedFrames) * 0.5f;
    view->moveTileSprite(first, (p1 + middle) * 0.5f, half, [view, first, p1, half, a, b]() {
        view->moveTileSprite(first, p1, half, nullptr);
        activeBorder(view, a, b);
    });
    view->moveTileSprite(second, (p2 + middle) * 0.5f, half,
                         [view, second, p2, half]() { view->moveTileSprite(second, p2, half, nullptr); });
    playPartical(view, first);
}

void SwapState::runSwapItemActionComplete(GameBoardView* view, GameBoardActionDataSet* action) {
    if (!view || !action) return;
    for (int layer : kMovedLayers) view->swapItemSprite(action->coord1, action->coord2, layer);
}

void SwapState::playPartical(GameBoardView* view, TileSprite* tile) {
    if (view && tile) view->addTileParticle(tile, kMoveParticle, kMoveParticleZ);
}

// ---- falling and matching ----

FallingMatchState::FallingMatchState() = default;

FallingMatchState::~FallingMatchState() = default;

void FallingMatchState::init(StateMachine* owner) {
    GameState::init(owner);
    stableMachine.reset(StableStateMachine::create(logic));
}

void FallingMatchState::update(float dt) {
    if (logic) logic->fallingMatchUpdate(dt);
    if (stableMachine) stableMachine->update(dt);
}

void FallingMatchState::onEnter() {
    if (logic) logic->setup();
    nextState = nullptr;
}

void FallingMatchState::onExit() { nextState = nullptr; }

void FallingMatchState::afterRefreshStable() {
    // The level ends from here: no way back to waiting.
    if (stableMachine) stableMachine->onExit();
}

void FallingMatchState::onBoardStableBegan() {
    if (stableMachine) stableMachine->onEnter();
}

void FallingMatchState::onBoardStableEnded() {
    nextState = machine ? machine->getWaitingState() : nullptr;
    if (stableMachine) stableMachine->onExit();
}

void FallingMatchState::switchToPrevPropsState(const std::function<void()>& callback) {
    BaseStableState* prevProps = stableMachine ? stableMachine->getPrevPropsState() : nullptr;
    if (!prevProps) {
        prevPropsCallback = callback;
        return;
    }
    prevProps->callback = callback;
    stableMachine->change(prevProps);
}

// ---- machine ----

StateMachine* StateMachine::create(GameBoardLogic* logic) { return new StateMachine(logic); }

StateMachine::StateMachine(GameBoardLogic* logic) : _logic(logic) {
    // Built in this order: falling-and-matching, waiting, swap, booster use.
    installState(FallingMatch, std::unique_ptr<GameState>(new FallingMatchState()));
    installState(Waiting, std::unique_ptr<GameState>(new WaitingState()));
    installState(Swap, std::unique_ptr<GameState>(new SwapState()));
    installState(UseProp, std::unique_ptr<GameState>(new UsePropState()));
}

StateMachine::~StateMachine() {
    _current = nullptr;
    // States go while the logic is still whole; the falling state takes its
    // settle machine along.
    for (auto& state : _states) state.reset();
}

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
