/*
 * Tests what exchanging two neighbouring pieces would do, carries out a player's swap, and
 * searches the board for swaps worth making. A test writes the exchange to the live board,
 * collects the runs of equal colour around both cells, puts the pieces back and turns the two run
 * shapes into one ordered result number. SwapItemInfo takes the coordinates in and brings kinds,
 * colours and, when recording, the matching cells out. The searches group these infos by result,
 * and mostSwap picks from the highest group it finds. A player's swap tries the special pair first
 * and a colour match second.
 */
#include "board/rules/SwapItemLogic.h"

#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/model/GameItemData.h"
#include "board/rules/MatchItemLogic.h"
#include "board/rules/SpecialMatchLogic.h"
#include "board/rules/TargetLogic.h"
#include "eng/Random.h"

namespace {

using CellPage = GameItemBook::CellPage;
using CellSet = std::set<GameItemData*>;

bool validSide(int side) { return side == 0 || side == 1; }

bool isLine(TileConst k) { return k == Missile || k == MissileColumn; }

// A chest or a crystal bottle keeps its piece out of lines and special pairs.
bool boxed(const GameItemData* cell) { return cell->hasAny({ChestAlt, CrystalBottle}); }

bool excludedAt(const std::vector<IntCoord>& excluded, const IntCoord& c) {
    return std::find(excluded.begin(), excluded.end(), c) != excluded.end();
}

// Both cells of a pair; false unless there are exactly two distinct board cells.
bool pairCells(const GameBoardLogic* logic, const IntCoord& first, const IntCoord& second, GameItemData*& a,
               GameItemData*& b) {
    // The outputs are nulled before any test, so a caller never sees a stale pointer after false.
    // A pair naming the same cell twice fails on a != b.
    a = b = nullptr;
    if (!logic) return false;
    a = logic->getCell(first);
    b = logic->getCell(second);
    return a && b && a != b;
}

bool pairCells(const GameBoardLogic* logic, const std::vector<IntCoord>& pair, GameItemData*& a,
               GameItemData*& b) {
    a = b = nullptr;
    return pair.size() == 2 && pairCells(logic, pair[0], pair[1], a, b);
}

// What a swap exchanges. Without a box on either cell (as a layer or as the
// main kind) the box exchanges do nothing, and plain says so in advance.
void swapPieces(GameItemData* a, GameItemData* b, bool plain = false) {
    // The exchange is its own inverse: a second call with the same arguments restores the board,
    // and the swap tests rely on that. The coordinates stay with the cells, so after the call a is
    // the old place holding b's piece.
    std::swap(a->kind, b->kind);
    std::swap(a->item, b->item);
    std::swap(a->special, b->special);
    if (plain) return;
    a->swap(*b, ChestAlt);
    a->swap(*b, CrystalBottle);
}

bool boxKind(TileConst k) { return k == ChestAlt || k == CrystalBottle; }

std::vector<IntCoord> pairOf(const SwapItemInfo& info) { return {info.coords[0], info.coords[1]}; }

// The special field counts only on a cell whose kind is Animal. A butterfly or any other kind
// reads as having none, which is why the butterfly pairs are told apart by kind instead.
AnimalTypeConfig specialOf(const GameItemData* cell) {
    return cell->kind == Animal ? cell->special : AnimalColorNone;
}

bool hasPieceColour(const GameItemData* cell) {
    return isPieceColor(cell->item.color);
}

// One random bit per cut, drawn only when a step needs it.
class CoinFlip {
public:
    // The first call draws the bit and later calls repeat it, so all cuts made with one CoinFlip
    // go the same way and use at most one random number. A step that never asks leaves the random
    // sequence untouched.
    int get() {
        if (_bit < 0) _bit = int(eng::random()->lrand48() & 1);
        return _bit;
    }

private:
    // -1 means not drawn yet; a drawn bit is 0 or 1.
    int _bit = -1;
};

void emptyArms(SwapItemInfo::Arms& arms, std::initializer_list<int> which) {
    for (int k : which) arms[size_t(k)].clear();
}

// The last element is the far one only while the arm runs from nearest to farthest. armsAt builds
// arms in that order, and tryColorSwap sorts its longer arms before they get here.
void dropFar(SwapItemInfo::Cells& arm) {
    if (!arm.empty()) arm.pop_back();
}

bool farHasNoColour(const SwapItemInfo::Cells& arm) {
    return !arm.empty() && arm.back() && arm.back()->item.color == AnimalColorNone;
}

// With both arms of a direction full, drop the far cell of the one whose far
// piece is still free to colour.
void dropFarOfPair(SwapItemInfo::Arms& arms, int first, int second, CoinFlip& flip) {
    // Both answers are taken before anything is dropped. If both far pieces already have a colour,
    // nothing is dropped and the direction keeps its length.
    const bool freeFirst = farHasNoColour(arms[size_t(first)]);
    const bool freeSecond = farHasNoColour(arms[size_t(second)]);
    if (freeFirst && freeSecond) {
        dropFar(arms[size_t(flip.get() == 0 ? first : second)]);
    } else if (freeFirst) {
        dropFar(arms[size_t(first)]);
    } else if (freeSecond) {
        dropFar(arms[size_t(second)]);
    }
}

void emptySingles(SwapItemInfo::Arms& arms) {
    for (auto& arm : arms)
        if (arm.size() == 1) arm.clear();
}

void insertLine(CellSet& out, const std::vector<GameItemData*>& cells) {
    for (GameItemData* cell : cells)
        if (cell) out.insert(cell);
}

// A piece that lines up with a moved piece of that colour.
bool joinsLine(const GameItemData* cell, AnimalTypeConfig colour, const std::vector<IntCoord>& excluded) {
    // The cheap test first: most neighbours differ in colour.
    if (colour == AnimalColorNone || !cell || cell->item.color != colour) return false;
    // An excluded cell ends a walk just as a piece of another colour does, so pieces beyond it are
    // not reached either.
    if (excludedAt(excluded, cell->coord)) return false;
    return cell->isMatchable() && !boxed(cell);
}

// The pieces in view that line up with one of that colour at c, to the top,
// bottom, left and right; each walk ends at the first piece that does not.
SwapItemInfo::Arms armsAt(const CellPage& view, const IntCoord& c, AnimalTypeConfig colour,
                          const std::vector<IntCoord>& excluded) {
    // The cell at c is neither tested nor added, so the arms hold neighbours only: two cells in a
    // direction mean a run of three with the moved piece. A colourless moved piece gets four empty
    // arms, because joinsLine refuses that colour.
    SwapItemInfo::Arms arms;
    if (!view.has(c)) return arms;
    // Indexed by the side constant, as {row step, column step}. The rows must stay in the order
    // top, bottom, left, right, or the arms would be stored under the wrong side.
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int side = TileSideTop; side <= TileSideRight; ++side) {
        const int dRow = kSteps[side][0];
        const int dColumn = kSteps[side][1];
        IntCoord at = c.by(dRow, dColumn);
        // A negative index means the walk has left the view, so the edge of the view ends an arm
        // even where the page goes on.
        for (int i = view.index(at); i >= 0; i = view.index(at)) {
            GameItemData* cell = view.items[size_t(i)];
            if (!joinsLine(cell, colour, excluded)) break;
            arms[size_t(side)].push_back(cell);
            at = at.by(dRow, dColumn);
        }
    }
    return arms;
}

} // namespace

