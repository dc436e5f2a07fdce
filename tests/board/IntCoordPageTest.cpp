/*
 * Tests the coordinate and the page that board code is built on. IntCoord holds a row, a column
 * and a layer; Page stores its slots row by row from an origin and turns coordinates into slot
 * indices and back. Most tests fill a page with numbers that name their cells, so an expected list
 * shows exactly which cells a query returned and in what order. Coordinates off the page give -1
 * or a blank value instead of failing, and the slices build on that. Filter answers are not read
 * alike by all queries, and the tests pin down those differences.
 */
#include "board/model/IntCoord.h"
#include "board/model/Page.h"

#include <climits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/GameItemData.h"
#include "eng/Engine.h"

namespace {

using Cells = std::vector<int>;

// Row 2, column 3 gives 204. Values stay distinct for up to 100 columns, far more than any page
// here has.
int value(int row, int column) {
    return 100 * row + column + 1;
}

// A page whose slot values name their cell: 100 * row + column + 1, so a
// blank slot (0) never looks like a cell.
Page<int> numbered(int width, int height, const IntCoord& origin = IntCoord::ZERO) {
    // Gives the page its origin and size but no slots; the loops have to add those.
    Page<int> page(origin, IntSize(width, height));
    // Slots must go in row by row, the order in which index() counts. The values use absolute
    // coordinates, so a page with origin (5, 4) begins with 505.
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) page.items.push_back(value(origin.row + r, origin.column + c));
    }
    return page;
}

