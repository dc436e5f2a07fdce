/*
 * Turns a blast on a cell into changed board data, points and queued actions. specialCoverAtPos is
 * the wide path: it breaks fences, passes the hit to the neighbours, and then hits the cell itself
 * through blockerHit and hitBlocker. effectBlockerAt goes straight to that last step, and the
 * neighbour hits use it too. The board data changes at once, while the queued actions report what
 * happened; a Hit object lives for the length of one cell's hit and hands the caller's callback to
 * the right action. Floors and rafflesias have entry points of their own.
 */
#include "board/rules/SpecialCoverLogic.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardConstants.h"
#include "board/model/BoardMath.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/GameExtandPlayLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/ScoreCountLogic.h"
#include "board/hooks/BoardViewHooks.h"

namespace {

using Action = GameBoardActionDataSet;
using Callback = SpecialCoverLogic::Callback;

constexpr int32_t kFixedScore = 100;
// Scaled scores: int(s x base).
constexpr int32_t kCoverBase = 100;
// With a scale of 3.5 a cover gives 350 points and a chest 35.
constexpr int32_t kChestBase = 10;
constexpr int32_t kMossBase = 10;

// Rules that ask this turn away a cell already marked as removed, so one piece is not used up
// twice.
bool idleOrHit(const GameItemData* cell) { return cell->status == ItemStatusIdle || cell->status == ItemStatusHit; }

// What one hit queued for its own cell; the hit's callback goes to the last
// of those actions, or runs at once when there is none.
class Hit {
public:
    // The callback is copied, so settle can move it out without emptying the caller's own.
    Hit(GameBoardLogic* logic, const Callback& callback) : _logic(logic), _callback(callback) {}
    // A copy would settle as well and run the callback a second time.
    Hit(const Hit&) = delete;
    Hit& operator=(const Hit&) = delete;
    // Settling here covers every return path of the rules, and by then the hit has queued all it
    // is going to queue.
    ~Hit() { settle(); }

