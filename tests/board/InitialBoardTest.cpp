/*
 * Tests how a starting board is made from a level: the palette, the colouring, the help after
 * failures, and the setup of anchored cells, routes and portals. Most tests describe a level with
 * LevelBuilder, build it into the fixture's logic and read the cells back from
 * logic->itemBook.page; a few run one GameMapInitialLogic step again on a finished board. Two
 * sources of draws are involved, the process-wide eng::random() and the board's own randomObject,
 * which the level seed starts. Both have to be fixed before the board is built if a test compares
 * colours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/rules/GameMapInitialLogic.h"
#include "board/rules/RefreshItemLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Random.h"
#include "support/BoardFixture.h"
#include "veskCore/component/RandomObject.h"

#include "board/BoardLogicFixture.h"

using testsupport::LevelBuilder;

namespace {

// Writes one row and repeats it height times, with a single space between cells: width 3 and cell
// "1" give "1 1 1".
std::vector<std::string> plainRows(int width, int height, const std::string& cell = "1") {
    std::string row;
    for (int c = 0; c < width; ++c) row += (c ? " " : "") + cell;
    return std::vector<std::string>(size_t(height), row);
}

using testsupport::at;

// How many draws a seeded source has made since seeding, found by matching
// its next draws against a fresh source; -1 when not within limit.
int drawsMade(const RandomObject& source, uint32_t seed, int limit) {
    // Draws from a copy, so the board's own source stays where it was.
    RandomObject ahead = source;
    // A braced list is evaluated left to right, so the three draws are stored in the order they
    // were made.
    const std::vector<int> next = {ahead.rand(), ahead.rand(), ahead.rand()};
    RandomObject fresh;
    fresh.randSeed(seed);
    std::vector<int> stream;
    // Three values more than limit, so that a match at k == limit still has three values to
    // compare with.
    for (int i = 0; i < limit + 3; ++i) stream.push_back(fresh.rand());
    // After two draws, the source's next three values equal stream[2] to stream[4], so the result
    // is 2. The smallest match wins.
    for (int k = 0; k <= limit; ++k)
        if (std::equal(next.begin(), next.end(), stream.begin() + k)) return k;
    return -1;
}

// Adds a pinned build and a few whole-board readers to the board fixture. The readers go through
// the current logic, so they describe whichever board was built or put there last.
class InitialBoardTest : public boardtest::BoardLogicTest {
protected:
    // The board and the process-wide draws both pinned, as a replay would.
    GameBoardLogic* buildPinned(const LevelBuilder& builder, uint64_t hubSeed = 1234) {
        // Seeding must come before build, because the board draws while it is being made.
        eng::random()->seedAllForTests(hubSeed);
        return build(builder);
    }

    // Gives one entry per slot, with an empty slot as AnimalColorNone, so two results can be
    // compared position by position.
    std::vector<AnimalTypeConfig> colours() const {
        std::vector<AnimalTypeConfig> out;
        for (const GameItemData* c : logic->itemBook.page.items) out.push_back(c ? c->item.color : AnimalColorNone);
        return out;
    }

    // Some colourful piece without a special still has no colour.
    bool anyColourless() const {
        for (const GameItemData* c : logic->itemBook.page.items)
            if (c && c->isColorful() && c->special == AnimalColorNone && c->item.color == AnimalColorNone) return true;
        return false;
    }

    // Treats each cell as the left or top end of a line and looks only right and down. That is
    // enough: a longer or crossing line still has such an end, where three in a row are found.
    bool hasLineOfThree() const {
        const auto& page = logic->itemBook.page;
        // Goes through page.get, which gives null off the page, so the look-ahead at the right and
        // bottom edges needs no bounds check.
        auto colourAt = [&](const IntCoord& c) {
            const GameItemData* cell = page.get(c);
            return cell && cell->isColorful() ? cell->item.color : AnimalColorNone;
        };
        for (const GameItemData* cell : page.items) {
            const AnimalTypeConfig k = colourAt(cell->coord);
            // Without this, three colourless cells side by side would count as a line.
            if (k == AnimalColorNone) continue;
            if (colourAt(cell->coord.right()) == k && colourAt(cell->coord.right(2)) == k) return true;
            if (colourAt(cell->coord.bottom()) == k && colourAt(cell->coord.bottom(2)) == k) return true;
        }
        return false;
    }

    // Tries each pair of neighbours once by pairing a cell with the one to its right and the one
    // below. A 2 by 2 board gives four swaps. Taking the maximum relies on stronger results having
    // larger values.
    SwapItemResultType bestSwap() {
        SwapItemResultType best = SwapResultNone;
        for (const GameItemData* cell : logic->itemBook.page.items) {
            for (const IntCoord& other : {cell->coord.right(), cell->coord.bottom()}) {
                // Cells in the last column and the bottom row lack one of the two partners.
                if (!logic->itemBook.page.has(other)) continue;
                best = std::max(best, SwapItemLogic::trySwap(logic, cell->coord, other, true));
            }
        }
        return best;
    }

    // Clears plain pieces only; one that carries a special keeps its colour.
    void blankColours() {
        for (GameItemData* c : logic->itemBook.page.items)
            if (c && c->isColorful() && c->special == AnimalColorNone) c->item.color = AnimalColorNone;
    }
};

// ---- palette ----

TEST_F(InitialBoardTest, PaletteFollowsTheColourCount) {
    using Ints = std::vector<int>;
    // An empty exact or allowed list means that check is skipped, not that the palette should be
    // empty.
    struct Case {
        Ints present;
        int count;
        size_t size;
        Ints exact;    // the whole palette, when it is fixed
        Ints allowed;  // otherwise: every colour comes from here
        Ints kept;     // and the palette starts with these
    };
    // With 1 to 4 present and a count of 3, colour 3 is the one dropped, leaving 1, 2, 4. With 2
    // and 5 present and a count of 5, those two stay in front and 1, 4 and 6 fill the rest in some
    // order. A count of 0 still gives one colour, and 9 gives the six there are.
    const std::vector<Case> cases = {
        {{}, 4, 4, {}, {1, 2, 4, 5, 6}, {}},
        {{}, 6, 6, {1, 2, 3, 4, 5, 6}, {}, {}},
        {{}, 5, 5, {}, {1, 2, 4, 5, 6}, {}},
        {{1, 2, 3, 4}, 3, 3, {1, 2, 4}, {}, {}},
        {{1, 2, 3, 4}, 2, 2, {}, {1, 2, 4}, {}},
        {{2, 5}, 5, 5, {}, {1, 2, 4, 5, 6}, {2, 5}},
        {{3}, 2, 2, {}, {1, 2, 3, 4, 5, 6}, {3}},
        {{1, 2, 3, 4, 5, 6}, 6, 6, {1, 2, 3, 4, 5, 6}, {}, {}},
        // A bogus count neither empties the palette nor runs out of colours.
        {{1, 2, 4}, 0, 1, {}, {1, 2, 4}, {}},
        {{}, 9, 6, {1, 2, 3, 4, 5, 6}, {}, {}},
    };
    // One board serves all the cases, since only its mapColors is replaced.
    build();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        // Several seeds show that the fixed palettes do not depend on the draws and that the drawn
        // ones stay within their rules.
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("case " + std::to_string(i) + " seed " + std::to_string(seed));
            eng::random()->seedAllForTests(seed);
            // mapColors is both input and output of initColorType: the colours already present go
            // in and the palette comes out. Left uncleared, the last case's palette would count as
            // present colours.
            logic->mapColors.clear();
            for (int c : k.present) logic->mapColors.push_back(AnimalTypeConfig(c));
            GameMapInitialLogic::initColorType(logic, k.count);
            const Ints got(logic->mapColors.begin(), logic->mapColors.end());
            // Asserted, because the last loop indexes got by the position in kept.
            ASSERT_EQ(got.size(), k.size);
            // A set drops duplicates, so the sizes agree only when each colour occurs once.
            EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), got.size()) << "no repeats";
            if (!k.exact.empty()) {
                EXPECT_EQ(got, k.exact);
            }
            for (int c : got) {
                if (!k.allowed.empty()) {
                    EXPECT_NE(std::find(k.allowed.begin(), k.allowed.end(), c), k.allowed.end()) << c;
                }
            }
            for (size_t j = 0; j < k.kept.size(); ++j) EXPECT_EQ(got[j], k.kept[j]);
        }
    }
}

// The "1:3" piece brings in colour 3, which a palette of four would otherwise leave out. The other
// three places are filled by draws.
TEST_F(InitialBoardTest, BoardTakesItsPaletteFromTheLevel) {
    buildPinned(LevelBuilder(3).board({"1:3 1 1", "1 1 1"}).colours(4));
    std::set<AnimalTypeConfig> palette(logic->mapColors.begin(), logic->mapColors.end());
    EXPECT_EQ(palette.size(), 4u);
    EXPECT_EQ(palette.count(AnimalColor3), 1u) << "a pre-coloured colour stays while the count allows";
    for (const GameItemData* c : logic->itemBook.page.items) {
        if (c->kind == Animal) {
            EXPECT_EQ(palette.count(c->item.color), 1u);
        }
    }
}

// Checks the answer worked out from the loaded level alone against the palettes that real boards
// end up with.
TEST_F(InitialBoardTest, ColoursNeverInPlayAreTheOnesNoPaletteHolds) {
    using Ints = std::vector<int>;
    struct Case {
        const char* name;
        std::string row;
        int count;
        std::string cannon;  // "cannonRules", or empty
        Ints never;
    };
    const std::string keepThree = R"({"1": {"KPDatas": [{"k": "1_8", "expects": "3", "probability": 10}]}})";
    const std::string spawnThree = R"({"1": {"PRDatas": [{"k": "1_8", "v": 1}]}})";
    // Four places are drawn from 1, 2, 4, 5 and 6, so only 3 can never appear. With 1 to 4
    // pre-coloured and a count of 3 the palette is 1, 2, 4, which leaves 3, 5 and 6 out.
    const Case cases[] = {
        {"four colours", "1 1 1 1", 4, "", {3}},
        {"six colours", "1 1 1 1", 6, "", {}},
        {"a colour-3 piece keeps its colour", "1:3 1 1 1", 4, "", {}},
        {"too many pre-coloured: 3 goes first", "1:1 1:2 1:3 1:4", 3, "", {3, 5, 6}},
        {"the pre-coloured fill the palette", "1:1 1:2 1:4 1", 3, "", {3, 5, 6}},
        {"under a dandelion a colour does not count", "1+107:3 1 1 1", 4, "", {3}},
        {"a keep rule brings colour 3", "1 1 1 1", 4, keepThree, {}},
        {"a spawn table brings colour 3", "1 1 1 1", 4, spawnThree, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder builder = LevelBuilder(5).board({c.row}).colours(c.count);
        if (!c.cannon.empty()) builder.gameData("cannonRules", c.cannon);
        Level loaded = builder.load();
        const std::vector<AnimalTypeConfig> never = GameMapInitialLogic::coloursNeverInPlay(&loaded);
        EXPECT_EQ(Ints(never.begin(), never.end()), c.never);
        // These rules bring colour 3 in without the palette holding it, so the comparison with
        // mapColors below would not hold for them.
        if (!c.cannon.empty()) continue;
        // The board's own palette agrees, whatever the draws.
        std::set<int> seen;
        // One four-colour palette leaves out one of the five drawable colours, so a single board
        // proves little. The union over twelve fixed seeds is what has to show every colour that
        // can occur.
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            buildPinned(builder, seed);
            seen.insert(logic->mapColors.begin(), logic->mapColors.end());
        }
        for (int colour = AnimalColor1; colour <= AnimalColor6; ++colour) {
            const bool left = std::find(c.never.begin(), c.never.end(), colour) != c.never.end();
            // Exactly one of the two must be true: a colour is either seen in some palette or
            // listed as never in play. Being in both or in neither fails.
            EXPECT_NE(seen.count(colour) == 1, left) << "colour " << colour;
        }
    }
}

// ---- colouring ----

TEST_F(InitialBoardTest, OneSeedGivesOneStartWithoutLinesAndWithAMove) {
    // Three colours are the hardest of these counts, since chance lines are most frequent there.
    for (int count : {3, 5, 6}) {
        SCOPED_TRACE("colours " + std::to_string(count));
        const LevelBuilder level = LevelBuilder(5).board(plainRows(9, 9)).colours(count).seed(77);
        buildPinned(level);
        // Copied out before the next build, because colours() reads the current board.
        const auto first = colours();
        EXPECT_FALSE(anyColourless());
        EXPECT_FALSE(hasLineOfThree());
        EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic)) << "the start has a move";

        // The same level seed and the same process-wide seed must repeat the board piece for
        // piece.
        buildPinned(level);
        EXPECT_EQ(colours(), first);

        // Changes only the level seed; the process-wide seed keeps its default. The copy leaves
        // level itself as it was.
        buildPinned(LevelBuilder(level).seed(78));
        EXPECT_NE(colours(), first) << "the level seed colours the board";
    }
}

TEST_F(InitialBoardTest, PreColouredPiecesKeepTheirColours) {
    std::vector<std::string> rows = plainRows(9, 9);
    // A pair of sixes at columns 3 and 4. A six at column 2 or column 5 would complete a line, so
    // the random colouring has to avoid that colour on both sides.
    rows[4] = "1 1 1 1:6 1:6 1 1 1 1";
    buildPinned(LevelBuilder(5).board(rows).colours(6).seed(3));
    EXPECT_EQ(cell(4, 3)->item.color, AnimalColor6);
    EXPECT_EQ(cell(4, 4)->item.color, AnimalColor6);
    EXPECT_NE(cell(4, 2)->item.color, AnimalColor6) << "no third in the row";
    EXPECT_NE(cell(4, 5)->item.color, AnimalColor6);
    EXPECT_FALSE(hasLineOfThree());
}

// 4095 has its twelve lowest bits set and 384 is 256 + 128, so neither value picks out a single
// bit. Such a value must leave its piece plain and still let the normal colouring run.
TEST_F(InitialBoardTest, SpecialMapValuesNamingNoOneKindLeaveTheStartLineFree) {
    // Every bit of the map set: once every piece became a row line of colour 1.
    for (const char* value : {"4095", "384"}) {
        SCOPED_TRACE(value);
        // Writes a nested 9 by 9 JSON array with the same value in each cell.
        std::string map = "[";
        for (int r = 0; r < 9; ++r) {
            map += r ? ",[" : "[";
            for (int c = 0; c < 9; ++c) map += std::string(c ? "," : "") + value;
            map += "]";
        }
        map += "]";
        // Has to exist before the build, since the message is logged while the board is being
        // made.
        eng::test::LogCapture capture;
        buildPinned(LevelBuilder(5).board(plainRows(9, 9)).colours(5).gameData("specialAnimalMap", map));
        EXPECT_FALSE(anyColourless());
        EXPECT_FALSE(hasLineOfThree());
        EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic));
        for (const GameItemData* c : logic->itemBook.page.items) EXPECT_EQ(c->special, AnimalColorNone);
        // The values are counted into one message: 9 times 9 gives 81.
        EXPECT_TRUE(capture.contains("81 specialAnimalMap values naming no one special kind ignored"));
    }
}

// Without a possible move, the search for a good start cannot succeed. The board must still come
// out coloured and without lines, and the failure must be logged.
TEST_F(InitialBoardTest, BoardWithoutAnyPossibleMoveStillStartsColouredAndLineFree) {
    const std::string caged = "1+25+26+27+28";
    // Swapping within a row of three only reorders the same three pieces, and a 2 by 2 board has
    // no room for three in a line. The 3 by 3 board has the room, but its cells carry extra layers
    // and no move is expected there either.
    const std::vector<std::vector<std::string>> boards = {
        {"1 1 1"},
        {"1 1", "1 1"},
        plainRows(3, 3, caged),
    };
    for (size_t i = 0; i < boards.size(); ++i) {
        SCOPED_TRACE("board " + std::to_string(i));
        eng::test::LogCapture capture;
        buildPinned(LevelBuilder(5).board(boards[i]).colours(4));
        EXPECT_FALSE(anyColourless());
        EXPECT_FALSE(hasLineOfThree());
        EXPECT_TRUE(RefreshItemLogic::checkNeedRefresh(logic));
        EXPECT_TRUE(capture.contains("no starting colouring with a move"));
    }
}

// With one colour, a row of four is a line however it is coloured, so no pass can succeed and only
// the budget ends the search.
TEST_F(InitialBoardTest, SingleColourBoardIsStillFullyColouredWithinTheDrawBudget) {
    eng::test::LogCapture capture;
    buildPinned(LevelBuilder(5).board({"1 1 1 1"}).colours(1).seed(9));
    ASSERT_EQ(logic->mapColors.size(), 1u);
    EXPECT_FALSE(anyColourless()) << "a line beats a colourless piece";
    // Leaves room for four draws past the budget, as many as the row has pieces.
    const int limit = GameMapInitialLogic::kColorDrawBudget + 4;
    // The seed must be the level's own, 9, for the streams to match. If more than limit draws were
    // made, the result is -1 and the lower bound below fails.
    const int made = drawsMade(*logic->randomObject, 9, limit);
    EXPECT_GE(made, GameMapInitialLogic::kColorDrawBudget) << "the passes ran until the budget was spent";
    EXPECT_LE(made, limit);
}

// ---- help after failures ----

TEST_F(InitialBoardTest, WateringPlantsTheMoveOfTheHighestFailureCountFirst) {
    using Adjust = std::map<uint32_t, std::set<int32_t>>;
    // adjust maps a failure count to the swap results to plant; best is the strongest swap the
    // board should offer afterwards.
    struct Case {
        unsigned failures;
        Adjust adjust;
        bool planted;
        SwapItemResultType best;
    };
    // An entry applies once the failures reach its key, and the highest such key goes first. Two
    // failures take key 2 and plant the double line; one failure reaches only key 1; three
    // failures with only key 1 present still use it. Zero failures or an empty map plant nothing.
    const std::vector<Case> cases = {
        {2, {{1, {5}}, {2, {7}}}, true, SwapResultLineLine},
        {1, {{1, {5}}, {2, {7}}}, true, SwapResultLine},
        {3, {{1, {5}}}, true, SwapResultLine},
        {0, {{1, {5}}}, false, SwapResultNoMatch},
        {2, {}, false, SwapResultNoMatch},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Rebuilt for each case, so that no planted piece is left over from the case before.
        buildPinned(LevelBuilder(5).board(plainRows(6, 6)).colours(5));
        blankColours();
        EXPECT_EQ(GameMapInitialLogic::watering(logic, cases[i].failures, cases[i].adjust), cases[i].planted);
        // Only the planted pieces have colours, so only they can make a move.
        EXPECT_EQ(bestSwap(), cases[i].best);
    }
}

// Goes through GameBoardLogic::create with a failure count of 2, to show that the count reaches
// the planting step during a normal build.
TEST_F(InitialBoardTest, FailuresReachTheStartingBoard) {
    const std::string adjust = "[{\"k\": 3, \"v\": 2}]";  // two line specials after two failures
    Level l = LevelBuilder(5).board(plainRows(9, 9)).colours(5).gameData("adjustList", adjust).load();
    // This board is not made by buildPinned, so the process-wide draws are pinned here.
    eng::random()->seedAllForTests(1234);
    std::unique_ptr<GameBoardLogic> helped(GameBoardLogic::create(&l, 2));
    ASSERT_NE(helped, nullptr);
    // The readers below use logic, so the helped board takes its place. release() hands over
    // ownership; without it, helped would delete the board at the end of the test while logic
    // still pointed to it.
    delete logic;
    logic = helped.release();
    // A lower bound, since the random pieces around the planted ones may happen to offer something
    // stronger.
    EXPECT_GE(bestSwap(), SwapResultLineLine);
    EXPECT_FALSE(anyColourless());
    EXPECT_FALSE(hasLineOfThree());
}

// One row of three cells has no room for a move, so each attempt has to fail.
TEST_F(InitialBoardTest, NothingPlantedLeavesTheColoursAsTheyWere) {
    build(LevelBuilder(5).board({"1:1 1:2 1:1"}).colours(3));
    const auto before = colours();
    const std::vector<SwapItemResultType> types = {SwapResultMatchMatch, SwapResultLine, SwapResultMatch, 17};
    for (SwapItemResultType type : types) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(GameMapInitialLogic::watering(logic, type));
        // A failed attempt must put back whatever it tried. This also means that each type starts
        // from the same board.
        EXPECT_EQ(colours(), before);
    }
}

// ---- cells, routes, portals ----

TEST_F(InitialBoardTest, RafflesiaCoversItsSquareAndStopsAtTheEdge) {
    // An anchor covers the cell to its right, the one below and the one diagonally between them.
    // The anchor at (0, 0) has room for all three, the one at (8, 8) for none.
    std::vector<std::string> rows = plainRows(9, 9);
    rows[0] = "211 1 1 1 1 1 1 1 1";
    rows[8] = "1 1 1 1 1 1 1 1 211";
    build(LevelBuilder(5).board(rows));
    for (const IntCoord& part : {at(0, 1), at(1, 0), at(1, 1)}) {
        SCOPED_TRACE(part.toString());
        const GameItemData* c = logic->getCell(part);
        EXPECT_EQ(c->kind, Rafflesia);
        // Asserted, because the next check reads the first offset.
        ASSERT_EQ(c->item.offsets.size(), 1u);
        // For the part at (1, 1) the offset is (-1, -1), so part plus offset gives the anchor.
        EXPECT_EQ(c->item.offsets[0], at(0, 0) - part) << "points back at the anchor";
        EXPECT_TRUE(c->blocked);
    }
    // Only covered cells carry an offset; the anchor's list stays empty.
    EXPECT_TRUE(cell(0, 0)->item.offsets.empty());
    EXPECT_EQ(cell(0, 2)->kind, Animal);
    EXPECT_EQ(cell(8, 8)->kind, Rafflesia) << "a corner anchor spreads nowhere";
    EXPECT_EQ(cell(7, 8)->kind, Animal);
}

TEST_F(InitialBoardTest, MovingRouteLinksItsPathAndSkipsCellsOffTheBoard) {
    std::vector<std::string> rows = plainRows(9, 9);
    rows[0] = "1 1 1 1 1 1 1+16 1 1";
    // Right three times (the third leaves the board), down, left twice.
    const std::string routes =
        "{\"1\": {\"type\": 3, \"step\": 0, \"interval\": 2, \"reverse\": true,"
        " \"originList\": [{\"row\": 0, \"col\": 6}, {\"row\": -1, \"col\": 0}],"
        " \"offsetList\": [{\"row\": 0, \"col\": 1}, {\"row\": 0, \"col\": 1}, {\"row\": 0, \"col\": 1},"
        " {\"row\": 1, \"col\": 0}, {\"row\": 0, \"col\": -1}, {\"row\": 0, \"col\": -1}]}}";
    build(LevelBuilder(5).board(rows).gameData("routes", routes));

    const GameItem* lift = cell(0, 6)->layer(Lift);
    ASSERT_NE(lift, nullptr);
    // The tag matches the route's key in the JSON, 1.
    EXPECT_EQ(lift->tag, 1);
    EXPECT_EQ(lift->values, (std::vector<int32_t>{6, 2})) << "step 0 becomes the number of offsets";

    struct Link {
        IntCoord c, next, previous;
    };
    const IntCoord none = IntCoord::NPOS;
    // From (0, 6) the path visits (0, 7), (0, 8), (0, 9), (1, 9), (1, 8) and (1, 7). The two cells
    // in column 9 are off the board, so the chain breaks there: (0, 8) gets no next and (1, 8) no
    // previous.
    const std::vector<Link> links = {
        {at(0, 6), at(0, 7), none}, {at(0, 7), at(0, 8), at(0, 6)}, {at(0, 8), none, at(0, 7)},
        {at(1, 8), at(1, 7), none}, {at(1, 7), none, at(1, 8)},
        // The second origin starts above the board; its path comes down at
        // (0, 3) and runs left.
        {at(0, 3), at(0, 2), none}, {at(0, 2), at(0, 1), at(0, 3)}, {at(0, 1), none, at(0, 2)},
    };
    for (const Link& want : links) {
        SCOPED_TRACE(want.c.toString());
        const auto& all = logic->getCell(want.c)->routeLinks;
        // Links are keyed by route number, and both origins belong to route 1.
        ASSERT_EQ(all.count(1), 1u);
        const RouteLink& got = all.at(1);
        EXPECT_EQ(got.type, 3);
        EXPECT_EQ(got.step, 6);
        EXPECT_EQ(got.interval, 2);
        EXPECT_EQ(got.next, want.next);
        EXPECT_EQ(got.previous, want.previous);
    }
    // The table names only eight cells. This sweep covers the whole board, so a link leading off
    // it is caught anywhere.
    for (const GameItemData* c : logic->itemBook.page.items)
        for (const auto& link : c->routeLinks) {
            EXPECT_TRUE(link.second.next.isnpos() || logic->itemBook.page.has(link.second.next)) << c->coord.toString();
            EXPECT_TRUE(link.second.previous.isnpos() || logic->itemBook.page.has(link.second.previous));
        }
}

TEST_F(InitialBoardTest, ExploreRoadKindsFollowThePath) {
    build(LevelBuilder(5).board(plainRows(9, 9)));
    // The order matters: an index here is also what is added to ExploreRoad for the two end cells
    // below.
    const IntCoord step[4] = {at(-1, 0), at(1, 0), at(0, -1), at(0, 1)};  // up, down, left, right
    struct Case {
        int in, out;
        int middle;
    };
    // The twelve pairs are the sixteen combinations without the four that turn straight back.
    // Travel direction counts, not just shape: up then left gives 234 and right then down gives
    // 241, though both join the left and bottom edges.
    const std::vector<Case> cases = {
        {0, 0, 230}, {0, 2, 234}, {0, 3, 240}, {1, 1, 231}, {1, 3, 236}, {1, 2, 238},
        {2, 2, 232}, {2, 1, 235}, {2, 0, 239}, {3, 3, 233}, {3, 1, 241}, {3, 0, 237},
    };
    const IntCoord centre = at(4, 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.in) + " then " + std::to_string(k.out));
        // The board is reused, so the previous case's road has to go before the next is laid.
        for (GameItemData* c : logic->itemBook.page.items) c->layers.erase(ExploreRoad);
        Level::Route road;
        road.type = 2;
        // Starts one step before the centre. For in = 0 (up) that is (5, 4), so the first step
        // lands on (4, 4) and the second leaves it.
        road.originList = {centre - step[k.in]};
        road.offsetList = {step[k.in], step[k.out]};
        level.routes = {{1, road}};
        GameMapInitialLogic::initRoute(logic, &level);
        EXPECT_EQ(logic->getCell(centre)->layer(ExploreRoad)->kind, k.middle);
        EXPECT_EQ(logic->getCell(centre - step[k.in])->layer(ExploreRoad)->kind, ExploreRoad + k.in);
        // The last cell has no step leaving it, so it takes the direction of the step that reached
        // it.
        EXPECT_EQ(logic->getCell(centre + step[k.out])->layer(ExploreRoad)->kind, ExploreRoad + k.out);
    }
}

TEST_F(InitialBoardTest, RoadOffTheBoardSplitsIntoItsOnBoardParts) {
    build(LevelBuilder(5).board(plainRows(9, 9)));
    Level::Route road;
    road.type = 2;
    road.originList = {at(0, 7)};
    // The path runs (0, 7), (0, 8), (0, 9), (1, 9), (1, 8), (1, 7). The middle two are off the
    // board, which leaves one part running right and one running left.
    road.offsetList = {at(0, 1), at(0, 1), at(1, 0), at(0, -1), at(0, -1)};
    // Keeps its default type, which initRoute does not recognise, and should produce the one
    // message box.
    Level::Route unknown;
    level.routes = {{1, road}, {2, unknown}};
    // Cleared so that the count below covers this call alone.
    eng::test::clearMessageBoxes();
    GameMapInitialLogic::initRoute(logic, &level);
    EXPECT_EQ(cell(0, 7)->layer(ExploreRoad)->kind, ExploreRoad + TileSideRight);
    EXPECT_EQ(cell(0, 8)->layer(ExploreRoad)->kind, ExploreRoad + TileSideRight);
    EXPECT_EQ(cell(1, 8)->layer(ExploreRoad)->kind, ExploreRoad + TileSideLeft);
    EXPECT_EQ(cell(1, 7)->layer(ExploreRoad)->kind, ExploreRoad + TileSideLeft);
    // One step past the end of the path, so no road may be laid here.
    EXPECT_FALSE(cell(1, 6)->has(ExploreRoad));
    const auto boxes = eng::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "route type");
    EXPECT_EQ(boxes[0].text, "not find");
}

TEST_F(InitialBoardTest, PortalsAreNumberedAndLinkedBothWays) {
    // Has to exist before the build, which logs the skipped pair.
    eng::test::LogCapture capture;
    // [[column, row] of the entry, [column, row] of the exit]
    build(LevelBuilder(5)
              .board({"1+11 1 1", "1 1 1+12", "1+11 1 1"})
              .gameData("portals", "[[[0, 0], [2, 1]], [[0, 2], [12, 1]], [[0, 2], [2, 1]]]"));
    const GameItem* enter = cell(0, 0)->layer(PortalEnter);
    const GameItem* exit = cell(1, 2)->layer(PortalExit);
    // The JSON gives the column first while at() takes the row first, so the exit [2, 1] is at(1,
    // 2). The second pair names column 12 on a board three wide and is skipped.
    EXPECT_EQ(cell(0, 0)->getPortalExit(), at(1, 2));
    EXPECT_EQ(cell(2, 0)->getPortalExit(), at(1, 2));
    EXPECT_EQ(cell(1, 2)->getPortalEnter(), at(2, 0)) << "the later pair wins the shared exit";
    EXPECT_EQ(enter->tag, 1);
    EXPECT_EQ(cell(2, 0)->layer(PortalEnter)->tag, 3) << "numbers follow the list, skipped pairs included";
    // Pairs 1 and 3 share this exit, so it carries the number of the later one, in step with its
    // link back to (2, 0).
    EXPECT_EQ(exit->tag, 3);
    EXPECT_TRUE(capture.contains("portal 2"));
}

} // namespace
