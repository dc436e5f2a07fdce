/*
 * Moves furballs one cell sideways, up or down by planning over the whole view before anything
 * animates. A scan lists each movable furball with its possible neighbours and puts all the cells
 * concerned into a shared set. Three passes then settle the moves from the most constrained
 * furball to the freest, and after each successful sweep the lists are pruned. The board data
 * changes at once with every move, so later choices already see the new positions, while the
 * queued actions show them.
 */
#include "board/settle/FurballTransferState.h"

#include <cstddef>
#include <functional>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/ItemHalfStableCheckLogic.h"


void FurballTransferState::finish() {
    nextState();
    if (!logic) return;
    ItemHalfStableCheckLogic::checkAllMapWithNoMove(logic);
    logic->setNeedCheckFalling(false);
}

// A plain furball can always go, a grey one only while its first value is 1. The kind is compared
// because the furball layer may hold either.
bool FurballTransferState::isFurballMoveable(const GameItemData* cell) {
    if (!cell) return false;
    const GameItem* furball = cell->layer(Furball);
    if (!furball) return false;
    return furball->kind == Furball || (furball->kind == GreyFurball && furball->value(0) == 1);
}

std::vector<GameItemData*> FurballTransferState::possibleItems(GameItemData* cell) const {
    std::vector<GameItemData*> out;
    if (!logic || !cell) return out;
    // A reach of 1 leaves at most the direct neighbour in each line, and an empty line means there
    // is none. A border on either of the two touching sides blocks the way.
    const auto sides = logic->itemBook.page.slice_side4(cell->coord, 1);
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        const auto& line = sides[size_t(side)];
        if (line.empty()) continue;
        GameItemData* next = line.front();
        if (!next || next->none() || cell->hasBorder(side) || next->hasOppositeBorder(side)) continue;
        if (!next->is(Animal) && !next->is(Crystal)) continue;
        if (next->blocked) continue;
        // A neighbour that carries a movable furball is kept as well, since that furball may leave
        // first and free the cell.
        if (next->canBeCoverByMatch() || isFurballMoveable(next)) out.push_back(next);
    }
    return out;
}

// Involved holds the furball cells and their candidates without duplicates. One furball beside one
// plain piece gives 1 entry and 2 involved cells, so there is room; two furballs that can only
// reach each other give 2 and 2, and nothing moves.
bool FurballTransferState::allFurballs() {
    entries.clear();
    involved.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->none() || cell->empty() || !cell->isAvailable()) continue;
        if (cell->hasAny({Dandelion, CrystalBottle, Chest, ChestAlt}) || !isFurballMoveable(cell)) continue;
        FurballTransferData entry;
        entry.cell = cell;
        entry.candidates = possibleItems(cell);
        if (entry.candidates.empty()) continue;
        involved.insert(cell);
        involved.insert(entry.candidates.begin(), entry.candidates.end());
        entries.push_back(std::move(entry));
    }
    // Every candidate is another furball's cell: nobody can make room first.
    return !entries.empty() && involved.size() != entries.size();
}

// Free means no furball now and not yet taken as a destination in this run, since moveFurball
// removes each destination from involved.
bool FurballTransferState::isFree(const GameItemData* candidate) const {
    return candidate && !candidate->has(Furball) && involved.count(const_cast<GameItemData*>(candidate)) != 0;
}

void FurballTransferState::moveFurball(FurballTransferData& entry, GameItemData* to) {
    GameItemData* from = entry.cell;
    if (!logic || !from || !to) return;
    from->swap(*to, Furball);
    const float budget = float(GameBoardActionDataSet::UNLIMITED_BUDGET);
    GameBoardActionDataSet* action = queueAction(BoardActionFurballTransfer, budget, from->coord, to->coord);
    // The source stays in involved and has just lost its furball, so another furball that lists it
    // may follow into it. Only the destination is closed.
    entry.cell = nullptr;
    involved.erase(to);
    if (!action) return;
    if (logic->boardView) action->tileView = logic->boardView->takeTile(from->coord, TileZOrderFurball);
    ++moves;
}

// Walks backwards so that an erase does not shift entries still to be visited. A candidate that
// still holds a furball is kept, because it can become free in a later sweep.
void FurballTransferState::checkFurballs() {
    for (size_t i = entries.size(); i-- > 0;) {
        FurballTransferData& entry = entries[i];
        if (entry.cell) {
            std::vector<GameItemData*> kept;
            for (GameItemData* c : entry.candidates)
                if (involved.count(c) != 0) kept.push_back(c);
            entry.candidates.swap(kept);
        }
        if (!entry.cell || entry.candidates.empty()) entries.erase(entries.begin() + std::ptrdiff_t(i));
    }
}

// Counts every remaining candidate, occupied ones included: such a furball has no other way out,
// so it goes before others can take its cell.
bool FurballTransferState::moveOnlyOneSide() {
    bool moved = false;
    for (FurballTransferData& entry : entries) {
        if (!entry.cell || entry.candidates.size() != 1 || !isFree(entry.candidates.front())) continue;
        moveFurball(entry, entry.candidates.front());
        moved = true;
    }
    return moved;
}

// Counts only the free candidates. With furballs on A and B in a row A, B, C and C plain, B moves
// to C in one sweep, and the next sweep lets A move to B.
bool FurballTransferState::moveOnlyOneFreeSide() {
    bool moved = false;
    for (FurballTransferData& entry : entries) {
        if (!entry.cell) continue;
        GameItemData* only = nullptr;
        int frees = 0;
        for (GameItemData* c : entry.candidates) {
            if (!isFree(c)) continue;
            only = c;
            ++frees;
        }
        if (frees != 1) continue;
        moveFurball(entry, only);
        moved = true;
    }
    return moved;
}

// The free cells are gathered anew for each entry because earlier moves in the same sweep change
// them. Without a random object the first free side is taken.
bool FurballTransferState::moveRandomSide() {
    bool moved = false;
    for (FurballTransferData& entry : entries) {
        if (!entry.cell) continue;
        std::vector<GameItemData*> frees;
        for (GameItemData* c : entry.candidates)
            if (isFree(c)) frees.push_back(c);
        if (frees.empty()) continue;
        auto pick = logic->randomObject ? logic->randomObject->random(frees.begin(), frees.end()) : frees.begin();
        moveFurball(entry, *pick);
        moved = true;
    }
    return moved;
}

int32_t FurballTransferState::play() {
    moves = 0;
    if (!allFurballs()) {
        entries.clear();
        involved.clear();
        return 0;
    }
    const std::function<bool()> passes[] = {
        [this]() { return moveOnlyOneSide(); },
        [this]() { return moveOnlyOneFreeSide(); },
        [this]() { return moveRandomSide(); },
    };
    // A pass repeats until it moves nothing, and earlier passes are not tried again afterwards.
    for (const auto& pass : passes) {
        // Each sweep moves at least one furball, so this ends.
        while (!entries.empty() && pass()) checkFurballs();
    }
    entries.clear();
    involved.clear();
    return moves;
}
