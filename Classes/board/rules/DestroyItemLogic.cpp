/*
 * Carries pieces from "matched" or "hit" to gone, one frame at a time. A decision pass turns such
 * cells into actions on the destroy list, then an executor walks the list and gives each action a
 * logic step followed by a view step. The view step starts a waiting action and its animation. The
 * logic step counts the budget down and, once the action is over or finished, settles the cell and
 * erases the action. The two steps talk only through the action's own fields, mainly state and
 * phase. Callbacks and handlers can outlive or erase an action, so lifetime tokens are checked
 * before it is touched again.
 */
#include "board/rules/DestroyItemLogic.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/DestructionPlanLogic.h"
#include "board/rules/GameExtandPlayLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/rules/RuleHelpers.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"

namespace {

using Action = GameBoardActionDataSet;
using Animation = BoardViewHooks::TileAnimation;
using Life = std::weak_ptr<const void>;

// Phase words of this step that the shared header does not name.
const char* const kPhaseWaiting = "waitting";
const char* const kPhaseDoing = "doing";

constexpr float kMatchedBudget = 12.f;
// The dig mineral can be hit again once its action is down to this budget.
constexpr int32_t kDigMineralRehitBudget = 14;
// Frames a start waits for a missing tile view before it goes on without
// one; a view that never comes must not hold the board.
constexpr int32_t kMaxViewWaitFrames = 30;
// intMap slot of the frames waited (the destroy list's types keep no other).
constexpr int32_t kViewWaitKey = -1;
// Both slots live in the same intMap, so equal keys would let the frame counter overwrite the
// stored kind.
static_assert(kViewWaitKey != DestroyItemLogic::kStoredKindKey, "one slot each");
// Rows between an ingredient's cell and the hat that collects it.
constexpr int32_t kRabbitHatOffsetRows = 0;
// Ten kinds in a row stand for 1 to 10 moves, worked out as stored - AddStep + 1: AddStep gives 1,
// AddStep + 4 gives 5 and AddStep + 9 gives 10.
constexpr int32_t kAddStepLast = AddStep + 9;
// Ingredient target status: by the ingredient's first value.
constexpr int32_t kIngredientStatusPlain = 2;
constexpr int32_t kIngredientStatusOther = 1;

GameItemData* cellAt(GameBoardLogic* logic, const IntCoord& c) { return logic->getCell(c); }

// Handlers acting on "over" also end on a finished state, so an action whose
// view never answers still leaves the list when its budget runs out.
bool overOrFinished(const Action* a) { return a->isPhase(Action::PHASE_OVER) || a->isFinished(); }

void clearCell(GameItemData* cell) {
    if (cell) cell->cleanAnimalLikeData();
}

// Callback, then erase (unless the callback already did).
void finish(GameBoardLogic* logic, Action* a) {
    // The token is taken before the callback because the callback may erase the action itself.
    // After this function the action is gone, so handlers call it last.
    const Life life = a->lifetime();
    a->runCallback();
    if (!life.expired()) logic->actionArray.erase(a);
}

// For a hit that left the piece in place. A cell that has been marked removed in the meantime
// keeps that mark, or its pending removal would look like a resting piece.
void statusBackUnlessRemoved(GameItemData* cell) {
    if (cell && cell->status != ItemStatusRemoved) cell->status = ItemStatusIdle;
}

bool isAddStep(int32_t stored) { return stored >= AddStep && stored <= kAddStepLast; }

// ---- view helpers ----

BoardTile* peekTile(BoardViewHooks* view, const IntCoord& c, int layer) {
    // Without a view there is simply no tile, and the callers go on without an animation.
    return view ? view->tileAt(c, layer) : nullptr;
}

BoardTile* takeTile(BoardViewHooks* view, const IntCoord& c, int layer) {
    return view ? view->takeTile(c, layer) : nullptr;
}

// A times value of 0 or less becomes 1, so an action whose param is 0 still plays once.
Animation request(Animation::Kind kind, Action* a, int32_t type, int32_t times, bool cleanup) {
    Animation r;
    r.kind = kind;
    r.coords.push_back(a->coord1);
    r.type = type;
    r.times = times > 0 ? times : 1;
    r.action = a;
    r.cleanup = cleanup;
    return r;
}

// Plays an animation whose end nothing waits for (the budget ends the action).
void playFree(BoardViewHooks* view, BoardTile* tile, Animation r) {
    if (view && tile) view->playTile(tile, r);
}

// Plays an animation whose end writes "over"; without one "over" comes now.
void playToOver(BoardViewHooks* view, BoardTile* tile, Animation r) {
    Action* a = r.action;
    if (view && tile) {
        const Life life = a->lifetime();
        // The budget can end and erase the action before the animation does, so the callback holds
        // the token and writes nothing once it has expired.
        r.callback = [a, life](int) {
            if (!life.expired()) a->phase = Action::PHASE_OVER;
        };
        if (view->playTile(tile, r)) return;
    }
    a->phase = Action::PHASE_OVER;
}

// A missing tile view keeps the start waiting (state 1) for a while; true
// while it should go on waiting. Without any board view nothing will come.
bool waitForView(BoardViewHooks* view, BoardTile* tile, Action* a) {
    // The wait counter is dropped as soon as the start may go on, so it does not linger in the
    // action's intMap.
    if (tile || !view) {
        a->intMap.erase(kViewWaitKey);
        return false;
    }
    int32_t& waited = a->intMap[kViewWaitKey];
    // The count goes from 0 to 30 over thirty calls that return true. The 31st call without a tile
    // gives up, logs it and lets the start proceed with a null tile.
    if (waited >= kMaxViewWaitFrames) {
        a->intMap.erase(kViewWaitKey);
        eng::logAt(eng::LogLevel::Warning, "qk", "destroy action %d at %s: no tile view, going on without",
                   int(a->type), a->coord1.toString().c_str());
        return false;
    }
    ++waited;
    return true;
}

// The end of a break in the view: a chameleon shows its new piece first.
void endBreakView(BoardViewHooks* view, Action* a) {
    if (view && a->kind == Chameleon && a->color != AnimalColorNone)
        view->buildTile(a->coord1, TileZOrderItem, Animal, a->color);
    a->phase = Action::PHASE_OVER;
}

// One ingredient collection in flight: lands exactly once, when the view's
// second stage comes or, failing that, when the view drops the callback.
class IngredientFlight {
public:
    // The callback and the starting function share one flight, so the destructor runs only after
    // both have let go. It stores the target cell and status by value, since the action may be
    // erased long before landing.
    IngredientFlight(GameBoardLogic* logic, Action* action, const IntCoord& at, int32_t status)
        : _logic(logic), _action(action), _life(action->lifetime()), _at(at), _status(status) {}
    IngredientFlight(const IngredientFlight&) = delete;
    IngredientFlight& operator=(const IngredientFlight&) = delete;
    ~IngredientFlight() { land(); }

