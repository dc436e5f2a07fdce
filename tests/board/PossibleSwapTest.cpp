/*
 * Checks how SwapItemLogic finds the swaps on a board, picks the best one, and plants a move by
 * giving colours to uncoloured pieces. Swaps are filed under a result number: -1 for a pair that
 * cannot be swapped, 1 for a swap without a match, 2 and above for one that does something. A
 * SwapItemInfo carries both cells, their colours and results and, when recording is on, the arms
 * of cells lined up at each end. Boards are written as short text and repainted after the build;
 * the last tests cut hand-made arms and need no board.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Random.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"

using testsupport::LevelBuilder;

namespace {

using testsupport::at;

using Pair = std::pair<IntCoord, IntCoord>;

Pair pairOf(const SwapItemInfo& info) { return {info.coords[0], info.coords[1]}; }

// Either orientation of a swap.
Pair unordered(const SwapItemInfo& info) {
    // Puts the smaller coordinate first, so a swap found as a-b and one found as b-a compare
    // equal.
    return info.coords[1] < info.coords[0] ? Pair(info.coords[1], info.coords[0]) : pairOf(info);
}

std::vector<Pair> pairsOf(const std::vector<SwapItemInfo>& infos) {
    std::vector<Pair> out;
    for (const SwapItemInfo& info : infos) out.push_back(pairOf(info));
    return out;
}

// Cells: a digit is a plain piece of that colour (0 not coloured yet); R, C,
// W and a digit a row line, column line or wrap of that colour; B a colour
// bomb; X an empty cell; "." no cell; a trailing > a wall on the right.
std::string cellText(const std::string& token, int& colour) {
    // Returns the level token and hands the colour back apart from it, for repainting later. "R5"
    // gives "54:5" and colour 5, "2>" gives "1+28:2" and colour 2, and "0" gives a bare "1" with
    // colour 0.
    colour = 0;
    if (token == ".") return ".";
    if (token == "X") return "6";
    if (token == "B") return "57";
    std::string kinds = "1";
    size_t i = 0;
    switch (token[0]) {
    case 'R': kinds = "54"; ++i; break;
    case 'C': kinds = "55"; ++i; break;
    case 'W': kinds = "56"; ++i; break;
    default: break;
    }
    // The cast matters because isdigit is undefined for a negative char.
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
        colour = colour * 10 + (token[i] - '0');
    if (i < token.size() && token[i] == '>') kinds += "+28";
    return kinds + (colour > 0 ? ":" + std::to_string(colour) : "");
}

class PossibleSwapTest : public boardtest::BoardLogicTest {
protected:
    // Builds the rows, then puts every colour back as written.
    GameBoardLogic* board(const std::vector<std::string>& rows) {
        std::vector<std::string> level;
        std::vector<std::vector<int>> colours;
        for (const std::string& row : rows) {
            std::string text;
            colours.emplace_back();
            size_t start = 0;
            while (start < row.size()) {
                // Tokens must be parted by exactly one space. Two in a row would give an empty
                // token, which cellText turns into an extra plain piece and so shifts the rest of
                // the row.
                size_t end = row.find(' ', start);
                if (end == std::string::npos) end = row.size();
                int colour = 0;
                text += (text.empty() ? "" : " ") + cellText(row.substr(start, end - start), colour);
                colours.back().push_back(colour);
                start = end + 1;
            }
            level.push_back(text);
        }
        // A failed build comes back as nullptr, which the ASSERT_NE around each call catches
        // before the cells are used.
        if (!build(LevelBuilder(8).board(level).colours(6).moves(20).seed(3))) return nullptr;
        for (size_t r = 0; r < colours.size(); ++r)
            for (size_t c = 0; c < colours[r].size(); ++c) {
                GameItemData* x = cell(int(r), int(c));
                // Missing cells and kinds without a colour, such as the colour bomb, are passed
                // over. Writing 0 back matters too: it leaves the piece uncoloured, as the
                // planting tests need.
                if (x && x->isColorful()) x->item.color = AnimalTypeConfig(colours[r][c]);
            }
        logic->mapColors = {AnimalColor1, AnimalColor2, AnimalColor3};
        return logic;
    }

    std::vector<int> colours(int rows, int columns) const {
        std::vector<int> out;
        // Reads row by row and does not test for missing cells, so the area asked for must be
        // fully on the board. With four columns, the second row starts at index 4.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) out.push_back(int(cell(r, c)->item.color));
        return out;
    }

    // Gives the candidate's pieces and the cells it lines up their colours,
    // as the starting board does with a planted move.
    void plant(const SwapItemInfo& info) {
        GameItemData* x = logic->getCell(info.coords[0]);
        GameItemData* y = logic->getCell(info.coords[1]);
        x->item.color = info.colors[0];
        y->item.color = info.colors[1];
        for (int side = 0; side < 2; ++side) {
            SwapItemInfo::Cells cells;
            info.actors(side, cells);
            // The cells around one end match the piece that arrives there, which comes from the
            // other end, hence the colour at 1 - side. For a swap of (0, 0) and (0, 1), the cells
            // lined up at (0, 1) take the colour of the piece from (0, 0). Cells that already have
            // a colour keep it.
            for (GameItemData* c : cells)
                if (c->item.color == AnimalColorNone) c->item.color = info.colors[size_t(1 - side)];
        }
    }
};

// Real cells for cutting tests: an arm of `n` cells from c towards side.
struct Arms {
    // Sized once and not grown, because the arms hold pointers into it and a reallocation would
    // leave them dangling. One Arms therefore serves 16 cells at most, and it must outlive the
    // info that uses them.
    std::vector<GameItemData> store = std::vector<GameItemData>(16);
    size_t used = 0;

    SwapItemInfo::Cells arm(const IntCoord& c, int side, std::initializer_list<int> colours) {
        SwapItemInfo::Cells out;
        IntCoord next = c;
        for (int colour : colours) {
            // Steps before filling, so the starting cell itself is not part of the arm and the
            // cells come out nearest first.
            next = next.site(side);
            GameItemData& cell = store[used++];
            cell.kind = Animal;
            cell.coord = next;
            cell.item.color = AnimalTypeConfig(colour);
            out.push_back(&cell);
        }
        return out;
    }
};

} // namespace

// ---- enumeration ----

TEST_F(PossibleSwapTest, EveryPairIsTriedFromBothSidesAfterTheFirstCell) {
    ASSERT_NE(board({"1 2 1 1"}), nullptr);
    SwapItemLogic::Grouper grouper;
    EXPECT_TRUE(SwapItemLogic::groupTrySwap(logic, grouper, false));
    ASSERT_EQ(grouper.groups.size(), 2u);
    // Moving the 1 from (0, 0) to (0, 1) lines it up with the two on its right. The pair is listed
    // twice, once from each of its cells.
    EXPECT_EQ(pairsOf(grouper.groups[2]), (std::vector<Pair>{{at(0, 0), at(0, 1)}, {at(0, 1), at(0, 0)}}));
    // Right, below, left, above of each cell in board order.
    EXPECT_EQ(pairsOf(grouper.groups[1]), (std::vector<Pair>{{at(0, 1), at(0, 2)},
                                                             {at(0, 2), at(0, 3)},
                                                             {at(0, 2), at(0, 1)},
                                                             {at(0, 3), at(0, 2)}}));
    EXPECT_EQ(grouper.cells.size(), logic->itemBook.view.items.size()) << "every visited cell joins";

    std::vector<SwapItemLogic::Entry> up, down, plain;
    // The same two groups in three orders: going down, the matching swaps under 2 come before the
    // plain ones under 1.
    grouper.enumerate(plain);
    grouper.enumerate_ascending(up);
    grouper.enumerate_descending(down);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(plain.front().first, 1);
    EXPECT_EQ(up.front().first, 1);
    EXPECT_EQ(down.front().first, 2);
    EXPECT_EQ(down.front().second.size(), 2u);
}

TEST_F(PossibleSwapTest, ASpecialPairIsGroupedInBothDirections) {
    ASSERT_NE(board({"B 1"}), nullptr);
    SwapItemLogic::Grouper grouper;
    EXPECT_TRUE(SwapItemLogic::groupTrySwap(logic, grouper, true));
    const Pair ab{at(0, 0), at(0, 1)}, ba{at(0, 1), at(0, 0)};
    // As found, then turned round; once from each cell.
    EXPECT_EQ(pairsOf(grouper.groups[17]), (std::vector<Pair>{ab, ba, ba, ab}));
    // The turned entry has its results turned too: coords[0] is now the plain piece's cell, so
    // Animal comes first and Bird second.
    EXPECT_EQ(grouper.groups[17][1].results[0], Animal);
    EXPECT_EQ(grouper.groups[17][1].results[1], Bird);
    EXPECT_TRUE(grouper.matchAbled(cell(0, 0)));
    EXPECT_TRUE(grouper.matchAbled(cell(0, 1)));
}

TEST_F(PossibleSwapTest, GivenCellsAndExcludedCellsLimitTheSearch) {
    ASSERT_NE(board({"1 2 3", "4 5 6", "1 2 3"}), nullptr);
    SwapItemLogic::Grouper around;
    // Cells put in beforehand limit the search to swaps that start from them. Their neighbours are
    // tried as partners but do not join the list, which stays at one cell.
    around.cells = {cell(1, 1)};
    EXPECT_TRUE(SwapItemLogic::groupTrySwap(logic, around, false));
    EXPECT_EQ(pairsOf(around.groups[1]),
              (std::vector<Pair>{{at(1, 1), at(1, 2)}, {at(1, 1), at(2, 1)}, {at(1, 1), at(1, 0)}, {at(1, 1), at(0, 1)}}));
    EXPECT_EQ(around.cells.size(), 1u);

    SwapItemLogic::Grouper without;
    without.cells = {cell(1, 1)};
    // An excluded cell is dropped as a partner, which leaves three of the four swaps around the
    // centre. Excluding the starting cell itself, as in the last part, leaves nothing to group and
    // the call returns false.
    EXPECT_TRUE(SwapItemLogic::groupTrySwap(logic, without, false, {at(1, 2)}));
    EXPECT_EQ(without.groups[1].size(), 3u);
    for (const SwapItemInfo& info : without.groups[1]) EXPECT_NE(info.coords[1], at(1, 2));

    SwapItemLogic::Grouper none;
    none.cells = {cell(1, 1)};
    EXPECT_FALSE(SwapItemLogic::groupTrySwap(logic, none, false, {at(1, 1)}));
}

TEST_F(PossibleSwapTest, MatchAbledAndMatchEffectedFollowTheArrivingPiece) {
    ASSERT_NE(board({"1 2 1 1"}), nullptr);
    SwapItemLogic::Grouper grouper;
    SwapItemLogic::groupTrySwap(logic, grouper, true);
    // matchAbled asks about the piece that moves, matcheEffected about the cells it lines up with.
    // Here the 1 at (0, 0) moves and the cells at (0, 2) and (0, 3) are affected, while the 2 at
    // (0, 1) is neither.
    EXPECT_TRUE(grouper.matchAbled(cell(0, 0))) << "its 1 completes the line";
    EXPECT_FALSE(grouper.matchAbled(cell(0, 1))) << "its 2 matches nothing";
    EXPECT_FALSE(grouper.matchAbled(cell(0, 2)));
    EXPECT_TRUE(grouper.matcheEffected(cell(0, 2)));
    EXPECT_TRUE(grouper.matcheEffected(cell(0, 3)));
    EXPECT_FALSE(grouper.matcheEffected(cell(0, 1)));
    EXPECT_FALSE(grouper.matcheEffected(nullptr));
}

// ---- best swap ----

TEST_F(PossibleSwapTest, NoMatchMeansNoBestSwapThoughGroupsExist) {
    // The wall to the right of (0, 1) blocks that pair, which is what puts an entry under -1. The
    // other pairs can be swapped but match nothing, so they stand under 1.
    ASSERT_NE(board({"1 2> 3", "4 5 6"}), nullptr);
    SwapItemLogic::Grouper grouper;
    EXPECT_TRUE(SwapItemLogic::groupTrySwap(logic, grouper, false));
    EXPECT_EQ(grouper.groups.count(-1), 1u);
    EXPECT_EQ(grouper.groups.count(1), 1u);
    // Starts from coordinates that are off this board, so the check below can tell that a failed
    // search leaves the caller's value alone.
    SwapItemInfo out(at(5, 5), at(5, 6));
    EXPECT_FALSE(SwapItemLogic::mostSwap(logic, out));
    EXPECT_EQ(out.coords[0], at(5, 5));
}

TEST_F(PossibleSwapTest, BestSwapTakesTheHighestResult) {
    // Moving the first 1 to the right makes four in a row at columns 1 to 4, which ranks above a
    // plain match of three.
    ASSERT_NE(board({"1 2 1 1 1", "3 4 5 6 3", "5 6 3 4 5"}), nullptr);
    SwapItemInfo out(true);
    ASSERT_TRUE(SwapItemLogic::mostSwap(logic, out));
    EXPECT_EQ(unordered(out), Pair(at(0, 0), at(0, 1)));
    EXPECT_TRUE(out.matched()) << "the record flag brings the lined-up cells";
    SwapItemInfo bare;
    ASSERT_TRUE(SwapItemLogic::mostSwap(logic, bare));
    EXPECT_FALSE(bare.matched());
}

TEST_F(PossibleSwapTest, TiesGoByReachThenByTheScoreThenByThePinnedShuffle) {
    const Pair p{at(0, 0), at(0, 1)}, q{at(0, 4), at(0, 5)};
    // Two moves of the same worth: each brings a piece into a line of three and reaches four
    // cells, so neither result nor reach can part them.
    ASSERT_NE(board({"1 2 1 1 3 4 3 3"}), nullptr);

    std::set<Pair> seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        eng::random()->seedAllForTests(seed);
        SwapItemInfo first;
        ASSERT_TRUE(SwapItemLogic::mostSwap(logic, first));
        // Seeding again with the same number puts the random streams back where they were, so the
        // second search draws as the first did.
        eng::random()->seedAllForTests(seed);
        SwapItemInfo again;
        ASSERT_TRUE(SwapItemLogic::mostSwap(logic, again));
        EXPECT_EQ(pairOf(first), pairOf(again)) << "a pinned hub repeats the choice";
        seen.insert(unordered(first));
    }
    EXPECT_EQ(seen, (std::set<Pair>{p, q})) << "equal moves are drawn among";

    auto preferQ = [&](const SwapItemInfo& info, const std::set<GameItemData*>&) {
        // A score given by the caller is weighed before the shuffle: q gets 10 and p gets 0, so q
        // wins whatever the seed.
        return unordered(info) == q ? 10 : 0;
    };
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        eng::random()->seedAllForTests(seed);
        SwapItemInfo out;
        ASSERT_TRUE(SwapItemLogic::mostSwap(logic, out, preferQ));
        EXPECT_EQ(unordered(out), q);
    }

    // A row line in p's match blows its row: p reaches more.
    ASSERT_NE(board({"1 2 1 R1 3 4 3 3"}), nullptr);
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        eng::random()->seedAllForTests(seed);
        SwapItemInfo out;
        ASSERT_TRUE(SwapItemLogic::mostSwap(logic, out));
        EXPECT_EQ(unordered(out), p);
    }
}

TEST_F(PossibleSwapTest, CoversByKindOfSwap) {
    auto reach = [&](const IntCoord& a, const IntCoord& b) {
        // trySwap has to run first with recording on, since covers reads the result and the
        // lined-up cells that it leaves in the info.
        SwapItemInfo info(a, b, true);
        const SwapItemResultType r = SwapItemLogic::trySwap(logic, info, true);
        std::set<GameItemData*> cells;
        const int n = SwapItemLogic::covers(logic, r, info, cells);
        // The count equals the size of the set here because the set starts out empty.
        EXPECT_EQ(n, int(cells.size()));
        std::set<IntCoord> out;
        for (GameItemData* c : cells) out.insert(c->coord);
        return out;
    };

    // Two lines: row and column through the second cell, empty cells left out.
    ASSERT_NE(board({"1 2 3", "4 R5 C6", "1 2 X"}), nullptr);
    // The centre is the second cell, (1, 2): row 1 gives three cells, column 2 adds (0, 2), and
    // (2, 2) is left out as empty.
    EXPECT_EQ(reach(at(1, 1), at(1, 2)), (std::set<IntCoord>{at(0, 2), at(1, 0), at(1, 1), at(1, 2)}));

    // Line and wrap in a corner: the rows and columns off the board give nothing.
    ASSERT_NE(board({"W2 R1 3", "4 5 6", "1 2 3"}), nullptr);
    // Centred on (0, 0), the three rows and three columns shrink to rows 0 and 1 and columns 0 and
    // 1. Of the nine cells, (2, 2) alone is in neither.
    EXPECT_EQ(reach(at(0, 1), at(0, 0)), (std::set<IntCoord>{at(0, 0), at(0, 1), at(0, 2), at(1, 0), at(1, 1),
                                                             at(1, 2), at(2, 0), at(2, 1)}));

    // Colour bomb and a piece: every piece of that colour.
    ASSERT_NE(board({"B 1 2", "1 3 1", "2 1 4"}), nullptr);
    // The bomb's own cell counts as well, next to the four pieces of colour 1.
    const std::set<IntCoord> ones{at(0, 0), at(0, 1), at(1, 0), at(1, 2), at(2, 1)};
    EXPECT_EQ(reach(at(0, 0), at(0, 1)), ones);
    EXPECT_EQ(reach(at(0, 1), at(0, 0)), ones) << "the plain piece may come first";

    // A match: both cells and the lined-up cells, and the board as it was.
    ASSERT_NE(board({"1 2 1 1"}), nullptr);
    EXPECT_EQ(reach(at(0, 0), at(0, 1)), (std::set<IntCoord>{at(0, 0), at(0, 1), at(0, 2), at(0, 3)}));
    // Trying a swap moves pieces for a moment, so the row must read the same afterwards.
    EXPECT_EQ(colours(1, 4), (std::vector<int>{1, 2, 1, 1}));
    // No match reaches nothing.
    std::set<GameItemData*> kept{cell(0, 3)};
    SwapItemInfo info(at(0, 1), at(0, 2));
    EXPECT_EQ(SwapItemLogic::covers(logic, 1, info, kept), 1);
}

// ---- planting a move ----

TEST_F(PossibleSwapTest, ColourSwapRefusesWhenTheBoardAlreadyHasTheMove) {
    ASSERT_NE(board({"1 2 1 1", "0 3 4 5"}), nullptr);
    SwapItemLogic::Groups out;
    // A marker under a key of its own: after a refusal the caller's groups must hold this entry
    // and nothing more.
    out[99].push_back(SwapItemInfo(at(7, 7), at(7, 8)));
    EXPECT_FALSE(SwapItemLogic::groupTryColorSwap(logic, out, 2));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[99].size(), 1u);
    EXPECT_EQ(colours(2, 4), (std::vector<int>{1, 2, 1, 1, 0, 3, 4, 5}));

    // Here the refusal has another cause: every piece is coloured, so there is none left to plant
    // a move with.
    ASSERT_NE(board({"1 2 3", "2 3 1"}), nullptr);
    SwapItemLogic::Groups nothing;
    EXPECT_FALSE(SwapItemLogic::groupTryColorSwap(logic, nothing, 2)) << "no piece is left to colour";
    EXPECT_TRUE(nothing.empty());
}

TEST_F(PossibleSwapTest, PlantedMovesWorkOnceColouredAndTheBoardIsLeftAsItWas) {
    ASSERT_NE(board({"0 1 0 0", "2 3 2 3"}), nullptr);
    const std::vector<int> before = colours(2, 4);
    SwapItemLogic::Groups out;
    ASSERT_TRUE(SwapItemLogic::groupTryColorSwap(logic, out, 2));
    // The search reports colours in the infos and leaves the pieces alone; putting them on the
    // board is up to plant().
    EXPECT_EQ(colours(2, 4), before);
    size_t planted = 0;
    for (const auto& group : out) {
        // Groups below 2 hold swaps that would not match, so there is no move in them to test.
        if (group.first < 2) continue;
        for (const SwapItemInfo& info : group.second) {
            plant(info);
            EXPECT_GE(SwapItemLogic::trySwap(logic, {info.coords[0], info.coords[1]}, true), 2)
                << boardtest::str(info.coords[0]) << " " << boardtest::str(info.coords[1]);
            ++planted;
            // Puts the uncoloured pieces back before the next candidate. plant() fills in the
            // lined-up cells that have no colour, so colours left from the last one would stay and
            // spoil the trial.
            for (size_t i = 0; i < 4; ++i) cell(0, int(i))->item.color = AnimalTypeConfig(before[i]);
            for (size_t i = 0; i < 4; ++i) cell(1, int(i))->item.color = AnimalTypeConfig(before[4 + i]);
        }
    }
    // Guards against a loop that found nothing to test and would pass without checking a single
    // move.
    EXPECT_GT(planted, 0u);
}

TEST_F(PossibleSwapTest, PlantedLinesAreCutToFourInARow) {
    ASSERT_NE(board({"0 0 0 0 0 0", "1 2 1 2 1 2"}), nullptr);
    SwapItemLogic::Groups out;
    ASSERT_TRUE(SwapItemLogic::groupTryColorSwap(logic, out, 5));
    ASSERT_FALSE(out[5].empty());
    for (const SwapItemInfo& info : out[5]) {
        // The line may form at either end of the swap, so the side that holds it is looked up
        // first.
        const int side = info.results[0] == Missile ? 0 : 1;
        ASSERT_EQ(info.results[size_t(side)], Missile);
        // The size counts the lined-up cells without the arriving piece: 3 in one direction plus
        // that piece is four in a row. Less than 2 in the other direction means no second line
        // crosses it.
        const IntSize size = info.second_size(side);
        EXPECT_TRUE((size.width == 3 && size.height < 2) || (size.height == 3 && size.width < 2));
        EXPECT_FALSE(info.matched(1 - side));
    }
}

TEST_F(PossibleSwapTest, ColourSwapCutsColouredRunsAtTheFarEnd) {
    struct Case {
        std::string row;
        SwapItemResultType expected;
        // The cells left in the arm at the second cell, nearest first; empty when the whole arm
        // was dropped.
        std::vector<IntCoord> kept;
    };
    const Case cases[] = {
        {"1 2 1 1 1", 1, {}},                      // three coloured: a line of its own, all dropped
        {"1 2 1 1", 2, {at(0, 2), at(0, 3)}},      // two cells stay
        {"1 2 0 0 0", 2, {at(0, 2), at(0, 3)}},    // free cells: only the far one goes
        {"1 2 0 0 1", 1, {}},                      // a coloured far end takes a free cell with it
    };
    for (const Case& c : cases) {
        ASSERT_NE(board({c.row}), nullptr) << c.row;
        SwapItemInfo info(at(0, 0), at(0, 1), true);
        EXPECT_EQ(SwapItemLogic::tryColorSwap(logic, 16, info), c.expected) << c.row;
        std::vector<IntCoord> kept = info.actors(1);
        EXPECT_EQ(kept, c.kept) << c.row;
    }
    ASSERT_NE(board({"1> 2"}), nullptr);
    SwapItemInfo walled(at(0, 0), at(0, 1), true);
    // A wall gives -1 here too, however the pieces could be coloured.
    EXPECT_EQ(SwapItemLogic::tryColorSwap(logic, 2, walled), -1);
}

// ---- cutting a side down ----

TEST(SwapCut, WantedNothingClearsTheSide) {
    Arms arms;
    SwapItemInfo info(at(4, 4), at(4, 5), true);
    info.arms[0][TileSideTop] = arms.arm(at(4, 4), TileSideTop, {0, 0});
    info.results = {{Animal, Animal}};
    info.colors = {{AnimalColor1, AnimalColor2}};
    // With two kinds given, each end gets its own wish. The calls below that start with a number
    // cut that one end down.
    info.approximate(None, Animal);
    EXPECT_EQ(info.results[0], None);
    EXPECT_FALSE(info.matched(0));
    EXPECT_EQ(info.colors[1], AnimalColorNone) << "the piece that would have matched there needs no colour";
    EXPECT_EQ(info.colors[0], AnimalColor1);
}

TEST(SwapCut, ACrossOfFivesKeepsOneLineOfFive) {
    std::set<std::pair<int, int>> seen;
    // The direction that stays is drawn at random, so several seeds are tried until both outcomes
    // have been seen.
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        eng::random()->seedAllForTests(seed);
        Arms arms;
        SwapItemInfo info(at(4, 4), at(4, 5), true);
        for (int side : {TileSideTop, TileSideBottom, TileSideLeft, TileSideRight})
            info.arms[0][size_t(side)] = arms.arm(at(4, 4), side, {0, 0});
        info.results = {{Bird, None}};
        info.approximate(0, Bird);
        EXPECT_EQ(info.results[0], Bird);
        // Eight cells go in, two on each arm. Four stay, which with the arriving piece make the
        // line of five.
        EXPECT_EQ(info.actors(0).size(), 4u);
        seen.insert({info.second_size(0).width, info.second_size(0).height});
    }
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{4, 0}, {0, 4}})) << "across or down, by the coin";
    // The random streams are shared by the whole test program, so the pinned seed must not be left
    // behind for later tests.
    eng::random()->resetForTests();
}

TEST(SwapCut, DownToWhatWasWanted) {
    struct Case {
        const char* name;
        TileConst current;
        TileConst wanted;
        std::vector<std::vector<int>> arms; // top, bottom, left, right: colours, nearest first
        // The kind expected after the cut. It can differ from the one wanted: two cells down and
        // two across hold no line of four, so that wrap stays a wrap.
        TileConst kind;
        // More than one size is allowed where either direction may be the one dropped. A line cut
        // from 2 + 2 cells ends as (0, 3): the free far cell goes and the two coloured ones stay.
        std::vector<IntSize> sizes;         // any of these
    };
    const Case cases[] = {
        {"wrap to a plain match keeps one direction", Wrap, Animal, {{0, 0}, {}, {}, {0, 0}}, Animal,
         {IntSize(0, 2), IntSize(2, 0)}},
        {"five to a line drops the free far cell", Bird, Missile, {{1, 1}, {0, 0}, {}, {}}, Missile, {IntSize(0, 3)}},
        {"five and three to a wrap", Bird, Wrap, {{0, 0}, {}, {0, 0}, {0, 0}}, Wrap, {IntSize(2, 2)}},
        {"a wrap drops single cells", Wrap, Wrap, {{0, 0}, {0}, {0, 0}, {}}, Wrap, {IntSize(2, 2)}},
        {"too short for a line stays", Wrap, Missile, {{0, 0}, {}, {0, 0}, {}}, Wrap, {IntSize(2, 2)}},
        {"four free cells to a plain match", Bird, Animal, {{}, {}, {0, 0}, {0, 0}}, Animal, {IntSize(2, 0)}},
    };
    for (const Case& c : cases) {
        Arms arms;
        SwapItemInfo info(at(4, 4), at(4, 5), true);
        // Links the order of the table to the side constants, which are used as indexes into the
        // arms.
        const int sides[] = {TileSideTop, TileSideBottom, TileSideLeft, TileSideRight};
        for (size_t k = 0; k < 4; ++k) {
            for (int colour : c.arms[k]) {
                // Adds one cell at a time, starting from the last cell already in the arm, or from
                // (4, 5) if it is empty, so the coordinates run on outwards without a gap.
                SwapItemInfo::Cells one = arms.arm(info.arms[1][size_t(sides[k])].empty()
                                                       ? at(4, 5)
                                                       : info.arms[1][size_t(sides[k])].back()->coord,
                                                   sides[k], {colour});
                info.arms[1][size_t(sides[k])].push_back(one.front());
            }
        }
        // The first end has neither arms nor a result, so what is checked comes from cutting the
        // second end alone.
        info.results = {{None, c.current}};
        info.approximate(1, c.wanted);
        EXPECT_EQ(info.results[1], c.kind) << c.name;
        const IntSize size = info.second_size(1);
        bool fits = false;
        for (const IntSize& s : c.sizes) fits = fits || s == size;
        EXPECT_TRUE(fits) << c.name << ": " << size.width << "x" << size.height;
    }
}
