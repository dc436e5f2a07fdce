/*
 * Carries a finished match over to what lies on, under and beside the matched cells.
 * signEffectByMatchHelpMap comes first: it fills swapHelpGrid, acts on floors and fences, and
 * scores the groups. doEffectByMatchHelpMap then reads that grid to hit covers and neighbours, and
 * raises the combo. Both depend on the matchGroup numbers and the pass maps kept on the board
 * logic, so they must run before those marks are cleaned. Cell data changes at once, while the
 * queued actions record what happened and where. doEffect stands apart and serves a cell that is
 * about to become a special.
 */
#include "board/rules/MatchCoverLogic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardConstants.h"
#include "board/model/BoardMath.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/GameExtandPlayLogic.h"
#include "board/rules/MatchItemLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/ScoreCountLogic.h"
#include "board/hooks/BoardViewHooks.h"

namespace {

using Action = GameBoardActionDataSet;

constexpr int32_t kLockScore = 100;
constexpr int32_t kChestLevelScore = 10;
constexpr int32_t kBlockerScore = 100;
constexpr int32_t kFenceScore = 100;
// Group score: per crystal or floor effect, and per combo piece and step.
constexpr int32_t kEffectScore = 100;
constexpr int32_t kComboPieceScore = 10;

// Group numbers come negated for the cell that took the special.
int32_t groupOf(const GameItemData* cell) {
    // Widened to 64 bits before the sign is dropped, so negating cannot overflow; -3 and 3 both
    // give 3.
    const int64_t g = cell->matchGroup;
    return clampToInt32(g < 0 ? -g : g);
}

bool idleOrLanded(const GameItemData* cell) {
    return cell->status == ItemStatusIdle || cell->status == ItemStatusLanded;
}

// The list takes ownership of the action and the caller gets a plain pointer for filling in
// further fields. It is null when makeAction gives nothing, so callers test it first.
Action* queue(GameBoardLogic* logic, GameItemActionType type, float budget, const IntCoord& c, TileConst kind = None,
              bool removed = false, int32_t param = 0, int list = ActionListDestroy) {
    auto action = makeAction(type, budget, c, kind, removed, param);
    return action ? logic->actionArray.push(list, std::move(action)) : nullptr;
}

// Answers null outside the grid, which makes gridValue read 0 there and setGrid do nothing. The
// pointer goes straight into a row, so it must not be kept across resetEffectHalpMap, which
// reassigns the grid.
int32_t* gridSlot(GameBoardLogic* logic, const IntCoord& c) {
    std::vector<std::vector<int32_t>>& grid = logic->swapHelpGrid;
    if (c.row < 0 || size_t(c.row) >= grid.size()) return nullptr;
    std::vector<int32_t>& row = grid[size_t(c.row)];
    if (c.column < 0 || size_t(c.column) >= row.size()) return nullptr;
    return &row[size_t(c.column)];
}

int32_t gridValue(GameBoardLogic* logic, const IntCoord& c) {
    const int32_t* slot = gridSlot(logic, c);
    return slot ? *slot : 0;
}

void setGrid(GameBoardLogic* logic, const IntCoord& c, int32_t value) {
    if (int32_t* slot = gridSlot(logic, c)) *slot = value;
}

// A side neighbour whose match reaches this cell: a locked piece keeps its hit.
bool reachesAround(const GameItemData* other) {
    return other && !other->none() && !other->has(Locker) && other->matchGroup != 0;
}

// Dandelion and crystal bottle rise by the matched neighbours, up to their top
// grade; true when the cell holds the element (at its top it takes nothing).
bool raiseGrade(GameBoardLogic* logic, GameItemData* cell, TileConst kind, GameItemActionType type, int n) {
    GameItem* layer = cell->layer(kind);
    if (!layer) return false;
    const int32_t top = GamePlayConfig::getTileMaxGrade(kind);
    const int32_t grade = std::max(layer->level, 0);
    if (grade >= top) return true;
    // With a top of 5, a grade of 4 and three matched neighbours only 1 is added, and both the
    // score and the action carry that 1 rather than the 3.
    const int32_t added = std::min(n, top - grade);
    layer->level = grade + added;
    scoreHit(logic, cell, int64_t(kGradeScore) * added);
    queue(logic, type, kOneFrame, cell->coord, kind, false, added);
    return true;
}

} // namespace

// ---- bookkeeping and score ----