    // Raises the board's in-flight counter, which land lowers again. A collection that never takes
    // off leaves the counter alone.
    void takeOff() {
        _inFlight = true;
        _logic->ingredientsInFlight += 1;
    }
    void land() {
        // Landing can be asked for by the second stage, by the immediate path and by the
        // destructor. The flag lets the first one count the ingredient and turns the others into
        // no-ops.
        if (_landed) return;
        _landed = true;
        // The board may be gone by the time a dropped animation lets go.
        if (GameBoardLogic::getCurrentLogic() != _logic) return;
        // A dropped animation never wrote "over"; the action must still end.
        if (!_life.expired()) _action->phase = Action::PHASE_OVER;
        if (_inFlight && _logic->ingredientsInFlight > 0) _logic->ingredientsInFlight -= 1;
        _logic->tryDoOrderList(_at, {Rabbit, 0}, 1, false, _status);
    }

private:
    GameBoardLogic* _logic;
    Action* _action;
    Life _life;
    IntCoord _at;
    int32_t _status;
    bool _inFlight = false;
    bool _landed = false;
};

// With an item tile, a hat and a started hat animation, the ingredient is counted at stage 2. If
// one of them is missing it is counted on the spot. The first callback already writes "over", so
// the cell can be emptied before the ingredient is counted.
void startCollectIngredient(GameBoardLogic* logic, BoardViewHooks* view, Action* a) {
    a->state = ActionStateRunning;
    const IntCoord c = a->coord1;
    const GameItemData* cell = cellAt(logic, c);
    const int32_t status = cell && cell->item.value(0) == 0 ? kIngredientStatusPlain : kIngredientStatusOther;
    auto flight = std::make_shared<IngredientFlight>(logic, a, c.by(kRabbitHatOffsetRows, 0), status);

    BoardTile* item = takeTile(view, c, TileZOrderItem);
    BoardTile* hat = item ? peekTile(view, c, GamePlayConfig::getRabbitHatItemType()) : nullptr;
    if (hat) {
        Animation r = request(Animation::Collect, a, Rabbit, 1, false);
        const Life life = a->lifetime();
        r.callback = [a, life, flight](int stage) {
            if (!life.expired()) a->phase = Action::PHASE_OVER;
            if (stage >= 2) flight->land();
        };
        // Raised before the play call: should the view run the callback from inside that call,
        // land must find the counter already up.
        flight->takeOff();
        const bool started = view->playTile(hat, r);
        playFree(view, item, request(Animation::Broken, a, Rabbit, 1, true));
        if (started) return;
    } else {
        playFree(view, item, request(Animation::Broken, a, Rabbit, 1, true));
    }
    // Nothing to watch: collected at once.
    a->phase = Action::PHASE_OVER;
    flight->land();
}

// The kind kept in the action wins over the cell, because the cell may have been cleaned or
// refilled since the action was made.
int32_t storedKindOf(const Action* a, const GameItemData* cell) {
    const auto kept = a->intMap.find(DestroyItemLogic::kStoredKindKey);
    if (kept != a->intMap.end()) return kept->second;
    return cell ? int32_t(cell->item.kind) : int32_t(None);
}

// While the tile is missing, the state stays waiting and the view step calls this again next
// frame. Once it goes on, it writes "step", which the logic step reads on the following frame as
// the burst, and the end of the animation writes "over".
void startBreak(GameBoardLogic* logic, BoardViewHooks* view, Action* a) {
    const IntCoord c = a->coord1;
    BoardTile* tile = a->tileView ? a->tileView : peekTile(view, c, TileZOrderItem);
    if (waitForView(view, tile, a)) {
        a->phase = kPhaseWaiting;
        return;
    }
    // A tile that came with the action is not looked up at the cell, so there is nothing to take
    // from the cell for it. A hit that leaves the piece keeps its tile in the view.
    if (tile && tile != a->tileView && a->removed) view->takeTile(c, TileZOrderItem);
    a->state = ActionStateRunning;
    a->phase = Action::PHASE_STEP;

    const GameItemData* cell = cellAt(logic, c);
    const int32_t stored = storedKindOf(a, cell);
    if (view && a->kind == AddStep && isAddStep(stored)) view->playAddMovesEffect(c, stored - AddStep + 1);

    if (view && tile) {
        Animation r = request(Animation::Broken, a, a->kind, a->param, a->removed);
        r.coords.push_back(a->coord2);
        const Life life = a->lifetime();
        r.callback = [view, a, life](int) {
            if (!life.expired()) endBreakView(view, a);
        };
        if (view->playTile(tile, r)) return;
    }
    // No animation: the view step itself writes "over" once "step" was read.
    a->spare = true;
}

// With take set, the tile leaves its layer and is cleaned up after the animation; otherwise it is
// only borrowed. With toOver set, the end of the animation ends the action, else the budget does.
void startBroken(BoardViewHooks* view, Action* a, int layer, bool take, bool toOver) {
    BoardTile* tile = take ? takeTile(view, a->coord1, layer) : peekTile(view, a->coord1, layer);
    Animation r = request(Animation::Broken, a, a->kind, a->param, take);
    if (toOver) {
        playToOver(view, tile, r);
    } else {
        playFree(view, tile, r);
    }
}

} // namespace