class IntCoordPageTest : public ::testing::Test {
protected:
    // Resetting both before and after keeps engine state from passing between these tests and
    // others in the same process, in either direction.
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

TEST_F(IntCoordPageTest, ListConstructionTakesRowColumnLayer) {
    // Missing list entries become 0 and entries after the third are dropped, for a braced list and
    // for a vector alike.
    struct Case {
        IntCoord built;
        int row, column, layer;
    } cases[] = {
        {IntCoord({2, 5}), 2, 5, 0},
        {IntCoord({7}), 7, 0, 0},
        {IntCoord{}, 0, 0, 0},
        {IntCoord({1, 2, 3, 4}), 1, 2, 3},
        {IntCoord(std::vector<int32_t>{4, 6, 1, 9}), 4, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.built.toString());
        EXPECT_EQ(c.built.row, c.row);
        EXPECT_EQ(c.built.column, c.column);
        EXPECT_EQ(c.built.layer, c.layer);
        // Indexing runs column, row, layer, the reverse of the list order for the first two.
        // toString also prints the column first, so row 1, column 3 reads (3,1,0).
        EXPECT_EQ(c.built[0], c.column);
        EXPECT_EQ(c.built[1], c.row);
        EXPECT_EQ(c.built[2], c.layer);
    }
    // An index outside 0 to 2 gives 0 rather than reading past the fields.
    EXPECT_EQ(IntCoord({2, 5})[3], 0);
    EXPECT_EQ(IntCoord({2, 5})[-1], 0);
    EXPECT_EQ(IntCoord({1, 3}).toString(), "(3,1,0)");
    EXPECT_EQ(std::string(IntCoord::NPOS), "(-1,-1,-1)");
    EXPECT_TRUE(IntCoord::NPOS.isnpos());
    EXPECT_TRUE(IntCoord::ZERO.iszero());
    // The layer defaults to 0 here, and NPOS needs all three fields to be -1.
    EXPECT_FALSE(IntCoord({-1, -1}).isnpos());
    IntCoord filled;
    filled.fill(-1);
    EXPECT_EQ(filled, IntCoord::NPOS);
    // A size list is width then height, whereas a coordinate list starts with the row, which is
    // the vertical one.
    EXPECT_EQ(IntSize({7, 12}), IntSize(7, 12));
    EXPECT_EQ(IntSize({7}).height, 0);
}

TEST_F(IntCoordPageTest, OrderIsLayerThenRowThenColumn) {
    // The set sorts with operator<. (0, 5) comes before (1, 0) because the row outranks the
    // column, and (0, 0, 1) comes last, even after (8, 8), because the layer outranks both.
    const std::set<IntCoord> cells = {IntCoord({1, 0}), IntCoord({0, 5}), IntCoord({0, 0, 1}), IntCoord({0, 2}),
                                      IntCoord({8, 8}), IntCoord({1, 3})};
    const std::vector<IntCoord> expected = {IntCoord({0, 2}), IntCoord({0, 5}), IntCoord({1, 0}),
                                            IntCoord({1, 3}), IntCoord({8, 8}), IntCoord({0, 0, 1})};
    EXPECT_EQ(std::vector<IntCoord>(cells.begin(), cells.end()), expected);
    // A std::set needs a strict order, in which a value is never less than itself.
    EXPECT_FALSE(IntCoord({2, 2}) < IntCoord({2, 2}));
    EXPECT_NE(IntCoord({2, 2}), IntCoord({2, 2, 1}));
}

TEST_F(IntCoordPageTest, ArithmeticAndOffsets) {
    // Row 4, column 3: the top and bottom helpers change the first number, left and right the
    // second.
    const IntCoord c{4, 3};
    EXPECT_EQ(c + IntCoord({1, 2, 3}), IntCoord({5, 5, 3}));
    // Results are not clamped, so the layer goes down to -3.
    EXPECT_EQ(c - IntCoord({1, 2, 3}), IntCoord({3, 1, -3}));
    IntCoord d = c;
    d += IntCoord({1, 1});
    d -= IntCoord({0, 2});
    EXPECT_EQ(d, IntCoord({5, 2}));
    EXPECT_EQ(c.top(2), IntCoord({2, 3}));
    EXPECT_EQ(c.bottom(), IntCoord({5, 3}));
    EXPECT_EQ(c.left(3), IntCoord({4, 0}));
    EXPECT_EQ(c.right(), IntCoord({4, 4}));
    EXPECT_EQ(c.top_left(), IntCoord({3, 2}));
    // A diagonal step of 2 moves two rows and two columns.
    EXPECT_EQ(c.top_right(2), IntCoord({2, 5}));
    EXPECT_EQ(c.bottom_left(), IntCoord({5, 2}));
    EXPECT_EQ(c.bottom_right(), IntCoord({5, 4}));
    EXPECT_EQ(c.by(-1, 2, 1), IntCoord({3, 5, 1}));
    // Values from files can be anything; the sanitizer would catch an overflow.
    const IntCoord edge{INT_MIN, INT_MAX};
    // Steps wrap around at the ends of the int range, so INT_MIN - 1 becomes INT_MAX.
    EXPECT_EQ(edge.top().row, INT_MAX);
    EXPECT_EQ(edge.right().column, INT_MIN);
    // Distances saturate instead of wrapping: the sum does not fit an int, and INT_MAX is the
    // answer. Wrapped, a huge distance could look small or negative.
    EXPECT_EQ(edge.distance_manhattan(), INT_MAX);
    EXPECT_EQ(IntCoord({INT_MIN, 0}).distance_manhattan(IntCoord({INT_MAX, 0})), INT_MAX);
    EXPECT_DOUBLE_EQ(IntCoord({0, 0}).distance(IntCoord({3, 4})), 5.0);
    // The layer counts as a third axis of the distance.
    EXPECT_DOUBLE_EQ(IntCoord({0, 0}).distance(IntCoord({0, 0, 2})), 2.0);
    // With no argument the distance is measured from the origin: 2 + 3 = 5.
    EXPECT_EQ(IntCoord({-2, 3}).distance_manhattan(), 5);
    EXPECT_EQ(IntCoord({1, 1}).distance_manhattan(IntCoord({3, -1})), 4);
}

TEST_F(IntCoordPageTest, NeighboursAndSides) {
    const IntCoord c{4, 4};
    // The order is row by row from top left to bottom right, with the centre left out.
    // Page::arround fills its eight places in the same order.
    EXPECT_EQ(c.arround(), (std::vector<IntCoord>{IntCoord({3, 3}), IntCoord({3, 4}), IntCoord({3, 5}), IntCoord({4, 3}),
                                                   IntCoord({4, 5}), IntCoord({5, 3}), IntCoord({5, 4}), IntCoord({5, 5})}));
    EXPECT_EQ(c.site(TileSideTop), IntCoord({3, 4}));
    EXPECT_EQ(c.site(TileSideBottom), IntCoord({5, 4}));
    EXPECT_EQ(c.site(TileSideLeft), IntCoord({4, 3}));
    EXPECT_EQ(c.site(TileSideRight), IntCoord({4, 5}));
    // An unknown side gives ZERO, which is also a real cell, so the result alone cannot show that
    // the side was wrong.
    EXPECT_EQ(c.site(4), IntCoord::ZERO);
    EXPECT_EQ(c.site(-1), IntCoord::ZERO);

    // toward is the side on which other lies in a straight line, at any distance, or -1. nearby
    // means sharing an edge, arround means within one step including diagonals and the cell
    // itself, and orderly means the same row or column. (3, 4, 1) shows that toward and orderly
    // ignore the layer while the other two do not.
    struct Case {
        IntCoord other;
        int toward;
        bool nearby, arround, orderly;
    } cases[] = {
        {IntCoord({4, 4}), -1, false, true, true},
        {IntCoord({1, 4}), TileSideTop, false, false, true},
        {IntCoord({5, 4}), TileSideBottom, true, true, true},
        {IntCoord({4, 3}), TileSideLeft, true, true, true},
        {IntCoord({4, 8}), TileSideRight, false, false, true},
        {IntCoord({5, 5}), -1, false, true, false},
        {IntCoord({3, 4, 1}), TileSideTop, false, false, true},
        {IntCoord({7, 1}), -1, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.other.toString());
        EXPECT_EQ(c.toward(k.other), k.toward);
        EXPECT_EQ(c.isnearby(k.other), k.nearby);
        EXPECT_EQ(c.isarround(k.other), k.arround);
        EXPECT_EQ(c.isorderly(k.other), k.orderly);
    }
    // Every side's neighbour lies towards that side.
    for (int side = TileSideTop; side <= TileSideRight; ++side) EXPECT_EQ(c.toward(c.site(side)), side);
}

TEST_F(IntCoordPageTest, JsonReadsRowAndColAndRoundTrips) {
    rapidjson::Document doc;
    ASSERT_TRUE(rapidjson::Utils::read(std::string(R"({"row":2,"col":5,"layer":3})"), doc));
    // The layer starts at 7 and must still be 7 after the read, even though the JSON has a "layer"
    // of 3: only row and col are taken.
    IntCoord c{0, 0, 7};
    EXPECT_TRUE(c.read(doc));
    EXPECT_EQ(c, IntCoord({2, 5, 7}));

    rapidjson::Document out;
    // Writing leaves the layer out as well, so a coordinate on another layer would not survive a
    // round trip.
    IntCoord({6, 1}).write(out, out.GetAllocator());
    std::string text;
    ASSERT_TRUE(rapidjson::Utils::write(text, out));
    EXPECT_EQ(text, R"({"row":6,"col":1})");
    IntCoord back;
    EXPECT_TRUE(back.read(out));
    EXPECT_EQ(back, IntCoord({6, 1}));

    // A bad record is refused and leaves the coordinate as it was.
    const char* bad[] = {R"([2,5])", R"({"row":2})", R"({"col":5})", R"({"row":"2","col":5})",
                         R"({"row":2.5,"col":5})", R"({"row":2,"col":99999999999})", R"(null)"};
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        rapidjson::Document d;
        // Each text is valid JSON, so the refusal has to come from IntCoord::read and not from the
        // parser.
        ASSERT_TRUE(rapidjson::Utils::read(std::string(json), d));
        IntCoord kept{3, 4};
        EXPECT_FALSE(kept.read(d));
        // {"row":2} holds a usable row before the read fails. Both fields have to be checked
        // before either is stored, or this would be (2, 4).
        EXPECT_EQ(kept, IntCoord({3, 4}));
    }
}