    Action* queue(std::unique_ptr<Action> action, int list = ActionListDestroy) {
        Action* queued = _logic->actionArray.push(list, std::move(action));
        // When push answers null, the action adopted before stays the one that will carry the
        // callback.
        if (queued) adopt(queued);
        return queued;
    }
    void adopt(Action* action) {
        _last = action;
        // The raw pointer cannot tell whether its action still exists. The weak token can, and
        // settle asks it before touching _last.
        _life = action->lifetime();
    }
    // Only once; later calls do nothing.
    void settle() {
        if (!_callback) return;
        // A moved-from std::function holds an unspecified value, so the member is cleared by hand.
        // That happens before done runs, so a second settle finds nothing left to do.
        Callback done = std::move(_callback);
        _callback = nullptr;
        if (!_last || _life.expired()) {
            done();
            return;
        }
        // An action that already has a callback keeps it: the old one runs first, then the one of
        // this hit.
        if (_last->callback) {
            Callback before = std::move(_last->callback);
            _last->callback = [before, done]() {
                before();
                done();
            };
        } else {
            _last->callback = std::move(done);
        }
    }

private:
    GameBoardLogic* _logic;
    Callback _callback;
    Action* _last = nullptr;
    std::weak_ptr<const void> _life;
};

// Gold floor on a cell that can take it; true when laid.
bool layGoldFloor(GameItemData* cell, Hit& hit) {
    if (!cell->isProductGoldFloorEnable()) return false;
    cell->insert(GoldFloor);
    // Queued through the hit, this becomes its last action. When a blocker action was queued just
    // before, the callback therefore goes to the gold floor and not to the blocker.
    hit.queue(makeAction(BoardActionGoldFloor, kGoldFloorFrames, cell->coord, GoldFloor), ActionListGeneral);
    return true;
}

// Dandelion and crystal bottle: one grade up, nothing at the top grade.
bool raiseGrade(GameBoardLogic* logic, GameItemData* cell, GameItem& layer, TileConst kind, GameItemActionType type,
                Hit& hit) {
    // A negative level counts as grade 0, so -1 becomes 1, just as 0 does. With a top grade of 3,
    // level 2 would still rise to 3 and level 3 would answer false, with no points and no action.
    const int32_t grade = std::max(layer.level, 0);
    if (grade >= GamePlayConfig::getTileMaxGrade(kind)) return false;
    layer.level = grade + 1;
    scoreHit(logic, cell, kGradeScore);
    hit.queue(makeAction(type, kOneFrame, cell->coord, kind, false, 1));
    return true;
}

// The element rules of one hit; the last one to apply decides whether the
// gold-floor step follows (answered through gold).
bool hitBlocker(GameBoardLogic* logic, GameItemData* cell, float s, bool q, bool& gold, Hit& hit) {
    // Covers are looked at before the piece beneath them, and a cover that takes the hit returns
    // at once. A locked cell with a furball thus loses only its locker to the first hit; the
    // furball needs another one. As gold starts false, these cover branches never lead to the
    // gold-floor step.
    gold = false;
    const IntCoord c = cell->coord;

    if (cell->has(Locker)) {
        cell->layers.erase(Locker);
        if (!q) {
            scoreHit(logic, cell, scaledScore(s, kCoverBase));
            hit.queue(makeAction(BoardActionLockHit, kUntilDone, c, Locker, true));
        } else {
            // No lock action will do it: the cell is free now and must be looked at again.
            logic->checkItemBlock(cell);
            logic->checkList.push_back(c);
            logic->setNeedCheckFalling(false);
            // With no action queued in this branch, the view has to be told directly that the
            // locker layer changed.
            if (logic->boardView) logic->boardView->refreshTile(c, TileZOrderLocker);
        }
        return true;
    }
    if (GameItem* layer = cell->layer(Dandelion)) return raiseGrade(logic, cell, *layer, Dandelion, BoardActionDandelionHit, hit);
    if (GameItem* layer = cell->layer(CrystalBottle))
        return raiseGrade(logic, cell, *layer, CrystalBottle, BoardActionCrystalBottleHit, hit);
    // A chest that is absent or at level 0 is passed over, and the hit goes on to the furball and
    // then to the piece.
    for (TileConst chest : {Chest, ChestAlt}) {
        if (cell->level(chest) <= 0) continue;
        cell->destroy(chest, 1);
        // Read after the damage: a chest at level 2 goes to 1 and its action says not removed,
        // while one at level 1 goes to 0 and its action says removed.
        const bool gone = cell->level(chest) == 0;
        if (gone && !cell->blocked) cell->status = ItemStatusDamaged;
        if (!q) scoreHit(logic, cell, scaledScore(s, kChestBase));
        hit.queue(makeAction(BoardActionChestHit, kUnlimited, c, chest, gone, 1));
        return true;
    }
    // Furball and GreyFurball share this layer slot, so the kind of the layer found decides which
    // rule applies.
    if (GameItem* furball = cell->layer(Furball)) {
        if (furball->kind == Furball) {
            cell->layers.erase(Furball);
            scoreHit(logic, cell, scaledScore(s, kCoverBase));
            hit.queue(makeAction(BoardActionFurballRemoved, kUnlimited, c, Furball, true));
            return true;
        }
        // The first value marks a grey furball that was already set off. The first hit writes 1
        // and queues the bomb; while the 1 stands, further hits change nothing. The layer itself
        // stays on the cell here.
        if (furball->kind == GreyFurball && furball->value(0) == 0) {
            // The list may still be empty at the first hit, and writing to its first entry needs
            // it to exist.
            if (furball->values.empty()) furball->values.resize(1);
            furball->values[0] = 1;
            countTarget(logic, c, GreyFurball);
            scoreHit(logic, cell, scaledScore(s, kCoverBase));
            hit.queue(makeAction(BoardActionGreyFurballBomb, kOneFrame, c, GreyFurball), ActionListGeneral);
            return true;
        }
        return false;
    }

    const TileConst kind = cell->kind;
    switch (kind) {
    case Butterfly:
    case ExplorePower:
    case AddStep:
        // Set ahead of the status check, so the gold-floor step can follow even when the piece no
        // longer reacts.
        gold = true;
        if (!idleOrHit(cell)) return false;
        cell->status = ItemStatusRemoved;
        DestroyItemLogic::chargeBattery(logic, c);
        scoreHit(logic, cell, kFixedScore);
        if (Action* a = hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, true))) {
            // This is read before blockerHit lays any floor, so the action tells whether gold lay
            // here before the hit.
            a->goldFloorMode = cell->has(GoldFloor) ? 1 : 0;
            DestroyItemLogic::keepStoredKind(a, cell);
        }
        return true;
    case MagicLamp:
        gold = true;
        if (cell->level() <= 0) return false;
        cell->destroy(1);
        if (Action* a = hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind)))
            a->goldFloorMode = cell->has(GoldFloor) ? 1 : 0;
        return true;
    case Snow: {
        // Leaving the switch leads to the shared end, where gold becomes true. Gun and Battery at
        // level 0 return directly instead and so rule the gold floor out.
        if (cell->level() <= 0) break;
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        if (gone) cell->status = ItemStatusRemoved;
        if (!q) scoreHit(logic, cell, scaledScore(s, kCoverBase));
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, gone));
        return true;
    }
    case Poison:
        // Unlike the rules that use idleOrHit, this one accepts a piece that has just landed and
        // refuses one in the hit status.
        if (cell->status != ItemStatusIdle && cell->status != ItemStatusLanded) return false;
        cell->status = ItemStatusRemoved;
        if (!q) scoreHit(logic, cell, scaledScore(s, kCoverBase));
        hit.queue(makeAction(BoardActionElementBreak, kPoisonFrames, c, kind, true));
        return true;
    case Gun:
        if (cell->level() <= 0) return false;
        cell->destroy(1);
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind));
        return true;
    case DigMineral: {
        if (cell->level() <= 0) break;
        // The mark in coveredKinds lets a mineral lose a level once; as long as it stands, further
        // hits are refused.
        if (cell->coveredKinds.count(DigMineral) != 0) return false;
        cell->coveredKinds.insert(DigMineral);
        GameBoardActionList& list = logic->actionArray.destroy();
        // decreaseDigJewel queues its own action, so it is found by comparing the end of the list
        // before and after the call. The old pointer is only compared, never read.
        const Action* before = list.empty() ? nullptr : list.back().get();
        GameExtandPlayLogic::decreaseDigJewel(logic, c, s, q, false);
        Action* after = list.empty() ? nullptr : list.back().get();
        // Type and coordinate are checked as well, so the callback is not hung on an action that
        // belongs to something else.
        if (after && after != before && after->type == BoardActionDigMineral && after->coord1 == c) hit.adopt(after);
        return true;
    }
    case Coin:
    case CoinAlt: {
        // Points come only with the last level: a coin block going from 2 to 1 queues an action
        // without scoring, and the hit from 1 to 0 gives 100, whether or not q is set.
        if (cell->level() <= 0 || !idleOrHit(cell)) return false;
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        if (gone) {
            cell->status = ItemStatusRemoved;
            scoreHit(logic, cell, kFixedScore);
        }
        hit.queue(makeAction(BoardActionElementBreak, kUntilDone, c, kind, gone));
        return true;
    }
    case Spider: {
        if (cell->level() <= 0) break;
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        if (gone) {
            cell->status = ItemStatusRemoved;
        } else {
            cell->status = ItemStatusHit;
            cell->coveredKinds.insert(Spider);
        }
        if (!q) scoreHit(logic, cell, kSpiderScore);
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, gone));
        return true;
    }
    case HoneyJar: {
        if (cell->level() <= 0) break;
        if (!idleOrHit(cell)) return false;
        cell->destroy(1);
        // One hit uses the jar up whatever its level was, as the status is set without looking at
        // what is left.
        cell->status = ItemStatusRemoved;
        scoreHit(logic, cell, kFixedScore);
        if (Action* a = hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, true))) {
            // The tile is taken out of the view only once there is an action to hold it.
            if (logic->boardView) a->tileView = logic->boardView->takeTile(c, TileZOrderItem);
        }
        return true;
    }
    case PoisonBottle: return false;
    case Chameleon:
        if (!idleOrHit(cell)) return false;
        cell->status = ItemStatusRemoved;
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, true));
        return true;
    case Battery:
        if (cell->level() <= 0) return false;
        cell->destroy(1);
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, false, 1));
        return true;
    // A piece merely takes the hit status and queues nothing, so the callback runs as soon as the
    // hit settles, unless a gold floor is laid.
    case Animal:
        gold = true;
        // Matched, hit or removed pieces are on their way out already.
        return cell->addItemStatus(ItemStatusHit);
    case Banger: {
        if (cell->level() <= 0) return false;
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        cell->status = gone ? ItemStatusRemoved : ItemStatusHit;
        hit.queue(makeAction(BoardActionElementBreak, kUnlimited, c, kind, gone, 1));
        return true;
    }
    default: break;
    }
    // Anything else, and the levelled blockers already at level 0.
    gold = true;
    return false;
}

