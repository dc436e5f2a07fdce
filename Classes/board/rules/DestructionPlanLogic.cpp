/*
 * Drives the plan list of the board, where each plan is one special or a pair of specials taking
 * effect over several frames. On each update a plan first gets its logic step and then, if it is
 * still waiting, its start in the view, so its running logic begins one update later. The view
 * receives the plan inside a tile request, and most running handlers wait for a phase word on the
 * plan before they act or remove it. Handlers may add plans or erase their own while the list is
 * walked, so plans are followed through lifetime tokens rather than bare pointers.
 */
#include "board/rules/DestructionPlanLogic.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/GameExtandPlayLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/SpecialCoverLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/hooks/BoardTile.h"
#include "eng/Random.h"

namespace {

using Action = GameBoardActionDataSet;

// Passed as the scale to both the light-up and the cover calls of a double wrap; a single wrap
// uses its plan's scoreScale instead.
constexpr float kWrapWrapScale = 4.0f;
constexpr int kWrapWrapRadius = 2;
// Scored once for each butterfly pair, on the piece at coord1, and not once for each flight.
constexpr int32_t kButterflyPairScore = 5000;
constexpr float kPairLightScale = 3.0f;
constexpr int kButterflyPairFlights = 3;
constexpr int kTouchedOrder = TileZOrderTouched;
constexpr int kEffectOrder = TileZOrderPropHighlight;
// The view-only element of two specials colliding.
constexpr int32_t kCollideKind = 10010;

// These two words are written and read by the butterfly pair handlers, which move themselves from
// step to step instead of waiting for the view.
const char* const kPhaseStart = "start";
const char* const kPhaseOverCap = "Over";

// These two kinds change a wrap blast when they are its centre: the area becomes a rhombus of
// radius 2 and the centre gets no cover call.
bool isLampOrBattery(const GameItemData* cell) { return cell->is(MagicLamp) || cell->is(Battery); }

// The token expires with its action, so a raw plan pointer may be used after outside calls only
// while this returns true.
bool isAlive(const std::weak_ptr<const void>& life) { return !life.expired(); }

// Removes a plan, letting its follow-up run first.
void removePlan(GameBoardLogic* logic, Action* plan) {
    // The token is taken before the callback because the callback may itself erase the plan;
    // erasing it again would then use a dangling pointer. Callers must not touch the plan after
    // this function returns.
    const std::weak_ptr<const void> life = plan->lifetime();
    plan->runCallback();
    if (isAlive(life)) logic->actionArray.erase(plan);
}

// Direction from the centre, each axis cut to -1, 0 or 1.
std::pair<int, int> direction(const IntCoord& from, const IntCoord& to) {
    // The coordinates are widened to 64 bits before subtracting, so that extreme values cannot
    // overflow. The column sign comes first: from row 4, column 4 to row 5, column 2 the result is
    // (-1, 1).
    auto sign = [](int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    return {sign(int64_t(to.column) - from.column), sign(int64_t(to.row) - from.row)};
}

// One blast over an area around a centre: the wrap and the two wraps.
void blastArea(GameBoardLogic* logic, Action* plan, const IntCoord& centre, const std::vector<GameItemData*>& area,
               float scale, bool single) {
    // With single set, the centre is the cell of the exploding piece and is treated apart from the
    // rest; without it, every usable cell of the area gets the same treatment.
    GameItemData* middle = logic->getCell(centre);
    const bool lampCentre = middle && isLampOrBattery(middle);
    // Gold applies to the whole area when the plan already carries it or the centre stands on gold
    // floor. Otherwise it applies by direction, as collected below.
    const bool goldEverywhere = plan->goldFloorMode != 0 || (middle && middle->has(GoldFloor));
    std::set<std::pair<int, int>> goldDirections;
    // Directions are gathered before any cell is hit, so the result doesn't depend on the order of
    // the area. Distance is ignored: a gold cell at row +1, column +2 gives (1, 1), which also
    // covers row +2, column +1 and the nearer diagonal cell.
    if (!goldEverywhere) {
        for (const GameItemData* cell : area)
            if (cell && cell->has(GoldFloor)) goldDirections.insert(direction(centre, cell->coord));
    }
    // One record is shared by all cells of this blast and handed to doEffectRafflesia each time.
    // Both callers empty it for their centre beforehand, so hits of an earlier blast there don't
    // carry over.
    std::map<IntCoord, bool>& record = logic->explosionHits[centre];
    for (GameItemData* cell : area) {
        // Null entries, empty cells and cells that are not at rest take no part in the blast at
        // all, not even the light-up.
        if (!cell || cell->none() || !cell->resting) continue;
        const IntCoord c = cell->coord;
        const bool isCentre = c == centre;
        SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, scale, false);
        if (!isCentre || !single) {
            BombItemLogic::tryCoverByBomb(logic, c, true, scale, false, false);
        } else if (plan->noPiece == 0) {
            // The centre of a single wrap is hit with a zero score scale, and is left out
            // altogether when the plan says it has no piece there.
            BombItemLogic::tryCoverByBomb(logic, c, true, 0.f, true, false);
        }
        logic->addItemEffectSide(c.row, c.column, TileSideAll, true);
        // The cover call is skipped only for a lamp or battery at the centre of a single wrap; the
        // side effect above and the rafflesia effect below still reach that cell.
        if (!(single && isCentre && lampCentre)) {
            const bool gold = goldEverywhere || goldDirections.count(direction(centre, c)) != 0;
            SpecialCoverLogic::specialCoverAtPos(logic, c, 0, scale, false, gold, nullptr);
        }
        SpecialCoverLogic::doEffectRafflesia(logic, c, record, nullptr);
    }
}

// Colours for the butterflies of a pair: one of the colours in play.
AnimalTypeConfig flightColor(const GameBoardLogic* logic) {
    const std::vector<AnimalTypeConfig>& colors = logic->mapColors;
    std::vector<AnimalTypeConfig> usable;
    for (AnimalTypeConfig c : colors)
        if (isPieceColor(c)) usable.push_back(c);
    // The number is drawn before the empty check, so one random value is used up on either path
    // and the random sequence stays in step. With four usable colours a draw of 10 picks index 2;
    // with none, the remainder plus 1 gives a colour from 1 to kAnimalColorCount.
    const long draw = eng::random()->lrand48();
    if (usable.empty()) return AnimalTypeConfig(draw % kAnimalColorCount + 1);
    return usable[size_t(draw) % usable.size()];
}

// Averages view points, not cells, since the middle of two neighbouring cells is no cell of its
// own. Points with x 100 and 170 give 135. Without a board view the result is a default point.
eng::Vec2 midpoint(const GameBoardLogic* logic, const IntCoord& a, const IntCoord& b) {
    if (!logic->boardView) return eng::Vec2();
    const eng::Vec2 pa = logic->boardView->toPosition(a);
    const eng::Vec2 pb = logic->boardView->toPosition(b);
    return eng::Vec2((pa.x + pb.x) / 2.f, (pa.y + pb.y) / 2.f);
}

// The flight starts from a point rather than a cell: coord1 is NPOS, which makes the view start
// read viewX and viewY. The list owns the new plan, so the returned pointer is borrowed; it is
// null when creation fails. A flight queued during an update is first stepped in the next one.
Action* queueFlight(GameBoardLogic* logic, Action* from, AnimalTypeConfig color, int32_t color2, int32_t carried,
                    int32_t goldMode) {
    auto flight = Action::create(BoardActionButterflyFlight, kButterflyBudget);
    if (!flight) return nullptr;
    flight->coord1 = IntCoord::NPOS;
    flight->color = color;
    flight->color2 = color2;
    flight->param = carried;
    flight->scoreScale = from->scoreScale;
    flight->goldFloorMode = goldMode;
    const eng::Vec2 at = midpoint(logic, from->coord1, from->coord2);
    flight->viewX = at.x;
    flight->viewY = at.y;
    return logic->actionArray.push(ActionListPlan, std::move(flight));
}

// Lets go of a tile view that cannot play the plan (its piece is gone).
BoardTile* keepIfKind(BoardTile* tile, TileConst kind) {
    // A null tile passes straight through, so callers need a single null check for both a missing
    // tile and one of the wrong kind.
    if (!tile || tile->getKind() == kind) return tile;
    tile->removeTile();
    return nullptr;
}

// The cell's item tile view, taken out for the plan, when the cell holds that
// kind. Decided from the cell, since a view may answer placeholders.
BoardTile* takeTile(BoardViewHooks* view, GameBoardLogic* logic, const IntCoord& c, TileConst kind) {
    if (c.isnpos()) return nullptr;
    const GameItemData* cell = logic->getCell(c);
    if (!cell || cell->getAnimalType() != kind) return nullptr;
    return keepIfKind(view->takeTile(c, TileZOrderItem), kind);
}

// A new tile view of kind placed on the board view at the cell (or point).
BoardTile* placeTile(BoardViewHooks* view, TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) {
    return view->addEffectTile(kind, color, at, order);
}

// The request hands the plan itself to the tile, which lets the view write phase words on it. The
// double wrap builds its own request without the plan for that reason.
BoardTileRequest requestFor(GameBoardLogic* logic, Action* plan, int32_t type) {
    BoardTileRequest request;
    request.setLogic(logic).setCoord({plan->coord1, plan->coord2}).setType(type).setAction(plan).setCleanup(true);
    return request;
}

// Sent only in the bonus phase. The world position is cut to whole numbers because the event
// carries integer values.
void dispatchBonusEffect(GameBoardLogic* logic, BoardViewHooks* view, const IntCoord& c) {
    if (!logic->bonusPhase) return;
    const eng::Vec2 at = view->toWorldPosition(c);
    GameBoardEvent event(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    event.positions.push_back(c);
    event.values = {int32_t(at.x), int32_t(at.y)};
    event.dispatch();
}

// Line, column and wrap: the special's view explodes, the plan attached.
void startSpecial(BoardViewHooks* view, Action* plan, TileConst kind) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    // Set before the null check, so the plan leaves the waiting state even without a logic and is
    // not started again on the next update.
    plan->state = ActionStateRunning;
    if (!logic) return;
    dispatchBonusEffect(logic, view, plan->coord1);
    // The tile is looked for in three places in order: the one the plan already holds, the one on
    // the cell, and a newly placed one. The plan's pointer is cleared at once, because from here
    // the tile is used through the local variable.
    BoardTile* tile = keepIfKind(plan->tileView, kind);
    plan->tileView = nullptr;
    if (!tile) tile = takeTile(view, logic, plan->coord1, kind);
    if (!tile) tile = placeTile(view, kind, plan->color, view->toPosition(plan->coord1), kTouchedOrder);
    if (!tile) return;
    tile->setTileOrder(kTouchedOrder);
    tile->broken(requestFor(logic, plan, kind));
}

} // namespace