void MatchCoverLogic::resetEffectHalpMap(GameBoardLogic* logic) {
    if (!logic) return;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    // Indexed by board row and column, so the board's own extent sizes it.
    const int64_t rows = std::max<int64_t>(0, int64_t(page.origin.row) + page.height());
    const int64_t columns = std::max<int64_t>(0, int64_t(page.origin.column) + page.width());
    // A page that starts at row 9 and is 9 rows high gives 18 grid rows, so row 17 has its slot
    // without subtracting the origin.
    logic->swapHelpGrid.assign(size_t(rows), std::vector<int32_t>(size_t(columns), 0));
    logic->clearItemEffect();
}

// Diagonal neighbours do not count. A negated group number is still non-zero, so a special just
// made counts like any matched piece. Groups are complete before this runs and locks are only
// taken in the second pass, so the order in which cells are visited does not change the count.
int MatchCoverLogic::trySignAtByAround(GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return 0;
    int n = 0;
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        if (reachesAround(activeCell(logic, c.site(side)))) ++n;
    }
    setGrid(logic, c, n);
    return n;
}

void MatchCoverLogic::signEffectByMatchHelpMap(GameBoardLogic* logic) {
    if (!logic) return;
    resetEffectHalpMap(logic);
    logic->passGroupToSequence.clear();
    logic->passSequenceToGroup.clear();
    logic->passComboCounts.clear();
    logic->passCrystalCounts.clear();
    logic->passScoreSums.clear();
    logic->passEffectCounts.clear();
    logic->goldFloorGroups.clear();
    // Must follow the reset, which zeroes the side counters. The fence loop below and the
    // rafflesia step of the second pass both read them.
    logic->countItemEffectSideForSwap();

    // Walk a copy: the merge position may shuffle, the floors queue actions.
    const std::vector<GameItemData*> cells = logic->itemBook.view.items;
    int32_t sequence = 0;
    for (GameItemData* cell : cells) {
        if (!cell) continue;
        const IntCoord c = cell->coord;
        if (cell->matchGroup == 0) {
            trySignAtByAround(logic, c);
            continue;
        }
        const int32_t g = groupOf(cell);
        cell->specialRemoved = true;
        // Marks a matched cell; it cannot be mistaken for a neighbour count, which runs from 0 to
        // 4.
        setGrid(logic, c, -1);
        // The first cell met of a group opens its entries. Sequence numbers run 1, 2, 3 in the
        // order groups are met, whatever their group numbers are, and the score below uses them as
        // the combo step.
        if (logic->passGroupToSequence.count(g) == 0) {
            ++sequence;
            logic->passGroupToSequence[g] = sequence;
            logic->passSequenceToGroup[sequence] = g;
            logic->passComboCounts[g] = 0;
            logic->passCrystalCounts[g] = 0;
            logic->passScoreSums[g] = 0;
            logic->passEffectCounts[g] = 0;
            MatchItemLogic::calculateSpecialMergePos(logic, g);
        }
        if (cell->canBeComboNum()) ++logic->passComboCounts[g];
        if (cell->canBeComboNumCrystal()) ++logic->passCrystalCounts[g];
        // The cell that took the special has a negated number and adds no piece score of its own
        // here.
        if (cell->matchGroup > 0) {
            int32_t& sum = logic->passScoreSums[g];
            sum = clampToInt32(int64_t(sum) + ScoreCountLogic::getScoreWithItemBomb(cell));
        }
        // One cell can add up to three effects, one for each kind of floor that acted.
        int32_t& effects = logic->passEffectCounts[g];
        if (doEffectToLightUp(logic, c)) ++effects;
        if (_doEffectHoneyPuddle(logic, c)) ++effects;
        if (_doEffectMoss(logic, c)) ++effects;
        // One gold cell marks its whole group. The mark is complete only after this loop, which is
        // why the gold is spread in the second pass.
        if (cell->has(GoldFloor)) logic->goldFloorGroups[g] = true;
    }

    for (GameItemData* cell : cells) {
        if (!cell || cell->swapEffects.isnone()) continue;
        // Only a cell outside the groups earns points for its fence; a matched cell's fence breaks
        // without them.
        _doEffectFence(logic, cell->coord.row, cell->coord.column, cell->matchGroup == 0);
    }

    for (const auto& entry : logic->passSequenceToGroup) {
        const int32_t seq = entry.first;
        const int32_t g = entry.second;
        const auto found = logic->mergePositions.find(g);
        // A group without a merge position has no cell to show its points on, so it is not scored.
        if (found == logic->mergePositions.end() || found->second.isnpos()) continue;
        const auto kind = logic->groupKinds.find(g);
        const int32_t groupKind = kind == logic->groupKinds.end() ? 0 : kind->second;
        // Example: three combo pieces, one floor effect, no crystals and a combo value of 2 give
        // 100 * 1 + 10 * 3 * 2 = 160, plus the piece scores and the bonus for the group's kind.
        // The sum is kept in 64 bits so large factors do not overflow.
        const int64_t points = int64_t(kEffectScore) * (int64_t(logic->passCrystalCounts[g]) + logic->passEffectCounts[g]) +
                               logic->passScoreSums[g] +
                               int64_t(kComboPieceScore) * logic->passComboCounts[g] *
                                   ScoreCountLogic::getComboWithCount(logic, seq) +
                               ScoreCountLogic::getScoreWithSpecialTypeCombine(AnimalTypeConfig(groupKind));
        scoreHit(logic, logic->getCell(found->second), points);
    }
}

