/*
 * Checks how a level's JSON turns into board, targets, rules and errors, and how a table of levels
 * is read, replaced and compiled from a source document. Single-level tests chain LevelBuilder
 * calls into one entry, load it and compare the result, while table tests install a file and read
 * it through the LevelManager singleton. A Level decodes its board and targets on first access,
 * and load() puts the level number in front of the errors gathered. Input that can be tolerated is
 * dropped and at most logged, leaving the error text empty, so many tests check both the log and
 * the error.
 */
#include "board/model/Level.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/LevelManager.h"
#include "datapack/LevelsWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "support/LevelBuilder.h"
#include "SourceDir.h"

namespace {

using testsupport::LevelBuilder;
using testsupport::LevelFile;

// Gives each test a fresh engine and no LevelManager. The manager keeps the table it has once
// read, so an instance left by an earlier test would hide the file the next test installs.
class LevelTest : public ::testing::Test {
protected:
    // Clears state on the way in as well as on the way out, so a test does not depend on what ran
    // before this fixture.
    void SetUp() override {
        eng::resetForTests();
        LevelManager::destroyInstance();
    }
    // Runs in the reverse order of SetUp: the manager goes first, while the engine it was used
    // with is still as the test left it.
    void TearDown() override {
        LevelManager::destroyInstance();
        eng::resetForTests();
    }
};

// Maps target names to totals so that a test can compare the whole target list at once, whatever
// its order. A name that occurred twice would show only its last total, so checks on order or on
// the number of targets must use getTargets() directly.
std::map<std::string, int> totals(Level& level) {
    std::map<std::string, int> out;
    for (const GameTarget& t : level.getTargets()) out[t.name] = t.total;
    return out;
}

TEST_F(LevelTest, FixtureLevelReadsIntoItsDescription) {
    // In the board texts, "+" stacks kinds in one cell, ":" sets a colour and "." leaves a hole. A
    // target with total 0 is open, which means its total is counted from the board; 12 for "1_1"
    // and 5 for "4_8" are fixed by the file.
    Level level = LevelBuilder(7)
                      .board({"4+1 4+1 4+1 4+1 4+1 4+1 4+1 4+1 4+1",
                              "1   1+90 1+91 1   1   1   1   1   1",
                              "1   1   1   211 .   1   1   1+301 1",
                              "1   1   1   .   .   1   1   1   1",
                              "36  1   1   1   1   1   1   1   45",
                              "1   1   1   1   1   1   1   1   46",
                              "1   1   213 .   1   1   1   1   1",
                              "1   1   .   .   1   1:3 1   1   1",
                              "1   1   1   1   1   1   1   1   1"})
                      .colours(4)
                      .moves(25)
                      .seed(99)
                      .difficulty(2)
                      .target("1_1", 12)
                      .target("4_10", 0)
                      .target("5_7", 0)
                      .target("36", 0)
                      .target("5_8", 0)
                      .target("4_11", 0)
                      .target("4_8", 5)
                      .scores({1000, 2000, 3000})
                      .gameData("chargeBombEnergy", "6")
                      .load();
    EXPECT_EQ(level.error, "");
    EXPECT_TRUE(level.valid);
    EXPECT_EQ(level.number, 7);
    EXPECT_EQ(level.version, "1.0");
    EXPECT_EQ(level.colourCount, 4);
    EXPECT_EQ(level.moveLimit, 25);
    EXPECT_EQ(level.randomSeed, 99);
    EXPECT_EQ(level.difficulty, 2);
    EXPECT_EQ(level.batteryCharge, 6);
    EXPECT_EQ(level.modeName, "Order");

    GameTileBook& tiles = level.getTiles();
    // The size is checked, and the tile count asserted, before the at() calls that depend on a
    // full 9 by 9 board.
    EXPECT_EQ(tiles.size, IntSize(9, 9));
    ASSERT_EQ(tiles.tiles.size(), 81u);
    EXPECT_TRUE(tiles.at(0, 4)->hasAny(Producer));
    // Ice kinds follow each other from 90, so "1+91" in row 1, column 2 reads as Ice + 1.
    EXPECT_TRUE(tiles.at(1, 2)->hasAny(Ice + 1));
    EXPECT_FALSE(tiles.at(2, 4)->isCell());
    EXPECT_EQ(tiles.at(7, 5)->color, 3);

    // Open totals come from the board: ice 2, moss 1, poison 1, dig minerals 2,
    // rafflesia levels 1 + 3; totals the file gives stay.
    EXPECT_EQ(totals(level), (std::map<std::string, int>{{"1_1", 12}, {"4_10", 2}, {"5_7", 1}, {"36", 1},
                                                         {"5_8", 2}, {"4_11", 4}, {"4_8", 5}}));
    EXPECT_EQ(level.getTargets().get(Animal)->color, AnimalColor1);
    ASSERT_EQ(level.getScores().size(), 3u);
    EXPECT_EQ(level.getScores()[2], 3000);
}

TEST_F(LevelTest, ColourCounts) {
    // The value is raw JSON text placed in the game data. That is how the last case passes a
    // quoted "4", which is a JSON string and not a number, and so gives no colours. A 9 is cut to
    // the largest count, 6, without an error.
    struct Case {
        const char* value;  // null: no "numberOfColours"
        int count;
        bool error;
    } cases[] = {{"5", 5, false}, {"9", 6, false}, {"-1", 0, true}, {"0", 0, true}, {nullptr, 0, true},
                 {"\"4\"", 0, true}};
    LevelBuilder base;
    base.board({"1 1 1"}).target("1_1", 3);
    for (const Case& c : cases) {
        // Each case starts from a copy of the base, because overriding or omitting the key changes
        // the builder and would otherwise carry over into the next case.
        LevelBuilder b = base;
        if (c.value) {
            b.gameData("numberOfColours", c.value);
        } else {
            b.omit("numberOfColours");
        }
        Level level = b.load();
        EXPECT_EQ(level.colourCount, c.count) << (c.value ? c.value : "absent");
        // No colours would leave the board uncolourable: a level error, not a crash later.
        EXPECT_EQ(level.error, c.error ? "level:1 no colours;" : "") << (c.value ? c.value : "absent");
    }
}

TEST_F(LevelTest, ModesAndTargets) {
    // The file names no target here. "Dropdown" supplies "4_9" itself and takes its total from the
    // ingredients key, so it is 3 although the board holds a single 8.
    Level drop = LevelBuilder().mode("Dropdown").gameData("ingredients", "3").board({"1 8 1"}).load();
    EXPECT_EQ(drop.error, "");
    ASSERT_EQ(drop.getTargets().size(), 1u);
    EXPECT_EQ(drop.getTargets()[0].kind, Rabbit);
    EXPECT_EQ(drop.getTargets()[0].name, "4_9");
    EXPECT_EQ(drop.getTargets()[0].total, 3);
    EXPECT_EQ(drop.ingredients, 3);

    // A mode target the file already has is not added again; others go in front.
    Level dig = LevelBuilder().mode("DigMove").target("1_2", 4).target("5_8", 9).board({"45 1"}).load();
    ASSERT_EQ(dig.getTargets().size(), 2u);
    EXPECT_EQ(dig.getTargets()[1].total, 9);
    // The added ice target counts cells and not the strength of the ice: 90 and 92 are one each,
    // which makes 2.
    Level light = LevelBuilder().mode("Lightup").target("1_2", 4).board({"1+90 1+92"}).load();
    ASSERT_EQ(light.getTargets().size(), 2u);
    EXPECT_EQ(light.getTargets()[0].kind, Ice);
    EXPECT_EQ(light.getTargets()[0].total, 2);

    // Only "Dropdown" reads the ingredient keys.
    Level order = LevelBuilder().target("1_1", 1).gameData("ingredients", "3").load();
    EXPECT_EQ(order.ingredients, 0);

    // A mode that is not known adds no target, and with none in the file either the level cannot
    // be won, so both messages are joined into one error. A failed load() stays failed when it is
    // called again.
    Level foo = LevelBuilder(4).mode("Foo").board({"1 1"}).load();
    EXPECT_EQ(foo.error, "level:4 mode:Foo;no target");
    EXPECT_FALSE(foo.load());
    EXPECT_EQ(foo.error, "level:4 mode:Foo;no target");  // wrapped once only

    // The values are percentages. 60 and 50 make 110, more than there is to share out, so the
    // level gets an error.
    Level eggs = LevelBuilder().target("1_1", 1).gameData("eggList", R"([{"k":"1","v":60},{"k":"8","v":50}])").load();
    EXPECT_EQ(eggs.error, "level:1 egg drop probability allocate error");
    // An entry with 0 takes what the others leave: 100 - 30 = 70.
    Level shared = LevelBuilder().target("1_1", 1).gameData("eggList", R"([{"k":"1","v":30},{"k":"8","v":0}])").load();
    EXPECT_EQ(shared.error, "");
    ASSERT_EQ(shared.getEggDrops().size(), 2u);
    EXPECT_EQ(shared.getEggDrops()[1].percent, 70);
}

TEST_F(LevelTest, PartsDecodeOnceWithoutRepeatingErrors) {
    // level() hands over the Level without loading it, so the accessors below do the decoding. The
    // expected error lacks the "level:1 " prefix because only load() adds that.
    Level level = LevelBuilder().mode("Foo").level();
    EXPECT_TRUE(level.getTargets().empty());
    // The second call must return the stored empty list. Decoding again because the list is empty
    // would append the same error twice.
    EXPECT_TRUE(level.getTargets().empty());
    level.getTiles();
    EXPECT_EQ(level.error, "mode:Foo;no target");
}

TEST_F(LevelTest, Roosts) {
    // A plain number is taken as it is. For a list only the first text counts, read after its
    // underscore if it has one: "a_12" gives 12 and "b_3" is ignored, while "7" gives 7. Text
    // without digits, a number inside a list and a bare string give 0.
    struct Case {
        const char* json;
        int roosts;
    } cases[] = {{R"(["a_12", "b_3"])", 12}, {"[]", 0}, {"4", 4}, {R"(["7"])", 7}, {R"(["x_y"])", 0},
                 {R"([""])", 0}, {"[3]", 0}, {R"("5")", 0}};
    eng::test::LogCapture quiet;
    for (const Case& c : cases) {
        Level level = LevelBuilder().target("1_1", 1).gameData("roosts", c.json).load();
        EXPECT_EQ(level.roosts, c.roosts) << c.json;
    }
}

TEST_F(LevelTest, TileMapsArePaddedToAFullBoard) {
    // Seven rows of eight cells are short in both directions, so the checks below look at the last
    // real cell, one padded column and one padded row. Padding adds tiles that are no cells, so it
    // does not enlarge the playable board.
    std::vector<std::string> rows(7, "1 1 1 1 1 1 1 1");
    Level small = LevelBuilder().target("1_1", 1).board(rows).load();
    GameTileBook& tiles = small.getTiles();
    EXPECT_EQ(tiles.size, IntSize(9, 9));
    ASSERT_EQ(tiles.tiles.size(), 81u);
    EXPECT_TRUE(tiles.at(6, 7)->isCell());
    EXPECT_FALSE(tiles.at(6, 8)->isCell());
    EXPECT_FALSE(tiles.at(8, 0)->isCell());

    // A level without any tile map still gets a full set of 81 tiles, none of them in use, so code
    // that walks the board needs no special case for it.
    Level none = LevelBuilder().target("1_1", 1).load();
    EXPECT_EQ(none.getTiles().size, IntSize(9, 9));
    EXPECT_EQ(none.getTiles().numbersOfUsed(), 0);

    // A 10-wide board keeps its width.
    Level wide = LevelBuilder().target("1_1", 1).board({"1 1 1 1 1 1 1 1 1 36"}).load();
    EXPECT_EQ(wide.getTiles().size, IntSize(10, 9));
    EXPECT_TRUE(wide.getTiles().at(0, 9)->hasAny(Poison));
}

TEST_F(LevelTest, RaggedTileMapRowsKeepTheirCellsInPlace) {
    const std::string two = datapack::cellSetText({Animal});
    const std::string moss = datapack::cellSetText({Animal, Moss});
    // Row 0 is short, row 1 longer than 9: every row takes the widest length.
    const std::string map = "[[\"" + two + "\"],[" + std::string(10, ' ') + "\"" + two + "\",\"" + two + "\",\"" +
                            two + "\",\"" + two + "\",\"" + two + "\",\"" + two + "\",\"" + two + "\",\"" + two +
                            "\",\"" + two + "\",\"" + two + "\",\"" + moss + "\"],[\"" + moss + "\"]]";
    eng::test::LogCapture log;
    Level level = LevelBuilder().target("5_7", 0).gameData("tileMap", map).load();
    // Unequal rows are repaired and logged, not treated as a level error, so such a level stays
    // playable.
    EXPECT_EQ(level.error, "");
    EXPECT_TRUE(log.contains("unequal length"));
    GameTileBook& tiles = level.getTiles();
    EXPECT_EQ(tiles.size, IntSize(11, 9));
    // 11 columns by 9 rows make 99 tiles. If the short rows were not filled to the common width,
    // the cells of later rows would slide out of place, which the moss checks in rows 1 and 2
    // would show.
    ASSERT_EQ(tiles.tiles.size(), 99u);
    EXPECT_TRUE(tiles.at(0, 0)->isCell());
    EXPECT_FALSE(tiles.at(0, 1)->isCell());
    EXPECT_TRUE(tiles.at(1, 10)->hasAny(Moss));
    EXPECT_TRUE(tiles.at(2, 0)->hasAny(Moss));
    EXPECT_FALSE(tiles.at(2, 1)->isCell());
    EXPECT_EQ(level.getTargets()[0].total, 2);
    // 1 + 11 + 1 cells come from the file; the filler adds none.
    EXPECT_EQ(tiles.numbersOfUsed(), 13);
}

TEST_F(LevelTest, TileMapsPastTheLimitsAreCutWithAnError) {
    // Builds one row three cells wider than the limit and uses it twice. The extra cells are cut
    // off and the error set, but the board that remains can still be read, with its height padded
    // to 9 as usual.
    std::string row = "[";
    for (int c = 0; c < Level::kMaxColumns + 3; ++c) row += c ? ",\"2\"" : "\"2\"";
    row += "]";
    Level level = LevelBuilder().target("1_1", 1).gameData("tileMap", "[" + row + "," + row + "]").load();
    EXPECT_EQ(level.getTiles().size, IntSize(Level::kMaxColumns, 9));
    EXPECT_EQ(level.error, "level:1 tileMap larger than 64x256;");

    // Cells that are no texts read as no cell; rows that are no lists as empty rows.
    eng::test::LogCapture quiet;
    // Bad entries keep their place: the 7 still takes up row 1, so the last list lands in row 2,
    // and the number 2 still takes up column 0, so the text "2" lands in column 1.
    Level odd = LevelBuilder().target("1_1", 1).gameData("tileMap", R"([[2, "2", null], 7, ["2"]])").load();
    EXPECT_EQ(odd.error, "");
    EXPECT_FALSE(odd.getTiles().at(0, 0)->isCell());
    EXPECT_TRUE(odd.getTiles().at(0, 1)->isCell());
    EXPECT_FALSE(odd.getTiles().at(1, 0)->isCell());
    EXPECT_TRUE(odd.getTiles().at(2, 0)->isCell());
}

TEST_F(LevelTest, SpecialMapSetsColoursAndSpecials) {
    // 2^2 | 2^7: colour 2, row line; 2^4 | 2^10: colour 4, colour bomb; 2^11: old butterfly.
    Level level = LevelBuilder()
                      .target("1_1", 1)
                      .board({"1 1 1", "1 1 1"})
                      .gameData("specialAnimalMap", "[[132, 1040, 0], [2048, 4110, 8]]")
                      .load();
    GameTileBook& tiles = level.getTiles();
    EXPECT_TRUE(tiles.at(0, 0)->hasAny(Missile));
    // A special takes the place of the plain piece, so the tile no longer counts as Animal.
    EXPECT_FALSE(tiles.at(0, 0)->hasAny(Animal));
    EXPECT_EQ(tiles.at(0, 0)->color, 2);
    EXPECT_TRUE(tiles.at(0, 1)->hasAny(Bird));
    EXPECT_EQ(tiles.at(0, 1)->color, 4);
    EXPECT_TRUE(tiles.at(1, 0)->hasAny(Butterfly));
    // Only the low 12 bits count: 4110 is 2^12 + 14, colour 1 and no special.
    EXPECT_EQ(tiles.at(1, 1)->color, 1);
    EXPECT_TRUE(tiles.at(1, 1)->hasAny(Animal));
    EXPECT_EQ(tiles.at(1, 2)->color, 3);
    // The old butterfly bit still produces a butterfly, but it also marks the level with an error
    // naming the row and column.
    EXPECT_EQ(level.error, "level:1 old butterfly:{r:1,c:0};");
}

TEST_F(LevelTest, SpecialMapValuesNamingNoOneSpecialKindAreIgnored) {
    struct Case {
        int value;
        TileConst special;  // None: a plain piece
        int colour;
    };
    const Case cases[] = {
        {4095, None, 0},                  // every bit
        {384, None, 0},                   // row and column line
        {2176 | 4, None, 0},              // row line and old butterfly, colour 2
        {(1 << 9) | (1 << 10), None, 0},  // wrap and colour bomb
        {132, Missile, 2},                // one kind: kept
        {8, None, 3},                     // a colour alone: kept
    };
    std::string row;
    std::string map = "[[";
    // Builds a one-row board and a map of the same width, so that case i sits in column i and the
    // checks below can find it by index.
    for (size_t i = 0; i < std::size(cases); ++i) {
        row += i ? " 1" : "1";
        map += (i ? "," : "") + std::to_string(cases[i].value);
    }
    map += "]]";
    eng::test::LogCapture log;
    Level level = LevelBuilder().target("1_1", 1).board({row}).gameData("specialAnimalMap", map).load();
    GameTileBook& tiles = level.getTiles();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.value);
        const GameTile* tile = tiles.at(0, int(i));
        EXPECT_EQ(tile->color, c.colour);
        // For a case with None the comparison is false for every kind listed, so one line checks
        // both that the right special is present and that no other one is.
        for (TileConst k : {Missile, MissileColumn, Wrap, Bird, Butterfly}) EXPECT_EQ(tile->hasAny(k), k == c.special);
        EXPECT_EQ(tile->hasAny(Animal), c.special == None);
    }
    // Dropped values are counted and reported in one log line: the first four cases here, while
    // 132 and 8 are accepted.
    EXPECT_TRUE(log.contains("Level 1: 4 specialAnimalMap values naming no one special kind ignored"));
    EXPECT_EQ(level.error, "") << "a dropped butterfly bit is no old butterfly";
}

