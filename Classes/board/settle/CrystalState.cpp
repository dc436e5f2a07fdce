/*
 * Picks new colours for the free crystals by a budgeted backtracking search and queues them as
 * actions. play first blanks the crystals, then tries swaps on the board to see which moves exist
 * without their colours. That decides what tryColor has to meet: no match alone, no match plus a
 * remaining move, or a move built from crystals near one cell. The cells hold trial colours while
 * this runs, so play puts the old ones back before it returns. All searches of one play share one
 * budget.
 */
#include "board/settle/CrystalState.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/RefreshItemLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

using CellPage = GameItemBook::CellPage;

// Trial swaps behind one near-move test (a swap with each neighbour).
constexpr int64_t kNearMoveCost = 4;

bool isFreeCrystal(const GameItemData* cell) {
    return cell && cell->is(Crystal) && !cell->hasAny({Chest, ChestAlt, Dandelion, CrystalBottle, DyeFloor}) &&
           cell->isAvailable();
}

// Index of a uniformly drawn candidate; the old colour only when nothing
// else is left.
size_t drawCandidate(const CrystalState::Checker& checker, bool avoidOld) {
    const std::vector<AnimalTypeConfig>& c = checker.candidates;
    const auto old = std::find(c.begin(), c.end(), checker.colour);
    // Draws from one fewer slot and steps over the old colour. With four candidates and the old
    // one at index 1, k is 0 to 2 and gives index 0, 2 or 3.
    if (avoidOld && c.size() >= 2 && old != c.end()) {
        const size_t skip = size_t(old - c.begin());
        const size_t k = size_t(eng::random()->randomInt(0, int(c.size()) - 2));
        return k < skip ? k : k + 1;
    }
    return size_t(eng::random()->randomInt(0, int(c.size()) - 1));
}

}  // namespace


bool CrystalState::spend(int64_t units) {
    // The first refusal ends the search for this play, even for cheaper requests. With 9998 of
    // 10000 spent, a request for 4 is refused, spent stays 9998, and a later request for 1 is
    // refused too.
    if (_outOfBudget || units > searchBudget - spent) {
        _outOfBudget = true;
        return false;
    }
    spent += units;
    return true;
}

void CrystalState::allCrystals(Checkers& checkers, const std::vector<GameItemData*>& cells) {
    const std::vector<AnimalTypeConfig> palette = logic ? logic->mapColors : std::vector<AnimalTypeConfig>();
    for (GameItemData* cell : cells) {
        if (!isFreeCrystal(cell)) continue;
        Checker checker;
        checker.colour = cell->item.color;
        checker.candidates = palette;
        checker.palette = palette;
        checker.cell = cell;
        checkers.push_back(std::move(checker));
        // Blank crystals keep the old colours from counting in the trial swaps and match checks.
        // The caller has to restore them from checker.colour.
        cell->item.color = AnimalColorNone;
    }
}

// Walks the checkers by index, skipping frozen ones. Each draw uses up a candidate, so a checker
// revisited by backtracking goes on with the colours it has not tried. Three crystals with five
// colours can take 5 + 25 + 125 = 155 draws, which is why each one is charged. On success the
// colours stay on the cells unless restore is set.
bool CrystalState::tryColor(Checkers& checkers, const Constraint& constraint, bool restore) {
    if (!logic) return false;
    int last = -1;
    // The constraint is asked at the last free checker, since frozen ones may follow it in the
    // list.
    for (size_t k = 0; k < checkers.size(); ++k)
        if (!checkers[k].frozen && checkers[k].cell) last = int(k);

    bool success = false;
    if (last < 0) {
        // Nothing left to colour: what is coloured already has to do.
        success = !constraint || constraint();
    }
    int i = 0;
    while (last >= 0 && i <= last) {
        Checker& checker = checkers[size_t(i)];
        if (checker.frozen || !checker.cell) {
            ++i;
            continue;
        }
        GameItemData* cell = checker.cell;
        cell->item.color = AnimalColorNone;
        bool coloured = false;
        while (!checker.candidates.empty()) {
            if (!spend(1)) break;
            const size_t pick = drawCandidate(checker, i == 0);
            const AnimalTypeConfig colour = checker.candidates[pick];
            checker.candidates.erase(checker.candidates.begin() + std::ptrdiff_t(pick));
            if (logic->checkMatchQuick(cell->coord, colour)) continue;
            cell->item.color = colour;
            coloured = true;
            break;
        }
        if (exhausted()) break;
        if (coloured) {
            if (i < last) {
                ++i;
                continue;
            }
            // A refused colouring stays on the last checker, which draws its next colour before
            // any backtracking starts.
            if (constraint && !constraint()) continue;
            success = true;
            break;
        }
        // The colours failed only against the earlier crystals' present colours, so this checker
        // needs the full palette again once one of those changes.
        checker.candidates = checker.palette;
        int back = i - 1;
        while (back >= 0 && (checkers[size_t(back)].frozen || !checkers[size_t(back)].cell)) --back;
        if (back < 0) break;
        i = back;
    }
    // Running out inside the constraint also ends up here, so a half-finished colouring is not
    // taken for a result.
    if (exhausted()) success = false;
    if (restore) {
        for (Checker& checker : checkers)
            if (checker.cell) checker.cell->item.color = checker.colour;
    }
    return success;
}

void CrystalState::frozen(Checkers& checkers, const std::vector<GameItemData*>& cells, bool value) {
    for (Checker& checker : checkers) {
        if (std::find(cells.begin(), cells.end(), checker.cell) != cells.end()) checker.frozen = value;
    }
}