bool DestructionPlanLogic::update(GameBoardLogic* logic) {
    if (!logic) return false;
    GameBoardActionList& list = logic->actionArray.plan();
    // Read before the walk, so the update that removes the last plan still reports true, and the
    // next one reports false.
    const bool busy = !list.empty();
    std::vector<std::pair<Action*, std::weak_ptr<const void>>> walk;
    walk.reserve(list.size());
    // The walk uses a copy of the list, since stepping a plan can push or erase entries and would
    // invalidate an iterator over the list itself.
    for (auto& slot : list)
        if (slot) walk.emplace_back(slot.get(), slot->lifetime());
    for (auto& entry : walk) {
        if (!isAlive(entry.second)) continue;
        runLogicAction(logic, entry.first);
        // The logic step may have removed the plan, so the token is checked a second time before
        // the view reads it.
        if (!isAlive(entry.second)) continue;
        runViewAction(logic->boardView, entry.first);
    }
    // A wave whose plan vanished (lists cleared, an action erased without its
    // callback) must not hold falling back for good.
    if (logic->fallingPaused) {
        bool wave = false;
        for (auto& slot : logic->actionArray.plan())
            if (slot && slot->type == BoardActionBirdBird) wave = true;
        if (!wave) logic->fallingPaused = false;
    }
    return busy;
}

