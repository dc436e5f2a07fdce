/*
 * Drives the player's turn as four states, at most one of them current: waiting for input, playing
 * a swap, falling and matching, and using a booster. A state asks for a change by writing
 * nextState, and StateMachine::update carries it out at its next call. The swap and booster states
 * step lists of actions owned by the logic: a logic pass counts budgets and applies finished
 * actions, then a view pass starts those still waiting. Either pass may remove actions, so bare
 * action pointers are paired with a lifetime that is asked before each use.
 */
#include "board/logic/StateMachine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/SpecialCoverLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/StableStateMachine.h"
#include "board/hooks/BoardTile.h"
#include "veskCore/component/SoundManager.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

const char* const kSwapBackSound = "sounds/battle_nochange.mp3";
const char* const kMoveParticle = "element_move";
constexpr int kMoveParticleZ = -1;
// Layers whose tile view travels with a swapped piece, first found wins.
constexpr int kMovedLayers[] = {TileZOrderItem, TileZOrderChest, TileZOrderCrystalBottle};
// The border layer facing the first cell, by the side of the second cell.
constexpr int kFacingBorder[] = {TileZOrderBorderBottom, TileZOrderBorderTop, TileZOrderBorderRight,
                                 TileZOrderBorderLeft};

BoardTile* movedTile(BoardViewHooks* view, const IntCoord& c) {
    for (int layer : kMovedLayers)
        if (BoardTile* tile = view->tileAt(c, layer)) return tile;
    return nullptr;
}

// The border that held the swap shows itself.
void activeBorder(BoardViewHooks* view, const IntCoord& a, const IntCoord& b) {
    const int d = a.toward(b);
    // The side serves as an index into kFacingBorder and as an offset from the first border layer,
    // so a pair of cells with no such side has to stop here.
    if (d < TileSideTop || d > TileSideRight) return;
    BoardTile* border = view->tileAt(a, TileZOrderBorder + d);
    // The border between two cells may belong to either of them. The side of the first cell is
    // asked before the opposite side of the second, so only one border lights up.
    if (!border) border = view->tileAt(b, kFacingBorder[d]);
    if (border) view->activateTile(border);
}

} // namespace

// The view is read once, when the state is installed. The swap and booster states therefore hand
// logic->boardView to their view steps afresh on each update instead of relying on this copy.
void GameState::init(StateMachine* owner) {
    machine = owner;
    logic = owner ? owner->logic() : nullptr;
    view = logic ? logic->boardView : nullptr;
}

// ---- waiting ----

void WaitingState::onEnter() {
    // A request left from an earlier visit would make the machine leave again at its next update.
    nextState = nullptr;
    if (logic) logic->startWaitingOperation();
}

void WaitingState::onExit() {
    if (logic) logic->stopWaitingOperation();
    nextState = nullptr;
}

void WaitingState::onSwapBegan() {
    // Stops at once instead of waiting for the machine's next update. onExit then stops it a
    // second time when the change is made.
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
        // True means the action is still unfinished and may start its view. A finished action has
        // been applied and needs no view step.
        if (!runSwapActionLogic(logic, entry.first)) continue;
        if (entry.second.expired()) continue;
        runSwapActionView(logic->boardView, entry.first);
    }
}

