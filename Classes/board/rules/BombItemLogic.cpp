/*
 * Turns hits on special pieces into queued board actions and cell status changes. One group sets a
 * special off: it picks the effect by kind, marks the cell as spent where that applies, and pushes
 * a plan onto the plan list. The other group applies a blast, a bird or a double-bird wave to a
 * single cell, which mostly means adding score, setting the status and queuing a destroy action.
 * The last functions serve the bonus round: they count specials, fire them in a fixed order and
 * draw random plain pieces to change. The shared state lives in the logic object and its cells,
 * where specialHit stops a second explosion and specialRemoved stops a second score.
 */
#include "board/rules/BombItemLogic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/ScoreCountLogic.h"
#include "board/rules/SpecialCoverLogic.h"
#include "board/hooks/BoardViewHooks.h"

namespace {

using Action = GameBoardActionDataSet;

// These three defaults stand in when a caller passes a scale of exactly 0. The bird value serves
// both the colour spread and the butterfly flight.
constexpr float kLineDefaultScale = 1.5f;
constexpr float kWrapDefaultScale = 2.0f;
constexpr float kBirdDefaultScale = 2.5f;
constexpr int32_t kUsedUpScore = 200;
constexpr int kBirdHitFrames = 20;

// Scales are whole-number factors for piece scores: 1.5 scores as 1.
int32_t wholeFactor(float s) {
    // Written as a negated test so that NaN lands here together with zero and negative scales. The
    // cap below keeps the cast to int32_t in range.
    if (!(s > 0.f)) return 0;
    if (s >= 1e6f) return 1000000;
    return int32_t(s);
}

// int(s x base) without overflowing on a silly scale.
int32_t scaled(float s, int32_t base) {
    // The product is kept in double and truncated only at the end, so fractions count: 1.5 x 10
    // gives 15 here, while wholeFactor would turn the same scale into 1.
    const double v = double(s) * double(base);
    if (!(v > 0.0)) return 0;
    if (v >= 1e9) return 1000000000;
    return int32_t(v);
}

// The furball layer can hold an item whose own kind is not Furball; that difference is what marks
// it as grey. A cell without the layer gives false.
bool hasGreyFurball(const GameItemData* cell) {
    const GameItem* furball = cell->layer(Furball);
    return furball && furball->kind != Furball;
}

bool isCoinBlock(const GameItemData* cell) { return cell->is(Coin) || cell->is(CoinAlt); }

// The colour-bomb test asks for a resting piece, which a piece still moving
// in never is; everything else it asks for still holds.
bool takableWhileMoving(const GameItemData& cell) {
    // The test runs on a copy, so the real cell keeps its resting flag.
    GameItemData probe(cell);
    probe.resting = true;
    return probe.canBeEliminateByBirdAnimal();
}

// Relies on the five kinds starting at AddStep having consecutive values in the enum.
bool isAddMovePiece(TileConst kind) { return kind >= AddStep && kind <= AddStep + 4; }

// Shared by the line and wrap explosions. The plan is filled in completely before it is moved into
// the list, since the local pointer is empty afterwards. When no plan can be created nothing is
// queued and the tile stays with the board view.
void queuePlan(GameBoardLogic* logic, GameItemActionType type, float budget, GameItemData* cell, float scale,
               bool noScore, int32_t goldMode) {
    auto plan = Action::create(type, budget, cell->coord);
    if (!plan) return;
    plan->scoreScale = scale;
    plan->goldFloorMode = goldMode;
    plan->noPiece = noScore ? 1 : 0;
    plan->color = cell->item.color;
    // The piece is not staying for the explosion: the plan animates its view.
    if (noScore && logic->boardView) plan->tileView = logic->boardView->takeTile(cell->coord, TileZOrderItem);
    logic->actionArray.push(ActionListPlan, std::move(plan));
}

// Mode 1: the special in the cell is spent by this explosion.
void useUp(GameBoardLogic* logic, GameItemData* cell, bool mayScore) {
    // Setting specialHit makes bombItemToChange refuse this cell from now on. specialRemoved
    // guards the score separately, so a special that was already scored elsewhere does not pay the
    // 200 again.
    cell->bombWave = IntCoord::NPOS;
    cell->specialHit = true;
    if (!cell->specialRemoved && mayScore) {
        logic->addScoreAction(cell, kUsedUpScore, 1.f);
        cell->specialRemoved = true;
    }
}

// Both line directions count as one target kind.
void bombLine(GameBoardLogic* logic, const IntCoord& c, GameItemActionType type, int mode, float scale, bool noScore,
              int32_t goldMode) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell) return;
    // Only an exact 0 asks for the default: 0 becomes 1.5, while 0.5 stays 0.5.
    const float s = scale == 0.f ? kLineDefaultScale : scale;
    if (mode == BombItemLogic::kModeUsedUp) useUp(logic, cell, !noScore);
    queuePlan(logic, type, kUntilDone, cell, s, noScore, goldMode);
    // Missile is passed for columns too, so a goal for line pieces advances whichever way the line
    // runs.
    countTarget(logic, c, Missile);
}

} // namespace