TEST_F(IntCoordPageTest, IndexAndCoordUseTheRealWidth) {
    Page<int> empty;
    EXPECT_EQ(empty.size, IntSize(9, 9));
    // A new page has a 9 by 9 size but no slots, and a coordinate counts as on the page only when
    // its slot exists.
    EXPECT_EQ(empty.index(IntCoord::ZERO), -1);
    EXPECT_FALSE(empty.has(IntCoord({4, 4})));

    // 7 wide and 12 tall, not the 9 by 9 default.
    Page<int> page = numbered(7, 12);
    // The index is row * width + column: (11, 6) gives 11 * 7 + 6 = 83. (0, 7) must be refused
    // rather than become 7, the slot of (1, 0). A row of INT_MAX has to be turned away before the
    // multiplication could overflow.
    struct Case {
        IntCoord c;
        int index;
    } cases[] = {
        {IntCoord({0, 0}), 0},       {IntCoord({0, 6}), 6},   {IntCoord({1, 0}), 7},
        {IntCoord({11, 6}), 83},     {IntCoord({0, 7}), -1},  {IntCoord({12, 0}), -1},
        {IntCoord({-1, 3}), -1},     {IntCoord({2, -1}), -1}, {IntCoord({0, 0, 1}), -1},
        {IntCoord({INT_MAX, 0}), -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c.toString());
        EXPECT_EQ(page.index(k.c), k.index);
        if (k.index >= 0) {
            EXPECT_EQ(page.coord(k.index), k.c);
            EXPECT_EQ(page.rowNumber(k.c), k.c.row);
            EXPECT_EQ(page.columnNumber(k.c), k.c.column);
            EXPECT_EQ(page[k.c], value(k.c.row, k.c.column));
        } else {
            EXPECT_EQ(page.rowNumber(k.c), -1);
            EXPECT_EQ(page.columnNumber(k.c), -1);
        }
    }
    EXPECT_EQ(page.coord(-1), IntCoord::NPOS);
    // Indices past the last slot run on into the next layer: 84 is the first cell of layer 1.
    // index() does not accept that coordinate in return, so the two are inverses only on the page.
    EXPECT_EQ(page.coord(7 * 12), IntCoord({0, 0, 1}));

    // A page whose origin is not ZERO counts from its origin.
    Page<int> moved = numbered(3, 2, IntCoord({5, 4}));
    EXPECT_EQ(moved.index(IntCoord({5, 4})), 0);
    // (6 - 5) * 3 + (6 - 4) = 5, the last slot of this 3 by 2 page.
    EXPECT_EQ(moved.index(IntCoord({6, 6})), 5);
    EXPECT_EQ(moved.index(IntCoord({4, 4})), -1);
    EXPECT_EQ(moved.coord(4), IntCoord({6, 5}));

    // Fewer slots than the rectangle: coordinates past the slots are not on it.
    Page<int> shortPage = numbered(7, 12);
    // Ten slots fill row 0 and columns 0 to 2 of row 1, so (1, 2), at index 9, is the last cell
    // present.
    shortPage.items.resize(10);
    EXPECT_TRUE(shortPage.has(IntCoord({1, 2})));
    EXPECT_FALSE(shortPage.has(IntCoord({1, 3})));
    EXPECT_EQ(shortPage.get(IntCoord({5, 5})), 0);
    EXPECT_EQ(shortPage[IntCoord({5, 5})], 0);
    // The slice ends after one cell because (2, 2) would be index 16, past the ten slots.
    EXPECT_EQ(shortPage.slice_bottom(IntCoord({0, 2})), (Cells{value(1, 2)}));
}

