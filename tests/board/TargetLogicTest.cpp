/*
 * Builds small boards from text layouts, runs the target search, hit forecast, colour ranking and
 * scoring on them, and compares the results with hand-counted cells and numbers. Results that hold
 * cell pointers are mostly turned into "row,column" strings first, so that sets of cells can be
 * compared by value and a failure prints readable places. The data follows the order in which the
 * rules build on each other: find gathers groups of cells for one kind, a Grouper pairs such
 * groups with the amount still needed, a Coverer counts hits per coordinate, and the Grouper is
 * then asked whether those hits are enough. The table tests build a new board for each row,
 * because the cell pointers belong to the board they were found on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/rules/ScoreCountLogic.h"
#include "board/rules/TargetLogic.h"
#include "eng/AudioEngine.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"

using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// Only row and column go into the key; the coordinate's third value is left out, so cells that
// differ only there would fall together.
std::string text(const IntCoord& c) { return std::to_string(c.row) + "," + std::to_string(c.column); }

// "r,c" of the cells of one-cell groups (or of every cell), sorted.
std::set<std::string> coords(const TargetLogic::Groups& groups) {
    // Flattening loses the borders between groups and merges a cell that sits in two of them. A
    // test that cares about the grouping has to check it separately, by group size or by calling
    // this with one group at a time.
    std::set<std::string> out;
    for (const auto& group : groups)
        for (const GameItemData* cell : group) out.insert(text(cell->coord));
    return out;
}

// Comparing text instead of pointers keeps the expectation independent of the order in which the
// container holds its cells.
std::set<std::string> coords(const TargetLogic::CellSet& cells) {
    std::set<std::string> out;
    for (const GameItemData* cell : cells) out.insert(text(cell->coord));
    return out;
}

std::set<std::string> coords(const TargetLogic::Cells& cells) {
    std::set<std::string> out;
    for (const GameItemData* cell : cells) out.insert(text(cell->coord));
    return out;
}

class TargetLogicTest : public boardtest::BoardLogicTest {
protected:
    // Hands on what build returns, so a table test can stop on a null board before it touches any
    // cell.
    GameBoardLogic* board(const std::vector<std::string>& rows) { return build(LevelBuilder(3).board(rows)); }

    // Turns a cell into a plain piece of that colour (the initial colouring
    // is not under test here).
    GameItemData* piece(int row, int column, int colour) {
        // The cell is returned so that a test can set its status or insert a layer in the same
        // statement. The special is reset as well, which leaves the colour as the one thing that
        // tells two such pieces apart.
        GameItemData* c = cell(row, column);
        c->set(Animal);
        c->special = AnimalColorNone;
        c->item.color = AnimalTypeConfig(colour);
        return c;
    }
};

} // namespace

// ---- finding target cells ----

TEST_F(TargetLogicTest, FindKeepsTheColourAndTheRestingCells) {
    // Each cell tries one condition for colour 3: (0,0) is a plain match, (0,1) is already
    // matched, (0,2) has another colour, (1,0) has landed and still counts, (1,1) is closed, and
    // (1,2) has the right colour but is no Animal.
    board({"1 1 1", "1 1 1"});
    piece(0, 0, 3);
    piece(0, 1, 3)->status = ItemStatusMatched;
    piece(0, 2, 2);
    piece(1, 0, 3)->status = ItemStatusLanded;
    piece(1, 1, 3)->insert(FlipFloor).kind = FlipFloor;  // closed
    cell(1, 2)->set(Battery).color = AnimalColor3;

    TargetLogic::Cells found;
    EXPECT_TRUE(TargetLogic::find(logic, found, GameTargetKind(Animal, AnimalColor3)));
    EXPECT_EQ(coords(found), (std::set<std::string>{"0,0", "1,0"}));

    // Emptied before the next search so that the expectation rests on that one call.
    found.clear();
    // AnimalColorNone asks for any colour: (0,2) with colour 2 now joins, while the matched piece,
    // the closed one and the battery stay out.
    TargetLogic::find(logic, found, GameTargetKind(Animal, AnimalColorNone));
    EXPECT_EQ(coords(found), (std::set<std::string>{"0,0", "0,2", "1,0"}));

    // A layer's own colour decides for a layered kind.
    cell(0, 2)->insert(Ice).color = AnimalColor4;
    found.clear();
    EXPECT_FALSE(TargetLogic::find(logic, found, GameTargetKind(Ice, AnimalColor1)));
    EXPECT_TRUE(TargetLogic::find(logic, found, GameTargetKind(Ice, AnimalColor4)));
    // No element is of kind 0, not even the empty cells.
    found.clear();
    EXPECT_FALSE(TargetLogic::find(logic, found, GameTargetKind(None, AnimalColorNone)));
}

// The groups field holds the cells of all groups in one set. An empty set also means that find has
// to return false.
struct WalkCase {
    const char* name;
    std::vector<std::string> rows;
    std::set<std::string> groups;
};

TEST_F(TargetLogicTest, IngredientWalksDownToTheHat) {
    // The ingredient's own cell is not a target, but the hat's cell is: with the ingredient at
    // (0,0) and the hat at (2,0) the result is (1,0) and (2,0). A blocker, a gap or the board's
    // edge makes the whole way worthless, so even the cells before it are dropped. A wall differs:
    // the cells passed before it are kept although the hat is not reached.
    const WalkCase cases[] = {
        {"already on the hat", {"8+9", "1"}, {}},
        {"right above the hat", {"8", "1+9"}, {"1,0"}},
        {"two cells to go", {"8", "1", "1+9"}, {"1,0", "2,0"}},
        {"cut by a hard blocker", {"8", "51", "1+9"}, {}},
        {"cut by an empty cell", {"8", "6", "1+9"}, {}},
        {"runs off the board", {"8", "1", "1"}, {}},
        {"stopped by a wall, what it passed counts", {"8", "1+26", "1+9"}, {"1,0"}},
        {"stopped by a wall on the cell below", {"8", "1", "1+25+9"}, {"1,0"}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT leaves the whole test on failure, so the rows after a board that could not be
        // built are not run.
        ASSERT_NE(board(c.rows), nullptr);
        TargetLogic::Groups groups;
        EXPECT_EQ(TargetLogic::find(logic, groups, Rabbit), !c.groups.empty());
        EXPECT_EQ(coords(groups), c.groups);
        // The flattened set above cannot show this: each cell of the way has to be a group of its
        // own, not one long group.
        for (const auto& group : groups) EXPECT_EQ(group.size(), 1u);
    }
}

TEST_F(TargetLogicTest, IngredientWalkThroughAPortalLoopEnds) {
    // The walk goes from (0,0) through (1,0) to (2,0), and the portal sends it back to (0,0).
    // Without a stop for places already visited it would go round for ever.
    board({"8", "1", "1"});
    // The portal at the bottom leads back to the top: no way down at all.
    cell(2, 0)->insert(PortalEnter).offsets = {at(0, 0)};
    TargetLogic::Groups groups;
    EXPECT_FALSE(TargetLogic::find(logic, groups, Rabbit));
    // With the hat behind the portal the way is found.
    cell(2, 0)->layer(PortalEnter)->offsets = {at(0, 1)};
    piece(0, 1, 2)->insert(RabbitHat);
    EXPECT_TRUE(TargetLogic::find(logic, groups, Rabbit));
    EXPECT_EQ(coords(groups), (std::set<std::string>{"1,0", "2,0", "0,1"}));
}

// Unlike in WalkCase, each inner set is one group, so the division into groups is checked too.
struct KindCase {
    const char* name;
    std::vector<std::string> rows;
    TileConst kind;
    std::vector<std::set<std::string>> groups;
};

TEST_F(TargetLogicTest, GroupsByTargetKind) {
    // The same four cells can be expected in two ways: the rafflesia at (1,1) gives one group made
    // of its cell and those to the right, below and diagonally below, while the tarot card's
    // rectangle gives four groups of one cell.
    const KindCase cases[] = {
        {"gold floor: cells that can take one", {"1 1+103", "51 1"}, GoldFloor, {{"0,0"}, {"1,1"}}},
        {"honey: puddles and jars", {"1+160 161", "1 1"}, HoneyPuddle, {{"0,0"}, {"0,1"}}},
        {"rafflesia: a four-cell group per anchor", {"1 1 1", "1 211 1", "1 1 1"}, Rafflesia,
         {{"1,1", "1,2", "2,1", "2,2"}}},
        {"explore target has none", {"1 1", "1 1"}, TileConst(221), {}},
        {"tarot: every cell of the card's rectangle", {"1+264 1 1", "1 1 1"}, Tarot,
         {{"0,0"}, {"0,1"}, {"1,0"}, {"1,1"}}},
        {"crown: the crowns", {"291 1", "1 291"}, Crown, {{"0,0"}, {"1,1"}}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(board(c.rows), nullptr);
        TargetLogic::Groups groups;
        EXPECT_EQ(TargetLogic::find(logic, groups, c.kind), !c.groups.empty());
        std::vector<std::set<std::string>> got;
        for (const auto& group : groups) got.push_back(coords(group));
        // Both lists are sorted before they are compared, so the order in which find reports its
        // groups does not matter. The expected list is copied first because the table is const.
        std::sort(got.begin(), got.end());
        std::vector<std::set<std::string>> want = c.groups;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(TargetLogicTest, RafflesiaInTheCornerKeepsItsCellsOnTheBoard) {
    // The anchor at (8,8) sits in the last row and column, so the other three cells of its square
    // fall outside and its group shrinks to one cell. The anchor at (7,7) keeps all four, which
    // means that (8,8) belongs to both groups.
    board(std::vector<std::string>(9, "1 1 1 1 1 1 1 1 1"));
    cell(8, 8)->set(Rafflesia);
    cell(7, 7)->set(Rafflesia);
    TargetLogic::Groups groups;
    // The kind asked for is RafflesiaTarget although the cells were set to Rafflesia: the search
    // has to lead from the one to the other.
    ASSERT_TRUE(TargetLogic::find(logic, groups, RafflesiaTarget));
    std::set<std::set<std::string>> got;
    for (const auto& group : groups) got.insert(coords(group));
    EXPECT_EQ(got, (std::set<std::set<std::string>>{{"8,8"}, {"7,7", "7,8", "8,7", "8,8"}}));
}

TEST_F(TargetLogicTest, FilterDropsGroups) {
    board({"1+90 1+90 1"});
    TargetLogic::Groups groups;
    // The filter is given the kind being searched and the candidate cell, and true keeps the cell.
    // Of the two ice cells, (0,0) is turned down by its column and (0,1) stays.
    auto notFirstColumn = [](const GameTargetKind& kind, const GameItemData* c) {
        return kind.first == Ice && c->coord.column != 0;
    };
    EXPECT_TRUE(TargetLogic::find(logic, groups, Ice, notFirstColumn));
    EXPECT_EQ(coords(groups), (std::set<std::string>{"0,1"}));
}

TEST_F(TargetLogicTest, GrouperTakesTheUnfinishedTargets) {
    board({"1+90 1+90 1+90", "1+103 1 1"});
    // The level's own targets are removed first, so that the counts below depend on just the three
    // targets added here.
    logic->targetBook.clear();
    // Three of five are done, which leaves the needed amount of 2 that is checked below.
    GameTarget ice("4_10", 5);
    ice.count = 3;
    logic->targetBook.push_back(ice);
    GameTarget done("4_7", 2);
    done.count = 2;
    logic->targetBook.push_back(done);
    logic->targetBook.push_back(GameTarget("5_6", 1));  // no crown on the board

    TargetLogic::Grouper grouper;
    // The result is the number of entries. Of the three targets one is finished and one has no
    // cell to aim at, so 1 remains.
    EXPECT_EQ(TargetLogic::group(logic, grouper), 1);
    ASSERT_EQ(grouper.entries.count(GameTargetKind(Ice, AnimalColorNone)), 1u);
    const auto& entry = grouper.entries.at(GameTargetKind(Ice, AnimalColorNone));
    EXPECT_EQ(entry.needed, 2);
    EXPECT_EQ(entry.groups.size(), 3u);
    // Three groups are on the board and two are needed. The needed amount does not cut the list
    // down: targets still hands out all three cells.
    EXPECT_TRUE(grouper.enough());
    EXPECT_TRUE(grouper.has(Ice));
    EXPECT_FALSE(grouper.has(GoldFloor));
    TargetLogic::CellSet cells;
    EXPECT_EQ(grouper.targets(cells), 3u);
    EXPECT_TRUE(TargetLogic::has(logic));
    EXPECT_TRUE(TargetLogic::has(logic, GameTargetKind(Ice, AnimalColorNone)));
    EXPECT_FALSE(TargetLogic::has(logic, GameTargetKind(GoldFloor, AnimalColorNone))) << "finished";

    // Pairs ask for every group, finished or not.
    TargetLogic::Grouper asked;
    EXPECT_EQ(TargetLogic::group(logic, asked, TargetLogic::Filter(), {GameTargetKind(GoldFloor, AnimalColorNone)}),
              1);
    // A kind asked for directly takes its needed amount from the number of groups found, not from
    // the target book, where this one is already complete.
    EXPECT_EQ(asked.entries.begin()->second.needed, int32_t(asked.entries.begin()->second.groups.size()));

    // This completes the ice target. The crown target is still open, but with no cell to aim at it
    // does not count, so has turns false.
    logic->targetBook[0].count = 5;
    EXPECT_FALSE(TargetLogic::has(logic));
}

TEST_F(TargetLogicTest, SpecialsLeaveOutCoveredOnes) {
    // Three things keep a cell out here: (0,1) and (1,1) fail the column filter, and (1,2) is a
    // special under a Dandelion. This filter takes the cell alone, without the kind that find
    // passes to its own.
    board({"54 55 56", "57 1 54"});
    cell(1, 2)->insert(Dandelion);
    TargetLogic::Cells found;
    EXPECT_TRUE(TargetLogic::specials(logic, found, [](const GameItemData* c) { return c->coord.column != 1; }));
    EXPECT_EQ(coords(found), (std::set<std::string>{"0,0", "0,2", "1,0"}));
}

TEST_F(TargetLogicTest, SortPutsTheLeastCoveredFirst) {
    // The order follows how much covers a cell, not how many layers it has: the bare cell (0,2)
    // comes first, then one Locker, then Locker and Furball together, and last the single raised
    // Chest on (0,1).
    board({"1 1 1 1"});
    cell(0, 0)->insert(Locker);
    cell(0, 0)->insert(Furball);
    cell(0, 1)->insert(Chest).kind = TileConst(Chest + 2);
    cell(0, 3)->insert(Locker);
    TargetLogic::Cells cells{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)};
    TargetLogic::sort(logic, cells);
    EXPECT_EQ(cells, (TargetLogic::Cells{cell(0, 2), cell(0, 3), cell(0, 0), cell(0, 1)}));
}

// ---- cover ----

TEST_F(TargetLogicTest, WrapOriginHitsItsSquareAndItselfTwice) {
    board({"1 1 1 1", "1 56 1 1", "1 1 1 1", "1 1 1 1"});
    TargetLogic::Coverer coverer;
    // (8,8) has no item and (40,40) is off the board; addOrigins has to drop both without failing.
    coverer.addOrigins(logic, {at(1, 1), at(8, 8), at(40, 40)});
    ASSERT_EQ(coverer.origins, std::vector<IntCoord>{at(1, 1)}) << "only board cells with an item";
    TargetLogic::cover(logic, coverer);
    // This counts distinct cells, not hits: the 3 by 3 square gives nine entries, and the centre's
    // second hit raises its count without adding an entry.
    EXPECT_EQ(coverer.hits.size(), 9u);
    EXPECT_EQ(coverer.count(at(1, 1)), 2);
    for (int r = 0; r <= 2; ++r) {
        for (int c = 0; c <= 2; ++c) {
            if (r != 1 || c != 1) {
                EXPECT_EQ(coverer.count(at(r, c)), 1) << r << "," << c;
            }
        }
    }
    EXPECT_FALSE(coverer.has(at(3, 3)));
    EXPECT_TRUE(coverer.gold.empty());
}

TEST_F(TargetLogicTest, CoverSpreadsGoldAndLeavesColourBombsAlone) {
    board({"54+103 1 6", "57 1 1"});
    TargetLogic::Coverer coverer;
    // The origins are written directly, past the check in addOrigins, so that the empty cell (0,2)
    // gets in and cover itself has to ignore it.
    coverer.origins = {at(0, 0), at(1, 0), at(0, 2)};
    TargetLogic::cover(logic, coverer);
    // The row line reaches its row's items; the empty cell is no hit.
    EXPECT_EQ(coverer.count(at(0, 0)), 2);
    EXPECT_EQ(coverer.count(at(0, 1)), 1);
    EXPECT_FALSE(coverer.has(at(0, 2)));
    // The colour bomb hits its own cell but spreads to no other, as (1,1) shows.
    EXPECT_EQ(coverer.count(at(1, 0)), 1);
    EXPECT_FALSE(coverer.has(at(1, 1)));
    // Gold travels with the blast of an origin that stands on it: (0,0) passes it on to (0,1). The
    // hit on (1,0) brings none, because its origin has no gold.
    EXPECT_EQ(coverer.gold, (std::set<IntCoord>{at(0, 0), at(0, 1)}));

    // A gold source turns every origin into a gold spreader.
    coverer.clear();
    // This piece has no gold of its own, so the gold it leaves can only come from the source set
    // on the next line.
    coverer.origins = {at(1, 1)};
    coverer.goldSource = at(0, 0);
    TargetLogic::cover(logic, coverer);
    EXPECT_EQ(coverer.gold, std::set<IntCoord>{at(1, 1)});
}

// A coordinate listed twice in hits means two hits on that cell. The gold list is separate,
// because a hit alone does not bring gold.
struct CoveredCase {
    const char* name;
    std::vector<std::string> rows;
    TileConst kind;
    std::vector<IntCoord> hits;
    std::vector<IntCoord> gold;
    bool covered;
};

TEST_F(TargetLogicTest, CoveredChecksEachGroupByKind) {
    // A level 2 target needs both hits on the same cell. For the rafflesia any cell of its square
    // will do, so two hits on (1,1) are enough, but hits on different cells are not added up: one
    // on (0,1) and one on (1,1) leave it uncovered.
    const CoveredCase cases[] = {
        {"piece hit once", {"1 1"}, Animal, {at(0, 0)}, {}, true},
        {"piece not hit", {"1 1"}, Animal, {}, {}, false},
        {"ice level 2 hit once", {"1+91 1"}, Ice, {at(0, 0)}, {}, false},
        {"ice level 2 hit twice", {"1+91 1"}, Ice, {at(0, 0), at(0, 0)}, {}, true},
        {"gold floor hit without gold", {"1 1"}, GoldFloor, {at(0, 0)}, {}, false},
        {"gold floor hit with gold", {"1 1"}, GoldFloor, {at(0, 0)}, {at(0, 0)}, true},
        {"crown under a level 2 chest hit once", {"291+282 1"}, Crown, {at(0, 0)}, {}, false},
        {"crown under a level 2 chest hit twice", {"291+282 1"}, Crown, {at(0, 0), at(0, 0)}, {}, true},
        {"rafflesia level 2 hit twice on a part", {"212 1", "1 1"}, Rafflesia, {at(1, 1), at(1, 1)}, {}, true},
        {"rafflesia level 2 hit once on each part", {"212 1", "1 1"}, Rafflesia, {at(0, 1), at(1, 1)}, {}, false},
    };
    for (const CoveredCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(board(c.rows), nullptr);
        TargetLogic::Grouper grouper;
        auto& entry = grouper.entries[GameTargetKind(c.kind, AnimalColorNone)];
        // The filter keeps just the group that starts at (0,0), so the entry holds exactly one
        // group and the needed amount of 1 matches it.
        ASSERT_TRUE(TargetLogic::find(logic, entry.groups, c.kind, [](const GameTargetKind&, const GameItemData* x) {
            return x->coord == IntCoord(0, 0, 0);
        }));
        entry.needed = 1;
        TargetLogic::Coverer coverer;
        // The hits are written straight into the map, where a new coordinate starts at zero. This
        // tests the check on its own, without any blast being worked out.
        for (const IntCoord& h : c.hits) ++coverer.hits[h];
        coverer.gold.insert(c.gold.begin(), c.gold.end());
        EXPECT_EQ(grouper.covered(coverer), c.covered);
        // A weaker question than covered: one hit on the group is enough, even where the level
        // asks for more.
        EXPECT_EQ(grouper.effected(coverer), !c.hits.empty());
        entry.needed = 2;
        EXPECT_FALSE(grouper.covered(coverer)) << "fewer groups than needed";
    }
}

// ---- blasts ----

TEST_F(TargetLogicTest, ManageFollowsChainsOnlyWhenAsked) {
    // The wrap at (1,1) has the column line at (2,2) in its square. That line reaches rows 0 to 3
    // of column 2, of which three are already in the square, so following the chain adds just
    // (3,2): 9 cells become 10.
    board({"1 1 1 1", "1 56 1 1", "1 1 55 1", "1 1 1 1"});
    TargetLogic::CellSet cells;
    TargetLogic::manage(logic, at(1, 1), cells, false);
    EXPECT_EQ(cells.size(), 9u);

    cells.clear();
    TargetLogic::manage(logic, at(1, 1), cells, true);
    // The wrap sets off the column line below right of it.
    EXPECT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells.count(cell(3, 2)), 1u);

    std::set<IntCoord> at11;
    // With several origins their reach is merged into one set. (0,0) adds nothing and the column
    // line at (2,2) adds its four cells.
    TargetLogic::manage(logic, std::vector<IntCoord>{at(0, 0), at(2, 2)}, at11, false);
    EXPECT_EQ(at11.size(), 4u) << "the plain piece sets off nothing";

    // A locked special does not go off.
    cell(2, 2)->insert(Locker);
    cells.clear();
    TargetLogic::manage(logic, at(2, 2), cells, true);
    EXPECT_TRUE(cells.empty());

    std::map<IntCoord, TargetLogic::CellSet> every;
    TargetLogic::manage(logic, every, true);
    // Each of the 16 cells gets an entry, and a plain piece gets an empty set instead of being
    // left out.
    EXPECT_EQ(every.size(), 16u);
    // Chains are followed here, yet the result is 9 and not 10, because the column line at (2,2)
    // is now locked and the chain ends there.
    EXPECT_EQ(every[at(1, 1)].size(), 9u);
    EXPECT_TRUE(every[at(0, 0)].empty());
}

// ---- colour rank ----

struct RankCase {
    const char* name;
    // (row, column, colour) around the cell at (3, 3).
    std::vector<std::vector<int>> pieces;
    bool flag;
    int rank;
    int colour;
};

TEST_F(TargetLogicTest, ColourRankTable) {
    // The size of the rank names the shape and the sign tells whether it is exact: a negative rank
    // means that further pieces of the colour join in. Four in a column is 3, and with one piece
    // beside it -3. The flag lifts the exact column of four to 4, the value a row of four has
    // without it. Colours are compared by shape first: colour 1 with a corner (1) loses to colour
    // 6 with three in a column (2). On equal shapes the lower colour wins, as 2 does over 4.
    const RankCase cases[] = {
        {"five in a column", {{1, 3, 2}, {2, 3, 2}, {4, 3, 2}, {5, 3, 2}}, false, 6, 2},
        {"five in a column and one beside", {{1, 3, 2}, {2, 3, 2}, {4, 3, 2}, {5, 3, 2}, {3, 4, 2}}, false, -6, 2},
        {"five in a row", {{3, 1, 4}, {3, 2, 4}, {3, 4, 4}, {3, 5, 4}}, false, 6, 4},
        {"an exact cross", {{2, 3, 3}, {4, 3, 3}, {3, 2, 3}, {3, 4, 3}}, false, 5, 3},
        {"a long cross", {{1, 3, 3}, {2, 3, 3}, {4, 3, 3}, {3, 2, 3}, {3, 4, 3}}, false, -5, 3},
        {"four in a column", {{1, 3, 1}, {2, 3, 1}, {4, 3, 1}}, false, 3, 1},
        {"four in a column, one beside", {{1, 3, 1}, {2, 3, 1}, {4, 3, 1}, {3, 4, 1}}, false, -3, 1},
        {"four in a row", {{3, 1, 1}, {3, 2, 1}, {3, 4, 1}}, false, 4, 1},
        {"four in a column with the flag", {{1, 3, 1}, {2, 3, 1}, {4, 3, 1}}, true, 4, 1},
        {"three in a column", {{2, 3, 5}, {4, 3, 5}}, false, 2, 5},
        {"three in a row, one above", {{3, 2, 5}, {3, 4, 5}, {2, 3, 5}}, false, -2, 5},
        {"a corner", {{2, 3, 6}, {3, 4, 6}}, false, 1, 6},
        {"one neighbour only", {{2, 3, 6}}, false, 0, 1},
        {"lower colour first within a pass", {{2, 3, 4}, {4, 3, 4}, {3, 2, 2}, {3, 4, 2}}, false, 2, 2},
        {"an earlier pass beats a lower colour", {{2, 3, 1}, {3, 4, 1}, {4, 3, 6}, {5, 3, 6}}, false, 2, 6},
        {"a bigger line beats a lower colour", {{3, 2, 1}, {3, 4, 1}, {1, 3, 5}, {2, 3, 5}, {4, 3, 5}, {5, 3, 5}},
         false, 6, 5},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The board starts out empty, so no pieces but the ones placed below can add to a line.
        std::vector<std::string> rows(7, "6 6 6 6 6 6 6");
        ASSERT_NE(board(rows), nullptr);
        // The centre's own colour does not decide the answer: it is 1 throughout, and the rank
        // tells which colour would do best in this place given its neighbours.
        piece(3, 3, 1);
        for (const auto& p : c.pieces) piece(p[0], p[1], p[2]);
        const TargetLogic::ColorRank rank = TargetLogic::colorRank(logic, at(3, 3), c.flag);
        EXPECT_EQ(rank.first, c.rank);
        EXPECT_EQ(rank.second, c.colour);
    }
}

// ---- score ----

TEST(ScoreCountTest, ScoreTables) {
    // These score functions need neither board nor logic, so the test does without the fixture.
    for (auto c : std::vector<std::pair<TileConst, int>>{
             {Animal, 10}, {Coin, 100}, {CoinAlt, 100}, {Crystal, 100}, {Rabbit, 0}, {None, 0}})
        EXPECT_EQ(ScoreCountLogic::getItemDestroyBaseScore(c.first), c.second) << c.first;
    for (auto c : std::vector<std::pair<AnimalTypeConfig, int>>{{AnimalColorNone, 0},
                                                                 {AnimalColor3, 0},
                                                                 {AnimalRowLine, 20},
                                                                 {AnimalColumnLine, 20},
                                                                 {AnimalWrap, 30},
                                                                 {AnimalBird, 60}})
        EXPECT_EQ(ScoreCountLogic::getScoreWithSpecialTypeCombine(c.first), c.second) << c.first;

    GameItemData cell;
    cell.set(Animal);
    for (auto c : std::vector<std::pair<AnimalTypeConfig, int>>{{AnimalColorNone, 0},
                                                                 {AnimalRowLine, 200},
                                                                 {AnimalColumnLine, 200},
                                                                 {AnimalWrap, 200},
                                                                 {AnimalBird, 300}}) {
        cell.special = c.first;
        EXPECT_EQ(ScoreCountLogic::getScoreWithItemBomb(&cell), c.second) << c.first;
    }
    // The kind is checked before the special: a wrap is worth 200 on an Animal and nothing on a
    // Crystal.
    cell.set(Crystal);
    cell.special = AnimalWrap;
    EXPECT_EQ(ScoreCountLogic::getScoreWithItemBomb(&cell), 0) << "only plain pieces";
    EXPECT_EQ(ScoreCountLogic::getScoreWithItemBomb(nullptr), 0);
}

TEST_F(TargetLogicTest, ComboSoundStopsGrowingAtTheSeventh) {
    build();
    // Sounds played while the board was built would otherwise be counted with those of the combos.
    eng::test::clearAudioJournal();
    logic->combo = 0;
    ScoreCountLogic::addCombo(logic, 2);
    // Starting from 9, the combo goes on to 10 while the sound stays at number 7: the limit is on
    // the sound, not on the count. Each call plays one sound for the combo it arrives at, so
    // adding 2 at once plays just the second one.
    logic->combo = 9;
    ScoreCountLogic::addCombo(logic, 1);
    EXPECT_EQ(logic->combo, 10);
    std::vector<std::string> played;
    for (const auto& entry : eng::test::audioJournal())
        if (entry.operation == "play2d") played.push_back(entry.path);
    EXPECT_EQ(played, (std::vector<std::string>{"sounds/battle_normal_hit2.mp3", "sounds/battle_normal_hit7.mp3"}));
    // The combo stands at 10 here, so three more would make 13.
    EXPECT_EQ(ScoreCountLogic::getComboWithCount(logic, 3), 13);
    ScoreCountLogic::addScoreToTotal(logic, 40);
    EXPECT_EQ(logic->score, 40);
}