// Sets off the effect of the given kind at the cell and returns that kind, or 0 when nothing went
// off. The kind comes from the caller, not from the cell, so a cell can explode as something it
// does not hold. Only Missile, MissileColumn and Wrap use mode, noScore and goldMode; Bird and
// Butterfly ignore them and mark the cell as spent regardless of mode.
int32_t BombItemLogic::bombItemToChange(GameBoardLogic* logic, const IntCoord& c, TileConst kind, int mode,
                                        float scale, bool noScore, int32_t goldMode) {
    GameItemData* cell = activeCell(logic, c);
    // A spent special answers 0, which keeps two blasts reaching the same cell from firing it
    // twice.
    if (!cell || cell->specialHit) return 0;
    // Negative and NaN scales become 0, which the handlers below read as a request for their own
    // default.
    const float s = scale < 0.f || std::isnan(scale) ? 0.f : scale;
    switch (kind) {
    case Missile: _BombItemLine(logic, c, mode, s, noScore, goldMode); return kind;
    case MissileColumn: _BombItemColumn(logic, c, mode, s, noScore, goldMode); return kind;
    case Wrap: _BombItemWrap(logic, c, mode, s, noScore, goldMode); return kind;
    case Bird: _BombItemColor(logic, c, s); return kind;
    case Butterfly: _BombItemButterfly(logic, c, s); return kind;
    // A battery goes off through its own action; the caller only needs to know.
    case Battery: return kind;
    default: return 0;
    }
}

int32_t BombItemLogic::BombItem(GameBoardLogic* logic, const IntCoord& c, int mode, float scale) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell) return 0;
    int32_t gold = 0;
    // Erasing the claim both tests and consumes it: the first explosion here carries the gold
    // mode, and a later one gets 0 unless the floor is claimed again.
    if (cell->claimedBy.erase(GoldFloor) != 0) gold = kGoldBothWays;
    return bombItemToChange(logic, c, cell->getAnimalType(), mode, std::max(scale, 0.f), false, gold);
}

void BombItemLogic::_BombItemLine(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                                  int32_t goldMode) {
    bombLine(logic, c, BoardActionRowLine, mode, scale, noScore, goldMode);
}

void BombItemLogic::_BombItemColumn(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                                    int32_t goldMode) {
    bombLine(logic, c, BoardActionColumnLine, mode, scale, noScore, goldMode);
}