TEST_F(IntCoordPageTest, DirectionalSlicesNearestFirst) {
    const Page<int> page = numbered(5, 4);
    // The starting cell is never part of its own slice, and cells are listed moving away from it.
    const IntCoord c{2, 2};
    EXPECT_EQ(page.slice_top(c), (Cells{value(1, 2), value(0, 2)}));
    EXPECT_EQ(page.slice_bottom(c), (Cells{value(3, 2)}));
    EXPECT_EQ(page.slice_left(c), (Cells{value(2, 1), value(2, 0)}));
    EXPECT_EQ(page.slice_right(c), (Cells{value(2, 3), value(2, 4)}));
    // The last argument limits how many cells are looked at; leaving it out means the whole line.
    EXPECT_EQ(page.slice_side(TileSideRight, c, 1), (Cells{value(2, 3)}));
    EXPECT_TRUE(page.slice_side(4, c).empty());
    // Without a side, the four slices are joined in the order top, bottom, left, right.
    EXPECT_EQ(page.slice_side(c, 1),
              (Cells{value(1, 2), value(3, 2), value(2, 1), value(2, 3)}));
    const auto four = page.slice_side4(c);
    EXPECT_EQ(four[TileSideTop], page.slice_top(c));
    EXPECT_EQ(four[TileSideBottom], page.slice_bottom(c));
    EXPECT_EQ(four[TileSideLeft], page.slice_left(c));
    EXPECT_EQ(four[TileSideRight], page.slice_right(c));

    EXPECT_TRUE(page.slice_top(IntCoord({0, 3})).empty());
    EXPECT_TRUE(page.slice_right(IntCoord({0, 4})).empty());
    // A start off the page gives nothing, although column 2 does have cells above row 9.
    EXPECT_TRUE(page.slice_top(IntCoord({9, 2})).empty());
    EXPECT_TRUE(page.slice_left(IntCoord({2, 2, 1})).empty());
}