bool blockerHit(GameBoardLogic* logic, const IntCoord& c, float s, bool q, bool g, Hit& hit) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->empty()) return false;
    bool goldStep = false;
    bool changed = hitBlocker(logic, cell, s, q, goldStep, hit);
    // Gold needs both the rule's consent and the caller's wish. Laying it counts as a change even
    // if the piece itself did not react, as with snow at level 0.
    if (goldStep && g && layGoldFloor(cell, hit)) changed = true;
    return changed;
}

bool breakFences(GameBoardLogic* logic, GameItemData* cell, float s) {
    if (!cell->hasBorder() || !cell->hasBreakableBorder(TileSideAny)) return false;
    bool any = false;
    // The loop relies on the four sides having consecutive values from TileSideTop to
    // TileSideRight, which also index kFences.
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        const TileConst fence = kFences[side];
        // A side takes damage only if it has both a fence layer and a nonzero entry in
        // swapEffects.
        if (!cell->has(fence) || cell->swapEffects.get(side) == 0) continue;
        const int32_t level = cell->level(fence);
        if (level <= 0) continue;
        logic->subItemEffectSide(cell->coord.row, cell->coord.column, side, false);
        // These points go straight into the total and not through scoreHit, so no score action is
        // queued for the cell. The floors below do the same.
        ScoreCountLogic::addScoreToTotal(logic, scaledScore(s, kCoverBase));
        cell->destroy(fence, 1);
        // level was read before the damage, so a value of 1 means that this hit took the fence
        // away. The side travels as the action's parameter.
        logic->actionArray.push(ActionListDestroy, makeAction(BoardActionFence, kUnlimited, cell->coord, fence, level == 1, side));
        any = true;
    }
    return any;
}

} // namespace