bool SwapState::runSwapActionLogic(GameBoardLogic* board, GameBoardActionDataSet* action) {
    if (!board || !action) return false;
    if (action->isRunning()) {
        // Only running actions are counted, and the end comes at -1, not at 0. A budget of 2 is
        // started by the first update, drops to 1 and 0 in the next two, and finishes in the
        // fourth, where its effect is applied in the same call.
        action->budget -= 1;
        if (action->budget <= -1) action->state = ActionStateFinished;
    }
    if (!action->isFinished()) return true;
    const auto life = action->lifetime();
    switch (action->type) {
    case BoardActionSwap:
        // The callback runs while the action is still in the list and may remove it itself, so the
        // lifetime is asked before the erase. No next state is chosen here, unlike in the cases
        // below.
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

void SwapState::runSwapActionView(BoardViewHooks* view, GameBoardActionDataSet* action) {
    if (!action || !action->isWaiting()) return;
    // Set before anything is drawn, so the animation starts once. It is also set without a view or
    // without tiles: the budget then still runs down and the turn moves on unseen.
    action->state = ActionStateRunning;
    switch (action->type) {
    case BoardActionSwapRefused:
        runSwapItemActionFun(view, action);
        break;
    case BoardActionSwapBack:
        runSwapItemActionWithDuration(view, action, BoardViewHooks::getActionTime(action->budget), true);
        qk::SoundManager::getInstance()->playSound(kSwapBackSound);
        break;
    case BoardActionSwap:
        runSwapItemActionWithDuration(view, action, BoardViewHooks::getActionTime(kSwapFrames), false);
        break;
    default:
        break;
    }
}

void SwapState::runSwapItemActionWithDuration(BoardViewHooks* view, GameBoardActionDataSet* action, float seconds,
                                              bool back) {
    if (!view || !action) return;
    BoardTile* first = movedTile(view, action->coord1);
    BoardTile* second = movedTile(view, action->coord2);
    // A pair moves together or not at all; one piece sliding into a cell whose tile stays put
    // would look like an overlap.
    if (!first || !second) return;
    const eng::Vec2 p1 = view->toPosition(action->coord1);
    const eng::Vec2 p2 = view->toPosition(action->coord2);
    // The tiles are looked up by cell in both directions. On the way out each goes to the other
    // cell's position; on the way back each goes to the position of the cell it was found under,
    // which is its home.
    view->moveTile(first, back ? p1 : p2, seconds, nullptr);
    view->moveTile(second, back ? p2 : p1, seconds, nullptr);
    playPartical(view, first);
}

void SwapState::runSwapItemActionFun(BoardViewHooks* view, GameBoardActionDataSet* action) {
    if (!view || !action) return;
    const IntCoord a = action->coord1;
    const IntCoord b = action->coord2;
    BoardTile* first = movedTile(view, a);
    BoardTile* second = movedTile(view, b);
    // Without two movable pieces there is no nudge, but the border still answers the player's
    // attempt.
    if (!first || !second) {
        activeBorder(view, a, b);
        return;
    }
    const eng::Vec2 p1 = view->toPosition(a);
    const eng::Vec2 p2 = view->toPosition(b);
    const eng::Vec2 middle = (p1 + p2) * 0.5f;
    // No swap back follows, so the pieces go out and home within the action.
    const float half = BoardViewHooks::getActionTime(kRefusedFrames) * 0.5f;
    // Each piece goes a quarter of the way and returns. With centres at 0 and 100 the middle is
    // 50, so the first turns at 25 and the second at 75, each leg taking half of the refused time.
    // The border lights up at the turning point of the first piece.
    view->moveTile(first, (p1 + middle) * 0.5f, half, [view, first, p1, half, a, b]() {
        view->moveTile(first, p1, half, nullptr);
        activeBorder(view, a, b);
    });
    view->moveTile(second, (p2 + middle) * 0.5f, half,
                         [view, second, p2, half]() { view->moveTile(second, p2, half, nullptr); });
    playPartical(view, first);
}

void SwapState::runSwapItemActionComplete(BoardViewHooks* view, GameBoardActionDataSet* action) {
    if (!view || !action) return;
    // Goes over all the layers because movedTile may have found either piece on any of them.
    for (int layer : kMovedLayers) view->swapItemSprite(action->coord1, action->coord2, layer);
}

void SwapState::playPartical(BoardViewHooks* view, BoardTile* tile) {
    if (view && tile) view->addParticleOn(tile, kMoveParticle, kMoveParticleZ);
}

// ---- falling and matching ----

FallingMatchState::FallingMatchState() = default;

FallingMatchState::~FallingMatchState() = default;

void FallingMatchState::init(StateMachine* owner) {
    // The base has to run first: it sets the logic that the settle machine is created with.
    GameState::init(owner);
    stableMachine = StableStateMachine::create(logic);
}

void FallingMatchState::update(float dt) {
    // The board moves before the settle machine steps, so the settle states work on this frame's
    // board and not on the last one's.
    if (logic) logic->fallingMatchUpdate(dt);
    if (stableMachine) stableMachine->update(dt);
}

void FallingMatchState::onEnter() {
    // Runs on each entry, so again after a booster and not just at the start of the level.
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
    // Only a request: the settle machine is closed right away, while waiting begins at the
    // machine's next update.
    nextState = machine ? machine->getWaitingState() : nullptr;
    if (stableMachine) stableMachine->onExit();
}

void FallingMatchState::switchToPrevPropsState(const std::function<void()>& callback) {
    BaseStableState* prevProps = stableMachine ? stableMachine->getPrevPropsState() : nullptr;
    if (!prevProps) {
        // Nothing can place the boosters; the caller must not wait for ever.
        if (callback) callback();
        return;
    }
    // Stored before the change, because entering the state may already need it.
    prevProps->callback = callback;
    stableMachine->change(prevProps);
}

// ---- booster use ----

namespace {

using Action = GameBoardActionDataSet;
using Life = std::weak_ptr<const void>;

// View-only tile kinds of the boosters' effects.
constexpr TileConst kEffectHammer = TileConst(10019);
constexpr TileConst kEffectRowAndColumn = TileConst(10020);
constexpr TileConst kEffectColorBomb = TileConst(10021);
constexpr TileConst kEffectWrapBomb = TileConst(10022);
constexpr TileConst kEffectSwap = TileConst(10026);
constexpr TileConst kEffectRandomCross = TileConst(10029);
constexpr TileConst kEffectRandomLine = TileConst(10030);
constexpr TileConst kEffectRandomWrap = TileConst(10031);
constexpr int kEffectOrder = TileZOrderTouched;

// Score scales and budget of the colour booster's spreads.
constexpr float kBirdLineScale = 4.0f;
constexpr float kBirdWrapScale = 4.5f;
constexpr float kBirdButterflyScale = 4.5f;
constexpr float kBirdPlainScale = 1.0f;
// The row-and-column and wrap boosters score like a special going off.
constexpr float kBoosterPlanScale = 1.0f;

bool isBoosterType(int32_t type) {
    switch (type) {
    case BoardActionHammer:
    case BoardActionPropSwap:
    case BoardActionRowAndColumn:
    case BoardActionWrapBomb:
    case BoardActionBirdBomb:
    case BoardActionChangeAnimal:
    case BoardActionRandomLine:
    case BoardActionRandomWrap:
    case BoardActionRandomCrossHammer:
    case BoardActionCrossHammer:
    case BoardActionBigHammer:
    case BoardActionRefreshFlying: return true;
    default: return false;
    }
}

// Runs f once, however many times the view calls back.
std::function<void()> once(std::function<void()> f) {
    // The flag is shared on the heap because std::function is copied freely. A flag captured by
    // value would be copied along, and each copy could run f once more.
    auto ran = std::make_shared<bool>(false);
    return [f, ran]() {
        if (*ran) return;
        *ran = true;
        // Called after the flag is set, so that f may trigger the same callback again without
        // running twice.
        if (f) f();
    };
}

// Marks the action finished, unless it is gone by then.
std::function<void()> finisher(Action* action) {
    // The lifetime is taken now, while the action surely exists. Later the bare pointer may be
    // touched only if the lifetime has not expired.
    const Life life = action->lifetime();
    return [action, life]() {
        if (!life.expired()) action->state = ActionStateFinished;
    };
}

void refreshPiece(GameBoardLogic* logic, const IntCoord& c) {
    if (logic && logic->boardView) logic->boardView->refreshTile(c, TileZOrderItem);
}

// The cell becomes a plain-kind piece carrying the special of a piece kind.
void makeSpecial(GameItemData* cell, TileConst kind) {
    // The kind is kept in two places, on the cell and on its item, and both have to agree. A kind
    // not handled below still turns the cell into a plain kind but keeps the special it had.
    cell->kind = Animal;
    cell->item.kind = Animal;
    switch (kind) {
    case Missile: cell->special = AnimalRowLine; break;
    case MissileColumn: cell->special = AnimalColumnLine; break;
    case Wrap: cell->special = AnimalWrap; break;
    case Bird:
        cell->special = AnimalBird;
        // The colour is lost here, so a caller that needs it has to read it beforehand, as
        // runGamePropsColorAction does.
        cell->item.color = AnimalColorNone;
        break;
    default: break;
    }
}

Action* queuePlan(GameBoardLogic* logic, GameItemActionType type, float budget, const IntCoord& c, float scale,
                  AnimalTypeConfig color) {
    // Only queues the blast; the cells are hit when the plan list is worked off. Callers fill in
    // param and kind on the returned plan, which is null if nothing was queued.
    Action* plan = logic->actionArray.push(ActionListPlan, Action::create(type, budget, c));
    if (!plan) return nullptr;
    plan->scoreScale = scale;
    plan->color = color;
    return plan;
}

// Shows the effect view of a booster; false when nothing will call back
// (no view, no tile, nothing drawn), so the caller ends it itself.
bool playEffect(BoardViewHooks* view, Action* action, TileConst kind, const std::function<void()>& end) {
    if (!view) return false;
    // These boosters change pieces all over the board and belong to no single cell, so their
    // effect plays in the middle of the visible area.
    const bool centred = action->type == BoardActionRandomLine || action->type == BoardActionRandomWrap;
    BoardTile* tile = view->addEffectTile(kind, AnimalColorNone,
                                          centred ? view->visibleCentre() : view->toPosition(action->coord1), kEffectOrder);
    if (!tile) return false;
    BoardViewHooks::TileAnimation request;
    request.kind = BoardViewHooks::TileAnimation::Active;
    request.coords = {action->coord1, action->coord2};
    request.type = kind;
    request.action = action;
    request.cleanup = true;
    request.callback = [end](int) {
        if (end) end();
    };
    if (view->playTile(tile, request)) return true;
    // Nothing plays on this tile, so no end of an animation would clear it away.
    tile->removeTile();
    return false;
}

} // namespace

void UsePropState::onEnter() {
    nextState = nullptr;
    // Holds the slot to go to once the list is empty, or -1 for no request. It is kept apart from
    // nextState because the machine acts on nextState at its very next update, while other
    // boosters may still be queued.
    _pending = -1;
}

void UsePropState::onExit() {
    nextState = nullptr;
    _pending = -1;
}

void UsePropState::update(float) {
    if (!logic) return;
    std::vector<std::pair<Action*, Life>> walk;
    for (const auto& slot : logic->actionArray.booster())
        if (slot) walk.emplace_back(slot.get(), slot->lifetime());
    for (auto& entry : walk) {
        if (entry.second.expired()) continue;
        if (!runPropsActionLogic(logic, entry.first)) continue;
        if (entry.second.expired()) continue;
        runPropsActionView(logic->boardView, entry.first);
    }
    // The nextState test matters after a reshuffle. Its request for waiting has then been handed
    // over and _pending is back at -1, so without the test the falling state would replace it. The
    // branch is meant for entering with an empty list, or for a list emptied with no request made.
    if (logic->actionArray.booster().empty() && _pending < 0 && !nextState) {
        // Nothing (left) to play and nowhere to go: the turn must not stay here.
        logic->setNeedCheckFalling(false);
        requestNext(StateMachine::FallingMatch);
    }
    handOver();
}

void UsePropState::requestNext(int slot) {
    // Falling and matching ends in waiting anyway, so it wins.
    if (_pending < 0 || slot == StateMachine::FallingMatch) _pending = slot;
}

void UsePropState::handOver() {
    // Actions still queued are stepped only here: leave once all are gone.
    if (_pending < 0 || !logic || !logic->actionArray.booster().empty()) return;
    nextState = machine ? machine->getState(StateMachine::Slot(_pending)) : nullptr;
    _pending = -1;
}

bool UsePropState::runPropsActionLogic(GameBoardLogic* board, Action* action) {
    if (!board || !action) return false;
    if (!isBoosterType(action->type)) {
        // Nothing would ever finish it, and the turn would wait for good.
        eng::logAt(eng::LogLevel::Warning, "qk", "booster list: action type %d is not a booster, dropped",
                   int(action->type));
        board->actionArray.erase(action);
        handOver();
        return false;
    }
    // An action without a finite budget is not counted down; it stays running until the end of its
    // effect marks it finished.
    if (action->isRunning() && action->finiteBudget) {
        action->budget -= 1;
        if (action->budget <= -1) action->state = ActionStateFinished;
    }
    if (!action->isFinished()) return true;
    // Taken before the effect runs, since the effect or the callback may remove the action and
    // leave the pointer unusable.
    const Life life = action->lifetime();
    // Has to come before the booster's own effect, as the hammers begin by adding effect sides of
    // their own.
    board->clearItemEffect();
    switch (action->type) {
    case BoardActionHammer: runGamePropsHammerAction(board, action); break;
    case BoardActionPropSwap: runningGamePropSwapAction(board, action); break;
    case BoardActionRowAndColumn: runGamePropsCrossAction(board, action); break;
    case BoardActionWrapBomb: runGamePropsWrapAction(board, action); break;
    case BoardActionBirdBomb: runGamePropsColorAction(board, action); break;
    case BoardActionChangeAnimal: runGamePrevPropsChangeAction(board, action); break;
    case BoardActionRandomLine:
        runRandomGenerate(board, [](int) { return eng::random()->lrand48() == 0 ? Wrap : Missile; },
                          action->param - (kRandomLineFirst - 1));
        break;
    // The param counts up from kRandomWrapFirst: that value asks for one piece, the next for two.
    case BoardActionRandomWrap: runRandomGenerate(board, Wrap, action->param - (kRandomWrapFirst - 1)); break;
    case BoardActionRandomCrossHammer:
    case BoardActionCrossHammer: runCrossHammerAction(board, action); break;
    case BoardActionBigHammer: runBigHammerAction(board, action); break;
    case BoardActionRefreshFlying: runningGameItemRefresh_Item_Flying(board, action); break;
    default: break;
    }
    if (action->type == BoardActionRefreshFlying) {
        // The pieces were reshuffled already: nothing falls.
        if (!life.expired()) action->runCallback();
        // Asked again because the callback that just ran may have removed the action.
        if (!life.expired()) board->actionArray.erase(action);
        requestNext(StateMachine::Waiting);
    } else {
        if (!life.expired()) board->actionArray.erase(action);
        requestNext(StateMachine::FallingMatch);
        board->setNeedCheckFalling(false);
    }
    handOver();
    return false;
}

void UsePropState::runPropsActionView(BoardViewHooks* boardView, Action* action) {
    if (!action || !action->isWaiting()) return;
    action->state = ActionStateRunning;
    switch (action->type) {
    case BoardActionChangeAnimal: {
        // The transform has started once the piece is asked to change, so
        // the change goes ahead now, piece view or not.
        const Life life = action->lifetime();
        action->runCallback();
        // The piece itself changes in the next update, when the logic pass finds the action
        // finished and calls runGamePrevPropsChangeAction.
        if (!life.expired()) action->state = ActionStateFinished;
        return;
    }
    case BoardActionRefreshFlying:
        // The pieces have moved on the board already; there is no flight
        // to watch, so it lands now.
        action->state = ActionStateFinished;
        return;
    default: break;
    }
    const TileConst kind = effectKind(action->type);
    if (kind == None) {
        action->state = ActionStateWaiting;
        return;
    }
    std::function<void()> end;
    // The swap booster plays in two parts: the effect first, then the two pieces trading places.
    // The end of the effect starts the trade, and the end of the trade marks the action finished.
    if (action->type == BoardActionPropSwap) {
        const Life life = action->lifetime();
        const std::function<void()> done = finisher(action);
        end = once([boardView, action, life, done]() {
            if (!life.expired()) runSwapItemAction(boardView, action, done);
        });
    } else if (!action->finiteBudget) {
        // Its budget is not counted: only the end of the effect finishes it.
        end = once(finisher(action));
    }
    // If no effect can be shown, the end is run here, or an action without a finite budget would
    // stay running for good. For a counted action end is empty and the budget finishes it.
    if (!playEffect(boardView, action, kind, end) && end) end();
}

void UsePropState::runSwapItemAction(BoardViewHooks* boardView, Action* action, const std::function<void()>& done) {
    if (!action) return;
    if (!boardView) {
        if (done) done();
        return;
    }
    const IntCoord a = action->coord1;
    const IntCoord b = action->coord2;
    // Both views are fetched before swapItemSprite, because afterwards the same cells would give
    // the views the other way round.
    BoardTile* first = boardView->tileAt(a, TileZOrderItem);
    BoardTile* second = boardView->tileAt(b, TileZOrderItem);
    // The item views follow the pieces, which trade places in any case.
    boardView->swapItemSprite(a, b, TileZOrderItem);
    const bool both = first && second;
    const float seconds = BoardViewHooks::getActionTime(kSwapFrames);
    if (first) boardView->moveTile(first, boardView->toPosition(b), seconds, nullptr);
    // Both moves last equally long, so hanging done on the second alone is enough and keeps it
    // from running twice.
    if (second) boardView->moveTile(second, boardView->toPosition(a), seconds, both ? done : nullptr);
    // A missing piece view has no move to wait for.
    if (!both && done) done();
}

TileConst UsePropState::effectKind(int32_t type) {
    switch (type) {
    case BoardActionHammer:
    case BoardActionCrossHammer:
    case BoardActionBigHammer: return kEffectHammer;
    case BoardActionPropSwap: return kEffectSwap;
    case BoardActionRowAndColumn: return kEffectRowAndColumn;
    case BoardActionWrapBomb: return kEffectWrapBomb;
    case BoardActionBirdBomb: return kEffectColorBomb;
    case BoardActionRandomLine: return kEffectRandomLine;
    case BoardActionRandomWrap: return kEffectRandomWrap;
    case BoardActionRandomCrossHammer: return kEffectRandomCross;
    default: return None;
    }
}

// ---- booster rule effects ----

void UsePropState::runHammerAction(GameBoardLogic* board, const IntCoord& c) {
    // Callers need not check the edge of the board: the cross and the big hammer work out
    // neighbours freely, and those that are not visible are dropped here.
    if (!board || !board->isGridVisible(c)) return;
    GameItemData* cell = board->getCell(c);
    if (!cell) return;
    board->addItemEffectSide(c.row, c.column, TileSideAll, true);
    if (cell->is(Rafflesia)) {
        std::map<IntCoord, bool> record;
        SpecialCoverLogic::doEffectRafflesia(board, c, record, nullptr);
    }
    SpecialCoverLogic::specialCoverLightUpAtPos(board, c, 1.f, false);
    BombItemLogic::tryCoverByBomb(board, c, true, 1.f, false, false);
    SpecialCoverLogic::specialCoverAtPos(board, c, 0, 1.f, false, false, nullptr);
    SpecialCoverLogic::specialCoverAroundFenceAtPos(board, c, 1.f);
}

void UsePropState::runCrossHammer(GameBoardLogic* board, const IntCoord& c, int size) {
    // Each step above 1 adds two cells, so a size s hits up to 2s - 1 of them. Size 3 takes the
    // column neighbours at step 3, the row neighbours at step 2 and the cell last, five in all;
    // size 2 leaves out the column neighbours. Zero or less counts as 1 and hits just the cell.
    const int s = std::max(1, std::min(size, kCrossSizeMax));
    // Outermost pair first, rows and columns taking turns; the cell last.
    for (int step = s; step >= 2; --step) {
        const int d = step / 2;
        const bool rows = step % 2 == 0;
        runHammerAction(board, rows ? c.by(d, 0) : c.by(0, d));
        runHammerAction(board, rows ? c.by(-d, 0) : c.by(0, -d));
    }
    runHammerAction(board, c);
}

void UsePropState::runBigHammerAction(GameBoardLogic* board, Action* action) {
    if (!action) return;
    // Covers the three by three block around the cell, row by row; at a corner of the board the
    // cells outside are skipped by runHammerAction.
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) runHammerAction(board, action->coord1.by(dr, dc));
}

void UsePropState::runGamePropsHammerAction(GameBoardLogic* board, Action* action) {
    if (action) runHammerAction(board, action->coord1);
}

void UsePropState::runGamePropsCrossAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    const GameItemData* cell = board->getCell(action->coord1);
    if (!cell) return;
    // Both lines start from the same cell and carry its colour. They are two separate plans, each
    // running until it is done.
    queuePlan(board, BoardActionRowLine, kUntilDone, action->coord1, kBoosterPlanScale, cell->item.color);
    queuePlan(board, BoardActionColumnLine, kUntilDone, action->coord1, kBoosterPlanScale, cell->item.color);
}