void DestructionPlanLogic::runLogicAction(GameBoardLogic* logic, Action* plan) {
    if (!logic || !plan) return;
    // Taken on entry because the handlers called below can erase the plan, while the last line
    // still needs to read its type.
    const std::weak_ptr<const void> life = plan->lifetime();
    if (plan->state == ActionStateFinished) {
        // The cover plan reads its phase word before it goes.
        if (plan->type == BoardActionCoverBySpecial) {
            runGameItemSpecialCoverAction(logic, plan);
        } else {
            removePlan(logic, plan);
        }
        return;
    }
    if (plan->state == ActionStateRunning) {
        // A budget of 2 gives three running steps, at 1, 0 and -1 after the decrease. The fourth
        // step marks the plan finished and, for all but cover plans, the fifth removes it.
        if (plan->budget < 0) {
            plan->state = ActionStateFinished;
        } else {
            --plan->budget;
            runningGameItemAction(logic, plan);
        }
    }
    // Cover plans also come through here in the step that marks them finished, so they are removed
    // in that same step. The token check guards against a plan that a running handler has just
    // removed.
    if (isAlive(life) && plan->type == BoardActionCoverBySpecial) runGameItemSpecialCoverAction(logic, plan);
}

void DestructionPlanLogic::runViewAction(BoardViewHooks* view, Action* plan) {
    // Only waiting plans are started. Each start below sets the running state, which keeps a plan
    // from being played twice.
    if (!plan || plan->state != ActionStateWaiting) return;
    switch (plan->type) {
    // Logic-only plans need no view.
    case BoardActionButterflyButterfly:
    case BoardActionWrapButterfly:
    case BoardActionLineButterfly:
        plan->state = ActionStateRunning;
        return;
    default:
        break;
    }
    // Without a view the stand-in that plays the list starts the rest.
    if (!view) return;
    switch (plan->type) {
    case BoardActionRowLine: runGameItemActionBombSpecialLine(view, plan); break;
    case BoardActionColumnLine: runGameItemActionBombSpecialColumn(view, plan); break;
    case BoardActionWrap: runGameItemActionBombSpecialWrap(view, plan); break;
    case BoardActionColorSpread:
    case BoardActionBirdLine:
    case BoardActionBirdWrap:
    case BoardActionBirdButterfly: runGameItemActionBombBirdSpread(view, plan); break;
    case BoardActionCoverBySpecial: runGameItemActionCoverBySpecial(view, plan); break;
    case BoardActionBirdBird:
        plan->state = ActionStateRunning;
        runGameItemActionBombBirdBird(view, plan);
        break;
    case BoardActionWrapWrap: runGameItemActionBombSpecialWrapWrap(view, plan); break;
    case BoardActionSpecialCollision: runingGameItemSpecialBombCollideAction(view, plan); break;
    case BoardActionButterflyFlight: runGameItemActionBombSpecialButterfly(view, plan); break;
    default: break;
    }
}

