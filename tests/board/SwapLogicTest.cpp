/*
 * Checks what happens when two neighbouring board cells are exchanged: the result code, the cells
 * that line up, the rule planned for a pair of specials, and the state left behind. Boards are
 * written as rows of short tokens, which are turned into level text, built, and then corrected so
 * that the colours are the written ones. Trial swaps go through trySwap and must leave the board
 * as it was, while SwapedItemAndMatch makes a player's swap, whose traces are read from the cells,
 * the check list, the action plan and a mode that logs calls. The table tests need no board and
 * pin the numeric codes that the board tests rely on. Each board test has to call board() before
 * it touches logic, since that call also empties the lists the test reads afterwards.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/SwapItemLogic.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"

using testsupport::LevelBuilder;

namespace {

// Board cells for these tests: a digit is a plain piece of that colour (0 a
// piece not coloured yet); R, C, W, F and a digit a row line, column line,
// wrap or butterfly of that colour; B a colour bomb; K, P, L and a digit a
// piece under a chest (331), a crystal bottle (335) or a lock; X an empty
// cell; "." no cell. A trailing ^ v < > puts a wall on that side.
struct CellToken {
    // Level text for one cell: kinds joined by "+", then ":" and the colour when there is one. The
    // colour is also kept apart as a number so that board() can write it back after the build.
    std::string text;
    int colour = 0;
};

// Builds the cell text in three steps: the head letter picks the kinds, the digits give the
// colour, and the trailing marks add walls. "K1" becomes "1+331:1" and "1>" becomes "1+28:1",
// because walls are kinds and must stand before the colour. X and "." return at once, so anything
// written after them is ignored. An unknown head records a test failure and yields no cell.
CellToken translate(const std::string& token) {
    CellToken out;
    std::string kinds;
    size_t i = 0;
    const char head = token.empty() ? '.' : token[0];
    if (head == '.') return {".", 0};
    if (head == 'X') return {"6", 0};
    if (std::isdigit(static_cast<unsigned char>(head))) {
        // The index stays on the digit here, since that digit is itself the colour and the loop
        // below has to read it. For a letter the index first moves past the head.
        kinds = "1";
    } else {
        ++i;
        switch (head) {
        case 'R': kinds = "54"; break;
        case 'C': kinds = "55"; break;
        case 'W': kinds = "56"; break;
        case 'F': kinds = "23"; break;
        case 'B': kinds = "57"; break;
        case 'K': kinds = "1+331"; break;
        case 'P': kinds = "1+335"; break;
        case 'L': kinds = "1+7"; break;
        default: ADD_FAILURE() << "cell " << token; return {".", 0};
        }
    }
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
        out.colour = out.colour * 10 + (token[i] - '0');
        ++i;
    }
    // Several walls may follow one another: "1>v" gives "1+28+26:1". An unknown mark is reported
    // as a failure without stopping the loop, so the rest of the token is still read.
    for (; i < token.size(); ++i) {
        switch (token[i]) {
        case '^': kinds += "+25"; break;
        case 'v': kinds += "+26"; break;
        case '<': kinds += "+27"; break;
        case '>': kinds += "+28"; break;
        default: ADD_FAILURE() << "cell " << token; break;
        }
    }
    // Colour 0 gets no suffix, which leaves the choice of colour to the level build; a colour bomb
    // written as "B" takes this path too.
    out.text = kinds + (out.colour > 0 ? ":" + std::to_string(out.colour) : "");
    return out;
}

// Cuts a row at spaces. Runs of spaces give no empty tokens, so columns can be padded in the rows
// without shifting the cells.
std::vector<std::string> split(const std::string& row) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < row.size()) {
        size_t end = row.find(' ', start);
        if (end == std::string::npos) end = row.size();
        if (end > start) out.push_back(row.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

using testsupport::at;

// Stands in for a real game mode and writes down the coordinate of each afterSwap call, in call
// order, so a test can tell both whether and in what order the mode was told.
class SwapMode : public GameMode {
public:
    SwapMode(GameBoardLogic* logic, std::vector<std::string>* log) : GameMode(logic), _log(log) {}
    void afterSwap(const IntCoord& c) override { _log->push_back(boardtest::str(c)); }

private:
    // Borrowed from the fixture, not owned; it must outlive the mode.
    std::vector<std::string>* _log;
};

class SwapLogicTest : public boardtest::BoardLogicTest {
protected:
    // Builds the rows and then puts every colour back as written, whatever
    // the starting board chose.
    GameBoardLogic* board(const std::vector<std::string>& rows) {
        std::vector<std::string> level;
        // Keeps the parsed tokens at the same row and column as the level text, so the loop after
        // the build can look up the written colour of each cell.
        std::vector<std::vector<CellToken>> cells;
        for (const std::string& row : rows) {
            std::string text;
            cells.emplace_back();
            for (const std::string& token : split(row)) {
                cells.back().push_back(translate(token));
                text += (text.empty() ? "" : " ") + cells.back().back().text;
            }
            level.push_back(text);
        }
        // A failed build returns null before anything is reset, which is why callers assert on the
        // result first.
        if (!build(LevelBuilder(7).board(level).colours(6).moves(20).seed(5))) return nullptr;
        for (size_t r = 0; r < cells.size(); ++r) {
            for (size_t c = 0; c < cells[r].size(); ++c) {
                GameItemData* cell = this->cell(int(r), int(c));
                // Only cells that can carry a colour are rewritten; forcing one on the others
                // would change what they are. Without this step a starting board that recoloured a
                // piece could add or remove a match the test counts on.
                if (cell && cell->isColorful()) cell->item.color = AnimalTypeConfig(cells[r][c].colour);
                if (cell) cell->status = ItemStatusIdle;
            }
        }
        // Building may have left entries behind. Both lists start empty so that what a test finds
        // in them comes from its own swap.
        logic->checkList.clear();
        swaps.clear();
        logic->mode = std::make_unique<SwapMode>(logic, &swaps);
        // The logic now holds a different mode, so the fixture's own pointer is cleared rather
        // than left on the replaced one. Tests here look at the swaps list instead.
        mode = nullptr;
        return logic;
    }

    AnimalTypeConfig colour(int row, int column) const { return cell(row, column)->item.color; }

    // Colour and special of every cell of the first rows, to see that a test swap left no trace.
    std::vector<int> pieces(int rows, int columns) const {
        std::vector<int> out;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const GameItemData* x = cell(r, c);
                // Packs a piece into one number so that whole boards compare as vectors: kind in
                // the thousands, special in the tens, colour in the units, and 100000 on top for a
                // chest. The cell is read without a null check, so the range must stay on the
                // board, though it may go past the written rows, as the 4 by 5 calls on one-row
                // boards do.
                out.push_back(int(x->kind) * 1000 + int(x->special) * 10 + int(x->item.color) +
                              (x->has(ChestAlt) ? 100000 : 0));
            }
        return out;
    }

    std::vector<std::string> swaps;
};

// One swap and its expected code. -1 is a move stopped by a wall, 0 a move that cannot be made at
// all, 1 a possible move that matches nothing, and higher codes name a match or a pair of
// specials.
struct ResultCase {
    std::vector<std::string> rows;
    IntCoord a;
    IntCoord b;
    SwapItemResultType expected;
    const char* why;
};

} // namespace

// ---- outcome of one swap ----

TEST_F(SwapLogicTest, ResultCodesOfOneSwap) {
    // Read each board after the exchange. "1 2 1 1" turns into "2 1 1 1", so the moved 1 has two
    // equal neighbours to its right and the code is 2; one more 1 at the end makes four in a row
    // and 5. In the three-row case for 3, the exchange leaves a column of 2s on the left and a
    // column of 1s beside it, so both moved pieces match.
    const std::vector<ResultCase> cases = {
        {{"1> 2"}, at(0, 0), at(0, 1), -1, "a wall on the moving cell's side"},
        {{"1 2<"}, at(0, 0), at(0, 1), -1, "a wall on the neighbour's facing side"},
        {{"1v", "2"}, at(0, 0), at(1, 0), -1, "a wall below"},
        {{"1", "2^"}, at(1, 0), at(0, 0), -1, "a wall above, swapping upwards"},
        {{"1 2 3"}, at(0, 0), at(0, 2), 0, "not neighbours"},
        {{"1 2", "3 4"}, at(0, 0), at(1, 1), 0, "diagonal"},
        {{"1 2"}, at(0, 0), at(-1, 0), 0, "off the board"},
        {{"1 . 2"}, at(0, 0), at(0, 1), 0, "no cell"},
        {{"X 2"}, at(0, 0), at(0, 1), 0, "empty cell"},
        {{"L1 2"}, at(0, 0), at(0, 1), 0, "a locked piece does not move"},
        {{"1 2 3"}, at(0, 0), at(0, 1), 1, "no match"},
        {{"1 2 1 1"}, at(0, 0), at(0, 1), 2, "three in a row"},
        {{"1 2 3", "2 1 4", "2 1 5"}, at(0, 0), at(0, 1), 3, "a column of three on each side"},
        {{"1 2 1 1 1"}, at(0, 0), at(0, 1), 5, "four in a row"},
        {{"1 2 1 1 1", "2 3 4 5 6", "2 4 5 6 3"}, at(0, 0), at(0, 1), 6, "four on one side, three on the other"},
        {{"2 1 2 2", "3 2 4 5", "4 2 5 6"}, at(0, 0), at(0, 1), 8, "two lines of three crossing"},
        {{"1 1 2 1 1", "3 4 1 5 6"}, at(0, 2), at(1, 2), 12, "five in a row"},
        {{"1 1 2 1 1", "3 4 1 5 6", "3 4 2 5 6", "5 6 2 3 4"}, at(0, 2), at(1, 2), 13,
         "five in a row on one side, three in a column on the other"},
        {{"R1 F2"}, at(0, 0), at(0, 1), 19, "line and butterfly"},
        {{"R1 C2"}, at(0, 0), at(0, 1), 20, "two lines"},
        {{"R1 W2"}, at(0, 0), at(0, 1), 23, "line and wrap"},
        {{"W1 C2"}, at(0, 0), at(0, 1), 23, "wrap and line"},
        {{"C1 B"}, at(0, 0), at(0, 1), 25, "line and colour bomb"},
        {{"B 1"}, at(0, 0), at(0, 1), 17, "colour bomb and plain"},
        {{"1 B"}, at(0, 0), at(0, 1), 17, "plain and colour bomb"},
        {{"B F2"}, at(0, 0), at(0, 1), 24, "colour bomb and butterfly"},
        {{"B W2"}, at(0, 0), at(0, 1), 26, "colour bomb and wrap"},
        {{"B B"}, at(0, 0), at(0, 1), 27, "two colour bombs"},
        {{"F1 F2"}, at(0, 0), at(0, 1), 18, "two butterflies"},
        {{"F1 W2"}, at(0, 0), at(0, 1), 21, "butterfly and wrap"},
        {{"W1 W2"}, at(0, 0), at(0, 1), 22, "two wraps"},
        {{"W1 2"}, at(0, 0), at(0, 1), 1, "a wrap and a plain piece go by matches"},
        {{"F1 2 1 1"}, at(0, 0), at(0, 1), 2, "a butterfly lines up like a piece"},
        {{"B K1"}, at(0, 0), at(0, 1), 1, "a chest takes the pair test away"},
        {{"K1 2 1 1"}, at(0, 0), at(0, 1), 1, "the chest moves with its piece and keeps it out"},
        {{"1 2 1 K1"}, at(0, 0), at(0, 1), 1, "a chest ends the line"},
        {{"1 2 1 P1"}, at(0, 0), at(0, 1), 1, "a crystal bottle ends the line"},
        {{"R1 P2"}, at(0, 0), at(0, 1), 1, "a crystal bottle takes the pair test away"},
    };
    for (const ResultCase& c : cases) {
        ASSERT_NE(board(c.rows), nullptr) << c.why;
        const std::vector<int> before = pieces(4, 5);
        SwapItemInfo info(c.a, c.b);
        EXPECT_EQ(SwapItemLogic::trySwap(logic, info, true), c.expected) << c.why;
        EXPECT_EQ(pieces(4, 5), before) << c.why << ": the trial swap is put back";
        // Without perform only the move test answers.
        const SwapItemResultType plain = SwapItemLogic::trySwap(logic, {c.a, c.b}, false);
        // Codes up to 0 come from the move test and stay the same, while every higher one
        // collapses to 1. "C1 B" gives 25 with perform and 1 without, and a wall gives -1 both
        // times.
        EXPECT_EQ(plain, c.expected <= 0 ? c.expected : 1) << c.why;
    }
}

TEST_F(SwapLogicTest, TheInfoKeepsColoursKindsAndLinedUpCells) {
    ASSERT_NE(board({"1 1 2 1 1", "3 4 1 5 6", "3 4 2 5 6", "5 6 2 3 4"}), nullptr);
    // The exchange brings a 1 to 0,2, completing five 1s in the top row, and a 2 to 1,2, above the
    // 2s at 2,2 and 3,2. That is a Bird on side 0 and an Animal on side 1, hence 13. The third
    // argument asks the info to record the details.
    SwapItemInfo info(at(0, 2), at(1, 2), true);
    EXPECT_EQ(SwapItemLogic::trySwap(logic, info, true), 13);
    // Colours belong to the pieces as they lay before the exchange, while the results belong to
    // the cells after it: side 0 started with a 2 but its Bird is made of 1s.
    EXPECT_EQ(info.colors[0], AnimalColor2);
    EXPECT_EQ(info.colors[1], AnimalColor1);
    EXPECT_EQ(info.results[0], Bird);
    EXPECT_EQ(info.results[1], Animal);
    // Sizes count the lined-up neighbours without the moved piece, horizontal first: five in a row
    // is 4, three in a column is 2. The combined list below therefore holds 4 + 2 = 6 cells.
    EXPECT_EQ(info.second_size(0), IntSize(4, 0));
    EXPECT_EQ(info.second_size(1), IntSize(0, 2));
    // Arm by arm (top, bottom, left, right), nearest first.
    EXPECT_EQ(info.actors(0), (std::vector<IntCoord>{at(0, 1), at(0, 0), at(0, 3), at(0, 4)}));
    EXPECT_EQ(info.actors(1), (std::vector<IntCoord>{at(2, 2), at(3, 2)}));
    SwapItemInfo::Cells both;
    EXPECT_TRUE(info.actors(both));
    EXPECT_EQ(both.size(), 6u);

    SwapItemInfo quiet(at(0, 2), at(1, 2));
    EXPECT_EQ(SwapItemLogic::trySwap(logic, quiet, true), 13);
    EXPECT_FALSE(quiet.matched()) << "without the record flag nothing is kept";

    info.clear();
    EXPECT_EQ(info.coords[0], IntCoord::NPOS);
    EXPECT_FALSE(info.matched());
    EXPECT_EQ(info.results[0], None);
}

TEST_F(SwapLogicTest, ExcludedCellsEndALine) {
    ASSERT_NE(board({"1 2 1 1"}), nullptr);
    // Takes a fresh info for each call so that nothing recorded by one trial can reach the next.
    auto result = [&](const std::vector<IntCoord>& excluded) {
        SwapItemInfo info(at(0, 0), at(0, 1));
        return SwapItemLogic::trySwap(logic, info, excluded, true);
    };
    EXPECT_EQ(result({}), 2);
    // The 1 lands on 0,1 and needs both 0,2 and 0,3. Excluding 0,3 leaves one neighbour, too few
    // for a match; excluding the nearer 0,2 also cuts off 0,3 behind it.
    EXPECT_EQ(result({at(0, 3)}), 1);
    EXPECT_EQ(result({at(0, 2)}), 1);
    EXPECT_EQ(result({at(0, 0)}), 2) << "only the lined-up cells are checked";
}

TEST_F(SwapLogicTest, FourNeighboursInOrderAndTheMatchTest) {
    ASSERT_NE(board({"3 1 4", "1 2 1", "5 1 6"}), nullptr);
    // Whichever neighbour comes in, its 1 lines up with the two 1s across.
    const auto results = SwapItemLogic::trySwap(logic, at(1, 1), true);
    EXPECT_EQ(results, (std::array<SwapItemResultType, 4>{{2, 2, 2, 2}}));
    EXPECT_TRUE(SwapItemLogic::trySwapAndMatch(logic, at(1, 1)));
    EXPECT_FALSE(SwapItemLogic::trySwapAndMatch(logic, at(0, 0)));
    const auto corner = SwapItemLogic::trySwap(logic, at(0, 0), true);
    // Slots 0 and 2 are the sides where the corner has no neighbour, above and to the left, so
    // they give 0. Below and to the right a 1 can be exchanged with the 3, but nothing lines up,
    // which gives 1.
    EXPECT_EQ(corner, (std::array<SwapItemResultType, 4>{{0, 1, 0, 1}}));
    EXPECT_EQ(SwapItemLogic::trySwap(logic, std::vector<IntCoord>{at(0, 0)}, true), 0) << "not a pair";
}

// ---- result tables ----

TEST(SwapTables, MatchTypeBySideKinds) {
    const TileConst kinds[] = {None, Animal, Missile, Wrap, Bird};
    // The table is symmetric: the larger kind sets a base (Animal 2, Missile 5, Wrap 8, Bird 12)
    // and the position of the smaller one in kinds is added. Bird with Animal is 12 + 1 = 13 in
    // either order.
    const SwapItemResultType expected[5][5] = {
        {0, 2, 5, 8, 12}, {2, 3, 6, 9, 13}, {5, 6, 7, 10, 14}, {8, 9, 10, 11, 15}, {12, 13, 14, 15, 16},
    };
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(SwapItemLogic::swapMatchType(kinds[i], kinds[j]), expected[i][j]) << i << "," << j;
}

TEST(SwapTables, MatchTileTypeUndoesMatchType) {
    for (SwapItemResultType r : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        std::vector<TileConst> sides = SwapItemLogic::swapMatchTileType(r);
        ASSERT_FALSE(sides.empty()) << r;
        ASSERT_LE(sides.size(), 2u) << r;
        EXPECT_GE(sides.front(), sides.back()) << r << ": the larger kind first";
        // A match on one side may come back as a single kind. Filling up with None gives the
        // forward function its second argument, so 12 becomes Bird and None and maps back to 12.
        sides.resize(2, None);
        EXPECT_EQ(SwapItemLogic::swapMatchType(sides[0], sides[1]), r);
    }
    // None of these is a match code: -1 to 1 are moves without a match, 4 does not occur in the
    // table above, and 17 and 27 belong to pairs of specials.
    for (SwapItemResultType r : {-1, 0, 1, 4, 17, 27, 99})
        EXPECT_TRUE(SwapItemLogic::swapMatchTileType(r).empty()) << r;
}

TEST(SwapTables, SwapTypeByPieceKinds) {
    const TileConst kinds[] = {Animal, Butterfly, Missile, MissileColumn, Wrap, Bird};
    // A 0 means only that the two kinds form no special pair; trySwap then goes by matches, as
    // with a wrap beside a plain piece. Row and column lines count alike, so their rows and
    // columns are equal, and a plain piece pairs with nothing but a Bird.
    const SwapItemResultType expected[6][6] = {
        {0, 0, 0, 0, 0, 17},     {0, 18, 19, 19, 21, 24},  {0, 19, 20, 20, 23, 25},
        {0, 19, 20, 20, 23, 25}, {0, 21, 23, 23, 22, 26}, {17, 24, 25, 25, 26, 27},
    };
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(SwapItemLogic::swapSwapType(kinds[i], kinds[j]), expected[i][j]) << kinds[i] << "," << kinds[j];
    // A Bird is not enough by itself: the partner must be one of the kinds in the table, in either
    // position.
    EXPECT_EQ(SwapItemLogic::swapSwapType(Coin, Bird), 0);
    EXPECT_EQ(SwapItemLogic::swapSwapType(Bird, None), 0);
}

TEST(SwapTables, SideKindByArmLengths) {
    GameItemData cells[4];
    struct Case {
        size_t top, bottom, left, right;
        TileConst kind;
        IntSize kept;
    };
    // Opposite arms are added up, and a direction with fewer than two neighbours drops out. Top 1,
    // bottom 1, left 1 gives vertical 2 and horizontal 1, so an Animal with {0, 2} kept. Four in
    // one direction wins over a crossing: 1 + 3 vertical with 2 on the left is a Bird, not a Wrap,
    // yet both directions are kept as {2, 4}.
    const Case cases[] = {
        {0, 0, 0, 0, None, {0, 0}},    {1, 0, 1, 0, None, {0, 0}},    {2, 0, 0, 0, Animal, {0, 2}},
        {1, 1, 1, 0, Animal, {0, 2}},  {0, 0, 2, 1, Missile, {3, 0}}, {2, 1, 0, 0, Missile, {0, 3}},
        {2, 0, 2, 0, Wrap, {2, 2}},    {3, 0, 0, 2, Wrap, {2, 3}},    {2, 2, 0, 0, Bird, {0, 4}},
        {1, 3, 2, 0, Bird, {2, 4}},    {0, 0, 1, 3, Bird, {4, 0}},
    };
    for (const Case& c : cases) {
        SwapItemInfo::Arms arms;
        // Only the arm lengths matter to this test, so one blank cell is repeated as often as
        // needed.
        arms[TileSideTop].assign(c.top, &cells[0]);
        arms[TileSideBottom].assign(c.bottom, &cells[1]);
        arms[TileSideLeft].assign(c.left, &cells[2]);
        arms[TileSideRight].assign(c.right, &cells[3]);
        SwapItemInfo info(true);
        EXPECT_EQ(SwapItemLogic::matchTileType(info, 1, arms), c.kind) << c.top << c.bottom << c.left << c.right;
        // Only directions that line up two or more are kept.
        EXPECT_EQ(info.second_size(1), c.kept) << c.top << c.bottom << c.left << c.right;
        // The call was made for side 1, so side 0 must stay untouched.
        EXPECT_FALSE(info.matched(0));
    }
}

// ---- a player's swap ----

TEST_F(SwapLogicTest, AMatchKeepsTheExchangeAndTellsTheMode) {
    ASSERT_NE(board({"1 2 1 1"}), nullptr);
    EXPECT_TRUE(SwapItemLogic::SwapedItemAndMatch(logic, {at(0, 0), at(0, 1)}));
    EXPECT_EQ(colour(0, 0), AnimalColor2);
    EXPECT_EQ(colour(0, 1), AnimalColor1);
    // Both cells are queued for the match pass, in the order of the swap, and the mode hears of
    // them in that same order.
    EXPECT_EQ(logic->checkList, (std::vector<IntCoord>{at(0, 0), at(0, 1)}));
    EXPECT_EQ(swaps, (std::vector<std::string>{"0,0", "0,1"}));
    for (GameItemData* c : logic->itemBook.page) EXPECT_EQ(c->matchGroup, 0) << "the bookkeeping is cleared";
}

TEST_F(SwapLogicTest, NoMatchOrEqualColoursLeaveTheBoard) {
    // Three ways to fail: no line for either piece, equal colours whose exchange changes nothing,
    // and a wrap with a plain piece, which is neither a special pair nor a match. A refused swap
    // must leave no entry in the check list and no call to the mode.
    for (const std::vector<std::string>& rows :
         {std::vector<std::string>{"1 2 3 4"}, std::vector<std::string>{"1 1 2 1"}, std::vector<std::string>{"W1 2"}}) {
        ASSERT_NE(board(rows), nullptr);
        const std::vector<int> before = pieces(1, 4);
        EXPECT_FALSE(SwapItemLogic::SwapedItemAndMatch(logic, {at(0, 0), at(0, 1)})) << rows[0];
        EXPECT_EQ(pieces(1, 4), before) << rows[0];
        EXPECT_TRUE(logic->checkList.empty()) << rows[0];
        EXPECT_TRUE(swaps.empty()) << rows[0];
    }
}

TEST_F(SwapLogicTest, SpecialPairsGoToTheirRuleWithTheCellsInTheRightOrder) {
    // Plans as "type first second"; a = 0,0 and b = 0,1. The colour bomb rules
    // get the bomb's cell after the exchange first, the line pair (a, b), every
    // other rule and the collision (b, a).
    struct PairCase {
        std::string row;
        // False where a butterfly meets a line or a wrap: the pieces then stay in their own cells
        // although the swap counts as made.
        bool exchanged;
        std::vector<std::string> plans;
        // After the collision has played, when there is one.
        std::vector<std::string> then;
    };
    const std::string ba = " 0,1 0,0", ab = " 0,0 0,1";
    // In "B R2" the bomb moves to 0,1, so its rule gets 0,1 first; in "C2 B" it ends on 0,0 and
    // the order turns round. The line pair plans two actions at 0,1 once the collision is over,
    // each with -1,-1 as its second coordinate.
    const PairCase cases[] = {
        {"W1 W2", true, {"31" + ba}, {"31" + ba, "30" + ba}},
        {"R1 C2", true, {"31" + ba}, {"31" + ba, "19 0,1 -1,-1", "20 0,1 -1,-1"}},
        {"W1 R2", true, {"31" + ba}, {}},
        {"B R2", true, {"24" + ba}, {}},
        {"C2 B", true, {"24" + ab}, {}},
        {"B W2", true, {"25" + ba}, {}},
        {"B B", true, {"27" + ba}, {}},
        {"B 3", true, {"22" + ba}, {}},
        {"3 B", true, {"22" + ab}, {}},
        {"F2 B", true, {"57" + ab}, {}},
        {"F1 F2", true, {"31" + ba}, {"31" + ba, "56" + ba}},
        {"F1 R2", false, {"31" + ba}, {"31" + ba, "59" + ba}},
        {"C1 F2", false, {"31" + ba}, {"31" + ba, "59" + ba}},
        {"W1 F2", false, {"31" + ba}, {"31" + ba, "58" + ba}},
        {"F1 W2", false, {"31" + ba}, {"31" + ba, "58" + ba}},
    };
    auto plans = [&]() {
        std::vector<std::string> out;
        for (const auto& action : logic->actionArray.plan())
            out.push_back(std::to_string(action->type) + " " + boardtest::str(action->coord1) + " " +
                          boardtest::str(action->coord2));
        return out;
    };
    for (const PairCase& c : cases) {
        ASSERT_NE(board({c.row}), nullptr) << c.row;
        const std::vector<int> before = pieces(1, 2);
        EXPECT_TRUE(SwapItemLogic::SwapedItemAndMatch(logic, {at(0, 0), at(0, 1)})) << c.row;
        const std::vector<int> after = pieces(1, 2);
        if (c.exchanged) {
            EXPECT_EQ(after, (std::vector<int>{before[1], before[0]})) << c.row;
        } else {
            EXPECT_EQ(after, before) << c.row;
        }
        EXPECT_EQ(plans(), c.plans) << c.row;
        EXPECT_TRUE(logic->checkList.empty()) << c.row << ": no match pass is asked for";
        EXPECT_TRUE(swaps.empty()) << c.row << ": the mode hears only of matches";
        // An empty list means that the follow-up is not checked for this row, not that there is
        // none.
        if (c.then.empty()) continue;
        // The callback is run by hand in place of playing the collision. It adds to the plan
        // without removing the collision itself, so the expected lists start with the 31 entry
        // again.
        logic->actionArray.plan().front()->runCallback();
        EXPECT_EQ(plans(), c.then) << c.row;
    }
    ASSERT_NE(board({"F1 R2"}), nullptr);
    SwapItemLogic::SwapedItemAndMatch(logic, {at(0, 0), at(0, 1)});
    // Without the callback the collision would still be the last entry; running it puts the
    // butterfly's follow-up at the back, where its param can be read.
    logic->actionArray.plan().front()->runCallback();
    EXPECT_EQ(logic->actionArray.plan().back()->param, Missile) << "a row line rides the butterfly as 54";

    // A boxed special is no pair: the swap goes by matches and finds none.
    ASSERT_NE(board({"B K1"}), nullptr);
    EXPECT_FALSE(SwapItemLogic::SwapedItemAndMatch(logic, {at(0, 0), at(0, 1)}));
    EXPECT_EQ(cell(0, 0)->special, AnimalBird);
    EXPECT_TRUE(logic->actionArray.plan().empty());
}

TEST_F(SwapLogicTest, SwapItemDataMovesThePieceAndChecksMagicLamps) {
    ASSERT_NE(board({"R3 2"}), nullptr);
    // Set to a recognisable value on the moving piece, to show that this flag travels with it
    // along with special and colour. The exchange is made directly, without asking whether
    // anything matches.
    cell(0, 0)->hintable = false;
    SwapItemLogic::swapItemData(logic, {at(0, 0), at(0, 1)}, true);
    EXPECT_EQ(cell(0, 1)->special, AnimalRowLine);
    EXPECT_EQ(colour(0, 1), AnimalColor3);
    EXPECT_FALSE(cell(0, 1)->hintable);
    EXPECT_EQ(cell(0, 0)->special, AnimalColorNone);
    EXPECT_EQ(colour(0, 0), AnimalColor2);
    // Nothing but a pair of two board cells is exchanged.
    SwapItemLogic::swapItemData(logic, {at(0, 0)}, true);
    SwapItemLogic::swapItemData(logic, {at(0, 0), at(0, 0)}, true);
    SwapItemLogic::swap(logic, {at(0, 0), at(20, 20)});
    // Still the colour from the first exchange: a single coordinate, the same cell twice and a
    // partner off the board were all ignored.
    EXPECT_EQ(colour(0, 0), AnimalColor2);
}