TEST_F(LevelTest, SpecialMapsLargerThanTheBoardAreIgnoredOutside) {
    // A 12 by 12 map of sixes overhangs the 9 by 9 board on two sides. Both maps use it, since
    // each has its own rule about where entries apply.
    std::string big = "[";
    for (int r = 0; r < 12; ++r) {
        big += r ? ",[" : "[";
        for (int c = 0; c < 12; ++c) big += c ? ",6" : "6";
        big += "]";
    }
    big += "]";
    eng::test::LogCapture log;
    Level level = LevelBuilder()
                      .mode("seaOrder")
                      .target("1_1", 1)
                      .board({"1 1 1", "1 . 1"})
                      .gameData("specialAnimalMap", big)
                      .gameData("seaAnimalMap", big)
                      .load();
    GameTileBook& tiles = level.getTiles();
    EXPECT_EQ(tiles.size, IntSize(9, 9));
    // The special map reaches every tile of the padded board, even one that is no cell. 6 is 2 +
    // 4, so the lower colour, 1, is used.
    EXPECT_EQ(tiles.at(8, 8)->color, 1);
    // Value 6 is the first part of the 3 by 3 element (260), on board cells only.
    EXPECT_TRUE(tiles.at(0, 0)->hasAny(Tarot));
    EXPECT_FALSE(tiles.at(1, 1)->hasAny(Tarot));
    EXPECT_FALSE(tiles.at(5, 5)->hasAny(Tarot));
    // Six positions are given and one of them is a hole, which leaves five parts.
    EXPECT_EQ(level.getTargets().get(Tarot)->total, 5);
    EXPECT_TRUE(log.contains("specialAnimalMap entries outside the tile map ignored"));
    EXPECT_TRUE(log.contains("seaAnimalMap entries off the board ignored"));
}