void BombItemLogic::_BombItemWrap(GameBoardLogic* logic, const IntCoord& c, int mode, float scale, bool noScore,
                                  int32_t goldMode) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell) return;
    // Same convention as for lines: 0 becomes 2.0, other values pass through.
    const float s = scale == 0.f ? kWrapDefaultScale : scale;
    if (mode == kModeUsedUp) useUp(logic, cell, true);
    queuePlan(logic, BoardActionWrap, float(Action::UNLIMITED_BUDGET), cell, s, noScore, goldMode);
    // The target counts only if the cell really holds a wrap, as this explosion can also be played
    // on a cell with another piece.
    if (cell->special == AnimalWrap) countTarget(logic, c, Wrap);
}

void BombItemLogic::_BombItemColor(GameBoardLogic* logic, const IntCoord& c, float scale) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell) return;
    cell->bombWave = IntCoord::NPOS;
    cell->specialHit = true;
    // This status keeps the piece open to an ordinary blast in tryCoverByBomb, while the
    // double-bird wave skips it.
    cell->status = ItemStatusBirdFired;
    // No colour: the spread takes the one most pieces have when it starts.
    auto plan = Action::create(BoardActionColorSpread, kUntilDone, c);
    if (plan) {
        plan->kind = Animal;
        plan->scoreScale = scale == 0.f ? kBirdDefaultScale : scale;
        logic->actionArray.push(ActionListPlan, std::move(plan));
    }
    countTarget(logic, c, Bird);
}

void BombItemLogic::_BombItemButterfly(GameBoardLogic* logic, const IntCoord& c, float scale) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell) return;
    cell->bombWave = IntCoord::NPOS;
    cell->specialHit = true;
    auto plan = Action::create(BoardActionButterflyFlight, kButterflyBudget, c);
    if (!plan) return;
    // Colour and type are copied into the plan now, so the flight does not depend on what the cell
    // holds later.
    plan->color = cell->item.color;
    plan->param = cell->getAnimalType();
    plan->scoreScale = scale == 0.f ? kBirdDefaultScale : scale;
    plan->goldFloorMode = cell->has(GoldFloor) ? 1 : 0;
    logic->actionArray.push(ActionListPlan, std::move(plan));
}

// Applies an ordinary blast to one cell. CoverNothing means there was nothing a special can clear,
// CoverStop that a coin block still stands there, and CoverHit covers the rest. CoverHit does not
// promise a change: a cell whose status is already ItemStatusHit is left as it is and still
// reports it.
int32_t BombItemLogic::tryCoverByBomb(GameBoardLogic* logic, const IntCoord& c, bool landedOnly, float scale,
                                      bool force, bool noScore) {
    GameItemData* cell = activeCell(logic, c);
    if (!cell || cell->none()) return CoverNothing;
    if (!cell->canBeEliminateBySpecial()) return CoverNothing;
    // Fractions are dropped before scoring: 2.5 counts as 2, and a scale below 1 gives a factor of
    // 0 and so no points.
    const int32_t n = wholeFactor(scale);
    switch (cell->status) {
    case ItemStatusIdle:
    case ItemStatusBirdFired:
        _removeGameItemBySpecialBomb(logic, c, n, noScore);
        break;
    case ItemStatusFalling:
    case ItemStatusDamaged:
    case ItemStatusLanded:
        // Without landedOnly a moving piece is left alone here. With it, a resting piece, or one
        // that is forced, is hit in place.
        if (!landedOnly) break;
        if (cell->resting || force) {
            _removeGameItemBySpecialBomb(logic, c, n, noScore);
        } else {
            // The piece is on its way out: the blast catches it in the cell below.
            const IntCoord down = c.bottom();
            // The cell below is hit only if its piece is falling, has not come to rest and came
            // from exactly this cell; otherwise the blast would take an unrelated piece that
            // merely happens to be there.
            GameItemData* below = activeCell(logic, down);
            if (below && below->status == ItemStatusFalling && !below->resting && below->fallFrom == c &&
                takableWhileMoving(*below))
                _removeGameItemBySpecialBomb(logic, down, n, noScore);
        }
        break;
    default:
        break;
    }
    // The removal above changes the status but not the level, so a coin block with levels left
    // reports CoverStop even on the blast that hit it. A chest or a locker on the cell turns the
    // answer back into CoverHit.
    if (isCoinBlock(cell) && cell->level() > 0 && !cell->hasChest() && !cell->has(Locker)) return CoverStop;
    return CoverHit;
}