// ---- floors ----

void SpecialCoverLogic::specialCoverLightUpAtPos(GameBoardLogic* logic, const IntCoord& c, float scale, bool force) {
    GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    if (!cell || cell->none() || cell->empty()) return;
    if (cell->isAny({Coin, CoinAlt}) && !force) return;
    if (!cell->canEffectLightUp()) return;
    GameBoardActionArray& actions = logic->actionArray;
    // The three floors are separate tests and not alternatives: one call can take a level off the
    // ice and also clear honey and moss. Ice wears down level by level, while the other two go in
    // a single call.
    if (cell->level(Ice) > 0) {
        cell->destroy(Ice, 1);
        const bool gone = cell->level(Ice) == 0;
        if (gone) cell->layers.erase(Ice);
        ScoreCountLogic::addScoreToTotal(logic, scaledScore(scale, kCoverBase));
        actions.push(ActionListDestroy, makeAction(BoardActionIceHit, kUntilDone, c, Ice, gone));
    }
    // Honey stays in place while a honey jar stands on the cell.
    if (cell->has(HoneyPuddle) && !cell->is(HoneyJar)) {
        cell->layers.erase(HoneyPuddle);
        ScoreCountLogic::addScoreToTotal(logic, scaledScore(scale, kCoverBase));
        actions.push(ActionListDestroy, makeAction(BoardActionHoney, kUnlimited, c, HoneyPuddle, true));
    }
    if (cell->has(Moss)) {
        cell->layers.erase(Moss);
        ScoreCountLogic::addScoreToTotal(logic, scaledScore(scale, kMossBase));
        actions.push(ActionListDestroy, makeAction(BoardActionMossHit, kUnlimited, c, Moss, true));
        logic->mossDestroyed = true;
    }
}

// ---- one cell hit ----

bool SpecialCoverLogic::specialCoverAtPos(GameBoardLogic* logic, const IntCoord& c, int sideMask, float scale,
                                          bool noScore, bool gold, const Callback& callback) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell) {
        if (callback) callback();
        return false;
    }
    if (!cell->swapEffects.isnone()) {
        specialCoverFenceAtPos(logic, c, scale);
        if (sideMask != 0) specialCoverAroundFenceAtPos(logic, c, scale);
    }
    // Asked before the cell's own hit, which may strip a locker or furball. A piece freed by this
    // very hit therefore does not reach its neighbours yet.
    if (sideMask != 0 && _canEffectAround(logic, c)) {
        // Shared by all the sides of this call, so a rafflesia that touches the cell on two sides
        // loses only one level.
        std::map<IntCoord, bool> record;
        auto around = [&](int side) {
            const IntCoord n = c.site(side);
            _tryEffectSpecialAround(logic, n, noScore);
            // Rafflesia is not among the kinds that the neighbour predicate accepts, so it gets a
            // call of its own.
            doEffectRafflesia(logic, n, record, nullptr);
        };
        if (sideMask & kAroundVertical) {
            around(TileSideTop);
            around(TileSideBottom);
        }
        if (sideMask & kAroundHorizontal) {
            around(TileSideLeft);
            around(TileSideRight);
        }
    }
    if (BoardViewHooks* view = logic->boardView) {
        if (BoardTile* floor = view->tileAt(c, TileZOrderFloor)) view->activateTile(floor);
    }

    // Made only after the neighbours were hit, so the callback cannot end up on one of their
    // actions.
    Hit hit(logic, callback);
    if (_canBeEffectBySpecialAt(logic, c)) {
        blockerHit(logic, c, scale, noScore, gold, hit);
        return true;
    }
    // Returning here lets the hit settle with no action, so the callback runs at once.
    if (!gold) return false;
    layGoldFloor(cell, hit);
    return true;
}