TEST_F(LevelTest, SeaMapPartsAndGoldFloors) {
    Level sea = LevelBuilder()
                    .mode("seaOrder")
                    .board({"1 1 1", "1 1 1", "1 1 1"})
                    .gameData("seaAnimalMap", "[[1, 2, 3], [4, 5, 6], [7, 8, 9]]")
                    .load();
    // The values 1 to 9 do not map to consecutive kinds, so the whole table is spelled out. Each
    // value gives a different part within 260 to 268, with 6 giving the first.
    const int expected[3][3] = {{261, 263, 265}, {267, 268, 260}, {262, 264, 266}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(sea.getTiles().at(r, c)->getAny(Tarot, Tarot + 8), expected[r][c]);
    // The file's total is replaced by the parts on the board.
    EXPECT_EQ(sea.getTargets().get(Tarot)->total, 9);
    // Without a 260 target the sea map is not read.
    Level plain = LevelBuilder().target("1_1", 1).board({"1"}).gameData("seaAnimalMap", "[[1]]").load();
    // The whole range of nine kinds is searched, because value 1 would show up as 261 and not as
    // Tarot itself.
    EXPECT_FALSE(plain.getTiles().at(0, 0)->hasAny(Tarot, Tarot + 8));

    // An open "4_7" target counts the cells that can still turn golden. Only the five plain ones
    // do here: one in row 0, one in row 1 and three in row 2.
    Level gold = LevelBuilder()
                     .target("4_7", 0)
                     .board({"1 1+107 51 85 320", "1+103 86+107 150+51 1 .", "1+111 1+121 1 1 1"})
                     .load();
    GameTileBook& tiles = gold.getTiles();
    EXPECT_TRUE(tiles.at(0, 1)->hasAny(GoldFloor));
    EXPECT_TRUE(tiles.at(0, 4)->hasAny(GoldFloor));
    // 86 and 150 take no gold, so the 107 and 51 stacked with them leave no golden floor. Such
    // cells are subtracted once, as blocked, and not a second time as golden.
    EXPECT_FALSE(tiles.at(1, 1)->hasAny(GoldFloor));
    EXPECT_FALSE(tiles.at(1, 2)->hasAny(GoldFloor));
    // 14 positions, 5 golden already, 4 floors that take no gold (86, 150, 111, 121).
    EXPECT_EQ(gold.getTargets()[0].total, 14 - 5 - 4);
}

TEST_F(LevelTest, RafflesiaAndIngredientTotals) {
    Level level = LevelBuilder()
                      .mode("Dropdown")
                      .gameData("ingredients", "2")
                      .target("4_11", 0)
                      .board({"211 . 216 .", ". . . ."})
                      .load();
    // A rafflesia counts by its level, where 211 is level 1 and 216 level 6. The ingredient target
    // comes from the mode, as the file does not list it.
    EXPECT_EQ(totals(level), (std::map<std::string, int>{{"4_9", 2}, {"4_11", 1 + 6}}));
}

TEST_F(LevelTest, Portals) {
    // A JSON pair is column first, while IntCoord is row first: [2, 5] becomes (5, 2, 0). The
    // second worm hole has an end with one number, so the valid third one is lost as well, but the
    // portals key is read in full.
    Level level = LevelBuilder()
                      .target("1_1", 1)
                      .gameData("portals", "[[[2, 5], [7, 1]], [[1, 1], [2, 2]]]")
                      .gameData("wormHoles", "[[[0, 0], [1, 0]], [[3], [4, 4]], [[5, 5], [6, 6]]]")
                      .gameData("hidePortals", "{}")
                      .load();
    const std::vector<GamePortal>& portals = level.getPortals();
    ASSERT_EQ(portals.size(), 3u);
    // Worm holes come first; a malformed element ends that key's list.
    EXPECT_EQ(portals[0].enter, GamePortal::End(WormHole, IntCoord(0, 0, 0)));
    EXPECT_EQ(portals[0].exit, GamePortal::End(TileConst(WormHole + 1), IntCoord(0, 1, 0)));
    EXPECT_EQ(portals[1].enter, GamePortal::End(PortalEnter, IntCoord(5, 2, 0)));
    EXPECT_EQ(portals[1].exit, GamePortal::End(PortalExit, IntCoord(1, 7, 0)));
    EXPECT_EQ(portals[2].enter.second, IntCoord(1, 1, 0));
}

TEST_F(LevelTest, PortalsThatFeedThemselvesAreALevelError) {
    // Each board is two columns by four rows, with "/" between rows. A loop exists when a piece
    // leaving an exit falls onto an entrance that leads back to that exit: from (row 3, column 0)
    // to (row 0, column 0) it falls three rows and enters again.
    struct Case {
        const char* name;
        const char* key;
        const char* portals;
        const char* board;
        bool loop;
    };
    const Case cases[] = {
        {"one column", "portals", "[[[0, 3], [0, 0]]]", "1 1/1 1/1 1/1 1", true},
        {"two columns", "portals", "[[[0, 3], [1, 0]], [[1, 3], [0, 0]]]", "1 1/1 1/1 1/1 1", true},
        {"hidden", "hidePortals", "[[[1, 3], [1, 1]]]", "1 1/1 1/1 1/1 1", true},
        {"a way out", "portals", "[[[0, 3], [1, 0]]]", "1 1/1 1/1 1/1 1", false},
        {"a hole on the way", "portals", "[[[0, 3], [0, 0]]]", "1 1/1 1/. 1/1 1", false},
        {"worm holes do not fall", "wormHoles", "[[[0, 3], [0, 0]]]", "1 1/1 1/1 1/1 1", false},
    };
    for (const Case& c : cases) {
        Level level = LevelBuilder().board(c.board).target("1_1", 1).gameData(c.key, c.portals).load();
        // Searches for the phrase instead of comparing the whole error, so the cases depend only
        // on whether a loop was found and not on the wording around it.
        EXPECT_EQ(level.error.find("portal loop") != std::string::npos, c.loop) << c.name << ": " << level.error;
    }
}

TEST_F(LevelTest, RulesRoutesAndAdjustments) {
    // One level carries the optional rule lists together, with gaps and wrong types mixed in, to
    // show which entries fall back to a default and which are dropped.
    Level level = LevelBuilder()
                      .target("1_1", 1)
                      .gameData("dropRules", R"([{"thresholdSteps": 3, "itemID": 13, "maxNum": 2}, {"dropNum": 4}])")
                      .gameData("cannonRules", R"({"2": {"PRDatas": [{"k": "1_3", "v": 0.5}, {"k": "8_0", "v": 1}],
                                                        "PFData": {"kList": ["13_0", "1_2_x"], "loop": 2},
                                                        "KPDatas": [{"k": "8_0", "minOnBoard": 1, "expects": "a"}]}})")
                      .gameData("routes", R"({"1": {"type": 3, "step": 2, "reverse": true,
                                                   "originList": [{"row": 1, "col": 2}],
                                                   "offsetList": [{"row": 0, "col": 1}, {"row": 1, "col": 0},
                                                                  {"row": 0, "col": -1}, {"row": -1, "col": 0}]},
                                             "4": {"type": 2, "offsetList": [{"row": 0, "col": 1}]}})")
                      .gameData("adjustList", R"([{"k": 1, "v": 2}, {"k": 3, "v": 2}, {"k": 5, "v": 1},
                                                  {"k": 99, "v": 1}, {"k": 2, "v": -1}, {"k": "1", "v": 1}])")
                      .gameData("rewardTargets", "[1, 2, 3]")
                      .gameData("streakBounes", "[5, \"x\"]")
                      .load();
    ASSERT_EQ(level.dropRules.size(), 2u);
    EXPECT_EQ(level.dropRules[0].thresholdSteps, 3);
    EXPECT_EQ(level.dropRules[0].itemID, 13);
    // The first rule does not give dropNum, so this is the default of 1, not 0.
    EXPECT_EQ(level.dropRules[0].dropNum, 1);
    EXPECT_EQ(level.dropRules[1].dropNum, 4);

    ASSERT_EQ(level.cannonRules.count(2), 1u);
    const Level::CannonRule& cannon = level.cannonRules[2];
    ASSERT_EQ(cannon.PRDatas.size(), 2u);
    EXPECT_EQ(cannon.PRDatas[0].k, (std::vector<int32_t>{1, 3}));
    EXPECT_FLOAT_EQ(cannon.PRDatas[0].v, 0.5f);
    EXPECT_FLOAT_EQ(cannon.PRDatas[1].v, 0.f);  // an integer is no float
    // Texts are split at underscores, and a part that is no number becomes 0: "1_2_x" gives 1, 2,
    // 0 and keeps its length of three.
    EXPECT_EQ(cannon.PFData.kList, (std::vector<std::vector<int32_t>>{{13, 0}, {1, 2, 0}}));
    EXPECT_EQ(cannon.PFData.loop, 2);
    ASSERT_EQ(cannon.KPDatas.size(), 1u);
    EXPECT_EQ(cannon.KPDatas[0].minOnBoard, 1);
    EXPECT_EQ(cannon.KPDatas[0].expects, "a");

    ASSERT_EQ(level.routes.size(), 2u);
    EXPECT_EQ(level.routes[1].type, 3);
    EXPECT_TRUE(level.routes[1].reverse);
    EXPECT_EQ(level.routes[1].originList, std::vector<IntCoord>{IntCoord(1, 2, 0)});
    // A route is a cycle when its offsets add up to nothing: right, down, left and up lead back to
    // the start. Route 4 makes one step to the right and ends elsewhere.
    EXPECT_TRUE(level.routes[1].isCycle());
    EXPECT_FALSE(level.routes[4].isCycle());

    // Entries are grouped by v, and their k values 1, 3 and 5 come out as 5, 7 and 9. The last
    // three entries are skipped one by one, for a k out of range, a negative v and a k that is
    // text, without harming the others.
    EXPECT_EQ(level.adjust, (std::map<uint32_t, std::set<int32_t>>{{1, {9}}, {2, {5, 7}}}));
    EXPECT_EQ(level.rewardTargets, (std::vector<int32_t>{1, 2, 3}));
    // One element of the wrong type empties the whole list, so the leading 5 is not kept. This
    // differs from adjustList, which skips only the bad entries.
    EXPECT_TRUE(level.streakBonus.empty());
}

