#include "board/rules/RefreshItemLogic.h"

#include <numeric>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/SwapItemLogic.h"

namespace {

using CellPage = GameItemBook::CellPage;

// Extra shuffles of one attempt that leave too many pieces where they were.
// A pinned shuffle seed repeats one permutation, whose powers may keep the
// same fixed points forever.
constexpr int kShuffleRepeats = 64;

bool specialPiece(const GameItemData* cell) {
    const TileConst k = cell->getAnimalType();
    return k == Missile || k == MissileColumn || k == Wrap || k == Bird || k == Butterfly;
}

// Whether the swap of c and other can make a move at all, without trying
// it: a special pair needs a special piece, and a line needs two pieces of
// the colour moved in lined up with the cell it moves to, as the swap test
// walks (which also asks more of each piece).
bool mayMove(const GameBoardLogic* logic, const IntCoord& c, const IntCoord& other) {
    const GameItemData* a = logic->getCell(c);
    const GameItemData* b = logic->getCell(other);
    if (!a || !b || a == b) return false;
    if (specialPiece(a) || specialPiece(b)) return true;
    const CellPage& view = logic->itemBook.view;
    auto colourAfter = [a, b](const GameItemData* x) {
        return x == a ? b->item.color : x == b ? a->item.color : x->item.color;
    };
    // Up to two pieces of the colour from c one way, by colour alone.
    auto run = [&](const IntCoord& from, int dRow, int dColumn, AnimalTypeConfig colour) {
        int n = 0;
        for (IntCoord at = from.by(dRow, dColumn); n < 2; at = at.by(dRow, dColumn)) {
            const GameItemData* x = view.get(at);
            if (!x || colourAfter(x) != colour) break;
            ++n;
        }
        return n;
    };
    auto lines = [&](const GameItemData* at, AnimalTypeConfig colour) {
        if (colour == AnimalColorNone) return false;
        const IntCoord& from = at->coord;
        return run(from, -1, 0, colour) + run(from, 1, 0, colour) >= 2 ||
               run(from, 0, -1, colour) + run(from, 0, 1, colour) >= 2;
    };
    return lines(a, b->item.color) || lines(b, a->item.color);
}

// A swap of the cell at c with its lower or right neighbour makes a match.
// Only the visible page counts: the player and the move search see no more.
bool hasMoveAt(GameBoardLogic* logic, const IntCoord& c) {
    const CellPage& view = logic->itemBook.view;
    if (!view.has(c)) return false;
    for (const IntCoord& other : {c.bottom(), c.right()}) {
        if (!view.has(other) || !mayMove(logic, c, other)) continue;
        if (SwapItemLogic::trySwap(logic, c, other, true) > SwapResultNoMatch) return true;
    }
    return false;
}

template <class Cells>
bool noMoveAmong(GameBoardLogic* logic, const Cells& cells) {
    if (!logic) return true;
    for (const GameItemData* cell : cells) {
        if (cell && hasMoveAt(logic, cell->coord)) return false;
    }
    return true;
}

struct Piece {
    TileConst kind = None;
    GameItem item;
};

} // namespace

bool RefreshItemLogic::checkNeedRefresh(GameBoardLogic* logic) {
    if (!logic) return true;
    const CellPage& view = logic->itemBook.view;
    for (size_t i = 0; i < view.items.size(); ++i) {
        if (view.items[i] && hasMoveAt(logic, view.coord(int(i)))) return false;
    }
    return true;
}

bool RefreshItemLogic::checkNeedRefresh(GameBoardLogic* logic, const std::vector<GameItemData*>& cells) {
    return noMoveAmong(logic, cells);
}

bool RefreshItemLogic::checkNeedRefresh(GameBoardLogic* logic, const std::set<GameItemData*>& cells) {
    return noMoveAmong(logic, cells);
}

bool RefreshItemLogic::tryRefresh(GameBoardLogic* logic) {
    if (!logic) return false;
    const CellPage& page = logic->itemBook.page;
    std::vector<GameItemData*> cells;
    std::vector<IntCoord> places;
    for (size_t i = 0; i < page.items.size(); ++i) {
        GameItemData* cell = page.items[i];
        if (!cell || !cell->canBeSwap() || !(cell->isNormalAnimal() || cell->is(AddStep))) continue;
        cells.push_back(cell);
        places.push_back(page.coord(int(i)));
    }
    if (cells.size() < 3) return false;

    std::vector<Piece> pieces;
    pieces.reserve(cells.size());
    for (const GameItemData* cell : cells) pieces.push_back({cell->kind, cell->item});

    // order[j]: the candidate that takes the piece of candidate j.
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto stayed = [&order]() {
        size_t n = 0;
        for (size_t j = 0; j < order.size(); ++j) n += order[j] == j ? 1 : 0;
        return n;
    };

    for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
        GameBoardLogic::shuffle(order);
        for (int repeat = 0; repeat < kShuffleRepeats && stayed() > 1; ++repeat) GameBoardLogic::shuffle(order);

        for (size_t j = 0; j < cells.size(); ++j) cells[order[j]]->set(pieces[j].kind, pieces[j].item);
        bool lined = false;
        for (size_t j = 0; j < cells.size() && !lined; ++j)
            lined = logic->checkMatchQuick(places[j], cells[j]->item.color);
        if (!lined && !checkNeedRefresh(logic)) {
            // Until the flights are queued each moved cell carries the place
            // its piece came from.
            for (size_t j = 0; j < cells.size(); ++j) {
                if (order[j] != j) cells[order[j]]->coord = places[j];
            }
            return true;
        }
        for (size_t j = 0; j < cells.size(); ++j) cells[j]->set(pieces[j].kind, pieces[j].item);
    }
    return false;
}

int RefreshItemLogic::runRefreshAction(GameBoardLogic* logic, bool toOtherList, const std::function<void()>& callback) {
    if (!logic) return 0;
    CellPage& page = logic->itemBook.page;
    int queued = 0;
    for (size_t i = 0; i < page.items.size(); ++i) {
        GameItemData* cell = page.items[i];
        const IntCoord home = page.coord(int(i));
        if (!cell || cell->coord == home) continue;
        const float budget = float(GameBoardActionDataSet::UNLIMITED_BUDGET);
        auto action = GameBoardActionDataSet::create(BoardActionRefreshFlying, budget, cell->coord, home);
        cell->coord = home;
        if (!action) continue;
        if (!toOtherList) action->callback = callback;
        logic->actionArray.push(toOtherList ? ActionListBooster : ActionListGeneral, std::move(action));
        ++queued;
    }
    return queued;
}