// ---- SwapItemInfo ----

SwapItemInfo::SwapItemInfo(const IntCoord& a, const IntCoord& b, bool recordFlag)
    : record(recordFlag ? 1 : 0), coords{{a, b}} {}

SwapItemInfo::SwapItemInfo(const std::array<IntCoord, 2>& pair, bool recordFlag)
    : record(recordFlag ? 1 : 0), coords(pair) {}

// Reads the recorded arms, not results. An info made without the record flag therefore reports no
// match here even when trySwap found one.
bool SwapItemInfo::matched(int side) const {
    if (!validSide(side)) return false;
    for (const Cells& arm : arms[size_t(side)])
        if (!arm.empty()) return true;
    return false;
}

bool SwapItemInfo::matched() const { return matched(0) || matched(1); }

std::vector<IntCoord> SwapItemInfo::actors(int side) const {
    std::vector<IntCoord> out;
    if (!validSide(side)) return out;
    for (const Cells& arm : arms[size_t(side)])
        for (const GameItemData* cell : arm)
            if (cell) out.push_back(cell->coord);
    return out;
}

// Appends to out without clearing it, and the answer tells whether out holds anything at all,
// including what the caller had put there before.
bool SwapItemInfo::actors(int side, Cells& out) const {
    if (validSide(side)) {
        for (const Cells& arm : arms[size_t(side)])
            for (GameItemData* cell : arm)
                if (cell) out.push_back(cell);
    }
    return !out.empty();
}

bool SwapItemInfo::actors(int side, std::set<GameItemData*>& out) const {
    if (validSide(side)) {
        for (const Cells& arm : arms[size_t(side)]) insertLine(out, arm);
    }
    return !out.empty();
}

bool SwapItemInfo::actors(Cells& out) const {
    // This return value can be ignored: the next call looks at the whole of out, so cells found on
    // side 0 make it true as well.
    actors(0, out);
    return actors(1, out);
}

// Width counts left plus right and height top plus bottom, without the moved piece. A width of 2
// is thus a row of three, and 4 is a row of five.
IntSize SwapItemInfo::second_size(int side) const {
    if (!validSide(side)) return IntSize();
    const Arms& a = arms[size_t(side)];
    return IntSize(int32_t(a[TileSideLeft].size() + a[TileSideRight].size()),
                   int32_t(a[TileSideTop].size() + a[TileSideBottom].size()));
}

void SwapItemInfo::second_clear(int side) {
    if (!validSide(side)) return;
    for (Cells& arm : arms[size_t(side)]) arm.clear();
}

void SwapItemInfo::clear() {
    coords = {{IntCoord::NPOS, IntCoord::NPOS}};
    results = {{None, None}};
    colors = {{AnimalColorNone, AnimalColorNone}};
    // Recording is switched off as well, so an info reused after clear gathers no arms until the
    // flag is set again.
    record = 0;
    second_clear(0);
    second_clear(1);
}

void SwapItemInfo::sort() {
    for (size_t side = 0; side < 2; ++side) {
        const IntCoord at = coords[side];
        for (Cells& arm : arms[side]) {
            // Puts the nearest cell first, as dropFar needs, and null entries last. The null test
            // must come before the distances, which read through both pointers.
            std::stable_sort(arm.begin(), arm.end(), [&at](const GameItemData* x, const GameItemData* y) {
                if (!x || !y) return x != nullptr && y == nullptr;
                return x->coord.distance(at) < y->coord.distance(at);
            });
        }
    }
}

void SwapItemInfo::approximate(TileConst first, TileConst second) {
    approximate(0, first);
    approximate(1, second);
}

// Cuts the recorded arms of one side so that it makes the wanted kind rather than a bigger one,
// and sets its result to match where the cut works out. It needs results and arms as matchTileType
// leaves them with recording on. Kinds are compared by their enum order, so Animal, Missile, Wrap
// and Bird must keep rising in that order.
void SwapItemInfo::approximate(int side, TileConst wanted) {
    if (!validSide(side)) return;
    Arms& a = arms[size_t(side)];
    TileConst& kind = results[size_t(side)];
    const TileConst current = kind;
    CoinFlip flip;
    // h and v are the lengths before any cut. The branches measure again into now after cutting,
    // because one cut can decide whether the next is needed.
    const IntSize size = second_size(side);
    const int h = size.width;
    const int v = size.height;

    if (wanted == None) {
        kind = None;
        // The colours were noted before the exchange, so the piece that lands on this side is the
        // one whose colour stands under the other index. With no match wanted here, that colour is
        // given up together with the arms.
        colors[size_t(1 - side)] = AnimalColorNone;
        second_clear(side);
        return;
    }

    if (current > wanted) {
        switch (wanted) {
        case Animal: {
            kind = Animal;
            // Four in a direction as 2+2 loses one arm and keeps a plain three. Take 2+2 both ways
            // with bit 0: left and top go here, right and bottom stay as a corner, and the step
            // below then removes bottom, leaving just the two on the right.
            if (h == 4) emptyArms(a, {flip.get() == 0 ? TileSideLeft : TileSideRight});
            if (v == 4) emptyArms(a, {flip.get() == 0 ? TileSideTop : TileSideBottom});
            const IntSize now = second_size(side);
            if (now.width == 2 && now.height == 2) {
                if (flip.get() == 0) {
                    emptyArms(a, {TileSideTop, TileSideBottom});
                } else {
                    emptyArms(a, {TileSideLeft, TileSideRight});
                }
            }
            break;
        }
        case Missile: {
            // With fewer than three in both directions there is no run of four to cut down to. A
            // corner of 2 by 2 stays the Wrap it was.
            if (h < 3 && v < 3) return;
            // Takes 2+2 down to 3, a run of four with the moved piece. When both far pieces are
            // coloured the length stays 4, and unless the other direction is three long, kind
            // keeps its bigger value.
            if (v == 4) dropFarOfPair(a, TileSideTop, TileSideBottom, flip);
            if (h == 4) dropFarOfPair(a, TileSideLeft, TileSideRight, flip);
            const IntSize now = second_size(side);
            // Two crossing runs of four would still be more than one line, so the coin keeps a
            // single direction.
            if (now.width == 3 && now.height == 3) {
                if (flip.get() == 0) {
                    emptyArms(a, {TileSideLeft, TileSideRight});
                } else {
                    emptyArms(a, {TileSideTop, TileSideBottom});
                }
                kind = Missile;
            } else if (now.width == 3) {
                emptyArms(a, {TileSideTop, TileSideBottom});
                kind = Missile;
            } else if (now.height == 3) {
                emptyArms(a, {TileSideLeft, TileSideRight});
                kind = Missile;
            }
            break;
        }
        case Wrap: {
            if (h < 2 || v < 2) return;
            kind = Wrap;
            emptySingles(a);
            const IntSize now = second_size(side);
            // Dropping one arm of 2+2 leaves two cells in that direction, which together with two
            // in the other direction still make the corner.
            if (now.height == 4) emptyArms(a, {flip.get() == 0 ? TileSideTop : TileSideBottom});
            if (now.width == 4) emptyArms(a, {flip.get() == 0 ? TileSideLeft : TileSideRight});
            break;
        }
        default: break;
        }
        return;
    }

    // Already at the wanted kind or below: only trim what would make more.
    if (current == Wrap) {
        if (h >= 2 && v >= 2) emptySingles(a);
    } else if (current == Bird) {
        // Without horizontal cells nothing crosses the vertical run, so there is nothing to trim.
        if (h == 0) return;
        // A run of five is enough for a Bird, so the crossing direction is emptied: with h 4 and v
        // 2 the vertical arms go. When both directions have four, the coin decides which run
        // stays.
        if (h == 4 && v == 4) {
            if (flip.get() == 0) {
                emptyArms(a, {TileSideTop, TileSideBottom});
            } else {
                emptyArms(a, {TileSideLeft, TileSideRight});
            }
        } else if (h == 4 && v != 0) {
            emptyArms(a, {TileSideTop, TileSideBottom});
        } else if (h != 4 && v == 4) {
            emptyArms(a, {TileSideLeft, TileSideRight});
        }
    }
}