TEST_F(LevelTest, RecordMapsFailAsAWhole) {
    // Each map or list holds one good record and one bad one: a key that is no number, an origin
    // without a column, and a 5 where an object belongs. The good record is discarded too, so half
    // a rule set is never applied, and the level error stays empty.
    Level level = LevelBuilder()
                      .target("1_1", 1)
                      .gameData("cannonRules", R"({"1": {}, "two": {}})")
                      .gameData("routes", R"({"1": {"type": 3}, "2": {"originList": [{"row": 1}]}})")
                      .gameData("dropRules", R"([{"ruleType": 1}, 5])")
                      .load();
    EXPECT_TRUE(level.cannonRules.empty());
    EXPECT_TRUE(level.routes.empty());
    EXPECT_TRUE(level.dropRules.empty());
    EXPECT_EQ(level.error, "");
}

// ---- the level table ----

TEST_F(LevelTest, TableKeepsTheFirstOfEachNumber) {
    // Only 12 and 3 survive. The second 12 is a duplicate and is passed over; the four raw
    // elements lack a whole-number level or its game data and are the four that the log counts.
    LevelFile file;
    file.add(LevelBuilder(12).target("1_1", 5).moves(10))
        .add(LevelBuilder(12).target("1_1", 5).moves(99))
        .addRaw(R"({"totalLevel": 13})")
        .addRaw(R"({"gameData": {}})")
        .addRaw(R"({"totalLevel": "14", "gameData": {}})")
        .addRaw("7")
        .add(LevelBuilder(3).target("1_2", 5));
    eng::test::LogCapture log;
    LevelManager* manager = file.load();
    EXPECT_EQ(manager->size(), 2u);
    EXPECT_TRUE(log.contains("4 elements without"));
    ASSERT_NE(manager->get(12), nullptr);
    ASSERT_TRUE(manager->get(12)->load());
    EXPECT_EQ(manager->get(12)->moveLimit, 10);
    EXPECT_EQ(manager->get(13), nullptr);
    // An element without a number must not end up in the table under 0.
    EXPECT_EQ(manager->get(0), nullptr);

    // A level from the server replaces the built-in one for the rest of the run.
    EXPECT_TRUE(manager->replaceLevel("2.5", LevelBuilder(12).target("1_1", 5).moves(30).entry()));
    Level* replaced = manager->get(12);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->version, "2.5");
    ASSERT_TRUE(replaced->load());
    EXPECT_EQ(replaced->moveLimit, 30);
    // A number not yet in the table is added, so replacement also serves for new levels.
    EXPECT_TRUE(manager->replaceLevel("1.1", LevelBuilder(40).target("1_1", 5).entry()));
    EXPECT_NE(manager->get(40), nullptr);

    // A refused entry returns false and changes nothing: level 12 keeps version "2.5".
    EXPECT_FALSE(manager->replaceLevel("3", "{\"totalLevel\": 12}"));
    EXPECT_FALSE(manager->replaceLevel("3", "not json"));
    EXPECT_EQ(manager->get(12)->version, "2.5");

    // Read once: a second call keeps the table, replacements included.
    LevelFile().add(LevelBuilder(1).target("1_1", 1)).install();
    EXPECT_TRUE(manager->initialize());
    EXPECT_EQ(manager->get(1), nullptr);
    EXPECT_EQ(manager->get(12)->version, "2.5");
}