void UsePropState::runGamePropsWrapAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    const GameItemData* cell = board->getCell(action->coord1);
    if (!cell) return;
    queuePlan(board, BoardActionWrap, float(Action::UNLIMITED_BUDGET), action->coord1, kBoosterPlanScale,
              cell->item.color);
}

void UsePropState::runGamePropsColorAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    const IntCoord c = action->coord1;
    GameItemData* cell = board->getCell(c);
    if (!cell) return;
    // A piece without a colour of its own lets the board choose one. This has to be settled before
    // makeSpecial below clears the colour.
    const AnimalTypeConfig color =
        cell->item.color != AnimalColorNone ? cell->item.color : board->getBirdEliminateColor();
    // The special the piece already carries decides the spread: a line, a wrap and a butterfly
    // each get their own plan and score scale, anything else the plain colour spread.
    if (cell->kind == Animal && isLineKind(cell->special)) {
        if (Action* plan = queuePlan(board, BoardActionBirdLine, kUntilDone, c, kBirdLineScale, color)) plan->kind = Missile;
    } else if (cell->kind == Animal && cell->special == AnimalWrap) {
        if (Action* plan = queuePlan(board, BoardActionBirdWrap, kBirdWrapBudget, c, kBirdWrapScale, color)) {
            plan->param = cell->getAnimalType();
            plan->kind = Wrap;
        }
    } else if (cell->is(Butterfly)) {
        if (Action* plan = queuePlan(board, BoardActionBirdButterfly, kUntilDone, c, kBirdButterflyScale, color))
            plan->kind = Butterfly;
    } else {
        // Only the plain spread marks the cell as fired; the other branches leave its status
        // alone.
        cell->status = ItemStatusBirdFired;
        if (Action* plan = queuePlan(board, BoardActionColorSpread, kUntilDone, c, kBirdPlainScale, color))
            plan->kind = Animal;
    }
    // Has to come last: the branches above read the kind, the special and the type that this
    // overwrites with a colourless bird.
    makeSpecial(cell, Bird);
    refreshPiece(board, c);
}

void UsePropState::runGamePrevPropsChangeAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    GameItemData* cell = board->getCell(action->coord1);
    if (!cell) return;
    // A hit recorded for the old piece would otherwise carry over to the new special.
    cell->specialHit = false;
    makeSpecial(cell, action->kind);
    refreshPiece(board, action->coord1);
}

void UsePropState::runningGamePropSwapAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    const std::vector<IntCoord> pair{action->coord1, action->coord2};
    // Only a trade that makes a match records its cells in swapCoords.
    if (SwapItemLogic::trySwapedMatchItem(board, pair)) {
        board->swapCoords = pair;
    } else {
        // No match: the booster trades the pieces anyway.
        SwapItemLogic::swapItemData(board, pair, true);
    }
    // Told after either kind of trade and for both cells, so an ingredient that the booster moves
    // onto the hat is collected just as after a normal swap.
    if (board->mode) {
        board->mode->afterSwap(pair[0]);
        board->mode->afterSwap(pair[1]);
    }
}

void UsePropState::runCrossHammerAction(GameBoardLogic* board, Action* action) {
    if (!board || !action) return;
    // The random booster packs its size into param, counting from kRandomCrossFirst: that value
    // means size 1, two above it size 3. The plain cross hammer carries the size as it is.
    const int size = action->type == BoardActionRandomCrossHammer ? action->param - (kRandomCrossFirst - 1)
                                                                  : action->param;
    runCrossHammer(board, action->coord1, size);
}