// ---- Grouper ----

void SwapItemLogic::Grouper::enumerate(std::vector<Entry>& out) const {
    for (const auto& group : groups) out.emplace_back(group.first, group.second);
}

void SwapItemLogic::Grouper::enumerate_ascending(std::vector<Entry>& out) const {
    // Sorting a list of its own keeps entries that were already in out where they are; the sorted
    // groups go after them.
    std::vector<Entry> mine;
    enumerate(mine);
    std::stable_sort(mine.begin(), mine.end(), [](const Entry& x, const Entry& y) { return x.first < y.first; });
    out.insert(out.end(), mine.begin(), mine.end());
}

void SwapItemLogic::Grouper::enumerate_descending(std::vector<Entry>& out) const {
    std::vector<Entry> mine;
    enumerate(mine);
    std::stable_sort(mine.begin(), mine.end(), [](const Entry& x, const Entry& y) { return x.first > y.first; });
    out.insert(out.end(), mine.begin(), mine.end());
}

// Tells whether some grouped swap would make a match or a pair with this cell's own piece. Groups
// up to SwapResultBirdBird are judged by their arms, so they must have been filled with recording
// on.
bool SwapItemLogic::Grouper::matchAbled(const GameItemData* cell) const {
    if (!cell) return false;
    for (const auto& group : groups) {
        if (group.first <= SwapResultNoMatch) continue;
        for (const SwapItemInfo& info : group.second) {
            for (int at = 0; at < 2; ++at) {
                // A piece at coords[0] lands at coords[1], so its match is in arms[1]. A cell
                // whose swap only helps the piece coming the other way is not counted.
                if (info.coords[size_t(at)] != cell->coord) continue;
                // The cell's piece arrives on the other side.
                if (group.first > SwapResultBirdBird || info.matched(1 - at)) return true;
            }
        }
    }
    return false;
}

// Wider than matchAbled: it also accepts a cell that stays in place and is part of a line some
// grouped swap would complete.
bool SwapItemLogic::Grouper::matcheEffected(const GameItemData* cell) const {
    if (!cell) return false;
    if (matchAbled(cell)) return true;
    for (const auto& group : groups) {
        if (group.first <= SwapResultNoMatch) continue;
        for (const SwapItemInfo& info : group.second)
            for (const auto& side : info.arms)
                for (const auto& arm : side)
                    if (std::find(arm.begin(), arm.end(), cell) != arm.end()) return true;
    }
    return false;
}

// ---- tests of one swap ----

int SwapItemLogic::trySwapIsBlocked(const GameBoardLogic* logic, const SwapItemInfo& info) {
    // Three answers: SwapResultNone when the swap is impossible (not neighbours, off the page, or
    // a piece that cannot move), SwapResultBlocked when a border stands between the cells, and
    // SwapResultNoMatch when nothing prevents it. Callers take the last one as leave to go on, not
    // as a finding about lines.
    if (!logic) return SwapResultNone;
    const IntCoord& a = info.coords[0];
    const IntCoord& b = info.coords[1];
    if (!a.isnearby(b)) return SwapResultNone;
    const CellPage& page = logic->itemBook.page;
    const int ai = page.index(a);
    const int bi = page.index(b);
    if (ai < 0 || bi < 0) return SwapResultNone;
    const GameItemData* first = page.items[size_t(ai)];
    const GameItemData* second = page.items[size_t(bi)];
    if (!first || !second || !first->canBeSwap() || !second->canBeSwap()) return SwapResultNone;
    const int side = a.toward(b);
    // The shared edge can carry its border on either cell, so a is asked about the side facing b
    // and b about the opposite one.
    if (first->hasBorder(side) || second->hasOppositeBorder(side)) return SwapResultBlocked;
    return SwapResultNoMatch;
}