void CrystalState::resetColor(Checkers& checkers, bool value, const std::vector<AnimalTypeConfig>& palette) {
    for (Checker& checker : checkers) {
        if (checker.frozen != value) continue;
        checker.candidates = palette;
        checker.palette = palette;
    }
}

int32_t CrystalState::play() {
    spent = 0;
    _outOfBudget = false;
    if (!logic) return 0;
    const CellPage& view = logic->itemBook.view;
    const CellPage& page = logic->itemBook.page;
    Checkers checkers;
    allCrystals(checkers, view.items);
    if (checkers.empty()) return 0;
    std::set<const GameItemData*> changing;
    for (const Checker& checker : checkers) changing.insert(checker.cell);

    bool anyMove = false;
    bool moveWithoutCrystal = false;
    for (GameItemData* cell : view.items) {
        if (!cell || !cell->canBeSwap()) continue;
        // Right and bottom neighbours are enough: each adjacent pair is tried once, from its left
        // or upper cell.
        for (const IntCoord& other : {cell->coord.right(), cell->coord.bottom()}) {
            if (!view.has(other)) continue;
            SwapItemInfo info(cell->coord, other, true);
            if (SwapItemLogic::trySwap(logic, info, true) < SwapResultMatch) continue;
            anyMove = true;
            // A moved crystal counts too: its colour is about to change.
            SwapItemInfo::Cells actors{cell, logic->getCell(other)};
            info.actors(actors);
            if (std::none_of(actors.begin(), actors.end(),
                             [&changing](const GameItemData* a) { return changing.count(a) != 0; })) {
                moveWithoutCrystal = true;
            }
        }
        if (moveWithoutCrystal) break;
    }

    bool success = false;
    // A move without crystals does not hang on the new colours, so the search only has to avoid
    // matches.
    if (moveWithoutCrystal) {
        success = tryColor(checkers, nullptr);
    } else if (anyMove) {
        std::set<GameItemData*> around;
        const CellPage::Filter swappable = [](GameItemData* const& c) { return c && c->canBeSwap() ? 1 : 0; };
        for (const Checker& checker : checkers) {
            if (checker.cell->canBeSwap()) around.insert(checker.cell);
            for (GameItemData* near : view.slice_side(checker.cell->coord, 2, swappable)) around.insert(near);
        }
        // A check over 12 cells costs 24 units, 25 with the draw before it, so at most 400 such
        // checks fit into the default budget of 10000.
        const int64_t cost = 2 * int64_t(around.size());
        success = tryColor(checkers, [this, &around, cost]() {
            return spend(cost) && !RefreshItemLogic::checkNeedRefresh(logic, around);
        });
    } else {
        const CellPage::Filter crystalsInLine = [](GameItemData* const& c) {
            if (!c || !c->isMatchable()) return -1;
            return c->is(Crystal) ? 1 : 0;
        };
        const std::vector<AnimalTypeConfig> palette = logic->mapColors;
        for (GameItemData* cell : view.items) {
            if (exhausted()) break;
            if (!cell || !cell->canBeSwap()) continue;
            Checkers nearList;
            std::vector<GameItemData*> nearCells;
            for (GameItemData* crystal : page.slice_side(cell->coord, 2, crystalsInLine)) {
                auto found = std::find_if(checkers.begin(), checkers.end(),
                                          [crystal](const Checker& c) { return c.cell == crystal; });
                if (found == checkers.end()) continue;
                // The copy is taken before the original is frozen, so the inner search may colour
                // it while searches over checkers skip it.
                nearList.push_back(*found);
                nearCells.push_back(crystal);
            }
            if (nearList.empty()) continue;
            frozen(checkers, nearCells, true);
            // The sort puts a near crystal at index 0, so no crystal in the rest search falls
            // under the rule against its old colour. nearList holds copies and is not disturbed by
            // the reordering.
            std::stable_sort(checkers.begin(), checkers.end(),
                             [](const Checker& a, const Checker& b) { return a.frozen && !b.frozen; });
            const IntCoord at = cell->coord;
            // The near crystals must first give this cell a matching swap; only then are the
            // remaining crystals coloured around them. If that fails, the near ones go on to their
            // next colouring.
            success = tryColor(nearList, [this, &checkers, &palette, at]() {
                if (!spend(kNearMoveCost) || !SwapItemLogic::trySwapAndMatch(logic, at)) return false;
                if (tryColor(checkers, nullptr)) return true;
                resetColor(checkers, true, palette);
                return false;
            });
            // Left frozen, these crystals would be skipped by the search for the next cell and by
            // the last attempt below.
            frozen(checkers, nearCells, false);
            if (success) break;
        }
        // No cell gave a move, so a colouring without matches is accepted even though it may leave
        // none.
        if (!success) success = tryColor(checkers, nullptr);
    }

    if (exhausted()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "crystals: no colouring within %lld tries, %zu crystals keep theirs",
                   static_cast<long long>(searchBudget), checkers.size());
    }
    int32_t queued = 0;
    for (const Checker& checker : checkers) {
        GameItemData* cell = checker.cell;
        // A failed search still queues an action for each crystal, carrying its old colour.
        AnimalTypeConfig colour = success ? cell->item.color : checker.colour;
        if (colour == AnimalColorNone) colour = checker.colour;
        if (GameBoardActionDataSet* action = queueAction(BoardActionCrystalChange, float(kChangeFrames), cell->coord)) {
            action->param = colour;
            action->color = colour;
            ++queued;
        }
        // The board keeps the old colour for now; the chosen one travels only in the action.
        cell->item.color = checker.colour;
    }
    return queued;
}