TEST_F(IntCoordPageTest, SliceLimitComesBeforeTheFilter) {
    const Page<int> page = numbered(1, 6);
    const IntCoord bottom{5, 0};
    // Passes rows 0 and 1 only, the two farthest from the start at row 5.
    const auto onlyTopRows = [](const int& v) { return v <= value(1, 0) ? 1 : 0; };
    // n bounds the cells looked at: the two nearest do not pass, so nothing.
    EXPECT_TRUE(page.slice_top(bottom, 2, onlyTopRows).empty());
    // A limit of 0 means no limit, so the search gets as far as the rows that pass.
    EXPECT_EQ(page.slice_top(bottom, 0, onlyTopRows), (Cells{value(1, 0), value(0, 0)}));
    // -1 ends the line at a blocker, the blocker dropped too.
    const auto stopAtRow2 = [](const int& v) { return v == value(2, 0) ? -1 : 1; };
    EXPECT_EQ(page.slice_top(bottom, 0, stopAtRow2), (Cells{value(4, 0), value(3, 0)}));
    // filter() goes through the slots from the first one, so the same stop now keeps the rows
    // before row 2 and not those after it.
    EXPECT_EQ(page.filter(stopAtRow2), (Cells{value(0, 0), value(1, 0)}));
    EXPECT_EQ(page.filter().size(), 6u);
    EXPECT_EQ(Page<int>::filter_slice({1, 2, 3, 4}, [](const int& v) { return v % 2; }), (Cells{1, 3}));

    // Nearest passing cell per side; a stop leaves that side blank.
    const Page<int> wide = numbered(5, 3);
    // From (1, 2), the left side stops at (1, 1) although (1, 0) beyond it would pass. The bottom
    // side has only (2, 2), which is skipped, so it stays blank without a stop.
    const auto sides = wide.side(IntCoord({1, 2}), [](const int& v) {
        if (v == value(1, 1)) return -1;
        return v == value(2, 2) ? 0 : 1;
    });
    EXPECT_EQ(sides[TileSideTop], value(0, 2));
    EXPECT_EQ(sides[TileSideBottom], 0);
    EXPECT_EQ(sides[TileSideLeft], 0);
    EXPECT_EQ(sides[TileSideRight], value(1, 3));
}