// Goes from cheap to dear: may the pieces move, are they a special pair, and only then which lines
// they would form. Without perform it stops after the first question. The board is changed on the
// way but is back as it was on return; what has been learnt is in info.
SwapItemResultType SwapItemLogic::trySwap(GameBoardLogic* logic, SwapItemInfo& info,
                                          const std::vector<IntCoord>& excluded, bool perform) {
    const int blocked = trySwapIsBlocked(logic, info);
    if (blocked != SwapResultNoMatch || !perform) return blocked;

    GameItemData* cells[2] = {nullptr, nullptr};
    if (!pairCells(logic, info.coords[0], info.coords[1], cells[0], cells[1])) return SwapResultNone;
    // Noted before the exchange, so colors[0] belongs to the piece that starts at coords[0], while
    // results[0] of a match describes the line formed at that place by the other piece.
    info.colors = {{cells[0]->item.color, cells[1]->item.color}};

    const bool unboxed = !boxed(cells[0]) && !boxed(cells[1]);
    if (unboxed) {
        // For a special pair, results hold the kinds of the two pieces themselves. For a match
        // they hold what each side's line would make. covers tells the two readings apart by the
        // result number.
        info.results = {{cells[0]->getAnimalType(), cells[1]->getAnimalType()}};
        const SwapItemResultType special = swapSwapType(info.results[0], info.results[1]);
        if (special != SwapResultNone) return special;
    }

    const CellPage& view = logic->itemBook.view;
    // Lines are looked for in view only.
    if (!view.has(cells[0]->coord) && !view.has(cells[1]->coord)) {
        info.results = {{None, None}};
        return SwapResultNoMatch;
    }
    const bool plain = unboxed && !boxKind(cells[0]->kind) && !boxKind(cells[1]->kind);
    // From here to the second swapPieces the live board shows the exchanged position, which armsAt
    // needs in order to see both pieces in their new places. A return in between would leave the
    // board swapped.
    swapPieces(cells[0], cells[1], plain);
    TileConst kinds[2] = {None, None};
    for (int side = 0; side < 2; ++side) {
        const GameItemData* moved = cells[side];
        // A boxed piece cannot form a line, so its side stays None while the other side is still
        // tested.
        if (!plain && boxed(moved)) continue;
        kinds[side] = matchTileType(info, side, armsAt(view, moved->coord, moved->item.color, excluded));
    }
    swapPieces(cells[0], cells[1], plain);

    info.results = {{kinds[0], kinds[1]}};
    const SwapItemResultType result = swapMatchType(kinds[0], kinds[1]);
    // Neither side matching comes back from the table as SwapResultNone, which callers read as a
    // swap that cannot be made. It is turned into SwapResultNoMatch because this one could.
    return result == SwapResultNone ? SwapResultNoMatch : result;
}

SwapItemResultType SwapItemLogic::trySwap(GameBoardLogic* logic, SwapItemInfo& info, bool perform) {
    return trySwap(logic, info, std::vector<IntCoord>(), perform);
}

SwapItemResultType SwapItemLogic::trySwap(GameBoardLogic* logic, const IntCoord& a, const IntCoord& b,
                                          bool perform) {
    SwapItemInfo info(a, b);
    return trySwap(logic, info, perform);
}

SwapItemResultType SwapItemLogic::trySwap(GameBoardLogic* logic, const std::vector<IntCoord>& pair, bool perform) {
    if (pair.size() != 2) return SwapResultNone;
    return trySwap(logic, pair[0], pair[1], perform);
}

std::array<SwapItemResultType, 4> SwapItemLogic::trySwap(GameBoardLogic* logic, const IntCoord& c, bool perform) {
    return {{trySwap(logic, c, c.top(), perform), trySwap(logic, c, c.bottom(), perform),
             trySwap(logic, c, c.left(), perform), trySwap(logic, c, c.right(), perform)}};
}

bool SwapItemLogic::trySwapAndMatch(GameBoardLogic* logic, const IntCoord& c) {
    for (SwapItemResultType r : trySwap(logic, c, true))
        if (r > SwapResultNoMatch) return true;
    return false;
}

void SwapItemLogic::swap(GameBoardLogic* logic, const std::vector<IntCoord>& pair) {
    GameItemData* a = nullptr;
    GameItemData* b = nullptr;
    if (pairCells(logic, pair, a, b)) swapPieces(a, b);
}

void SwapItemLogic::swapItemData(GameBoardLogic* logic, const std::vector<IntCoord>& pair, bool check) {
    GameItemData* a = nullptr;
    GameItemData* b = nullptr;
    if (!pairCells(logic, pair, a, b)) return;
    // A copy is needed because a is overwritten before b receives its data.
    const GameItemData first(*a);
    a->getAnimalLikeDataFrom(*b);
    b->getAnimalLikeDataFrom(first);
    // The block check is made only on request and only when a lamp has moved. The special pairs
    // request it; trySwapedMatchItem does not, neither for its trial exchange nor for taking it
    // back.
    if (check && (a->kind == MagicLamp || b->kind == MagicLamp)) {
        logic->checkItemBlock(a);
        logic->checkItemBlock(b);
    }
}

// ---- result tables ----

SwapItemResultType SwapItemLogic::swapSwapType(TileConst first, TileConst second) {
    // The table gives the same answer for either order of the two kinds, and row and column lines
    // count alike. Combinations without an entry, such as a line piece with a plain animal, return
    // SwapResultNone, and trySwap goes on to look for lines.
    if (isLine(first)) {
        if (second == Butterfly) return SwapResultPairButterflyLine;
        if (isLine(second)) return SwapResultPairLineLine;
        if (second == Wrap) return SwapResultPairLineWrap;
        if (second == Bird) return SwapResultPairBirdLine;
        return SwapResultNone;
    }
    switch (first) {
    case Bird:
        if (second == Animal) return SwapResultPairBirdColor;
        if (second == Butterfly) return SwapResultPairBirdButterfly;
        if (isLine(second)) return SwapResultPairBirdLine;
        if (second == Wrap) return SwapResultPairBirdWrap;
        if (second == Bird) return SwapResultPairBirdBird;
        return SwapResultNone;
    case Butterfly:
        if (second == Butterfly) return SwapResultPairButterflyButterfly;
        if (isLine(second)) return SwapResultPairButterflyLine;
        if (second == Wrap) return SwapResultPairButterflyWrap;
        if (second == Bird) return SwapResultPairBirdButterfly;
        return SwapResultNone;
    case Wrap:
        if (second == Butterfly) return SwapResultPairButterflyWrap;
        if (isLine(second)) return SwapResultPairLineWrap;
        if (second == Wrap) return SwapResultPairWrapWrap;
        if (second == Bird) return SwapResultPairBirdWrap;
        return SwapResultNone;
    case Animal: return second == Bird ? SwapResultPairBirdColor : SwapResultNone;
    default: return SwapResultNone;
    }
}

SwapItemResultType SwapItemLogic::swapMatchType(TileConst first, TileConst second) {
    auto has = [&](TileConst k) { return first == k || second == k; };
    // Gives the kind on the side that is not k, or k itself when both sides are k. The kinds are
    // tested from biggest to smallest, so the order of the sides does not matter: Missile with
    // Wrap and Wrap with Missile are both SwapResultWrapLine.
    auto other = [&](TileConst k) { return first == k ? second : first; };
    if (has(Bird)) {
        switch (other(Bird)) {
        case Bird: return SwapResultBirdBird;
        case Wrap: return SwapResultBirdWrap;
        case Missile: return SwapResultBirdLine;
        case Animal: return SwapResultBirdMatch;
        default: return SwapResultBird;
        }
    }
    if (has(Wrap)) {
        switch (other(Wrap)) {
        case Wrap: return SwapResultWrapWrap;
        case Missile: return SwapResultWrapLine;
        case Animal: return SwapResultWrapMatch;
        default: return SwapResultWrap;
        }
    }
    if (has(Missile)) {
        switch (other(Missile)) {
        case Missile: return SwapResultLineLine;
        case Animal: return SwapResultLineMatch;
        default: return SwapResultLine;
        }
    }
    if (has(Animal)) return other(Animal) == Animal ? SwapResultMatchMatch : SwapResultMatch;
    return SwapResultNone;
}