TEST_F(LevelTest, MissingOrMalformedFilesAreLogged) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        const char* logged;
    } cases[] = {
        {"no file", nullptr, "missing or empty"},
        {"empty file", "", "missing or empty"},
        {"not JSON", "[{\"totalLevel\": 1,", "is not a JSON list of levels"},
        {"not a list", "{\"totalLevel\": 1, \"gameData\": {}}", "is not a JSON list of levels"},
    };
    for (const Case& c : cases) {
        // Starts each case with a new manager, so that the result comes from the file set up here
        // and not from the case before.
        LevelManager::destroyInstance();
        // An empty text is not null: the second case installs a file with no content, while the
        // first puts in a file source that holds no files.
        if (c.text) {
            LevelFile::installText(c.text);
        } else {
            auto memory = std::make_shared<eng::MemoryFileSource>();
            eng::FileUtils::instance()->setFileSource(memory);
        }
        eng::test::LogCapture log;
        EXPECT_FALSE(LevelManager::getInstance()->initialize()) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
        EXPECT_EQ(LevelManager::getInstance()->size(), 0u) << c.what;
        EXPECT_EQ(LevelManager::getInstance()->get(1), nullptr) << c.what;
    }
}

TEST_F(LevelTest, BuilderRefusesWhatTheWriterCannotSay) {
    struct Case {
        std::vector<std::string> rows;
        const char* error;
    } cases[] = {
        {{"1 1", "1"}, "board row 1 has 1 cells, the first row 2"},
        {{"1 400"}, "\"400\" is no kind from 1 to 336"},
        {{"1:7"}, "the colour after \":\" must be 1 to 6"},
        {{"#12a"}, "must be # and decimal digits"},
        {{"Q"}, "\"Q\" is no kind"},
    };
    for (const Case& c : cases) {
        // The builder itself accepts these rows; the refusal comes when the writer turns its
        // source into an entry. Only part of the message is compared, as it may also say where the
        // cell stands.
        LevelBuilder b;
        b.board(c.rows);
        std::string out, error;
        EXPECT_FALSE(datapack::levelEntryFromJson(b.source(), out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string out, error;
    // These two go through the document form, since a number used twice can only be seen across
    // levels. Misspelled keys are refused instead of ignored, so "colour" for "colours" cannot
    // silently leave a level without its colours.
    EXPECT_FALSE(datapack::levelsFromJson(
        R"({"format": "levels", "levels": [{"level": 1}, {"level": 1}]})", out, error));
    EXPECT_EQ(error, "level 1: the number is used twice");
    EXPECT_FALSE(
        datapack::levelsFromJson(R"({"format": "levels", "levels": [{"level": 1, "colour": 3}]})", out, error));
    EXPECT_EQ(error, "level 1: unknown key \"colour\"");
}

TEST_F(LevelTest, SourceDocumentCompilesToALevelFile) {
    // The two levels use different spellings for the same things: targets as objects or pairs, the
    // board as one text or a list of rows, spawners as "top" or as explicit cells. "omit" removes
    // a key from the finished entry even though "moves" supplied it.
    const std::string source = R"({"format": "levels", "levels": [
        {"level": 2, "colours": 4, "moves": 12, "seed": 5, "targets": [{"k": "4_10", "v": 0}],
         "legend": {"I": "1+91"}, "board": "I I:2 1 / 1 . 6", "spawners": "top"},
        {"level": 1, "colours": 3, "moves": 9, "targets": [["1_3", 4]], "board": ["1 1 1"], "spawners": [[0, 1]],
         "omit": ["moveLimit"]}]})";
    const std::string path = eng::FileUtils::instance()->getWritablePath() + "out/data/levels.json";
    std::string error;
    ASSERT_TRUE(datapack::compileLevelsSource(source, path, error)) << error;

    // Feeds the compiled text back through the normal loading path, so the writer and the reader
    // are checked against each other.
    LevelFile::installText(eng::FileUtils::instance()->readText(path));
    LevelManager* manager = LevelManager::getInstance();
    ASSERT_TRUE(manager->initialize());
    ASSERT_EQ(manager->size(), 2u);
    Level* two = manager->get(2);
    // The message tests the pointer again, because the assertion also fails when level 2 is not in
    // the table at all.
    ASSERT_TRUE(two && two->load()) << (two ? two->error : "");
    const GameTileBook& tiles = two->getTiles();
    // "I" stands for "1+91", and "top" adds the producer, which makes three kinds in this cell.
    EXPECT_EQ(tiles.at(0, 0)->getEach(1, 336), (std::set<TileConst>{Animal, Producer, TileConst(Ice + 1)}));
    EXPECT_EQ(tiles.at(0, 1)->color, 2);
    // The spawner goes on the topmost board cell of each column.
    EXPECT_TRUE(tiles.at(0, 2)->hasAny(Producer));
    EXPECT_FALSE(tiles.at(1, 2)->hasAny(Producer));
    EXPECT_TRUE(tiles.at(1, 2)->isCell());
    EXPECT_EQ(tiles.at(1, 2)->getEach(1, 336), (std::set<TileConst>{Background}));
    // The open total is counted from the compiled board: both "I" cells in row 0 have ice, and the
    // colour on the second makes no difference.
    EXPECT_EQ(two->getTargets()[0].total, 2);

    Level* one = manager->get(1);
    ASSERT_TRUE(one && one->load());
    EXPECT_EQ(one->moveLimit, 0);
    EXPECT_FALSE(one->getTiles().at(0, 0)->hasAny(Producer));
    // A spawner pair is row first, so [0, 1] is row 0, column 1. The pairs in the portal keys run
    // the other way.
    EXPECT_TRUE(one->getTiles().at(0, 1)->hasAny(Producer));
}