// ---- frame ----

bool DestroyItemLogic::update(GameBoardLogic* logic) {
    if (!logic) return false;
    // Deciding comes first, so an action made in this frame is also started in this frame by the
    // executor.
    const int decided = _destroyDecision(logic);
    const bool busy = _destroyExecutor(logic);
    // busy tells whether the list held anything when the walk began, so the frame that erases the
    // last action still reports true.
    return decided > 0 || busy;
}

int DestroyItemLogic::_destroyDecision(GameBoardLogic* logic) {
    int decided = 0;
    auto decides = [](const GameItemData* cell) {
        if (!cell || (cell->status != ItemStatusMatched && cell->status != ItemStatusHit)) return false;
        return !cell->hasChest() && !cell->has(CrystalBottle);
    };
    // Most frames have nothing to decide, and then nothing changes.
    const std::vector<GameItemData*>& view = logic->itemBook.view.items;
    if (std::none_of(view.begin(), view.end(), decides)) return 0;
    // Walk a copy: setting off a special may reach into the board.
    const std::vector<GameItemData*> cells = view;
    for (GameItemData* cell : cells) {
        // Asked again for each cell, since the copy holds pointers and a special set off earlier
        // in the walk may have changed this cell's status.
        if (!decides(cell)) continue;
        const IntCoord c = cell->coord;
        const GameItemStatusType previous = cell->status;
        const AnimalTypeConfig color = cell->item.color;
        if (isPieceColor(color)) {
            // Marked removed before anything else runs, so the cell is not decided a second time.
            // The order list gets the earlier status, which still tells a match from a hit.
            cell->status = ItemStatusRemoved;
            const bool result = logic->tryDoOrderList(c, {Animal, color}, 1, false, previous);
            auto action = Action::create(BoardActionMatched, kMatchedBudget, c);
            if (action) {
                action->targetResult = result;
                action->param = color;
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
        }
        // Not an else of the colour branch: a coloured special gets its own destroy action and its
        // blast, while a cell without a piece colour skips straight to this test.
        if (cell->kind == Bird || isSpecialKind(cell->special))
            BombItemLogic::BombItem(logic, c, BombItemLogic::kModeUsedUp, 0.f);
        ++decided;
    }
    return decided;
}

bool DestroyItemLogic::_destroyExecutor(GameBoardLogic* logic) {
    GameBoardActionList& list = logic->actionArray.destroy();
    if (list.empty()) return false;
    // Handlers and callbacks may erase actions or push new ones during the walk, which would upset
    // direct iteration. The copy pairs each pointer with its token, and actions pushed meanwhile
    // get their first step next frame.
    std::vector<std::pair<Action*, Life>> walk;
    walk.reserve(list.size());
    for (auto& slot : list) {
        if (slot) walk.emplace_back(slot.get(), slot->lifetime());
    }
    for (auto& entry : walk) {
        if (entry.second.expired()) continue;
        // Logic runs before view, so an action the view step starts now loses its first budget
        // tick only next frame, and a phase written by the view is read one frame later.
        runLogicAction(logic, entry.first);
        if (entry.second.expired()) continue;
        runViewAction(logic, logic->boardView, entry.first);
    }
    return true;
}

// ---- logic step ----

void DestroyItemLogic::runLogicAction(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!logic || !a) return;
    if (a->isRunning()) {
        // The budget is spent below zero, not at zero. A budget of 12 needs 13 ticks to reach -1,
        // and the 14th logic step marks the action finished; its handler sees that in the same
        // call.
        if (a->budget < 0) {
            a->state = ActionStateFinished;
        } else {
            --a->budget;
            // A colour-bomb hit moves its phase by one word per tick: empty to kPhasePass, then to
            // "doing". The handler in this class looks only at the finished state, so the phase
            // does not decide when the hit ends.
            if (a->type == BoardActionBirdHit) {
                if (a->phase.empty()) {
                    a->phase = kPhasePass;
                } else if (a->isPhase(kPhasePass)) {
                    a->phase = kPhaseDoing;
                }
            }
        }
    }
    switch (a->type) {
    case BoardActionMatched: runGameItemDeletedByMatch(logic, a); break;
    case BoardActionBirdHit: runGameItemSpecialBombColorAction_ItemDeleted(logic, a); break;
    case BoardActionBirdSpreadStep: runGameItemSpecialBombColorColorAction_Delay(logic, a); break;
    case BoardActionBirdBirdSpreadStep: runGameItemSpecialBombColorColorAction_ItemDeleted(logic, a); break;
    case BoardActionIceHit: runningGameItemActionIceDec(logic, a); break;
    case BoardActionLockHit: runGameItemSpecialLockDec(logic, a); break;
    case BoardActionIngredientCollected: runningGameItem_CollectIngredient(logic, a); break;
    case BoardActionFurballRemoved: runGameItemSpecialGreyFurballDestroy(logic, a); break;
    case BoardActionDigMineral: runGameItemDigJewelDecLogic(logic, a); break;
    case BoardActionHoney: runGameItemHoneyPuddleDec(logic, a); break;
    case BoardActionFence: runGameItemFenceDec(logic, a); break;
    case BoardActionRafflesia: runGameItemRafflesiaLevelup(logic, a); break;
    case BoardActionDandelionHit: runGameItemDandelionLevelup(logic, a); break;
    case BoardActionCrystalBottleHit: runGameItemCrystalBottleLevelup(logic, a); break;
    case BoardActionChestHit: runGameItemChestBreak(logic, a); break;
    case BoardActionMossHit: runGameItemMossBreak(logic, a); break;
    case BoardActionElementBreak: runGameItemBreak(logic, a); break;
    default:
        // Nothing here knows this type; once it is over it must not stay.
        if (a->isFinished()) {
            eng::logAt(eng::LogLevel::Warning, "qk", "destroy list: action type %d has no handler", int(a->type));
            finish(logic, a);
        }
        break;
    }
}