// The way back from a match result to its kinds, with the bigger kind first. Special pairs and
// results without a match give an empty list, which tryColorSwap takes as nothing to trim towards.
std::vector<TileConst> SwapItemLogic::swapMatchTileType(SwapItemResultType result) {
    switch (result) {
    case SwapResultMatch: return {Animal};
    case SwapResultMatchMatch: return {Animal, Animal};
    case SwapResultLine: return {Missile};
    case SwapResultLineMatch: return {Missile, Animal};
    case SwapResultLineLine: return {Missile, Missile};
    case SwapResultWrap: return {Wrap};
    case SwapResultWrapMatch: return {Wrap, Animal};
    case SwapResultWrapLine: return {Wrap, Missile};
    case SwapResultWrapWrap: return {Wrap, Wrap};
    case SwapResultBird: return {Bird};
    case SwapResultBirdMatch: return {Bird, Animal};
    case SwapResultBirdLine: return {Bird, Missile};
    case SwapResultBirdWrap: return {Bird, Wrap};
    case SwapResultBirdBird: return {Bird, Bird};
    default: return {};
    }
}

TileConst SwapItemLogic::matchTileType(SwapItemInfo& info, int side, SwapItemInfo::Arms arms) {
    if (!validSide(side)) return None;
    // The lengths must be taken before the arms are moved into info, since a moved arm no longer
    // has its cells.
    const size_t v = arms[TileSideTop].size() + arms[TileSideBottom].size();
    const size_t h = arms[TileSideLeft].size() + arms[TileSideRight].size();
    if (info.record) {
        SwapItemInfo::Arms& kept = info.arms[size_t(side)];
        // A direction with fewer than two neighbours is no line, so its stray cell is not
        // recorded. Whatever info already held for that direction stays as it was.
        if (v >= 2) {
            kept[TileSideTop] = std::move(arms[TileSideTop]);
            kept[TileSideBottom] = std::move(arms[TileSideBottom]);
        }
        if (h >= 2) {
            kept[TileSideLeft] = std::move(arms[TileSideLeft]);
            kept[TileSideRight] = std::move(arms[TileSideRight]);
        }
    }
    if (v < 2 && h < 2) return None;
    // The order of the tests decides between shapes: 4 with 2 is a Bird, 3 with 2 is a Wrap and
    // not a Missile, 3 alone is a Missile, and 2 alone is a plain match. Both directions give
    // Missile, so a match never reports MissileColumn.
    if (v >= 4 || h >= 4) return Bird;
    if (v >= 2 && h >= 2) return Wrap;
    if (v == 3 || h == 3) return Missile;
    return Animal;
}

// ---- a player's swap ----

bool SwapItemLogic::SwapedItemAndMatch(GameBoardLogic* logic, const std::vector<IntCoord>& pair) {
    // The special pair has to come first: it would otherwise be judged by colour alone. The mode
    // hears afterSwap here only for a colour match. A true from the match also proves that logic
    // exists and pair has two entries, so the lines below can use them.
    if (_trySwapedSpecialItem(logic, pair) == 1) return true;
    const bool matched = trySwapedMatchItem(logic, pair);
    if (matched && logic->mode) {
        logic->mode->afterSwap(pair[0]);
        logic->mode->afterSwap(pair[1]);
    }
    return matched;
}

int SwapItemLogic::_trySwapedSpecialItem(GameBoardLogic* logic, const std::vector<IntCoord>& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!pairCells(logic, pair, first, second)) return 0;
    // The swap test does not take boxed pieces as a pair; neither does the swap.
    if (boxed(first) || boxed(second)) return 0;

    const IntCoord a = pair[0];
    const IntCoord b = pair[1];
    const SpecialMatchLogic::Pair ab{{a, b}};
    const SpecialMatchLogic::Pair ba{{b, a}};
    // Both specials and both butterfly flags are read before any exchange. swapItemData changes
    // what first and second hold, so reading them later would describe the wrong piece.
    const AnimalTypeConfig d = specialOf(first);
    const AnimalTypeConfig e = specialOf(second);
    const bool firstButterfly = first->kind == Butterfly;
    const bool secondButterfly = second->kind == Butterfly;

    // The pair rule runs once the collision has played.
    auto collide = [logic, ba](void (*rule)(GameBoardLogic*, const SpecialMatchLogic::Pair&)) {
        SpecialMatchLogic::specialSwapBombWithCollide(logic, ba, [logic, ba, rule]() { rule(logic, ba); });
    };
    auto collideLine = [logic, ba](TileConst lineKind) {
        SpecialMatchLogic::specialSwapBombWithCollide(
            logic, ba, [logic, ba, lineKind]() { SpecialMatchLogic::lineAndButterfly(logic, ba, lineKind); });
    };

    if (isSpecialKind(d) && isSpecialKind(e)) {
        swapItemData(logic, pair, true);
        // After the exchange the first cell's colour bomb stands at b.
        const SpecialMatchLogic::Pair& birdFirst = d == AnimalBird ? ba : ab;
        if (d == AnimalBird && e == AnimalBird) {
            SpecialMatchLogic::birdAndBird(logic, ba);
        } else if (d == AnimalBird || e == AnimalBird) {
            const AnimalTypeConfig other = d == AnimalBird ? e : d;
            if (other == AnimalWrap) {
                SpecialMatchLogic::birdAndWrap(logic, birdFirst);
            } else {
                SpecialMatchLogic::birdAndLine(logic, birdFirst);
            }
        } else if (d == AnimalWrap && e == AnimalWrap) {
            collide(&SpecialMatchLogic::wrapAndWrap);
        } else if (d == AnimalWrap || e == AnimalWrap) {
            collide(&SpecialMatchLogic::wrapAndLine);
        } else {
            // Written out because collide would hand the rule the pair as ba, while two lines get
            // it as ab.
            SpecialMatchLogic::specialSwapBombWithCollide(
                logic, ba, [logic, ab]() { SpecialMatchLogic::lineAndLine(logic, ab); });
        }
        return 1;
    }

    // The partner must have a real colour, since that is what the bomb acts on. A colourless
    // partner makes no pair at this point. The pieces are exchanged, so the bomb now stands at b
    // and ba names it first.
    if (d == AnimalBird && hasPieceColour(second)) {
        swapItemData(logic, pair, true);
        if (secondButterfly) {
            SpecialMatchLogic::birdAndButterfly(logic, ba);
        } else {
            SpecialMatchLogic::birdAndColor(logic, ba);
        }
        return 1;
    }
    if (e == AnimalBird && hasPieceColour(first)) {
        swapItemData(logic, pair, true);
        if (firstButterfly) {
            SpecialMatchLogic::birdAndButterfly(logic, ab);
        } else {
            SpecialMatchLogic::birdAndColor(logic, ab);
        }
        return 1;
    }

    if (firstButterfly) {
        if (secondButterfly) {
            swapItemData(logic, pair, true);
            collide(&SpecialMatchLogic::butterflyAndButterfly);
            return 1;
        }
        if (isLineKind(e)) {
            // The piece kind carries the direction of the line to the rule: a row becomes Missile,
            // a column MissileColumn.
            collideLine(e == AnimalRowLine ? Missile : MissileColumn);
            return 1;
        }
        if (e == AnimalWrap) {
            collide(&SpecialMatchLogic::wrapAndButterfly);
            return 1;
        }
        return e == AnimalBird ? 1 : 0;
    }

    if (secondButterfly && isSpecialKind(d)) {
        if (d == AnimalWrap) {
            collide(&SpecialMatchLogic::wrapAndButterfly);
        } else if (isLineKind(d)) {
            collideLine(d == AnimalRowLine ? Missile : MissileColumn);
        }
        return 1;
    }
    return 0;
}

