/*
 * Turns a drag between two cells into a queued swap and finds the swap hints of the board. A touch
 * selects the first cell, and a move onto a cell that trySwap accepts completes the gesture. Given
 * the two cells, onUse queues either a refusal or a swap, whose callback works out the real result
 * when it runs and lets the controller hold it back. Both ways end in swapAfterAction, which
 * queues the way back or applies the swap to logic and sprites. Hints wait in suggestions between
 * hasSuggest, showSuggest and hideSuggest.
 */
#include "boardview/interaction/NormalSwapInteraction.h"

#include <cmath>
#include <set>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/interaction/InteractionController.h"
#include "boardview/tiles/TileSprite.h"

namespace {

// The kinds come first and the rounded world x and y last, so the position sits at the end however
// many kinds precede it: one kind gives three values, two give four.
void dispatchSwapEvent(GameBoardLogic* logic, const char* name, std::vector<int32_t> kinds, const IntCoord& at) {
    GameBoardEvent event(name);
    event.values = std::move(kinds);
    const eng::Vec2 world = logic->getGameItemWorldPosInView(at);
    event.values.push_back(int32_t(std::lround(world.x)));
    event.values.push_back(int32_t(std::lround(world.y)));
    event.positions.push_back(at);
    event.dispatch();
}

} // namespace

NormalSwapInteraction::NormalSwapInteraction() {
    preselect = true;
    completeOnTouch = true;
    repeatAllowance = -1;
    repeatInterval = kRepeatInterval;
}

bool NormalSwapInteraction::onTouchBegan(const eng::Vec2& point) {
    if (!boardView) return false;
    const IntCoord c = boardView->toCoord(point);
    if (!isItemVisible(c) || !isSwapEnabled(c)) return false;
    // runAnimalTouchAction works on the front cell alone, so the old selection is taken down cell
    // by cell. Clearing the list in one go would leave the touch effect of the old piece running.
    while (!property.cells.empty()) {
        runAnimalTouchAction(false, false);
        property.cells.erase(property.cells.begin());
    }
    property.cells.push_back(c);
    runAnimalTouchAction(true, false);
    if (TileSprite* tile = boardView->getTileSprite(c, TileZOrderItem))
        if (tile->getKind() == Rabbit) tile->active();
    return true;
}

void NormalSwapInteraction::runAnimalTouchAction(bool show, bool flag) {
    if (property.cells.empty() || !boardView) return;
    TileSprite* tile = boardView->getTileSprite(property.cells.front(), TileZOrderItem);
    if (!tile) return;
    if (show)
        tile->showTouchEffect();
    else
        tile->hideTouchEffect(flag);
}

void NormalSwapInteraction::onTouchMoved(const eng::Vec2& point) {
    if (property.cells.empty() || !boardView || !logic) return;
    const IntCoord c = boardView->toCoord(point);
    const IntCoord first = property.cells.front();
    if (c == first || !isItemVisible(c)) return;
    // A cell that cannot be swapped with the first leaves the selection as it is, so the same drag
    // may still reach a valid neighbour.
    if (SwapItemLogic::trySwap(logic, std::vector<IntCoord>{first, c}, false) == SwapResultNone) return;
    // Cuts off a partner left by an earlier move, so that cells holds exactly the touched cell and
    // the new one.
    property.cells.resize(1);
    property.cells.push_back(c);
    runAnimalTouchAction(false, true);
    onCompleted(true);
}

void NormalSwapInteraction::onTouchEnded(const eng::Vec2& point) {
    (void)point;
    runAnimalTouchAction(false, false);
}

void NormalSwapInteraction::onUse(const std::vector<IntCoord>& cells) {
    if (!logic || cells.size() < 2) return;
    const IntCoord a = cells[0], b = cells[1];
    const SwapItemResultType answer = SwapItemLogic::trySwap(logic, std::vector<IntCoord>{a, b}, false);
    if (answer == SwapResultBlocked) {
        addSwapAction(GameBoardActionDataSet::create(BoardActionSwapRefused, float(SwapState::kRefusedFrames), a, b));
    } else if (answer == SwapResultNoMatch) {
        auto action = GameBoardActionDataSet::create(BoardActionSwap, float(SwapState::kSwapFrames), a, b);
        if (!action) return;
        InteractionController* owner = controller;
        GameBoardLogic* board = logic;
        // The result is worked out here, when the action runs, and not when it is queued. If
        // onSwaped returns true, the decision is left to a later call of done; if it returns
        // false, the swap goes ahead at once. The captured info carries the kinds of both sides on
        // to swapAfterAction.
        action->callback = [this, owner, board, a, b]() {
            SwapItemInfo info(a, b, true);
            const SwapItemResultType result = SwapItemLogic::trySwap(board, info, true);
            auto done = [this, result, info](bool proceed) { swapAfterAction(proceed, result, info); };
            if (!owner || !owner->onSwaped(result, {a, b}, done)) swapAfterAction(true, result, info);
        };
        addSwapAction(std::move(action));
    }
}

void NormalSwapInteraction::addSwapAction(std::unique_ptr<GameBoardActionDataSet> action) {
    if (!logic || !action) return;
    logic->actionArray.push(ActionListSwap, std::move(action));
    if (logic->stateMachine) logic->stateMachine->onSwapBegan();
}