// ---- floors under a matched cell ----

bool MatchCoverLogic::doEffectToLightUp(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    if (!cell || cell->has(Locker) || cell->level(Ice) <= 0) return false;
    // Ice goes down one level per match: from 2 to 1 the layer stays, from 1 to 0 it is erased and
    // the action is flagged as removed.
    cell->destroy(Ice, 1);
    const bool gone = cell->level(Ice) == 0;
    if (gone) cell->layers.erase(Ice);
    queue(logic, BoardActionIceHit, kUntilDone, c, Ice, gone);
    return true;
}

bool MatchCoverLogic::_doEffectHoneyPuddle(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->has(Locker) || !cell->has(HoneyPuddle)) return false;
    // Honey has no level check; the first match on an unlocked cell takes the whole layer.
    cell->layers.erase(HoneyPuddle);
    queue(logic, BoardActionHoney, kUnlimited, c, HoneyPuddle, true);
    return true;
}

bool MatchCoverLogic::_doEffectMoss(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->has(Locker) || !cell->has(Moss) || !logic->isGridVisible(c)) return false;
    cell->layers.erase(Moss);
    queue(logic, BoardActionMossHit, kUnlimited, c, Moss, true);
    // Reached only when a moss layer really went, not for a locked or hidden cell.
    logic->mossDestroyed = true;
    return true;
}

void MatchCoverLogic::_doEffectFence(GameBoardLogic* logic, int row, int column, bool withScore) {
    GameItemData* cell = logic ? logic->getCell(IntCoord(row, column, 0)) : nullptr;
    if (!cell || !cell->hasBorder() || !cell->hasBreakableBorder(TileSideAny)) return;
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        const TileConst fence = kFences[side];
        if (!cell->has(fence) || cell->swapEffects.get(side) == 0) continue;
        // Read before the hit, so a level of 1 means this hit takes the last of the fence. Sides
        // are handled one by one, and one call can break several fences of a cell.
        const int32_t level = cell->level(fence);
        if (level <= 0) continue;
        // The fence takes the hit from that side: the cell behind it is spared.
        logic->subItemEffectSide(row, column, side, true);
        if (withScore) scoreHit(logic, cell, kFenceScore);
        cell->destroy(fence, 1);
        queue(logic, BoardActionFence, kUnlimited, cell->coord, fence, level == 1, side);
    }
}

// ---- covers and neighbours ----

void MatchCoverLogic::doEffectByMatchHelpMap(GameBoardLogic* logic) {
    if (!logic) return;
    // Lives for one call only, so a later match pass can hit the same flower again even if its
    // group numbers repeat.
    RafflesiaRecord record;
    const std::vector<GameItemData*> cells = logic->itemBook.view.items;
    for (GameItemData* cell : cells) {
        if (!cell) continue;
        const IntCoord c = cell->coord;
        // The grid was settled by the first pass, so a lock taken off in this loop does not let
        // its piece reach neighbours in the same step. A value of 0 leaves the cell alone.
        const int32_t value = gridValue(logic, c);
        if (value == -1) {
            const auto gold = logic->goldFloorGroups.find(groupOf(cell));
            doEffectAtByMatchAt(logic, c, gold != logic->goldFloorGroups.end() && gold->second);
        } else if (value > 0) {
            doEffectAtByMatchAround(logic, c, value);
            _doEffectRafflesia(logic, c, record);
        }
    }
    // Three groups raise the combo by 3. This comes after the groups were scored, so their points
    // do not include the raise.
    if (!logic->passGroupToSequence.empty())
        ScoreCountLogic::addCombo(logic, clampToInt32(int64_t(logic->passGroupToSequence.size())));
}