bool SwapItemLogic::trySwapedMatchItem(GameBoardLogic* logic, const std::vector<IntCoord>& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!pairCells(logic, pair, first, second)) return false;
    const AnimalTypeConfig firstColour = first->item.color;
    const AnimalTypeConfig secondColour = second->item.color;
    // Exchanging two equal colours changes no line, so the swap is refused before the board is
    // touched.
    if (firstColour == secondColour) return false;

    swapItemData(logic, pair, false);
    MatchItemLogic::cleanSwapHelpMap(logic);
    // After the exchange the second piece's colour stands at pair[0], hence the crossed colours.
    // Both checks run into variables first: joining them directly with || would skip the second
    // side whenever the first one matches.
    const bool atFirst = MatchItemLogic::checkMatchStep1(logic, pair[0], secondColour);
    const bool atSecond = MatchItemLogic::checkMatchStep1(logic, pair[1], firstColour);
    if (atFirst || atSecond) {
        // Both cells are queued even if only one of them matched, as both pieces have moved.
        logic->checkList.push_back(pair[0]);
        logic->checkList.push_back(pair[1]);
        MatchItemLogic::cleanSwapHelpMap(logic);
        return true;
    }
    // No match on either side: exchanging once more returns the pieces to where they came from.
    swapItemData(logic, pair, false);
    return false;
}

// ---- possible swaps ----

namespace {

// The answer for b and a from the one for a and b: every check of a swap
// is the same from either side, so each side's findings change places.
SwapItemInfo mirrored(const SwapItemInfo& info) {
    SwapItemInfo out(info);
    std::swap(out.arms[0], out.arms[1]);
    std::swap(out.coords[0], out.coords[1]);
    std::swap(out.results[0], out.results[1]);
    std::swap(out.colors[0], out.colors[1]);
    return out;
}

} // namespace

// Tries swaps for the cells in grouper, or for the whole view when it has none, and files each
// allowed one under its result, including those that match nothing. Excluded cells neither move
// nor join a line. The answer tells whether grouper holds any group, also one from before the
// call.
bool SwapItemLogic::groupTrySwap(GameBoardLogic* logic, Grouper& grouper, bool record,
                                 const std::vector<IntCoord>& excluded) {
    if (!logic) return !grouper.groups.empty();
    const CellPage& view = logic->itemBook.view;

    // Board order rather than pointer order, so that a pinned game replays.
    std::vector<GameItemData*> visit;
    // Fixed before the loop, because the loop itself adds cells to the grouper.
    const bool wholeView = grouper.cells.empty();
    if (wholeView) {
        for (GameItemData* cell : view)
            if (cell) visit.push_back(cell);
    } else {
        visit.assign(grouper.cells.begin(), grouper.cells.end());
        visit.erase(std::remove(visit.begin(), visit.end(), nullptr), visit.end());
        std::stable_sort(visit.begin(), visit.end(),
                         [](const GameItemData* x, const GameItemData* y) { return x->coord < y->coord; });
    }

    // Over the whole view each swap with a left or upper neighbour was tried
    // the other way round, as that neighbour's swap to the right or down:
    // where it went in the groups, per view slot and way (none: not tried).
    struct Tried {
        SwapItemResultType result = SwapResultNone;
        size_t at = 0;
        bool tried = false;
    };
    std::vector<Tried> tried(wholeView ? view.items.size() * 2 : 0);
    auto slotOf = [&](const IntCoord& c, int way) -> Tried* {
        const int i = view.index(c);
        return wholeView && i >= 0 ? &tried[size_t(i) * 2 + size_t(way)] : nullptr;
    };

    for (GameItemData* cell : visit) {
        const IntCoord at = cell->coord;
        if (excludedAt(excluded, at)) continue;
        const IntCoord neighbours[4] = {at.right(), at.bottom(), at.left(), at.top()};
        // Until a first cell has been entered into the grouper, only right and bottom are tried;
        // after that all four sides are. In a search over the whole view the later cells thus meet
        // swaps a neighbour has already tried, and those are mirrored instead of tested again.
        const size_t count = grouper.cells.empty() ? 2 : 4;
        for (size_t k = 0; k < count; ++k) {
            const IntCoord& next = neighbours[k];
            if (!view.has(next) || !view.get(next) || excludedAt(excluded, next)) continue;
            // Way 0 is a swap to the right and way 1 a swap down. For the left neighbour k is 2,
            // which gives its way 0; for the upper one k is 3, which gives its way 1.
            Tried* back = k < 2 ? nullptr : slotOf(next, int(k) - 2);
            if (back && back->tried) {
                if (back->result == SwapResultNone) continue;
                std::vector<SwapItemInfo>& group = grouper.groups[back->result];
                // mirrored returns a finished copy before push_back runs, so it does no harm if
                // the group has to move its elements to grow.
                group.push_back(mirrored(group[back->at]));
                // A special pair gets a further entry in the opposite direction, without arms.
                // Direction matters to covers, which centres line and wrap pairs on coords[1].
                if (back->result >= SwapResultPairBirdColor) {
                    SwapItemInfo reverse(next, at, record);
                    trySwap(logic, reverse, excluded, true);
                    reverse.second_clear(0);
                    reverse.second_clear(1);
                    group.push_back(reverse);
                }
                continue;
            }
            SwapItemInfo info(at, next, record);
            const SwapItemResultType r = trySwap(logic, info, excluded, true);
            Tried* mine = k < 2 ? slotOf(at, int(k)) : nullptr;
            // Stored before the test for SwapResultNone, so that the neighbour also knows about a
            // swap that cannot be made and skips it.
            if (mine) *mine = {r, 0, true};
            if (r == SwapResultNone) continue;
            std::vector<SwapItemInfo>& group = grouper.groups[r];
            // Most swaps match nothing: room for all of them at once.
            if (r == SwapResultNoMatch && group.empty()) group.reserve(visit.size() * 4);
            // The index is taken before the push, so it is the place the info is about to get. An
            // index stays valid when the vector grows; a pointer would not.
            if (mine) mine->at = group.size();
            group.push_back(std::move(info));
            if (r >= SwapResultPairBirdColor) {
                SwapItemInfo reverse(next, at, record);
                trySwap(logic, reverse, excluded, true);
                reverse.second_clear(0);
                reverse.second_clear(1);
                group.push_back(reverse);
            }
        }
        // The visited cells stay in the grouper after the call. Passing the same grouper again
        // searches those cells and no longer counts as a whole view search.
        grouper.cells.insert(cell);
    }
    return !grouper.groups.empty();
}