void UsePropState::runRandomGenerate(GameBoardLogic* board, const KindFunction& kind, int n) {
    if (!board || !kind || n <= 0) return;
    std::vector<GameItemData*> cells;
    for (GameItemData* cell : board->itemBook.view.items)
        if (cell && cell->isNormalAnimal() && cell->canBeSwap()) cells.push_back(cell);
    if (cells.empty()) return;
    // Shuffling the list and taking its front picks distinct cells, which repeated random draws
    // would not. Asking for 5 with 3 candidates changes all 3.
    GameBoardLogic::shuffle(cells);
    const size_t kept = std::min(cells.size(), size_t(n));
    for (size_t i = 0; i < kept; ++i) runGenerate(board, cells[i]->coord, kind(int(i)));
}

void UsePropState::runRandomGenerate(GameBoardLogic* board, TileConst kind, int n) {
    runRandomGenerate(board, [kind](int) { return kind; }, n);
}

void UsePropState::runGenerate(GameBoardLogic* board, const IntCoord& c, TileConst kind) {
    GameItemData* cell = board ? board->getCell(c) : nullptr;
    if (!cell) return;
    makeSpecial(cell, kind);
    refreshPiece(board, c);
}

void UsePropState::runningGameItemRefresh_Item_Flying(GameBoardLogic*, Action*) {
    // The reshuffle itself happened before its flights were queued.
}