void SpecialCoverLogic::specialCoverFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (cell) breakFences(logic, cell, scale);
}

void SpecialCoverLogic::specialCoverAroundFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale) {
    if (!logic) return;
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        // A visible neighbour is checked on all four of its sides, not just the one facing c.
        const IntCoord n = c.site(side);
        if (logic->isGridVisible(n)) specialCoverFenceAtPos(logic, n, scale);
    }
}

bool SpecialCoverLogic::effectBlockerAt(GameBoardLogic* logic, const IntCoord& c, float scale, bool noScore,
                                        bool gold, const Callback& callback) {
    if (!logic) {
        if (callback) callback();
        return false;
    }
    // There is no fence step, no neighbour step and no specialCoverEnable test on this path, so a
    // caller that cares has to check beforehand. The callback may run as the hit leaves scope,
    // after the answer was worked out.
    Hit hit(logic, callback);
    return blockerHit(logic, c, scale, noScore, gold, hit);
}

bool SpecialCoverLogic::doEffectRafflesia(GameBoardLogic* logic, const IntCoord& c, std::map<IntCoord, bool>& record,
                                          const Callback& callback) {
    GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    if (!cell || !cell->isAvailable() || !cell->is(Rafflesia)) return false;
    // The parts of a rafflesia point to one anchor cell that holds its level. A part at row 4,
    // column 5 with the offset row -1, column 0 leads to row 3, column 5; a cell without offsets
    // is its own anchor.
    const IntCoord at = cell->item.offsets.empty() ? c : c + cell->item.offset(0);
    GameItemData* anchor = logic->getCell(at);
    // The record is keyed by the anchor, so reaching the same rafflesia through two of its parts
    // counts once.
    if (!anchor || !anchor->is(Rafflesia) || anchor->status == ItemStatusRemoved || record.count(at) != 0) return false;
    if (anchor->level() <= 0) return false;
    record[at] = true;
    anchor->destroy(1);
    const bool gone = anchor->level() == 0;
    if (gone) anchor->status = ItemStatusRemoved;
    scoreHit(logic, anchor, kRafflesiaScore);
    auto action = makeAction(BoardActionRafflesia, kRafflesiaFrames, at, Rafflesia, gone, 1);
    if (action) action->callback = callback;
    logic->actionArray.push(ActionListDestroy, std::move(action));
    return true;
}

// ---- predicates ----

bool SpecialCoverLogic::_canEffectAround(const GameBoardLogic* logic, const IntCoord& c) {
    const GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    return cell && cell->isColorful() && !cell->hasAny({Locker, Furball, Dandelion}) && cell->isAvailable();
}

bool SpecialCoverLogic::_canBeEffectBySpecialAt(const GameBoardLogic* logic, const IntCoord& c) {
    const GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    return cell && cell->specialCoverEnable();
}

bool SpecialCoverLogic::_canBeEffectBySpecialCoverAnimalAround(const GameBoardLogic* logic, const IntCoord& c) {
    const GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    if (!cell || !cell->isAvailable()) return false;
    // Kinds left out, such as MagicLamp, Gun and Battery, get no hit from next door unless one of
    // the covers named here lies on them.
    return cell->isAny({Poison, DigMineral, Coin, CoinAlt, Snow, HoneyJar, Spider}) ||
           cell->hasAny({Furball, Dandelion, Chest, ChestAlt, CrystalBottle});
}

void SpecialCoverLogic::_tryEffectSpecialAround(GameBoardLogic* logic, const IntCoord& c, bool noScore) {
    // Neighbours are hit at scale 1 and without gold floor, however strong the hit in the middle
    // was, and no callback waits for them.
    if (_canBeEffectBySpecialCoverAnimalAround(logic, c)) effectBlockerAt(logic, c, 1.f, noScore, false, nullptr);
}