void DestroyItemLogic::runGameItemDeletedByMatch(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    // Done once, and while the piece is still in the cell: chargeBattery reads its kind and
    // colour, which the clear further down wipes. The finished state is accepted too, so an action
    // that ends before its first running step still does this work.
    if ((a->isRunning() || a->isFinished()) && !a->firstFrame) {
        a->firstFrame = true;
        chargeBattery(logic, a->coord1);
        GameExtandPlayLogic::itemDestroyHandler(logic, a->coord1);
    }
    if (!a->isFinished()) return;
    clearCell(cellAt(logic, a->coord1));
    logic->setNeedCheckFalling(false);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemSpecialBombColorAction_ItemDeleted(GameBoardLogic* logic,
                                                                     GameBoardActionDataSet* a) {
    if (!a->isFinished()) return;
    // When both coordinates name the same cell, nothing is charged or cleared here. Otherwise
    // charging must come before the clear, as it reads the piece.
    if (a->coord1 != a->coord2) {
        chargeBattery(logic, a->coord1);
        GameExtandPlayLogic::itemDestroyHandler(logic, a->coord1);
        clearCell(cellAt(logic, a->coord1));
    }
    logic->setNeedCheckFalling(false);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemSpecialBombColorColorAction_Delay(GameBoardLogic* logic,
                                                                    GameBoardActionDataSet* a) {
    // A plain delay: the cell is left alone until the budget is spent, and only then does the wave
    // hit it.
    if (!a->isFinished()) return;
    BombItemLogic::tryCoverByBirdBird(logic, a->coord1.row, a->coord1.column, a->scoreScale, a->goldFloorMode != 0);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemSpecialBombColorColorAction_ItemDeleted(GameBoardLogic* logic,
                                                                          GameBoardActionDataSet* a) {
    if (!a->isFinished()) return;
    // The hit status is picked up by _destroyDecision on the next frame, which makes the real
    // destroy action, unless a chest or crystal bottle covers the cell.
    if (GameItemData* cell = cellAt(logic, a->coord1)) cell->status = ItemStatusHit;
    finish(logic, a);
}

void DestroyItemLogic::runningGameItemActionIceDec(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    // Ice that was removed has already been counted by the view step at the start, so only the
    // erase is left.
    if (overOrFinished(a)) finish(logic, a);
}

void DestroyItemLogic::runGameItemSpecialLockDec(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    logic->checkItemBlock(a->coord1);
    logic->setNeedCheckFalling(false);
    logic->checkList.push_back(a->coord1);
    finish(logic, a);
}

void DestroyItemLogic::runningGameItem_CollectIngredient(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    // Only the cell is settled here. The target count belongs to IngredientFlight, which may land
    // after this action has been erased.
    if (!overOrFinished(a)) return;
    clearCell(cellAt(logic, a->coord1));
    logic->setNeedCheckFalling(false);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemSpecialGreyFurballDestroy(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    logic->checkList.push_back(a->coord1);
    logic->setNeedCheckFalling(false);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemDigJewelDecLogic(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    GameItemData* cell = cellAt(logic, a->coord1);
    // Runs after the tick, on the one step where the budget has just become 14. The mineral can
    // take a new hit from then on, while this action needs 16 more logic steps to finish.
    if (a->isRunning() && a->budget == kDigMineralRehitBudget && cell) cell->coveredKinds.erase(DigMineral);
    if (!a->isFinished()) return;
    // Also when the view ended it early: the mineral must stay hittable.
    if (cell) cell->coveredKinds.erase(DigMineral);
    // A hit that did not remove the mineral leaves the cell's contents as they are and only ends
    // the action.
    if (a->removed) {
        countTarget(logic, a->coord1, DigMineral);
        clearCell(cell);
        logic->checkItemBlock(a->coord1);
        logic->setNeedCheckFalling(false);
    }
    finish(logic, a);
}

void DestroyItemLogic::runGameItemHoneyPuddleDec(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    a->phase.clear();
    countTarget(logic, a->coord1, HoneyPuddle);
    finish(logic, a);
}

void DestroyItemLogic::runGameItemFenceDec(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    GameItemData* cell = cellAt(logic, a->coord1);
    if (a->removed && cell) {
        const int side = a->param;
        if (side >= TileSideTop && side <= TileSideRight) {
            cell->eraseBorder(side);
            logic->checkItemBlock(cell);
            // A side lies between two cells, so the isolation entry goes for this cell and for the
            // neighbour across that side.
            logic->isolatedBook.erase(a->coord1);
            logic->isolatedBook.erase(a->coord1.site(side));
        } else {
            eng::logAt(eng::LogLevel::Warning, "qk", "fence action at %s: bad side %d", a->coord1.toString().c_str(),
                       side);
        }
    }
    finish(logic, a);
}

void DestroyItemLogic::runGameItemRafflesiaLevelup(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    if (a->removed) {
        // The plant covers two by two cells with coord1 at the top left, so the right, lower and
        // diagonal cells are cleared with it. Cells that do not exist are skipped.
        const IntCoord anchor = a->coord1;
        for (const IntCoord& c : {anchor, anchor.right(), anchor.bottom(), anchor.bottom_right()}) {
            if (GameItemData* cell = cellAt(logic, c)) {
                cell->cleanAnimalLikeData();
                logic->checkItemBlock(cell);
            }
        }
        logic->setNeedCheckFalling(false);
        countTarget(logic, anchor, Rafflesia);
    }
    finish(logic, a);
}

void DestroyItemLogic::runGameItemDandelionLevelup(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    // The view plays this hit without a callback, so the spent budget is the only end. The crystal
    // bottle works the same way.
    if (a->isFinished()) finish(logic, a);
}

void DestroyItemLogic::runGameItemCrystalBottleLevelup(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (a->isFinished()) finish(logic, a);
}

void DestroyItemLogic::runGameItemChestBreak(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (!overOrFinished(a)) return;
    GameItemData* cell = cellAt(logic, a->coord1);
    if (a->removed && cell) {
        cell->layers.erase(Chest);
        cell->layers.erase(ChestAlt);
        // An empty cell or a revealed crown leaves the cell clean. With another piece under the
        // chest, the piece stays, and only a damaged status goes back to idle.
        if (cell->kind == Crown || cell->kind == None) {
            // The crown the last lock reveals is collected here, counted once.
            if (cell->kind == Crown) logic->tryDoOrderList(a->coord1, {Crown, 0}, 1, false, ItemStatusIdle);
            cell->cleanAnimalLikeData();
        } else if (cell->status == ItemStatusDamaged) {
            cell->status = ItemStatusIdle;
        }
        logic->checkList.push_back(a->coord1);
        logic->checkItemBlock(cell);
        logic->setNeedCheckFalling(false);
    }
    finish(logic, a);
}

void DestroyItemLogic::runGameItemMossBreak(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    if (overOrFinished(a)) finish(logic, a);
}

// Actions come in two forms. With finiteBudget set, the countdown alone decides the end and the
// shorter block settles the cell. Without it, the phases lead: "step" brings the burst, and "over"
// or a finished state brings the switch on the kind.
void DestroyItemLogic::runGameItemBreak(GameBoardLogic* logic, GameBoardActionDataSet* a) {
    const IntCoord c = a->coord1;
    GameItemData* cell = cellAt(logic, c);
    const TileConst kind = a->kind;

    if (a->finiteBudget) {
        // The countdown waits for the view; a waiting start has not begun it.
        if (a->isRunning() && a->isPhase(kPhaseWaiting)) ++a->budget;
        // An "over" from the view does not shorten this path, which waits for the finished state.
        if (!a->isFinished()) return;
        a->phase.clear();
        if (a->removed) {
            clearCell(cell);
            logic->setNeedCheckFalling(false);
            if (kind == Poison) {
                logic->checkItemBlock(c);
                logic->markVenomDestroyedInStep();
                countTarget(logic, c, Poison);
            } else if (kind == Snow) {
                logic->checkItemBlock(c);
                countTarget(logic, c, Snow);
            }
        } else if (kind == Coin || kind == CoinAlt) {
            statusBackUnlessRemoved(cell);
        }
        finish(logic, a);
        return;
    }

    // The burst: a butterfly leaves its cell. An end that overwrote "step"
    // before it was read still brings the burst first.
    const bool burst = a->isPhase(Action::PHASE_STEP);
    // Normally "step" runs the burst and returns, and a later call ends the action with firstFrame
    // already set. If "over" replaced "step" first, the burst runs here and the same call falls
    // through to the end.
    if (burst || (overOrFinished(a) && !a->firstFrame)) {
        a->firstFrame = true;
        if (kind == Butterfly) {
            // The cell is freed at take-off, not on arrival, so it can refill during the flight.
            // That is why the Butterfly case in the switch does not clear it: a new piece may be
            // there.
            clearCell(cell);
            logic->setNeedCheckFalling(false);
            if (logic->bonusPhase) {
                const eng::Vec2 at = logic->getGameItemWorldPosInView(c);
                GameBoardEvent event(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
                event.positions.push_back(c);
                event.values = {int32_t(at.x), int32_t(at.y)};
                event.dispatch();
            }
        }
        if (burst) {
            a->phase.clear();
            return;
        }
    }
    if (!overOrFinished(a)) return;
    a->phase.clear();

    switch (kind) {
    case Coin:
    case CoinAlt:
        if (a->removed) {
            clearCell(cell);
            logic->setNeedCheckFalling(false);
            countTarget(logic, c, kind);
        } else {
            statusBackUnlessRemoved(cell);
        }
        break;
    case Snow:
        if (a->removed) {
            clearCell(cell);
            logic->checkItemBlock(c);
            countTarget(logic, c, Snow);
        }
        break;
    case Butterfly:
        // Without a target cell there is nothing to deliver and the action just ends.
        if (!a->coord2.isnpos()) {
            // A param of 0 means nothing extra is carried, so the butterfly arrives as its own
            // kind.
            const int32_t carried = a->param != 0 ? a->param : int32_t(kind);
            DestructionPlanLogic::butterflyArrived(logic, a->coord2, carried, a->color2, a->goldFloorMode, true);
        }
        break;
    case AddStep: {
        // Uses the kind kept by keepStoredKind when there is one. The view step reads the same
        // value for its effect, so the moves shown and the moves added agree.
        const int32_t stored = storedKindOf(a, cell);
        if (isAddStep(stored)) {
            logic->addMoves(stored - AddStep + 1);
        } else {
            eng::logAt(eng::LogLevel::Warning, "qk", "add-move piece at %s: stored kind %d", c.toString().c_str(),
                       int(stored));
        }
        // An action that brought its own tile leaves the cell alone, so whatever the cell holds
        // now stays.
        if (!a->tileView) clearCell(cell);
        logic->setNeedCheckFalling(false);
        break;
    }
    case ExplorePower:
        if (!a->tileView) clearCell(cell);
        logic->setNeedCheckFalling(false);
        break;
    case Spider:
    case Banger:
        if (a->removed) {
            clearCell(cell);
            logic->checkItemBlock(c);
            logic->setNeedCheckFalling(false);
        } else {
            statusBackUnlessRemoved(cell);
        }
        break;
    case Poison:
        countTarget(logic, c, Poison);
        clearCell(cell);
        logic->checkItemBlock(c);
        logic->markVenomDestroyedInStep();
        logic->setNeedCheckFalling(false);
        break;
    case MagicLamp:
    case Battery:
    // Neither the cell nor its status is touched for these kinds; only the action ends.
    case Gun: break;
    case Chameleon:
        // Without a colour the chameleon disappears. With one, it turns into a plain animal of the
        // colour endBreakView used for the new tile, and the cell goes on checkList because its
        // colour is new.
        if (a->color == AnimalColorNone) {
            clearCell(cell);
            logic->setNeedCheckFalling(false);
        } else if (cell) {
            cell->set(Animal);
            cell->item.color = a->color;
            cell->special = AnimalColorNone;
            cell->status = ItemStatusIdle;
            logic->checkList.push_back(c);
        }
        break;
    case HoneyJar: {
        clearCell(cell);
        logic->setNeedCheckFalling(false);
        // Breaking over an existing puddle counts a HoneyPuddle target right away. On a cell
        // without one it only lays a puddle, which runGameItemHoneyPuddleDec counts when a honey
        // action there ends.
        if (cell && cell->has(HoneyPuddle)) {
            countTarget(logic, c, HoneyPuddle);
        } else if (cell) {
            cell->insert(HoneyPuddle);
        }
        break;
    }
    case Rock:
        if (a->removed) {
            clearCell(cell);
            logic->checkItemBlock(c);
            logic->setNeedCheckFalling(false);
        }
        break;
    case None:
        // A data error: said and finished, never waited on.
        eng::messageBox("not itemtype", "no itemtype");
        break;
    default:
        // Kinds without a case of their own empty the cell, with no target counted here.
        clearCell(cell);
        logic->setNeedCheckFalling(false);
        break;
    }
    finish(logic, a);
}

// ---- view step ----

void DestroyItemLogic::runViewAction(BoardViewHooks* view, GameBoardActionDataSet* action) {
    GameBoardLogic* logic = view ? view->getGameBoardLogic() : nullptr;
    // This form needs a view that knows its logic, else it does nothing. The executor calls the
    // longer form directly, so actions also start on a board without a view.
    if (logic) runViewAction(logic, view, action);
}

void DestroyItemLogic::runViewAction(GameBoardLogic* logic, BoardViewHooks* view, GameBoardActionDataSet* a) {
    if (!logic || !a) return;
    // Example without an animation: startBreak sets spare and "step" in frame 1, the logic step
    // clears "step" in frame 2 and this block then writes "over", and frame 3 ends the action.
    if (a->isRunning() && a->spare) {
        // A break without animation: "over" follows once its "step" was read.
        if (a->phase.empty()) {
            a->spare = false;
            endBreakView(view, a);
        }
        return;
    }
    // An action is started once. Each case below therefore has to leave the waiting state, unless
    // it wants to be called again next frame.
    if (!a->isWaiting()) return;
    const IntCoord c = a->coord1;

    switch (a->type) {
    case BoardActionMatched:
        a->state = ActionStateRunning;
        if (view) view->playAnimalDestroyEffect(c, AnimalTypeConfig(a->param), a->targetResult);
        break;
    case BoardActionBirdHit: {
        a->state = ActionStateRunning;
        const GameItemData* cell = cellAt(logic, c);
        playFree(view, takeTile(view, c, TileZOrderItem),
                 request(Animation::Broken, a, cell ? cell->getAnimalType() : Animal, 1, true));
        break;
    }
    case BoardActionIceHit: {
        a->state = ActionStateRunning;
        BoardTile* tile = a->removed ? takeTile(view, c, TileZOrderLightUpFloor)
                                      : peekTile(view, c, TileZOrderLightUpFloor);
        playFree(view, tile, request(Animation::Broken, a, Ice, 1, a->removed));
        // Written at once, without waiting for the animation: the logic step erases the action
        // next frame while the ice may still be breaking in the view.
        a->phase = Action::PHASE_OVER;
        if (a->removed) countTarget(logic, c, Ice);
        break;
    }
    case BoardActionLockHit:
        a->state = ActionStateRunning;
        playFree(view, takeTile(view, c, TileZOrderLocker), request(Animation::Broken, a, Locker, 1, true));
        a->phase = Action::PHASE_OVER;
        break;
    case BoardActionIngredientCollected: startCollectIngredient(logic, view, a); break;
    case BoardActionFurballRemoved: {
        BoardTile* tile = peekTile(view, c, TileZOrderFurball);
        // Returning here keeps the action waiting, so this case repeats next frame. The count
        // below sits after the wait, otherwise a late tile would count the furball once per frame.
        if (waitForView(view, tile, a)) return;
        if (tile) view->takeTile(c, TileZOrderFurball);
        a->state = ActionStateRunning;
        countTarget(logic, c, Furball);
        playToOver(view, tile, request(Animation::Broken, a, Furball, 1, true));
        break;
    }
    case BoardActionDigMineral:
        a->state = ActionStateRunning;
        // The end of the animation is not used here, because the dig handler follows the budget
        // for both the rehit and the finish.
        startBroken(view, a, TileZOrderItem, a->removed, false);
        break;
    case BoardActionHoney:
        a->state = ActionStateRunning;
        startBroken(view, a, TileZOrderHoneyPuddle, true, true);
        break;
    case BoardActionFence: {
        a->state = ActionStateRunning;
        const bool sideOk = a->param >= TileSideTop && a->param <= TileSideRight;
        BoardTile* tile = sideOk ? peekTile(view, c, TileZOrderBorder + a->param) : nullptr;
        // param holds the side for a fence, so times is a fixed 1. A side out of range finds no
        // tile, and "over" is written immediately.
        playToOver(view, tile, request(Animation::Broken, a, a->kind, 1, false));
        break;
    }
    case BoardActionRafflesia:
        a->state = ActionStateRunning;
        // Counted once for each hit action as it starts. The plant itself is counted under
        // Rafflesia when the removing action ends.
        countTarget(logic, c, RafflesiaTarget);
        startBroken(view, a, TileZOrderItem, a->removed, true);
        break;
    case BoardActionDandelionHit:
    case BoardActionCrystalBottleHit: {
        a->state = ActionStateRunning;
        const bool dandelion = a->type == BoardActionDandelionHit;
        BoardTile* tile = peekTile(view, c, dandelion ? TileZOrderDandelion : TileZOrderCrystalBottle);
        playFree(view, tile, request(Animation::Active, a, dandelion ? Dandelion : CrystalBottle, a->param, false));
        break;
    }
    case BoardActionChestHit:
        a->state = ActionStateRunning;
        startBroken(view, a, TileZOrderChest, a->removed, true);
        break;
    case BoardActionMossHit:
        a->state = ActionStateRunning;
        countTarget(logic, c, Moss);
        playToOver(view, takeTile(view, c, TileZOrderMoss), request(Animation::Broken, a, Moss, 1, true));
        break;
    case BoardActionElementBreak: startBreak(logic, view, a); break;
    default:
        // The wave steps and anything else only need to run their budget.
        a->state = ActionStateRunning;
        break;
    }
}

// ---- battery ----

void DestroyItemLogic::chargeBattery(GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return;
    const GameItemData* cell = cellAt(logic, c);
    // Must be called while the piece is still in the cell. ExplorePower sends no event below but
    // can still charge batteries through its colour.
    if (!cell || !cell->isAny({Animal, Butterfly, ExplorePower, Crystal})) return;
    const eng::Vec2 at = logic->getGameItemWorldPosInView(c);
    if (cell->kind == Crystal || cell->kind == Butterfly) {
        GameBoardEvent event(GameBoardEvent::EVENT_ITEM_BROKEN);
        event.addItem(cell->kind) = cell->item;
        event.positions.push_back(c);
        event.values = {int32_t(at.x), int32_t(at.y)};
        event.dispatch();
    } else if (cell->kind == Animal) {
        GameBoardEvent event(GameBoardEvent::EVENT_ITEM_BROKEN);
        GameItem& item = event.addItem(cell->getAnimalType());
        item.color = cell->item.color;
        event.positions.push_back(c);
        event.values = {int32_t(at.x), int32_t(at.y)};
        event.dispatch();
    }
    // Read after the event was sent, so it is the colour the cell holds now. A piece without a
    // colour charges nothing.
    const AnimalTypeConfig color = cell->item.color;
    if (color == AnimalColorNone) return;
    // A listener may have changed the board; the batteries are read afresh.
    const std::vector<GameItemData*> cells = logic->itemBook.view.items;
    for (GameItemData* battery : cells) {
        // One piece charges each available battery of its colour that still has a level above 0.
        // One red piece with two such red batteries gives two destroy(1) calls and two actions.
        if (!battery || battery->kind != Battery || !battery->isAvailable()) continue;
        if (battery->level() <= 0 || battery->item.color != color) continue;
        battery->destroy(1);
        auto action = Action::create(BoardActionElementBreak, kUntilDone, battery->coord, c);
        // The charge itself has already been applied, so a failed create only loses the animation.
        if (!action) continue;
        action->param = 1;
        action->kind = Battery;
        logic->actionArray.push(ActionListDestroy, std::move(action));
    }
}

// Has to be called before the cell is cleaned, as storedKindOf later relies on this copy instead
// of the cell.
void DestroyItemLogic::keepStoredKind(GameBoardActionDataSet* action, const GameItemData* cell) {
    if (action && cell) action->intMap[kStoredKindKey] = int32_t(cell->item.kind);
}