// Types without a case here, such as the row and column lines or the colour spread, only count
// down their budget and are removed by runLogicAction once finished.
void DestructionPlanLogic::runningGameItemAction(GameBoardLogic* logic, Action* plan) {
    switch (plan->type) {
    case BoardActionWrap: runingGameItemSpecialBombWrapAction(logic, plan); break;
    case BoardActionBirdLine:
    case BoardActionBirdWrap:
    case BoardActionBirdButterfly: runingGameItemSpecialBombColorSpreadAction(logic, plan); break;
    case BoardActionBirdBird: runingGameItemSpecialBombColorColorAction(logic, plan); break;
    case BoardActionWrapWrap: runingGameItemSpecialBombWrapWrapAction(logic, plan); break;
    case BoardActionSpecialCollision: runingGameItemSpecialBombCollideAction(logic, plan); break;
    case BoardActionButterflyFlight: runingGameItemSpecialBombButterflyAction(logic, plan); break;
    case BoardActionButterflyButterfly: runingGameItemSpecialBombButterflyButterflyAction(logic, plan); break;
    case BoardActionWrapButterfly:
    case BoardActionLineButterfly: runingGameItemSpecialBombLineOrWrapButterflyAction(logic, plan); break;
    default: break;
    }
}

void DestructionPlanLogic::runingGameItemSpecialBombWrapAction(GameBoardLogic* logic, Action* plan) {
    if (plan->isPhase(Action::PHASE_OVER)) {
        removePlan(logic, plan);
        return;
    }
    if (!plan->isPhase(Action::PHASE_STEP)) return;
    // The word is used up before the blast, so each step word causes one blast and the plan then
    // waits for the next word.
    plan->phase.clear();
    const IntCoord centre = plan->coord1;
    GameItemData* middle = logic->getCell(centre);
    // A piece a colour spread marked comes back; a colour bomb set off there stays set off.
    if (middle && middle->status == ItemStatusBirdFired && middle->special != AnimalBird)
        middle->status = ItemStatusIdle;
    logic->explosionHits[centre].clear();
    // The area is chosen while the centre still holds its piece, before the blast can change the
    // cell.
    const bool wide = middle && isLampOrBattery(middle);
    const std::vector<GameItemData*> area =
        wide ? logic->itemBook.view.slice_rhombus(centre, 2) : logic->itemBook.view.slice_square(centre, 1);
    blastArea(logic, plan, centre, area, plan->scoreScale, true);
}