// Marks the piece as hit rather than taking it off the board; a Crown is left untouched.
void BombItemLogic::_removeGameItemBySpecialBomb(GameBoardLogic* logic, const IntCoord& c, int32_t factor,
                                                 bool noScore) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->is(Crown)) return;
    // Only a piece without a special scores here; a special in mode 1 gets its points from useUp.
    // specialRemoved is set even with noScore, so a silent removal cannot be scored by a later
    // blast.
    if (!cell->specialRemoved && cell->special == AnimalColorNone) {
        if (!noScore) {
            // Multiplied in 64 bits because the factor can reach 1000000: with a base of 10000 the
            // product is 10000000000, beyond int32_t, and is cut to 1000000000.
            const int64_t points = int64_t(factor) * ScoreCountLogic::getItemDestroyBaseScore(cell->kind);
            logic->addScoreAction(cell, int32_t(std::min<int64_t>(points, 1000000000)), 10.f);
        }
        cell->specialRemoved = true;
    }
    cell->status = ItemStatusHit;
    if (cell->getAnimalType() == Bird) {
        BoardViewHooks* view = logic->boardView;
        const eng::Vec2 at = view ? view->toWorldPosition(c) : eng::Vec2();
        // The event is sent later from the callback list, so the coordinate and the world position
        // are captured by value now. Without a board view the position is a default vector.
        logic->waitingCallbacks.push_back([c, at]() {
            GameBoardEvent event(GameBoardEvent::EVENT_ITEM_BOMB);
            event.addItem(Bird);
            event.positions.push_back(c);
            event.values = {int32_t(at.x), int32_t(at.y)};
            event.dispatch();
        });
    }
}

// Applies the colour bomb to a single target. pair[0] is the cell that is hit; pair[1] only
// travels along into the BirdHit action.
void BombItemLogic::tryCoverByBird(GameBoardLogic* logic, const std::array<IntCoord, 2>& pair, float scale) {
    if (!logic) return;
    const IntCoord& t = pair[0];
    GameItemData* cell = logic->getCell(t);
    if (!cell || cell->none() || !cell->canBeEliminateByBirdAnimal()) return;
    // Copied before the status changes, since the order list and the action below both need the
    // colour the piece had when it was hit.
    const AnimalTypeConfig color = cell->item.color;
    // Lines and wraps are only marked as hit and return early: no score and no order progress are
    // recorded for them here.
    const bool explodes = isLineKind(cell->special) || cell->special == AnimalWrap;
    switch (cell->status) {
    case ItemStatusIdle:
    case ItemStatusDamaged:
    case ItemStatusLanded:
    case ItemStatusBirdFired: {
        // 11 is a special kind only old level files carry; it explodes too.
        if (explodes || int32_t(cell->special) == 11) {
            cell->status = ItemStatusHit;
            return;
        }
        // With a scale of 2.5 an animal or an add-move piece gives 25 points and a crystal 250.
        // Other kinds keep the base of 0.
        int32_t base = 0;
        if (cell->is(Animal) || isAddMovePiece(cell->kind)) base = 10;
        else if (cell->is(Crystal)) base = 100;
        logic->addScoreAction(cell, scaled(scale, base), 10.f);
        const bool result = logic->tryDoOrderList(t, {Animal, color}, 1, false, ItemStatusHit);
        if (cell->is(Animal)) {
            auto hit = Action::create(BoardActionBirdHit, float(kBirdHitFrames), t, pair[1]);
            if (hit) {
                hit->phase = kPhaseAnimal;
                hit->targetResult = result;
                hit->param = color;
                logic->actionArray.push(ActionListDestroy, std::move(hit));
            }
            // An animal is Removed at once because the BirdHit action carries its ending; other
            // pieces are set to Hit instead.
            cell->status = ItemStatusRemoved;
        } else {
            cell->status = ItemStatusHit;
        }
        break;
    }
    case ItemStatusFalling:
        if (explodes) {
            cell->status = ItemStatusHit;
            return;
        }
        logic->addScoreAction(cell, scaled(scale, 10), 1.f);
        cell->status = ItemStatusHit;
        // The fall ends where the piece is: it counts as resting, and its offset and origin are
        // cleared so that nothing continues the old movement.
        cell->resting = true;
        cell->displacement.clear();
        cell->fallFrom = IntCoord::NPOS;
        logic->tryDoOrderList(t, {Animal, color}, 1, false, ItemStatusIdle);
        break;
    default:
        break;
    }
}