// The demo level file ships as is: every level must load cleanly.
TEST_F(LevelTest, DemoLevelsLoadWithoutErrors) {
    // The path is built from the source directory, so the test does not depend on the folder it is
    // started from.
    const std::filesystem::path path =
        std::filesystem::path(GAME_SOURCE_DIR "/tests/board") / "../../assets/demo/data/levels.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    // The extra brackets around the first iterator are needed: without them the line would declare
    // a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LevelFile::installText(text);
    eng::test::LogCapture log;
    LevelManager* manager = LevelManager::getInstance();
    ASSERT_TRUE(manager->initialize());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().text;
    ASSERT_GE(manager->size(), 1u);

    std::set<TileConst> kinds;
    // The numbers must run from 1 without gaps, in the order the table is walked.
    int expectedNumber = 1;
    for (const auto& entry : manager->levels()) {
        // Works on a copy, since load() changes the level and the table entry is only reachable as
        // const here.
        Level level = entry.second;
        EXPECT_EQ(entry.first, expectedNumber++);
        EXPECT_TRUE(level.load()) << level.error;
        EXPECT_NE(level.randomSeed, 0) << "level " << entry.first;
        EXPECT_GT(level.moveLimit, 0) << "level " << entry.first;
        const GameTileBook& tiles = level.getTiles();
        // Every column that has board cells has a spawner on its topmost one.
        for (int c = 0; c < tiles.size.width; ++c) {
            for (int r = 0; r < tiles.size.height; ++r) {
                const GameTile* t = tiles.at(r, c);
                // Skips holes from the top down. The break after the first cell limits the check
                // to that one, and a column made up of holes passes unchecked.
                if (!t->isCell()) continue;
                EXPECT_TRUE(t->hasAny(Producer)) << "level " << entry.first << " column " << c;
                break;
            }
        }
        for (const GameTarget& t : level.getTargets()) {
            EXPECT_GT(t.total, 0) << "level " << entry.first << " target " << t.name;
            kinds.insert(t.kind);
        }
    }
    // Between them the demo levels ask for every kind of target there is.
    for (const auto& key : GameTargetBook::KEY) {
        // Keys mapped to None have no kind to look for, so no demo level can be asked to cover
        // them.
        if (key.second.first == None) continue;
        EXPECT_TRUE(kinds.count(key.second.first)) << "no demo target " << key.first;
    }
}

} // namespace