void NormalSwapInteraction::swapAfterAction(bool proceed, SwapItemResultType result, const SwapItemInfo& info) {
    if (!logic) return;
    const IntCoord a = info.coords[0], b = info.coords[1];
    // Relies on the order of the result values: everything up to SwapResultNoMatch goes back, and
    // so does a better swap that was declined. The return skips the exchange of cells and sprites
    // below.
    if (!proceed || result <= SwapResultNoMatch) {
        addSwapAction(GameBoardActionDataSet::create(BoardActionSwapBack, float(SwapState::kSwapBackFrames), a, b));
        return;
    }
    if (result < SwapResultPairBirdColor) {
        // Below the pair results, each side that produced something reports it at its own cell. A
        // pair result sends a single event with the kinds of both sides, placed at the second
        // cell.
        for (size_t side = 0; side < 2; ++side) {
            if (info.results[side] == None) continue;
            dispatchSwapEvent(logic, GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS, {info.results[side]},
                              info.coords[side]);
        }
    } else {
        std::vector<int32_t> kinds;
        for (size_t side = 0; side < 2; ++side)
            if (info.results[side] != None) kinds.push_back(info.results[side]);
        dispatchSwapEvent(logic, GameBoardEvent::EVENT_SWAP_SPECIAL_EFFECTS, std::move(kinds), b);
    }
    logic->swapedItemAndMatch({a, b});
    swapBoardView({a, b});
    logic->setNeedCheckFalling(false);
    if (StateMachine* machine = logic->stateMachine.get())
        if (SwapState* swapState = machine->getSwapState()) swapState->nextState = machine->getFallingMatchState();
}

// Exchanges the sprites of these three layers; whatever else is drawn on the two cells stays where
// it is.
void NormalSwapInteraction::swapBoardView(const std::vector<IntCoord>& cells) {
    if (!logic || !logic->boardView || cells.size() < 2) return;
    for (int layer : {TileZOrderItem, TileZOrderChest, TileZOrderCrystalBottle})
        logic->boardView->swapItemSprite(cells[0], cells[1], layer);
}

bool NormalSwapInteraction::hasSuggest(InteractionSuggestType kind) {
    // A hint once found is kept until hideSuggest clears it, so repeated calls do not draw a
    // different swap.
    if (!suggestions.empty()) return true;
    if (!logic) return false;
    SwapItemInfo info;
    if (kind == SuggestSwapForTarget) {
        if (!targetSwap(info)) return false;
    } else if (kind != SuggestBestSwap || !SwapItemLogic::mostSwap(logic, info)) {
        return false;
    }
    Property p;
    p.type = property.type;
    p.cells = {info.coords[0], info.coords[1]};
    p.effects = info.actors(1);
    suggestions.push_back(std::move(p));
    return true;
}

// Walks the groups from the highest result down. A pair result counts if either swapped cell is a
// target, and does not end the walk, so one such swap and two hits in the next matching group make
// a draw of three. The walk stops after the first matching group below the pairs by which anything
// is taken.
bool NormalSwapInteraction::targetSwap(SwapItemInfo& out) {
    const TargetLogic::Grouper* grouper = controller ? controller->getSuggestGrouper(SuggestSwapForTarget) : nullptr;
    if (!grouper) return false;
    TargetLogic::CellSet targets;
    grouper->targets(targets);
    auto onTarget = [&](const IntCoord& c) { return targets.count(logic->getCell(c)) != 0; };
    SwapItemLogic::Grouper swaps;
    SwapItemLogic::groupTrySwap(logic, swaps, true);
    std::vector<SwapItemLogic::Entry> groups;
    swaps.enumerate_descending(groups);
    std::vector<SwapItemInfo> taken;
    for (const SwapItemLogic::Entry& group : groups) {
        if (group.first >= SwapResultPairBirdColor) {
            for (const SwapItemInfo& swap : group.second)
                if (onTarget(swap.coords[0]) || onTarget(swap.coords[1])) taken.push_back(swap);
            continue;
        }
        if (group.first < SwapResultMatch) continue;
        for (const SwapItemInfo& swap : group.second) {
            // A swap whose two sides both reach a target is added once for each side and so has
            // two entries in the draw.
            for (int side : {1, 0}) {
                if (!swap.matched(side)) continue;
                std::set<GameItemData*> reached;
                swap.actors(side, reached);
                for (GameItemData* cell : reached) {
                    if (!targets.count(cell)) continue;
                    taken.push_back(swap);
                    break;
                }
            }
        }
        if (!taken.empty()) break;
    }
    auto chosen = GameBoardLogic::random(taken);
    if (chosen == taken.end()) return false;
    out = *chosen;
    return true;
}

void NormalSwapInteraction::showSuggest() {
    repeatCountdown = repeatInterval;
    if (!logic || suggestions.empty() || suggestions.front().cells.size() < 2) return;
    const Property& shown = suggestions.front();
    logic->hideEliminateAdvise();
    // The hint names the moving piece and the pieces in effects. With cells (3,4) and (3,5) the
    // direction is (0,1).
    logic->hintMove.coords = shown.effects;
    logic->hintMove.coords.push_back(shown.cells[0]);
    logic->hintMove.direction = shown.cells[1] - shown.cells[0];
    logic->showEliminateAdvise();
}

void NormalSwapInteraction::hideSuggest() {
    suggestions.clear();
    if (logic) logic->hideEliminateAdvise();
}