bool SwapItemLogic::mostSwap(GameBoardLogic* logic, SwapItemInfo& out, const ScoreFunction& score) {
    Grouper grouper;
    if (!groupTrySwap(logic, grouper, true)) return false;

    const std::vector<SwapItemInfo>* best = nullptr;
    SwapItemResultType bestResult = SwapResultNone;
    // Walks down from the highest result and stops at the first group with entries. The kind of
    // result therefore outweighs any score: a special pair is taken before a match, however many
    // cells the match would reach.
    for (SwapItemResultType r = SwapResultPairBirdBird; r >= SwapResultMatch; --r) {
        auto found = grouper.groups.find(r);
        if (found != grouper.groups.end() && !found->second.empty()) {
            best = &found->second;
            bestResult = r;
            break;
        }
    }
    if (!best) return false;

    const SwapItemInfo* chosen = &best->front();
    // A single candidate is chosen without calling covers or the score function.
    if (best->size() > 1) {
        std::vector<std::pair<int, const SwapItemInfo*>> scored;
        scored.reserve(best->size());
        for (const SwapItemInfo& candidate : *best) {
            // Every candidate starts from an empty set, as covers returns the size of the set and
            // would otherwise count the cells of earlier candidates too.
            CellSet reached;
            int value = covers(logic, bestResult, candidate, reached);
            if (score) value += score(candidate, reached);
            scored.emplace_back(value, &candidate);
        }
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        auto runEnd = std::find_if(scored.begin(), scored.end(),
                                   [&](const auto& entry) { return entry.first != scored.front().first; });
        // Only the leading run of equal scores is shuffled: with 9, 9 and 7 the choice is random
        // between the first two.
        GameBoardLogic::shuffle(scored.begin(), runEnd);
        chosen = scored.front().second;
    }

    // Only the coordinates are handed over, plus the arms if the caller's info records. Its
    // results and colors are left as they were.
    out.coords = chosen->coords;
    if (out.record) out.arms = chosen->arms;
    return true;
}

// Adds the cells a swap would reach to the given set and returns the size of that set. Cells
// already in it count too, and input that cannot be evaluated returns the size unchanged.
int SwapItemLogic::covers(GameBoardLogic* logic, SwapItemResultType result, const SwapItemInfo& info,
                          std::set<GameItemData*>& cells) {
    if (!logic || result <= SwapResultNoMatch) return int(cells.size());
    const CellPage& view = logic->itemBook.view;
    const std::vector<IntCoord> pair = pairOf(info);
    GameItemData* a = nullptr;
    GameItemData* b = nullptr;
    if (!pairCells(logic, pair, a, b)) return int(cells.size());

    if (result > SwapResultBirdBird) {
        cells.insert(a);
        cells.insert(b);
        const TileConst first = info.results[0];
        const TileConst second = info.results[1];
        const IntCoord at = info.coords[1];
        auto byColour = [&](AnimalTypeConfig colour) {
            // Without this exit a colourless partner would gather every colourless piece that can
            // be covered.
            if (colour == AnimalColorNone) return;
            for (GameItemData* cell : view)
                if (cell && cell->item.color == colour && cell->canBeCoverByBirdAnimal()) cells.insert(cell);
        };
        if (isLine(first) && isLine(second)) {
            insertLine(cells, view.slice_horizontal(at));
            insertLine(cells, view.slice_vertical(at));
        } else if ((isLine(first) && second == Wrap) || (first == Wrap && isLine(second))) {
            // Rows or columns off the page give nothing.
            for (const IntCoord& c : {at.top(), at, at.bottom()}) insertLine(cells, view.slice_horizontal(c));
            for (const IntCoord& c : {at.left(), at, at.right()}) insertLine(cells, view.slice_vertical(c));
        } else if (first == Bird && second == Bird) {
            for (GameItemData* cell : view)
                if (cell && (cell->isItemCanBeCoverByBirdBrid() || cell->isBlockerCanBeCoverByBirdBrid() ||
                             cell->has(Ice)))
                    cells.insert(cell);
        } else if (first == Bird && second == Animal) {
            byColour(info.colors[1]);
        } else if (first == Animal && second == Bird) {
            byColour(info.colors[0]);
        }
        // Cells without content are removed before the targets are worked out, so they neither
        // count nor lead to further cells. erase returns the next position, which keeps the loop
        // valid.
        for (auto it = cells.begin(); it != cells.end();) {
            if ((*it)->empty() || (*it)->kind == None) {
                it = cells.erase(it);
            } else {
                ++it;
            }
        }
        // TargetLogic gets cells itself, so the loop walks a copy that cannot change under it.
        const CellSet reached = cells;
        for (GameItemData* cell : reached) {
            if (cell == a || cell == b) continue;
            TargetLogic::manage(logic, cell->coord, cells, true);
        }
        return int(cells.size());
    }

    // A match has to be judged with the pieces in their new places, so the board is exchanged
    // until the swap call below. As in trySwap, nothing may return in between.
    swap(logic, pair);
    GameItemData* sides[2] = {a, b};
    for (int side = 0; side < 2; ++side) {
        // Starts with the cell that receives the piece and adds the recorded line. Without
        // recorded arms just the two swapped cells and what TargetLogic adds would count.
        SwapItemInfo::Cells own{sides[side]};
        info.actors(side, own);
        for (GameItemData* cell : own) cells.insert(cell);
        for (GameItemData* cell : own) TargetLogic::manage(logic, cell->coord, cells, true);
    }
    swap(logic, pair);
    return int(cells.size());
}