void DestructionPlanLogic::runingGameItemSpecialBombColorSpreadAction(GameBoardLogic* logic, Action* plan) {
    if (plan->isPhase(Action::PHASE_OVER)) removePlan(logic, plan);
}

void DestructionPlanLogic::runGameItemSpecialCoverAction(GameBoardLogic* logic, Action* plan) {
    // The destroy handler must run once for the plan, on its first step in the running state;
    // firstFrame remembers that it has. A plan that is finished without ever running skips it.
    if (plan->state == ActionStateRunning && !plan->firstFrame) {
        plan->firstFrame = true;
        GameExtandPlayLogic::itemDestroyHandler(logic, plan->coord1);
    }
    if (plan->state != ActionStateFinished) return;
    if (plan->isPhase(kPhaseAnimal)) {
        GameItemData* cell = logic->getCell(plan->coord1);
        // The cell is looked at again at the end because its content may have changed while the
        // plan ran. Only an animal without a furball is cleared; in other cases the cell stays as
        // it is and the plan just goes.
        if (cell && cell->is(Animal) && !cell->has(Furball)) {
            cell->cleanAnimalLikeData();
            logic->setNeedCheckFalling(false);
        }
    }
    removePlan(logic, plan);
}

void DestructionPlanLogic::runingGameItemSpecialBombColorColorAction(GameBoardLogic* logic, Action* plan) {
    if (!plan->isPhase(Action::PHASE_OVER)) return;
    // The wave has passed: falling may go on.
    logic->fallingPaused = false;
    removePlan(logic, plan);
}

void DestructionPlanLogic::runingGameItemSpecialBombWrapWrapAction(GameBoardLogic* logic, Action* plan) {
    // The blast falls on the one step where the decreased budget is exactly 1, so it happens once.
    // A plan starting at 2 blasts on its first running step, one starting at 10 on its ninth.
    if (plan->budget != 1) return;
    const IntCoord centre = plan->coord1;
    logic->explosionHits[centre].clear();
    const std::vector<GameItemData*> area = logic->itemBook.view.slice_square(centre, kWrapWrapRadius);
    blastArea(logic, plan, centre, area, kWrapWrapScale, false);
}