// Ordinary pieces need nothing here beyond the lock and gold steps, as MatchItemLogic has already
// given them the matched status. The later branches serve kinds that break or charge in their own
// way.
void MatchCoverLogic::doEffectAtByMatchAt(GameBoardLogic* logic, const IntCoord& c, bool gold) {
    GameItemData* cell = logic ? activeCell(logic, c) : nullptr;
    if (!cell) return;
    if (cell->has(Locker)) {
        // The lock takes the whole hit; the piece stays for another match.
        cell->layers.erase(Locker);
        scoreHit(logic, cell, kLockScore);
        queue(logic, BoardActionLockHit, kUntilDone, c, Locker, true);
        return;
    }
    // Comes after the lock branch, so a locked cell gets no gold in this match, and before the
    // availability test, so an unavailable cell can still get it.
    if (gold && cell->isProductGoldFloorEnable()) {
        cell->insert(GoldFloor);
        queue(logic, BoardActionGoldFloor, kGoldFloorFrames, c, GoldFloor, false, 0, ActionListGeneral);
    }
    if (!cell->isAvailable()) return;
    if (cell->isAny({Butterfly, ExplorePower, AddStep})) {
        cell->status = ItemStatusRemoved;
        if (Action* a = queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, true)) {
            a->goldFloorMode = gold ? 1 : 0;
            DestroyItemLogic::keepStoredKind(a, cell);
        }
        DestroyItemLogic::chargeBattery(logic, c);
        return;
    }
    // The lamp loses one level and stays on the board, hence an action without the removed flag.
    if (cell->is(MagicLamp) && cell->level() > 0) {
        cell->destroy(1);
        if (Action* a = queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind)) a->goldFloorMode = gold ? 1 : 0;
    }
}

// Each kind that answers returns at once, so one match hits one thing per cell and the order of
// the branches decides which. Chest, snow and spider are hit with all n neighbours; gun, coin and
// banger lose a single level however many matched; poison, honey jar and chameleon go in one hit.
void MatchCoverLogic::doEffectAtByMatchAround(GameBoardLogic* logic, const IntCoord& c, int n) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->none() || cell->empty() || !cell->isAvailable()) return;
    // A cell has four sides; a stray count must not overshoot a level.
    n = std::max(1, std::min(n, 4));

    if (raiseGrade(logic, cell, Dandelion, BoardActionDandelionHit, n)) return;
    if (raiseGrade(logic, cell, CrystalBottle, BoardActionCrystalBottleHit, n)) return;
    for (TileConst chest : {Chest, ChestAlt}) {
        if (cell->level(chest) <= 0) continue;
        const int32_t removed = cell->destroy(chest, n);
        const bool gone = cell->level(chest) == 0;
        // A blocked cell keeps its status even when its chest is used up.
        if (gone && !cell->blocked) cell->status = ItemStatusDamaged;
        scoreHit(logic, cell, int64_t(kChestLevelScore) * removed);
        queue(logic, BoardActionChestHit, kUnlimited, c, chest, gone, removed);
        return;
    }

    // The growing elements and chests above react in any status. Everything below needs a piece at
    // rest, so one already damaged or removed in this step is not hit again.
    if (!idleOrLanded(cell)) return;

    if (cell->level(Snow) > 0) {
        const int32_t removed = cell->destroy(Snow, n);
        const bool gone = cell->level(Snow) == 0;
        if (gone) cell->status = ItemStatusRemoved;
        scoreHit(logic, cell, int64_t(kBlockerScore) * removed);
        queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, gone, removed);
        return;
    }
    if (cell->is(Poison)) {
        cell->status = ItemStatusRemoved;
        scoreHit(logic, cell, kBlockerScore);
        queue(logic, BoardActionElementBreak, kPoisonFrames, c, cell->kind, true);
        return;
    }
    if (cell->is(Gun)) {
        // A gun with no level left ignores the match, but still ends the search here.
        if (cell->level() <= 0) return;
        cell->destroy(1);
        queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind);
        return;
    }
    if (const GameItem* furball = cell->layer(Furball)) {
        // One layer slot holds either furball, told apart by its kind. The grey one stays and only
        // queues an action while its first value is 0. Both return, so nothing further down the
        // chain is hit through a furball.
        if (furball->kind == Furball) {
            cell->layers.erase(Furball);
            scoreHit(logic, cell, kBlockerScore);
            queue(logic, BoardActionFurballRemoved, kUnlimited, c, Furball, true);
        } else if (furball->kind == GreyFurball && furball->value(0) == 0) {
            queue(logic, BoardActionGreyFurballMatch, kOneFrame, c, GreyFurball, false, 0, ActionListGeneral);
        }
        return;
    }
    // The mark in coveredKinds limits the digging to one hit for as long as it stays set.
    if (cell->level(DigMineral) > 0 && cell->coveredKinds.count(DigMineral) == 0) {
        cell->coveredKinds.insert(DigMineral);
        GameExtandPlayLogic::decreaseDigJewel(logic, c, 1.f, false, false);
        return;
    }
    if (cell->isAny({Coin, CoinAlt}) && cell->level() > 0) {
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        // Coins score only when the last level goes; the hits before that give no points.
        if (gone) {
            cell->status = ItemStatusRemoved;
            scoreHit(logic, cell, kBlockerScore);
        }
        queue(logic, BoardActionElementBreak, kUntilDone, c, cell->kind, gone);
        return;
    }
    if (cell->level(Spider) > 0) {
        const int32_t removed = cell->destroy(Spider, n);
        const bool gone = cell->level(Spider) == 0;
        if (gone) {
            cell->status = ItemStatusRemoved;
        } else {
            // A spider that survives is no longer idle or landed, so the rest test above turns
            // away further matches until its status changes back.
            cell->status = ItemStatusDamaged;
            cell->coveredKinds.insert(Spider);
        }
        // A flat score per hit: losing two levels at once pays the same as losing one.
        scoreHit(logic, cell, kSpiderScore);
        queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, gone, removed);
        return;
    }
    if (cell->level(HoneyJar) > 0) {
        cell->status = ItemStatusRemoved;
        scoreHit(logic, cell, kBlockerScore);
        if (Action* a = queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, true)) {
            if (logic->boardView) a->tileView = logic->boardView->takeTile(c, TileZOrderItem);
        }
        return;
    }
    if (cell->is(Chameleon)) {
        cell->status = ItemStatusRemoved;
        // Takes the colour of the first side whose match reaches the cell, starting from the top,
        // and stays colourless when none does.
        AnimalTypeConfig color = AnimalColorNone;
        for (int side = TileSideTop; side <= TileSideRight; ++side) {
            const GameItemData* other = activeCell(logic, c.site(side));
            if (reachesAround(other)) {
                color = other->item.color;
                break;
            }
        }
        if (Action* a = queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, true)) a->color = color;
        return;
    }
    if (cell->is(Banger) && cell->level() > 0) {
        cell->destroy(1);
        const bool gone = cell->level() == 0;
        if (gone) cell->status = ItemStatusRemoved;
        queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, gone, 1);
    }
}