TEST_F(IntCoordPageTest, ArroundKeepsOnlyCellsOnThePageThatPass) {
    const Page<int> page = numbered(4, 4);
    const auto corner = page.arround(IntCoord({0, 0}));
    // Places off the page stay in the array as 0, so a position always means the same direction: 4
    // is right, 6 is below and 7 is below right.
    const std::array<int, 8> expectedCorner = {0, 0, 0, 0, value(0, 1), 0, value(1, 0), value(1, 1)};
    EXPECT_EQ(corner, expectedCorner);
    // Only an answer of 1 keeps a neighbour.
    const auto filtered = page.arround(IntCoord({1, 1}), [](const int& v) { return v == value(0, 1) ? 1 : 2; });
    const std::array<int, 8> expectedFiltered = {0, value(0, 1), 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(filtered, expectedFiltered);
}

TEST_F(IntCoordPageTest, RectanglesSquaresAndRhombuses) {
    const Page<int> page = numbered(5, 5);
    // Both corners are included, and any two opposite corners in either order give these same six
    // cells, row by row.
    const Cells block = {value(1, 1), value(1, 2), value(1, 3), value(2, 1), value(2, 2), value(2, 3)};
    EXPECT_EQ(page.slice_rectangle(IntCoord({1, 1}), IntCoord({2, 3})), block);
    EXPECT_EQ(page.slice_rectangle(IntCoord({2, 3}), IntCoord({1, 1})), block);
    EXPECT_EQ(page.slice_rectangle(IntCoord({2, 1}), IntCoord({1, 3})), block);
    EXPECT_EQ(page.slice_rectangle(IntCoord({3, 3}), IntCoord({3, 3})), (Cells{value(3, 3)}));
    // Corners on different layers span no rectangle.
    EXPECT_TRUE(page.slice_rectangle(IntCoord({1, 1}), IntCoord({2, 2, 1})).empty());
    // Clipped to the page: rows -5 to 1 become 0 to 1, and columns 3 to 90 become 3 to 4.
    EXPECT_EQ(page.slice_rectangle(IntCoord({-5, 3}), IntCoord({1, 90})),
              (Cells{value(0, 3), value(0, 4), value(1, 3), value(1, 4)}));
    EXPECT_TRUE(page.slice_rectangle(IntCoord({7, 7}), IntCoord({9, 9})).empty());
    // The width of this rectangle does not fit an int, so the corners have to be clipped before
    // any size is computed from them.
    EXPECT_TRUE(page.slice_rectangle(IntCoord({INT_MIN, INT_MIN}), IntCoord({INT_MAX, INT_MAX})).size() == 25);
    // Any non-zero answer keeps a cell here; there is no stop.
    EXPECT_EQ(page.slice_rectangle(IntCoord({0, 0}), IntCoord({0, 4}),
                                   [](const int& v) { return v == value(0, 1) ? 0 : -1; }),
              (Cells{value(0, 0), value(0, 2), value(0, 3), value(0, 4)}));

    // Radius 1 would be 3 by 3, but only four of those cells are on the page. Radius 0 is the
    // centre alone and a negative radius is empty.
    EXPECT_EQ(page.slice_square(IntCoord({0, 0}), 1), (Cells{value(0, 0), value(0, 1), value(1, 0), value(1, 1)}));
    EXPECT_EQ(page.slice_square(IntCoord({2, 2}), 0), (Cells{value(2, 2)}));
    EXPECT_TRUE(page.slice_square(IntCoord({2, 2}), -1).empty());
    EXPECT_EQ(page.slice_rhombus(IntCoord({2, 2}), 1),
              (Cells{value(1, 2), value(2, 1), value(2, 2), value(2, 3), value(3, 2)}));
    // A rhombus holds the cells whose row and column steps add up to at most the radius: three
    // cells in row 0, two in row 1 and one in row 2 on this edge.
    EXPECT_EQ(page.slice_rhombus(IntCoord({0, 4}), 2),
              (Cells{value(0, 2), value(0, 3), value(0, 4), value(1, 3), value(1, 4), value(2, 4)}));
    // The centre need not be on the page.
    EXPECT_EQ(page.slice_rhombus(IntCoord({-1, 0}), 1), (Cells{value(0, 0)}));
    // The centre plus INT_MAX would overflow, so the reach has to be limited without forming that
    // sum.
    EXPECT_EQ(page.slice_rhombus(IntCoord({2, 2}), INT_MAX).size(), 25u);
}

TEST_F(IntCoordPageTest, RowsColumnsAndTheLastCell) {
    const Page<int> page = numbered(3, 4);
    EXPECT_EQ(page.slice_horizontal(IntCoord({2, 1})), (Cells{value(2, 0), value(2, 1), value(2, 2)}));
    EXPECT_EQ(page.slice_vertical(IntCoord({2, 1})), (Cells{value(0, 1), value(1, 1), value(2, 1), value(3, 1)}));
    EXPECT_TRUE(page.slice_horizontal(IntCoord({4, 0})).empty());
    EXPECT_EQ(page.slice_row(3), (Cells{value(3, 0), value(3, 1), value(3, 2)}));
    EXPECT_TRUE(page.slice_row(4).empty());
    EXPECT_TRUE(page.slice_row(-1).empty());
    // The last n rows, still listed from top to bottom. Asking for more than there are gives them
    // all.
    EXPECT_EQ(page.slice_back_rows(2), (std::vector<Cells>{page.slice_row(2), page.slice_row(3)}));
    EXPECT_EQ(page.slice_back_rows(10).size(), 4u);
    EXPECT_TRUE(page.slice_back_rows(0).empty());

    // above() goes by row and layer and ignores the column: (4, 0) is past the bottom row, while
    // (2, 9) is off the right edge but not above.
    EXPECT_FALSE(page.above(IntCoord({3, 2})));
    EXPECT_TRUE(page.above(IntCoord({4, 0})));
    EXPECT_TRUE(page.above(IntCoord({0, 0, 1})));
    EXPECT_FALSE(page.above(IntCoord({2, 9})));
}

TEST_F(IntCoordPageTest, FindsValuesAndPredicates) {
    // Sized once and never grown, because the page keeps pointers into this vector and a
    // reallocation would leave them dangling.
    std::vector<GameItemData> cells(6);
    Page<GameItemData*> board(IntCoord::ZERO, IntSize(3, 2));
    for (size_t i = 0; i < cells.size(); ++i) {
        // coord() needs only the origin and size, so it can be used before the slots are filled.
        cells[i].coord = board.coord(int(i));
        board.items.push_back(&cells[i]);
    }
    cells[4].set(Animal);
    cells[5].set(Animal);
    EXPECT_EQ(board.find(&cells[3]), 3);
    EXPECT_TRUE(board.has(&cells[3]));
    GameItemData stranger;
    EXPECT_FALSE(board.has(&stranger));
    // Pointers are compared, not contents, so a cell outside the page is not found.
    EXPECT_EQ(board.find(&stranger), -1);
    // Cells 4 and 5 both match; the first index is returned.
    EXPECT_EQ(board.find([](GameItemData* d) { return d->is(Animal); }), 4);
    EXPECT_TRUE(board.has([](GameItemData* d) { return d->is(Animal); }));
    EXPECT_FALSE(board.has([](GameItemData* d) { return d->is(Rock); }));
    EXPECT_EQ(board[IntCoord({1, 2})], &cells[5]);
    EXPECT_EQ(board.get(IntCoord({2, 0})), nullptr);
    // Unlike std::vector::at, this does not throw off the page but gives the blank value, here
    // null.
    EXPECT_EQ(board.at(IntCoord({2, 0})), nullptr);
    EXPECT_EQ(board.side(IntCoord({0, 1}), [](GameItemData* d) { return d->is(Animal) ? 1 : 0; })[TileSideBottom],
              &cells[4]);
}

// The visible part of a tall or narrow board.
TEST_F(IntCoordPageTest, VisiblePageNeverReadsPastTheBoard) {
    const Page<int> tall = numbered(9, 12);
    // The view is cut to what the board holds: from row 5 of 12 there are 7 rows left, and from
    // column 4 of 9 there are 5 columns. An origin off the board gives an empty view even where
    // the rectangle would overlap, as with row -1.
    struct Case {
        const char* name;
        IntCoord origin;
        IntSize size;
        IntSize expected;
    } cases[] = {
        {"top", IntCoord({0, 0}), IntSize(9, 9), IntSize(9, 9)},
        {"scrolled", IntCoord({3, 0}), IntSize(9, 9), IntSize(9, 9)},
        {"near the end", IntCoord({5, 0}), IntSize(9, 9), IntSize(9, 7)},
        {"last row", IntCoord({11, 0}), IntSize(9, 9), IntSize(9, 1)},
        {"right part", IntCoord({2, 4}), IntSize(9, 9), IntSize(5, 9)},
        {"off below", IntCoord({12, 0}), IntSize(9, 9), IntSize(0, 0)},
        {"off above", IntCoord({-1, 0}), IntSize(9, 9), IntSize(0, 0)},
        {"off right", IntCoord({0, 9}), IntSize(9, 9), IntSize(0, 0)},
        {"no area", IntCoord({0, 0}), IntSize(0, 9), IntSize(0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Page<int> view = tall.slice_page(k.origin, k.size);
        // The requested origin is kept even when nothing is left to show.
        EXPECT_EQ(view.origin, k.origin);
        EXPECT_EQ(view.size, k.expected);
        ASSERT_EQ(view.items.size(), size_t(k.expected.width * k.expected.height));
        for (size_t i = 0; i < view.items.size(); ++i) {
            // The view speaks board coordinates, so the same coordinate can be looked up in both
            // pages.
            const IntCoord c = view.coord(int(i));
            EXPECT_EQ(view.items[i], tall.get(c)) << c.toString();
            // A blank copied from past the board would read 0, and no numbered cell does.
            EXPECT_NE(view.items[i], 0) << c.toString();
        }
    }

    // 7 wide: the view is the 7 by 9 rectangle below row 3, not 63 slots in a row.
    const Page<int> narrow = numbered(7, 12);
    const Page<int> view = narrow.slice_page(IntCoord({3, 0}), IntSize(7, 9));
    ASSERT_EQ(view.size, IntSize(7, 9));
    EXPECT_EQ(view[IntCoord({3, 0})], value(3, 0));
    EXPECT_EQ(view[IntCoord({11, 6})], value(11, 6));
    EXPECT_EQ(view.slice_horizontal(IntCoord({4, 0})), narrow.slice_horizontal(IntCoord({4, 0})));
    // On the board but above the view's origin.
    EXPECT_FALSE(view.has(IntCoord({2, 0})));
    // Slot 7 begins the view's second row, which is board row 4.
    EXPECT_EQ(view.coord(7), IntCoord({4, 0}));

    // A board holding fewer slots than its size says: the view stops where they do.
    Page<int> shortBoard = numbered(9, 12);
    // 94 slots: rows 0 to 9 are complete and row 10 has four cells. From row 3 that leaves seven
    // full rows, and the partial row is dropped so that the view stays a rectangle.
    shortBoard.items.resize(9 * 10 + 4);
    const Page<int> shortView = shortBoard.slice_page(IntCoord({3, 0}), IntSize(9, 9));
    EXPECT_EQ(shortView.size, IntSize(9, 7));
    for (int v : shortView.items) EXPECT_NE(v, 0);
}

} // namespace