void DestructionPlanLogic::runingGameItemSpecialBombCollideAction(GameBoardLogic* logic, Action* plan) {
    if (plan->isPhase(Action::PHASE_OVER)) removePlan(logic, plan);
}

void DestructionPlanLogic::runingGameItemSpecialBombButterflyAction(GameBoardLogic* logic, Action* plan) {
    if (!plan->isPhase(Action::PHASE_OVER)) return;
    // The arrival is handled before the plan is removed, since its target, load and colour are
    // read from the plan. The target is not counted towards the order list here.
    butterflyArrived(logic, plan->coord2, plan->param, plan->color2, plan->goldFloorMode, false);
    removePlan(logic, plan);
}

void DestructionPlanLogic::butterflyArrived(GameBoardLogic* logic, const IntCoord& target, int32_t carried,
                                            int32_t color, int32_t goldMode, bool countTarget) {
    if (!logic) return;
    GameItemData* cell = activeCell(logic, target);
    // A target that is gone, inactive or busy with something else takes no hit and starts no
    // special, but its aim is still released at the end.
    if (cell && (cell->status == ItemStatusIdle || cell->status == ItemStatusLanded)) {
        GameItemActionType type = GameItemActionType(0);
        float budget = kUntilDone;
        switch (carried) {
        case Wrap:
            type = BoardActionWrap;
            // The wrap waits for phase words from its view before it blasts and leaves, so its
            // budget must not run out first.
            budget = float(Action::UNLIMITED_BUDGET);
            break;
        case MissileColumn: type = BoardActionColumnLine; break;
        case Missile: type = BoardActionRowLine; break;
        default: break;
        }
        // A carried line or wrap becomes a new plan at the target, and that plan does the damage
        // later. Anything else, such as the Butterfly load of a butterfly pair, hits the target
        // cell directly now.
        if (type != GameItemActionType(0)) {
            if (Action* plan = logic->actionArray.push(ActionListPlan, Action::create(type, budget, target))) {
                plan->scoreScale = 1.f;
                // A colour outside 0 to AnimalBird falls back to 0, so no invalid value is cast to
                // the enum.
                plan->color = AnimalTypeConfig(color >= 0 && color <= AnimalBird ? color : 0);
                plan->goldFloorMode = goldMode;
            }
            // Both line directions count as Missile in the order list; only the wrap is counted
            // under its own kind.
            if (countTarget) logic->tryDoOrderList(target, {carried == Wrap ? Wrap : Missile, 0}, 1, false, 0);
        } else {
            SpecialCoverLogic::specialCoverLightUpAtPos(logic, target, 1.f, false);
            BombItemLogic::tryCoverByBomb(logic, target, true, 1.f, false, false);
            SpecialCoverLogic::specialCoverAtPos(logic, target, 0, 1.f, false, goldMode != 0, nullptr);
            std::map<IntCoord, bool> fresh;
            SpecialCoverLogic::doEffectRafflesia(logic, target, fresh, nullptr);
            logic->setNeedCheckFalling(false);
        }
    }
    // Every arrival gives back one aim on the target, whether or not it was hit. The cell is
    // fetched again without the active check, and the count never drops below zero.
    if (GameItemData* aimed = logic->getCell(target)) {
        if (aimed->aimCount > 0) --aimed->aimCount;
    }
}