// Looks for colours that free pieces could take so that some swap reaches the wanted result. It
// gives up, leaving out untouched, if the board already has such a swap or has no movable piece
// without a colour.
bool SwapItemLogic::groupTryColorSwap(GameBoardLogic* logic, Groups& out, SwapItemResultType wanted) {
    if (!logic) return false;
    const CellPage& page = logic->itemBook.page;
    const CellPage& view = logic->itemBook.view;
    auto movable = [](const GameItemData* cell) { return cell && cell->canBeSwap(); };

    for (GameItemData* x : view) {
        if (!movable(x)) continue;
        // Right and bottom are enough to meet each neighbouring pair once. The neighbour only has
        // to be on the page, so a pair that reaches over the edge of the view is looked at as
        // well.
        for (const IntCoord& next : {x->coord.right(), x->coord.bottom()}) {
            if (!page.has(next)) continue;
            SwapItemInfo probe(x->coord, next);
            if (trySwap(logic, probe, true) >= wanted) return false;
        }
    }

    const bool uncoloured = std::any_of(view.begin(), view.end(), [&](const GameItemData* cell) {
        return movable(cell) && cell->isColorful() && cell->item.color == AnimalColorNone &&
               cell->special == AnimalColorNone;
    });
    if (!uncoloured) return false;

    auto candidates = [logic](const GameItemData* cell) {
        // Stays empty for a piece that already has a colour, which the loops below read as keep it
        // as it is. A free piece gets all map colours in random order.
        std::vector<AnimalTypeConfig> colours;
        if (cell->isColorful() && cell->item.color == AnimalColorNone) {
            colours = logic->mapColors;
            GameBoardLogic::shuffle(colours);
        }
        return colours;
    };
    auto attempt = [&](GameItemData* x, GameItemData* y) {
        SwapItemInfo info(x->coord, y->coord, true);
        const SwapItemResultType r = tryColorSwap(logic, wanted, info);
        // Every outcome is filed, not only those that reach wanted, so the caller has to look
        // under the result it needs.
        out[r].push_back(info);
    };

    for (GameItemData* x : view) {
        if (!movable(x)) continue;
        for (const IntCoord& next : {x->coord.right(), x->coord.bottom()}) {
            GameItemData* y = page.get(next);
            if (!movable(y)) continue;
            const std::vector<AnimalTypeConfig> xs = candidates(x);
            const std::vector<AnimalTypeConfig> ys = candidates(y);
            // Two fixed pieces are still worth a try, because the cells around them may be free to
            // take their colour.
            if (xs.empty() && ys.empty()) {
                attempt(x, y);
            } else if (xs.empty()) {
                for (AnimalTypeConfig c : ys) {
                    // Giving the free piece its partner's colour would make the exchange
                    // pointless, so that colour is left out.
                    if (c == x->item.color) continue;
                    // The trial colour is written to the live piece and taken off again after the
                    // attempt. It survives in info.colors, where the caller can find it.
                    y->item.color = c;
                    attempt(x, y);
                    y->item.color = AnimalColorNone;
                }
            } else if (ys.empty()) {
                for (AnimalTypeConfig c : xs) {
                    if (c == y->item.color) continue;
                    x->item.color = c;
                    attempt(x, y);
                    x->item.color = AnimalColorNone;
                }
            } else {
                // Both pieces are free, so all ordered pairs of different colours are tried: with
                // five map colours that is 5 times 4, or 20 attempts.
                for (AnimalTypeConfig first : xs) {
                    x->item.color = first;
                    for (AnimalTypeConfig second : ys) {
                        if (second == first) continue;
                        y->item.color = second;
                        attempt(x, y);
                        y->item.color = AnimalColorNone;
                    }
                    x->item.color = AnimalColorNone;
                }
            }
        }
    }
    return !out.empty();
}

bool SwapItemLogic::groupTryColorSwap(GameBoardLogic* logic, Grouper& out, SwapItemResultType wanted) {
    return groupTryColorSwap(logic, out.groups, wanted);
}

// Works like trySwap but lets free cells count towards a line, does not look for special pairs,
// and trims the arms so that the match comes as near to wanted as it can. The info should record,
// as the trimming works on the recorded arms.
SwapItemResultType SwapItemLogic::tryColorSwap(GameBoardLogic* logic, SwapItemResultType wanted,
                                               SwapItemInfo& info) {
    const int blocked = trySwapIsBlocked(logic, info);
    if (blocked != SwapResultNoMatch) return blocked;

    GameItemData* cells[2] = {nullptr, nullptr};
    if (!pairCells(logic, info.coords[0], info.coords[1], cells[0], cells[1])) return SwapResultNone;
    info.colors = {{cells[0]->item.color, cells[1]->item.color}};

    swapPieces(cells[0], cells[1]);
    const CellPage& view = logic->itemBook.view;
    std::array<SwapItemInfo::Arms, 2> arms;
    for (int side = 0; side < 2; ++side) {
        const AnimalTypeConfig colour = cells[side]->item.color;
        // Uncoloured cells may still take the colour.
        arms[size_t(side)] = view.slice_side4(cells[side]->coord, 0, [colour](GameItemData* const& cell) {
            // A moved piece without a colour turns every cell down, so its side cannot form a
            // line.
            if (colour == AnimalColorNone || !cell || !cell->isColorful() || boxed(cell)) return -1;
            return cell->item.color == AnimalColorNone || cell->item.color == colour ? 1 : -1;
        });
    }
    swapPieces(cells[0], cells[1]);

    for (size_t side = 0; side < 2; ++side) {
        const IntCoord at = info.coords[side];
        for (SwapItemInfo::Cells& arm : arms[side]) {
            // Arms below two cells need neither sorting nor cutting.
            if (arm.size() < 2) continue;
            std::stable_sort(arm.begin(), arm.end(), [&at](const GameItemData* x, const GameItemData* y) {
                return x->coord.distance(at) < y->coord.distance(at);
            });
            // A coloured run at the far end would make a line of its own.
            while (arm.size() >= 3) {
                const bool coloured = arm.back()->item.color != AnimalColorNone;
                arm.pop_back();
                if (!coloured) continue;
                // A coloured far piece takes its whole run with it and also the free cell before
                // that run, which would join the two if it were coloured. Nearest first, free,
                // free, red shrinks to one free cell, and free, red, red to nothing, whereas three
                // free cells just lose the last.
                while (!arm.empty()) {
                    const bool free = arm.back()->item.color == AnimalColorNone;
                    arm.pop_back();
                    if (free) break;
                }
            }
        }
    }

    TileConst kinds[2];
    for (int side = 0; side < 2; ++side) kinds[side] = matchTileType(info, side, arms[size_t(side)]);
    info.results = {{kinds[0], kinds[1]}};
    SwapItemResultType result = swapMatchType(kinds[0], kinds[1]);
    if (result == SwapResultNone) result = SwapResultNoMatch;
    // Too small already, and trimming could only make it smaller, so the result is returned as
    // found.
    if (result < wanted) return result;

    std::vector<TileConst> target = swapMatchTileType(wanted);
    if (target.empty()) return result;
    // A result with one kind gets None for the other side: SwapResultLine becomes Missile and
    // None, and approximate then empties the side that should not match.
    target.resize(2, None);
    // The bigger wanted kind goes where the bigger match already is.
    if (kinds[1] > kinds[0]) std::swap(target[0], target[1]);
    info.approximate(target[0], target[1]);
    // Worked out again from what approximate left, since a side it could not cut down keeps its
    // bigger kind. The result may therefore differ from wanted.
    result = swapMatchType(info.results[0], info.results[1]);
    return result == SwapResultNone ? SwapResultNoMatch : result;
}