// Applies the double-bird wave to one cell. The tests run from outer cover to inner piece and the
// first that matches takes the hit and returns, so one wave does not both open a cover and clear
// what lies under it. Changing the order changes which layer is used up.
void BombItemLogic::tryCoverByBirdBird(GameBoardLogic* logic, int32_t row, int32_t column, float scale, bool gold) {
    if (!logic) return;
    const IntCoord c(row, column, 0);
    GameItemData* cell = logic->getCell(c);
    if (!cell) return;
    // Cells already hit, fired or removed are skipped, so the wave neither scores nor breaks them
    // again.
    if (cell->status == ItemStatusHit || cell->status == ItemStatusBirdFired || cell->status == ItemStatusRemoved)
        return;
    cell->swapEffects.add(TileSideAll);
    // The wave shares one record: a rafflesia reacts to it once.
    if (cell->is(Rafflesia) && cell->item.offsets.empty())
        SpecialCoverLogic::doEffectRafflesia(logic, c, logic->explosionHits[IntCoord::NPOS], nullptr);

    if (cell->isItemCanBeCoverByBirdBrid()) {
        auto grade = [&](TileConst layerKind, GameItemActionType type) {
            GameItem* item = cell->layer(layerKind);
            if (!item || cell->isMaxGrade(layerKind)) return false;
            // A level below 0 is lifted to 0 first, so the first hit gives 1. An item at its top
            // grade makes the helper return false, and the wave goes on to the next test.
            item->level = std::max(item->level, 0) + 1;
            logic->addScoreAction(cell, kGradeScore, 1.f);
            auto action = Action::create(type, kOneFrame, c);
            if (action) {
                action->param = 1;
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
            return true;
        };
        // The short circuit means at most one of the two layers is raised per wave.
        if (grade(Dandelion, BoardActionDandelionHit) || grade(CrystalBottle, BoardActionCrystalBottleHit)) return;
        // These covers absorb the wave: the call passes it to the cover rules, and the piece is
        // not scored here.
        if (cell->has(Locker) || cell->hasChest() || cell->has(Furball)) {
            SpecialCoverLogic::specialCoverAtPos(logic, c, 0, scale, false, false, nullptr);
            return;
        }
        if (cell->isItemCanBeEliminateByBridBird()) {
            // A scale of 0 counts as 1 for a clearable piece, giving 10 points, or 100 for a
            // crystal. The same value feeds the action and both cover calls.
            const float s = scale == 0.f ? 1.f : scale;
            logic->addScoreAction(cell, scaled(s, cell->is(Crystal) ? 100 : 10), 10.f);
            auto action = Action::create(BoardActionBirdBirdSpreadStep, kOneFrame, c);
            if (action) {
                action->phase = kPhaseAnimal;
                action->scoreScale = s;
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
            cell->fallFrom = IntCoord::NPOS;
            SpecialCoverLogic::specialCoverAtPos(logic, c, 0, s, false, gold, nullptr);
            SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, s, false);
            return;
        }
        if (isCoinBlock(cell) && cell->level() > 0) {
            // Read before destroy, so the action names the block that was struck even if the cell
            // changes with its last level.
            const TileConst kind = cell->kind;
            cell->destroy(kind, 1);
            // Points come only with the last level: a block at level 2 drops to 1, queues a break
            // with removed false and scores nothing; the next wave removes it and pays 100 x
            // scale.
            const bool gone = cell->level() <= 0;
            if (gone) {
                logic->addScoreAction(cell, scaled(scale, 100), 1.f);
                cell->status = ItemStatusRemoved;
            }
            auto action = Action::create(BoardActionElementBreak, kUntilDone, c);
            if (action) {
                action->kind = kind;
                action->removed = gone;
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
            return;
        }
        if (cell->is(Spider) && cell->level(Spider) > 0) {
            cell->destroy(Spider, 1);
            const bool gone = cell->level(Spider) <= 0;
            if (gone) cell->status = ItemStatusRemoved;
            else cell->coveredKinds.insert(Spider);
            // Unlike the coin block, a spider scores on every level it loses, not just on the
            // last. One that survives is noted in coveredKinds.
            logic->addScoreAction(cell, scaled(scale, 5), 1.f);
            auto action = Action::create(BoardActionElementBreak, float(Action::UNLIMITED_BUDGET), c);
            if (action) {
                action->kind = Spider;
                action->removed = gone;
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
            return;
        }
        if (cell->is(HoneyJar) && cell->level(HoneyJar) > 0) {
            cell->destroy(HoneyJar, 1);
            cell->status = ItemStatusRemoved;
            logic->addScoreAction(cell, scaled(scale, 100), 1.f);
            auto action = Action::create(BoardActionElementBreak, float(Action::UNLIMITED_BUDGET), c);
            if (action) {
                action->kind = HoneyJar;
                action->removed = true;
                // Taken only once the action exists, so a failed create leaves the tile with the
                // board view.
                if (logic->boardView) action->tileView = logic->boardView->takeTile(c, TileZOrderItem);
                logic->actionArray.push(ActionListDestroy, std::move(action));
            }
            return;
        }
        // An item that can be covered but matched none of the cases ends here, without the
        // light-up at the bottom.
        return;
    }
    if (cell->isBlockerCanBeCoverByBirdBrid()) {
        SpecialCoverLogic::specialCoverAtPos(logic, c, 0, scale, false, false, nullptr);
        return;
    }
    // Reached only by cells that are neither a coverable item nor a coverable blocker: the piece
    // stays and just the light-up effect runs.
    if (!cell->empty()) SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, scale, false);
}

int32_t BombItemLogic::tryCoverByBomb(GameBoardLogic* logic, GameItemData* cell, bool landedOnly, float scale) {
    if (!cell) return CoverNothing;
    return tryCoverByBomb(logic, cell->coord, landedOnly, scale, false, false);
}

void BombItemLogic::bombItemToChange(GameBoardLogic* logic, GameItemData* cell, TileConst kind, float scale,
                                     bool gold) {
    if (!cell) return;
    // Uses the placed mode, so a line or wrap set off this way does not mark the cell as spent.
    // gold maps to kGoldBothWays or 0.
    bombItemToChange(logic, cell->coord, kind, kModePlaced, scale, false, gold ? kGoldBothWays : 0);
}

int BombItemLogic::getNumSpecialBomb(const GameBoardLogic* logic) {
    if (!logic) return 0;
    int n = 0;
    for (const GameItemData* cell : logic->itemBook.view.items) {
        if (!cell || !cell->canBeBomb()) continue;
        // A grey furball keeps its special out of the count, unless a locker is on the cell as
        // well.
        if (hasGreyFurball(cell) && !cell->has(Locker)) continue;
        ++n;
    }
    return n;
}

// Fires the next special of the bonus round and returns true if one went off, so it can be called
// again until it returns false. The passes set the order: one wrap, then one line, then the birds
// together. With one wrap, one line and two birds, three calls fire them and the fourth returns
// false if nothing new appeared. With fire false only furballs are hit and the result is false.
bool BombItemLogic::bonusTime_RandomBombOne(GameBoardLogic* logic, bool fire) {
    if (!logic) return false;
    for (int pass = 1; pass <= 3; ++pass) {
        bool anyBird = false;
        // Walk a copy: a furball hit may queue actions but never reshapes the page.
        const std::vector<GameItemData*> cells = logic->itemBook.view.items;
        for (GameItemData* cell : cells) {
            if (!cell || cell->none() || !cell->isSpecialAnimal() || !cell->isAvailable()) continue;
            if (cell->has(Dandelion) || cell->has(Locker) || cell->has(CrystalBottle) || cell->hasChest()) continue;
            // Read before the furball is hit, as the hit may change the layer; a special under a
            // grey furball is then skipped for this pass.
            const bool grey = hasGreyFurball(cell);
            if (cell->has(Furball))
                SpecialCoverLogic::effectBlockerAt(logic, cell->coord, 1.f, false, false, nullptr);
            // A special that was set off has left the idle status, which is what moves the next
            // call on to another one.
            if (!fire || cell->status != ItemStatusIdle) continue;
            // Butterflies have no pass of their own: one is released as soon as the walk meets it,
            // even ahead of a wrap further along.
            if (cell->is(Butterfly)) {
                SpecialCoverLogic::effectBlockerAt(logic, cell->coord, 1.f, false, false, nullptr);
                return true;
            }
            if (grey) continue;
            const bool take = (pass == 1 && cell->special == AnimalWrap) ||
                              (pass == 2 && isLineKind(cell->special));
            if (take) {
                cell->status = ItemStatusHit;
                logic->setNeedCheckFalling(false);
                return true;
            }
            // No return here: the walk goes on so that the idle birds it can still reach go off in
            // the same call.
            if (pass == 3 && cell->special == AnimalBird) {
                cell->status = ItemStatusHit;
                anyBird = true;
            }
        }
        if (anyBird) {
            // Set off like the others, so the pass must run for them too.
            logic->setNeedCheckFalling(false);
            return true;
        }
    }
    return false;
}

// Rebuilds the list of plain coloured animals that may be turned into specials. It must run before
// getRandomAnimalChangeToLineSpecial, which only draws from this list and does not check the cells
// again.
void BombItemLogic::initRandomAnimalChangeList(GameBoardLogic* logic) {
    if (!logic) return;
    // Cleared first so that coordinates from an earlier round cannot be drawn.
    logic->bonusChangeList.clear();
    for (const GameItemData* cell : logic->itemBook.view.items) {
        if (!cell || !cell->is(Animal) || cell->item.color <= AnimalColorNone || cell->special != AnimalColorNone)
            continue;
        if (cell->hasAny({Furball, Locker, Dandelion, CrystalBottle}) || cell->hasChest()) continue;
        if (!cell->isAvailable()) continue;
        logic->bonusChangeList.push_back(cell->coord);
    }
}

IntCoord BombItemLogic::getRandomAnimalChangeToLineSpecial(GameBoardLogic* logic) {
    if (!logic || logic->bonusChangeList.empty() || !logic->randomObject) return IntCoord::NPOS;
    const size_t n = logic->bonusChangeList.size();
    // The cast to unsigned keeps the index in range for a negative random value: -1 becomes
    // 4294967295, and with 4 entries that gives index 3.
    const size_t i = size_t(uint32_t(logic->randomObject->rand())) % n;
    const IntCoord c = logic->bonusChangeList[i];
    // Erasing the entry means a coordinate is drawn only once per list. When the list runs out the
    // function returns NPOS, which callers must check for.
    logic->bonusChangeList.erase(logic->bonusChangeList.begin() + std::ptrdiff_t(i));
    return c;
}