void DestructionPlanLogic::runingGameItemSpecialBombLineOrWrapButterflyAction(GameBoardLogic* logic, Action* plan) {
    // The pair takes three running steps: clear both pieces, queue the flight, remove the plan.
    // With a starting budget below 1 the plan would finish after the first step and no flight
    // would be queued.
    if (plan->phase.empty() || plan->isPhase(kPhasePass)) {
        plan->phase = kPhaseStart;
        GameItemData* first = logic->getCell(plan->coord1);
        GameItemData* second = logic->getCell(plan->coord2);
        if (first) logic->addScoreAction(first, kButterflyPairScore, 1.f);
        SpecialCoverLogic::specialCoverLightUpAtPos(logic, plan->coord1, kPairLightScale, false);
        SpecialCoverLogic::specialCoverLightUpAtPos(logic, plan->coord2, kPairLightScale, false);
        // Gold floor and colours are read before the cells are cleaned, because the later steps
        // have only what is saved here. The flight shows the colour from coord1 and passes on the
        // colour from coord2 to the special it sets off.
        const bool firstGold = first && first->has(GoldFloor);
        const bool secondGold = second && second->has(GoldFloor);
        if (first) plan->color = first->item.color;
        if (second) plan->color2 = second->item.color;
        if (first) {
            first->cleanAnimalLikeData();
            // Each cell gets the gold of the other one. With gold floor only under coord2, the
            // call for coord1 passes true and the call for coord2 passes false.
            SpecialCoverLogic::specialCoverAtPos(logic, plan->coord1, 0, 1.f, false, secondGold, nullptr);
        }
        if (second) {
            second->cleanAnimalLikeData();
            SpecialCoverLogic::specialCoverAtPos(logic, plan->coord2, 0, 1.f, false, firstGold, nullptr);
        }
        logic->setNeedCheckFalling(false);
    } else if (plan->isPhase(kPhaseStart)) {
        plan->phase = kPhaseOverCap;
        // The flight waits one step after the clearing. Its load comes from param, which whoever
        // creates the plan must have set to the kind of the other special.
        queueFlight(logic, plan, plan->color, plan->color2, plan->param, plan->goldFloorMode);
    } else if (plan->isPhase(kPhaseOverCap)) {
        removePlan(logic, plan);
    }
}

void DestructionPlanLogic::runingGameItemSpecialBombButterflyButterflyAction(GameBoardLogic* logic, Action* plan) {
    // Takes the same three steps as the line or wrap pair, but sets the gold mode itself and sends
    // out several flights instead of one.
    if (plan->phase.empty() || plan->isPhase(kPhasePass)) {
        plan->phase = kPhaseStart;
        GameItemData* first = logic->getCell(plan->coord1);
        GameItemData* second = logic->getCell(plan->coord2);
        if (first) logic->addScoreAction(first, kButterflyPairScore, 1.f);
        const bool firstGold = first && first->has(GoldFloor);
        const bool secondGold = second && second->has(GoldFloor);
        // The flights lay gold floor when either butterfly stood on one.
        plan->goldFloorMode = firstGold || secondGold ? 1 : 0;
        if (first) {
            first->cleanAnimalLikeData();
            SpecialCoverLogic::specialCoverLightUpAtPos(logic, plan->coord1, kPairLightScale, false);
            SpecialCoverLogic::specialCoverAtPos(logic, plan->coord1, 0, 1.f, false, secondGold, nullptr);
        }
        if (second) {
            second->cleanAnimalLikeData();
            SpecialCoverLogic::specialCoverLightUpAtPos(logic, plan->coord2, kPairLightScale, false);
            SpecialCoverLogic::specialCoverAtPos(logic, plan->coord2, 0, 1.f, false, firstGold, nullptr);
        }
        logic->setNeedCheckFalling(false);
    } else if (plan->isPhase(kPhaseStart)) {
        plan->phase = kPhaseOverCap;
        for (int i = 0; i < kButterflyPairFlights; ++i) {
            // The colour is drawn anew for each flight, so the flights of one pair may differ or
            // repeat. Each flight carries Butterfly, so its arrival hits the target directly and
            // starts no further special.
            const AnimalTypeConfig color = flightColor(logic);
            queueFlight(logic, plan, color, color, Butterfly, plan->goldFloorMode);
        }
    } else if (plan->isPhase(kPhaseOverCap)) {
        removePlan(logic, plan);
    }
}

void DestructionPlanLogic::runGameItemActionBombSpecialLine(BoardViewHooks* view, Action* plan) {
    startSpecial(view, plan, Missile);
}

void DestructionPlanLogic::runGameItemActionBombSpecialColumn(BoardViewHooks* view, Action* plan) {
    startSpecial(view, plan, MissileColumn);
}