// ---- machine ----

std::unique_ptr<StateMachine> StateMachine::create(GameBoardLogic* logic) {
    return std::make_unique<StateMachine>(logic);
}

// The logic is set in the initializer list because installState calls init on each state, and init
// already asks this machine for it.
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

// Starts with falling and matching, so the board has settled before the player is first asked for
// a move.
void StateMachine::initState() { changeState(getState(FallingMatch)); }

void StateMachine::changeState(GameState* state) {
    // Null means no change, which lets update pass nextState on without looking at it. Naming the
    // current state is a real change: it is left and entered again.
    if (!state) return;
    if (_current) _current->onExit();
    _current = state;
    _current->onEnter();
}

void StateMachine::update(float dt) {
    if (!_current) return;
    // The new state is entered and also gets its first step within this same call, so no frame is
    // lost between two states.
    GameState* next = _current->nextState;
    changeState(next);
    _current->update(dt);
}

void StateMachine::afterRefreshStable() {
    // Board events reach the current state alone and are not kept for a state entered later.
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
    // The range is checked because UsePropState casts a stored number to a slot.
    return slot >= 0 && slot < SlotCount ? _states[size_t(slot)].get() : nullptr;
}

// These casts are unchecked; they rely on installState refusing a state of the wrong class for its
// slot.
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
    // The refused state is destroyed with the parameter, and the slot keeps what it had.
    if (!fits) return false;
    raw->init(this);
    std::unique_ptr<GameState>& place = _states[size_t(slot)];
    // A replacement for the current state takes over in place: it is initialised but not entered,
    // so its onEnter does not run.
    if (place && _current == place.get()) _current = raw;
    // Requests that pointed at the old state now point at the new one.
    for (auto& other : _states)
        if (place && other && other->nextState == place.get()) other->nextState = raw;
    // Destroys the old state, so _current and the requests of the other states must have been
    // redirected by now or they would point at freed memory. On the first install the slot is
    // empty and there is nothing to redirect.
    place = std::move(state);
    return true;
}