void MatchCoverLogic::_doEffectRafflesia(GameBoardLogic* logic, const IntCoord& c, RafflesiaRecord& record) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || !cell->isAvailable() || !cell->is(Rafflesia)) return;
    // The level is kept in the anchor cell only. The flower's other cells point to it with an
    // offset, and a cell without offsets is taken as the anchor itself.
    const IntCoord at = cell->item.offsets.empty() ? c : c + cell->item.offset(0);
    GameItemData* anchor = logic->getCell(at);
    if (!anchor || !anchor->is(Rafflesia) || anchor->level() <= 0) return;
    // Keyed by the anchor, so all cells of one flower share the set and a group that touches two
    // of them counts once.
    std::set<int>& applied = record[at];
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        if (cell->swapEffects.get(side) == 0) continue;
        const GameItemData* other = activeCell(logic, c.site(side));
        if (!other || other->matchGroup == 0) continue;
        const int32_t t = groupOf(other);
        // Example: a flower at level 3 touched by groups 1 and 2 drops to 1; group 1 touching
        // another of its cells changes nothing. The level test stops further hits once it reaches
        // 0.
        if (applied.count(t) != 0 || anchor->level() <= 0) continue;
        applied.insert(t);
        anchor->destroy(1);
        const bool gone = anchor->level() == 0;
        if (gone) anchor->status = ItemStatusRemoved;
        scoreHit(logic, anchor, kRafflesiaScore);
        // Only the last level takes the flower (and its four cells) away.
        queue(logic, BoardActionRafflesia, kRafflesiaFrames, at, Rafflesia, gone, 1);
    }
}

// ---- a special made in a cell ----

void MatchCoverLogic::doEffect(GameBoardLogic* logic, const IntCoord& c) {
    // Must be called while the cell still holds its old piece, because the kind decides whether
    // there is a break to queue.
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || !cell->isAny({AddStep, ExplorePower})) return;
    if (Action* a = queue(logic, BoardActionElementBreak, kUnlimited, c, cell->kind, true)) {
        a->goldFloorMode = cell->has(GoldFloor) ? 1 : 0;
        DestroyItemLogic::keepStoredKind(a, cell);
        // The new special gets a view of its own; the old one plays the break.
        if (logic->boardView) a->tileView = logic->boardView->takeTile(c, TileZOrderItem);
    }
    DestroyItemLogic::chargeBattery(logic, c);
}