void DestructionPlanLogic::runGameItemActionBombSpecialWrap(BoardViewHooks* view, Action* plan) {
    startSpecial(view, plan, Wrap);
}

void DestructionPlanLogic::runGameItemActionBombBirdSpread(BoardViewHooks* view, Action* plan) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    plan->state = ActionStateRunning;
    if (!logic) return;
    dispatchBonusEffect(logic, view, plan->coord1);
    BoardTile* tile = takeTile(view, logic, plan->coord1, Bird);
    if (!tile) tile = placeTile(view, Bird, AnimalColorNone, view->toPosition(plan->coord1), kTouchedOrder);
    // The request type is the plan's own kind rather than Bird, since several plan types share
    // this start and the tile is told which one to play.
    if (tile) tile->broken(requestFor(logic, plan, plan->kind));
}

void DestructionPlanLogic::runGameItemActionCoverBySpecial(BoardViewHooks*, Action* plan) {
    plan->state = ActionStateRunning;
}

void DestructionPlanLogic::runGameItemActionBombBirdBird(BoardViewHooks* view, Action* plan) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    plan->state = ActionStateRunning;
    if (!logic) return;
    const eng::Vec2 middle = midpoint(logic, plan->coord1, plan->coord2);
    BoardTile* tile = takeTile(view, logic, plan->coord1, Bird);
    if (!tile) tile = placeTile(view, Bird, AnimalColorNone, middle, kTouchedOrder);
    // One tile plays for both birds, so the second is taken off the board here, before the early
    // return, and goes even when there is no tile to play the effect.
    if (BoardTile* other = takeTile(view, logic, plan->coord2, Bird)) other->removeTile();
    if (!tile) return;
    tile->setTilePosition(middle);
    tile->broken(requestFor(logic, plan, Bird));
}

void DestructionPlanLogic::runGameItemActionBombSpecialWrapWrap(BoardViewHooks* view, Action* plan) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    plan->state = ActionStateRunning;
    if (!logic) return;
    // A pure effect: the plan acts on its own budget, not on the view's words.
    BoardTile* tile = placeTile(view, ComboWrapWrap, plan->color, view->toPosition(plan->coord1), kEffectOrder);
    if (!tile) return;
    BoardTileRequest request;
    request.setLogic(logic).setCoord({plan->coord1, plan->coord2}).setType(ComboWrapWrap).setCleanup(true);
    tile->broken(request);
}

void DestructionPlanLogic::runingGameItemSpecialBombCollideAction(BoardViewHooks* view, Action* plan) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    plan->state = ActionStateRunning;
    if (!logic) return;
    BoardTile* tile = placeTile(view, TileConst(kCollideKind), AnimalColorNone, view->toPosition(plan->coord1),
                                 kTouchedOrder);
    if (tile) tile->broken(requestFor(logic, plan, kCollideKind));
}

void DestructionPlanLogic::runGameItemActionBombSpecialButterfly(BoardViewHooks* view, Action* plan) {
    GameBoardLogic* logic = view->getGameBoardLogic();
    plan->state = ActionStateRunning;
    if (!logic) return;
    // A flight queued by a pair has NPOS as its start, so no tile is found and a new butterfly is
    // placed at the stored point. One that starts from a cell uses that cell's own tile when it
    // still holds a butterfly.
    BoardTile* tile = takeTile(view, logic, plan->coord1, Butterfly);
    if (!tile) {
        const eng::Vec2 at =
            plan->coord1.isnpos() ? eng::Vec2(plan->viewX, plan->viewY) : view->toPosition(plan->coord1);
        tile = placeTile(view, Butterfly, plan->color, at, kTouchedOrder);
    }
    if (tile) tile->broken(requestFor(logic, plan, Butterfly));
}

// Only lifts the pause on falling; the plans themselves stay in the list, and clearing them is
// left to the caller.
void DestructionPlanLogic::resetPlans(GameBoardLogic* logic) {
    if (!logic) return;
    logic->fallingPaused = false;
}
