/*
 * Checks the path from a cell's text to a playable board cell. Kind lists are turned into decimal
 * text by the level writer and parsed back into a GameTile, so most tests exercise writer and
 * parser together. A tile is then queried directly, placed in a GameTileBook for counts and
 * lookups by position, or handed to GameItemData::initByConfig, which picks the item and its
 * layers. The last part compares what the cell predicates answer for such built cells. Colour
 * travels apart from the text and is set on the tile before the cell is built.
 */
#include "board/model/GameTile.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/GameItemData.h"
#include "board/model/GameTileBook.h"
#include "datapack/LevelsWriter.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

// Collects the kinds from 1 upwards. Kind 0 is left out because it marks the lack of a cell, so a
// tile read from "1" gives an empty set here although isCell() is true.
std::set<int> kindsOf(const GameTile& t) {
    std::set<int> out;
    for (TileConst k : t.getEach(1, GameTile::kKinds - 1)) out.insert(k);
    return out;
}

// Goes through the writer's text rather than setting kinds directly, so a fault in either the
// writer or the parser shows up in the tests that use this helper.
GameTile tileOf(const std::vector<int>& kinds) {
    return GameTile(datapack::cellSetText(kinds));
}

// Resets the engine on both sides of a test, so state left by an earlier test cannot leak in and
// nothing set here leaks out.
class CellSetTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

TEST_F(CellSetTest, TextsDecodeToKindSets) {
    struct Case {
        std::string text;
        bool isCell;
        std::set<int> kinds;
    } cases[] = {
        {"", false, {}},
        {"0", false, {}},
        // Bit 0 alone: a board cell with nothing but its background.
        {"1", true, {}},
        {"2", true, {1}},
        {"3", true, {1}},
        // Early ice spellings become ice levels 1 to 3.
        {"4", true, {Ice}},
        {"8", true, {Ice + 1}},
        {"536870912", true, {Ice + 2}},
        {"12", true, {Ice, Ice + 1}},
        {"72057594037927938", true, {Animal, Wrap}},
        {"139984046386112763159840142535527767382602843577165595931249318810236991948760059086304843329475444738",
         true,
         {Animal, 336}},
        // Kinds past 336 name nothing; only the low bits count.
        {"279968092772225526319680285071055534765205687154331191862498637620473983897520118172609686658950889472",
         false,
         {}},
        {"2348542582773833227889480596789337027375682548908319870707290971532209025114608443463698998384768703031934978",
         true,
         {Animal}},
        // Reading stops at the first non-digit.
        {"12abc", true, {Ice, Ice + 1}},
        {" 2", false, {}},
        {"-2", false, {}},
    };
    // The text is one decimal number whose set bits name the kinds. "12" is 8 + 4, so bits 2 and 3
    // are set and give Ice and Ice + 1; 72057594037927938 is 2^56 + 2 and gives Wrap and Animal.
    // These numbers outgrow 64 bits, which is why the cases are kept as strings.
    for (const Case& c : cases) {
        GameTile t(c.text);
        EXPECT_EQ(t.isCell(), c.isCell) << '"' << c.text << '"';
        EXPECT_EQ(kindsOf(t), c.kinds) << '"' << c.text << '"';
        // Kind 0 is answered as the opposite of isCell, not as a plain bit test: "1" has bit 0 set
        // yet hasAny(0) is false, while "0" has no bits and hasAny(0) is true.
        EXPECT_EQ(t.hasAny(0), !c.isCell) << '"' << c.text << '"';
        // The text carries no colour, so a freshly parsed tile must start at 0.
        EXPECT_EQ(t.color, 0);
    }
}

TEST_F(CellSetTest, OverlongTextIsNoCellAndLogged) {
    // The capture has to exist before the tile is built, or a message logged while parsing would
    // be missed.
    eng::test::LogCapture log;
    // One character past the limit, and made of digits only, so the length alone is the reason for
    // refusal. A single "2" reads as a valid cell.
    GameTile t(std::string(GameTile::kMaxTextLength + 1, '2'));
    EXPECT_FALSE(t.isCell());
    EXPECT_TRUE(log.contains("no cell"));
}

TEST_F(CellSetTest, WriterTextsReadBackAsTheSameKinds) {
    const std::vector<std::vector<int>> sets = {
        {Animal},
        {Producer, Animal, Ice + 4},
        {Background},
        {Rafflesia + 2, Chest + 3, FenceRight + 2, CrystalBottleAim},
        {14, 15, 16, 30, 44, 45, 59, 60, 74, 75, 89, 90},  // around the 15-bit element edges
        {336},
    };
    for (const auto& kinds : sets) {
        const std::string text = datapack::cellSetText(kinds);
        GameTile t(text);
        // Compared as sets because the lists above are not sorted; the order in which kinds are
        // given to the writer does not matter to the result.
        EXPECT_EQ(kindsOf(t), std::set<int>(kinds.begin(), kinds.end())) << text;
        // Writing the tile again must give the same text, so the writer and toString have to agree
        // on one spelling for a set.
        EXPECT_EQ(t.toString(), text);
    }
    EXPECT_EQ(GameTile().toString(), "0");
    EXPECT_EQ(GameTile("1").toString(), "1");
    // toString gives the settled spelling, not the text that was read. "3" is bits 0 and 1; once a
    // kind is present the background-only bit 0 is dropped, leaving "2". Likewise the early ice
    // spelling "4" comes out as the writer's own text for Ice. Only a tile with nothing else keeps
    // "1".
    EXPECT_EQ(GameTile("3").toString(), "2");
    EXPECT_EQ(GameTile("4").toString(), datapack::cellSetText({Ice}));
}

TEST_F(CellSetTest, SetQueries) {
    GameTile t = tileOf({Animal, Ice + 2, DyeFloor + 4, Rafflesia + 1, Rafflesia + 3});
    // Both ends of a range count. The tile holds Ice + 2, so Ice to Ice + 4 matches and Ice + 3 to
    // Ice + 4 does not.
    EXPECT_TRUE(t.hasAny(Ice, Ice + 4));
    EXPECT_FALSE(t.hasAny(Ice + 3, Ice + 4));
    // An upper bound of 0 does not make an empty range; it means that only the first kind is
    // tested.
    EXPECT_TRUE(t.hasAny(Ice + 2, 0));
    EXPECT_TRUE(t.hasAny({Moss, DyeFloor + 4}));
    EXPECT_FALSE(t.hasAny({Moss, Locker}));
    EXPECT_TRUE(t.hasAny({GameTile::Range(Moss, Moss), GameTile::Range(Rafflesia, Rafflesia + 5)}));
    // Kinds outside the set, negative or too large, must simply answer false, for single values
    // and for a range lying wholly beyond the end.
    EXPECT_FALSE(t.hasAny(-5) || t.hasAny(400) || t.hasAny(500, 600));

    // Rafflesia + 1 and Rafflesia + 3 are both present; a range search returns the lowest.
    EXPECT_EQ(t.getAny(Rafflesia, Rafflesia + 5), Rafflesia + 1);
    // b = 0: only a is tested.
    EXPECT_EQ(t.getAny(Rafflesia, 0), None);
    EXPECT_EQ(t.getAny(Rafflesia + 3, 0), Rafflesia + 3);
    // With a list, the order of the list decides, not the kind number. Moss is absent, so
    // Rafflesia + 3 is returned although Animal is also present and has a lower number.
    EXPECT_EQ(t.getAny({Moss, Rafflesia + 3, Animal}), Rafflesia + 3);
    EXPECT_EQ(t.getAny({GameTile::Range(Gun, Gun + 5), GameTile::Range(DyeFloor, DyeFloor + 5)}), DyeFloor + 4);
    // A reversed range is empty: Ice + 2 lies between the two bounds, yet nothing is found. This
    // differs from an upper bound of 0, which tests the first kind.
    EXPECT_EQ(t.getAny(Ice + 3, Ice), None);
    EXPECT_EQ(t.getEach(Rafflesia, Rafflesia + 5),
              (std::set<TileConst>{TileConst(Rafflesia + 1), TileConst(Rafflesia + 3)}));

    std::vector<TileConst> seen;
    // Visits the kinds that are present in the order of the list, so Rafflesia + 3 comes before
    // Animal and Moss is skipped.
    t.forEachHas({Rafflesia + 3, Moss, Animal}, [&](TileConst k) { seen.push_back(k); });
    EXPECT_EQ(seen, (std::vector<TileConst>{TileConst(Rafflesia + 3), Animal}));

    // Animal is present and Missile is not, so after the swap the tile has Missile in place of
    // Animal.
    t.swap(Animal, Missile);
    EXPECT_FALSE(t.hasAny(Animal));
    EXPECT_TRUE(t.hasAny(Missile));
    t.swap(Animal, 999);  // off the set: nothing moves
    EXPECT_TRUE(t.hasAny(Missile));
}

// Builds a full book of width * height tiles. The map key is the tile index, row * width + column,
// and must be below width * height because the write is not bounds-checked. Positions not listed
// stay default tiles, which are not cells.
GameTileBook bookOf(int width, int height, const std::map<int, std::vector<int>>& cells) {
    GameTileBook book;
    book.size = IntSize(width, height);
    book.tiles.assign(static_cast<std::size_t>(width * height), GameTile());
    for (const auto& c : cells) book.tiles[static_cast<std::size_t>(c.first)] = tileOf(c.second);
    return book;
}

TEST_F(CellSetTest, BookCountsAndUsedPositions) {
    GameTileBook book = bookOf(9, 9, {{0, {Rafflesia}}, {5, {Animal}}});
    // The rafflesia at index 0 accounts for four positions, its own plus the neighbours to the
    // right and in the next row (0, 1, 9 and 10), and the piece at 5 makes five.
    EXPECT_EQ(book.numbersOfUsed(), 5);

    GameTileBook counted = bookOf(9, 9, {{0, {Ice, Ice + 1}}, {1, {Ice + 4}}, {2, {Animal}}});
    EXPECT_EQ(counted.count(Ice), 1);
    // A set holding two kinds of the range counts twice.
    EXPECT_EQ(counted.count(Ice, Ice + 4), 3);
    // Counts add up over the listed kinds: Animal at index 2 and Ice + 4 at index 1. With ranges,
    // index 0 gives two and index 2 gives one, three in total.
    EXPECT_EQ(counted.count({Animal, Ice + 4}), 2);
    EXPECT_EQ(counted.count({GameTile::Range(Ice, Ice + 1), GameTile::Range(Animal, Animal)}), 3);
    EXPECT_TRUE(counted.hasAny(Ice + 4));
    EXPECT_FALSE(counted.hasAny(Moss, Moss));

    // Rows follow the book's width: on a 10-wide board index 9 is row 0,
    // column 9, and a rafflesia there covers nothing off the board.
    GameTileBook wide = bookOf(10, 9, {{9, {Rafflesia + 1}}, {10, {Animal}}});
    // The rafflesia keeps 9 and 19, since column 10 does not exist, and the piece at index 10 (row
    // 1, column 0) is the third. Working with a fixed width of 9, or stepping to index + 1 without
    // a column check, would give 4.
    EXPECT_EQ(wide.numbersOfUsed(), 3);
    GameTileBook corner = bookOf(9, 9, {{80, {Rafflesia}}});
    // Index 80 is the last row and last column, so only the rafflesia's own position is left.
    EXPECT_EQ(corner.numbersOfUsed(), 1);
    EXPECT_EQ(GameTileBook().numbersOfUsed(), 0);
}

TEST_F(CellSetTest, BookLookupStaysOnTheBook) {
    // Index 19 on a 10-wide board is row 1, column 9; at() takes the row first.
    GameTileBook book = bookOf(10, 9, {{19, {Moss}}});
    ASSERT_NE(book.at(1, 9), nullptr);
    EXPECT_TRUE(book.at(1, 9)->hasAny(Moss));
    // Column 10 must be refused by itself: 0 * 10 + 10 is a valid index and would otherwise return
    // the tile at row 1, column 0.
    EXPECT_EQ(book.at(0, 10), nullptr);
    EXPECT_EQ(book.at(9, 0), nullptr);
    EXPECT_EQ(book.at(-1, 0), nullptr);
    // The declared size still allows row 1, column 9, but index 19 is past the 5 remaining tiles,
    // so the lookup must check the actual tile count as well. Index 4 is the last one left and is
    // still found.
    book.tiles.resize(5);  // short of its size: the rest is not there
    EXPECT_EQ(book.at(1, 9), nullptr);
    EXPECT_NE(book.at(0, 4), nullptr);
}

// ---- building cells ----

struct Built {
    // A flat copy of the parts of a built cell that the table tests compare. kind is the family of
    // the cell and itemKind the exact kind within it, for example AddStep and AddStep + 1. A level
    // of -1 means that the item has none.
    TileConst kind = None;
    TileConst itemKind = None;
    int special = 0;
    int colour = 0;
    int level = -1;
    std::vector<int32_t> values;
    std::map<int, int> layers;  // key -> kind
};

// The colour is set after parsing and before initByConfig, because the text cannot carry it and
// the item takes it while being built. Layers are reduced to their kinds; tests that need a
// layer's level, values or offsets build a GameItemData themselves.
Built build(const std::vector<int>& kinds, int colourWord = 0) {
    GameTile t = tileOf(kinds);
    t.color = colourWord;
    GameItemData cell;
    cell.initByConfig(IntCoord(2, 3, 0), t);
    Built b;
    b.kind = cell.kind;
    b.itemKind = cell.item.kind;
    b.special = cell.special;
    b.colour = cell.item.color;
    b.level = cell.item.level;
    b.values = cell.item.values;
    for (const auto& l : cell.layers) b.layers[l.first] = l.second.kind;
    return b;
}

TEST_F(CellSetTest, CellsBuildFromSets) {
    // The rows pin down which kind wins when a set holds several. {Missile, Crystal} becomes an
    // Animal with a row line special, {Animal, Crystal} becomes a Crystal, and NoItem suppresses
    // the item but leaves the ice layer in place.
    struct Case {
        const char* what;
        std::vector<int> kinds;
        // Reaches the item's colour unchanged except for the colour bomb: {Bird} with 4 ends up
        // with colour 0.
        int colourWord;
        TileConst kind, itemKind;
        int special, colour, level;
        // Usually keyed by the first kind of the family, with the exact kind as the value: Ice + 3
        // is stored under Ice. GreyFurball sits under Furball, while WormHole + 1 keeps its own
        // key. A Background entry appears even when the set does not name it, unless Lift takes
        // its place.
        std::map<int, int> layers;
    } cases[] = {
        {"plain piece", {Animal}, 0, Animal, Animal, 0, 0, -1, {{Background, Background}}},
        {"coloured piece", {Animal}, 3, Animal, Animal, 0, 3, -1, {{Background, Background}}},
        {"wrap with piece bit", {Animal, Wrap}, 2, Animal, Animal, AnimalWrap, 2, -1, {{Background, Background}}},
        {"wrap alone", {Wrap}, 0, Animal, Animal, AnimalWrap, 0, -1, {{Background, Background}}},
        {"colour bomb takes no colour", {Bird}, 4, Animal, Animal, AnimalBird, 0, -1, {{Background, Background}}},
        {"special beats crystal", {Missile, Crystal}, 0, Animal, Animal, AnimalRowLine, 0, -1,
         {{Background, Background}}},
        {"crystal beats piece", {Animal, Crystal}, 5, Crystal, Crystal, 0, 5, -1, {{Background, Background}}},
        {"add-moves as the lowest", {AddStep + 3, AddStep + 1}, 0, AddStep, TileConst(AddStep + 1), 0, 0, -1,
         {{Background, Background}}},
        {"no item keeps layers", {NoItem, Animal, Ice}, 0, None, None, 0, 0, -1,
         {{Background, Background}, {Ice, Ice}}},
        {"lift replaces background", {Lift, Background, Animal}, 0, Animal, Animal, 0, 0, -1, {{Lift, Lift}}},
        {"spawner variant first", {Producer, 105, Animal}, 0, Animal, Animal, 0, 0, -1,
         {{Background, Background}, {Producer, 105}}},
        {"spider at its top level", {Spider}, 0, Spider, Spider, 0, 0, 2, {{Background, Background}}},
        {"magic lamp", {MagicLamp + 1}, 6, MagicLamp, TileConst(MagicLamp + 1), 0, 6, 3, {{Background, Background}}},
        {"snow level 2", {Snow + 1}, 0, Snow, TileConst(Snow + 1), 0, 0, -1, {{Background, Background}}},
        {"coin before coin alt", {CoinAlt, Coin + 2}, 0, Coin, TileConst(Coin + 2), 0, 0, -1,
         {{Background, Background}}},
        {"gun", {Gun + 4}, 0, Gun, TileConst(Gun + 4), 0, 0, 3, {{Background, Background}}},
        {"rafflesia", {Rafflesia + 2}, 0, Rafflesia, TileConst(Rafflesia + 2), 0, 0, -1, {{Background, Background}}},
        {"grey furball over a piece", {Animal, GreyFurball}, 0, Animal, Animal, 0, 0, -1,
         {{Background, Background}, {Furball, GreyFurball}}},
        {"covers", {Animal, Locker, ChestAlt + 1, Dandelion, CrystalBottle}, 0, Animal, Animal, 0, 0, -1,
         {{Background, Background}, {Locker, Locker}, {ChestAlt, ChestAlt + 1}, {Dandelion, Dandelion},
          {CrystalBottle, CrystalBottle}}},
        {"floors", {Animal, Moss, Ice + 3, DyeFloor + 2, CollectFloor + 5, ConveyorFloor + 11, GoldFloor}, 0, Animal,
         Animal, 0, 0, -1,
         {{Background, Background}, {Moss, Moss}, {Ice, Ice + 3}, {DyeFloor, DyeFloor + 2},
          {CollectFloor, CollectFloor + 5}, {ConveyorFloor, ConveyorFloor + 11}, {GoldFloor, GoldFloor}}},
        {"explore point brings its flag", {ExplorePoint + 1}, 0, None, None, 0, 0, -1,
         {{Background, Background}, {ExplorePoint, ExplorePoint + 1}, {ExploreFlag, ExploreFlag + 1}}},
        {"edges", {Animal, WallTop, FenceLeft + 2, FenceBottom, PortalExit, WormHole + 1}, 0, Animal, Animal, 0, 0,
         -1,
         {{Background, Background}, {WallTop, WallTop}, {FenceLeft, FenceLeft + 2}, {FenceBottom, FenceBottom},
          {PortalExit, PortalExit}, {WormHole + 1, WormHole + 1}}},
    };
    for (const Case& c : cases) {
        Built b = build(c.kinds, c.colourWord);
        EXPECT_EQ(b.kind, c.kind) << c.what;
        EXPECT_EQ(b.itemKind, c.itemKind) << c.what;
        EXPECT_EQ(b.special, c.special) << c.what;
        EXPECT_EQ(b.colour, c.colour) << c.what;
        EXPECT_EQ(b.level, c.level) << c.what;
        // Whole maps are compared, so an unexpected extra layer fails as well as a missing one.
        EXPECT_EQ(b.layers, c.layers) << c.what;
    }
}

TEST_F(CellSetTest, CellParametersFromTheSet) {
    Built battery = build({Battery}, 4);
    EXPECT_EQ(battery.kind, Battery);
    EXPECT_EQ(battery.colour, 4);
    EXPECT_EQ(battery.values, std::vector<int32_t>{0});
    EXPECT_EQ(build({Gun + 1}).values, std::vector<int32_t>{0});
    EXPECT_EQ(build({DeskLamp}).values, std::vector<int32_t>{0});

    // The ingredient's side is a fair draw from the unseeded source.
    std::set<int32_t> sides;
    // With a fair draw, the chance that 64 tries all land on the same side is 2 in 2^64, so a
    // failure here points to the draw and not to bad luck.
    for (int i = 0; i < 64; ++i) {
        Built rabbit = build({Rabbit});
        ASSERT_EQ(rabbit.kind, Rabbit);
        // Stops the test before values[0] is read from an empty vector.
        ASSERT_EQ(rabbit.values.size(), 1u);
        sides.insert(rabbit.values[0]);
    }
    EXPECT_EQ(sides, (std::set<int32_t>{0, 1}));

    GameItemData grey;
    grey.initByConfig(IntCoord::ZERO, tileOf({GreyFurball}));
    // The grey variant is looked up under Furball, and its value of 1 is kept on the layer rather
    // than on the item.
    EXPECT_EQ(grey.layer(Furball)->values, std::vector<int32_t>{1});

    GameItemData flip;
    flip.initByConfig(IntCoord::ZERO, tileOf({FlipFloor + 1}));
    EXPECT_EQ(flip.layer(FlipFloor)->kind, FlipFloor + 1);
    EXPECT_EQ(flip.layer(FlipFloor)->level, 0);

    GameItemData dandelion;
    dandelion.initByConfig(IntCoord::ZERO, tileOf({Animal, Dandelion}));
    EXPECT_EQ(dandelion.layer(Dandelion)->level, 1);

    // Part k of the 3 by 3 element sits at column k / 3, row k mod 3.
    GameItemData tarot;
    // Part 5 gives column 5 / 3 = 1 and row 5 mod 3 = 2. The offset stores the row first, hence
    // (2, 1, 0).
    tarot.initByConfig(IntCoord::ZERO, tileOf({Animal, Tarot + 5}));
    ASSERT_NE(tarot.layer(Tarot), nullptr);
    EXPECT_EQ(tarot.layer(Tarot)->kind, Tarot + 5);
    EXPECT_EQ(tarot.layer(Tarot)->offsets, std::vector<IntCoord>{IntCoord(2, 1, 0)});

    GameItemData gap;
    // A text without a cell still records its coordinate, so a gap on the board knows where it is.
    gap.initByConfig(IntCoord(4, 5, 0), GameTile("0"));
    EXPECT_TRUE(gap.none());
    EXPECT_EQ(gap.coord, IntCoord(4, 5, 0));
}

// ---- predicates ----

const std::vector<std::pair<const char*, bool (GameItemData::*)() const>> kPredicates = {
    {"isColorful", &GameItemData::isColorful},
    {"isMatchable", &GameItemData::isMatchable},
    {"canBeSwap", &GameItemData::canBeSwap},
    {"canBeCoverByMatch", &GameItemData::canBeCoverByMatch},
    {"canBeEliminateByMatch", &GameItemData::canBeEliminateByMatch},
    {"canBeEliminateBySpecial", &GameItemData::canBeEliminateBySpecial},
    {"canEffectLightUp", &GameItemData::canEffectLightUp},
    {"canBeDirectEffectBoard", &GameItemData::canBeDirectEffectBoard},
    {"canBeEliminateByBirdAnimal", &GameItemData::canBeEliminateByBirdAnimal},
    {"canBeCoverByBirdAnimal", &GameItemData::canBeCoverByBirdAnimal},
    {"isItemCanBeCoverByBirdBrid", &GameItemData::isItemCanBeCoverByBirdBrid},
    {"isItemCanBeEliminateByBridBird", &GameItemData::isItemCanBeEliminateByBridBird},
    {"isBlockerCanBeCoverByBirdBrid", &GameItemData::isBlockerCanBeCoverByBirdBrid},
    {"canBeEffectByHammer", &GameItemData::canBeEffectByHammer},
    {"canBeBomb", &GameItemData::canBeBomb},
    {"specialCoverEnable", &GameItemData::specialCoverEnable},
    {"isRefreshable", &GameItemData::isRefreshable},
    {"isHardBlock", &GameItemData::isHardBlock},
    {"isProductGoldFloorEnable", &GameItemData::isProductGoldFloorEnable},
};

// Returns the names of the predicates that hold, so one set comparison covers the whole table and
// a failure prints names. A predicate added to the table must also be added to the expected set of
// each case where it is true.
std::set<std::string> truePredicates(const GameItemData& cell) {
    std::set<std::string> out;
    for (const auto& p : kPredicates)
        if ((cell.*p.second)()) out.insert(p.first);
    return out;
}

TEST_F(CellSetTest, CellPredicates) {
    struct Case {
        const char* what;
        std::vector<int> kinds;  // empty: no board cell
        // Changes the cell after it is built, for states that a kind set cannot express, such as
        // falling. It is a plain function pointer, so the lambdas cannot capture; null means no
        // change.
        void (*adjust)(GameItemData&);
        std::set<std::string> expected;
    } cases[] = {
        {"plain piece", {Animal}, nullptr,
         {"isColorful", "isMatchable", "canBeSwap", "canBeCoverByMatch", "canBeEliminateByMatch",
          "canBeEliminateBySpecial", "canEffectLightUp", "canBeDirectEffectBoard", "canBeEliminateByBirdAnimal",
          "canBeCoverByBirdAnimal", "isItemCanBeCoverByBirdBrid", "isItemCanBeEliminateByBridBird",
          "canBeEffectByHammer", "isRefreshable", "isProductGoldFloorEnable"}},
        {"falling piece", {Animal},
         [](GameItemData& c) {
             // Against the plain piece, falling takes away canBeSwap, canBeCoverByMatch and
             // canBeEliminateByBirdAnimal; the other answers stay the same.
             c.status = ItemStatusFalling;
             c.resting = false;
         },
         {"isColorful", "isMatchable", "canBeEliminateByMatch", "canBeEliminateBySpecial", "canEffectLightUp",
          "canBeDirectEffectBoard", "canBeCoverByBirdAnimal", "isItemCanBeCoverByBirdBrid",
          "isItemCanBeEliminateByBridBird", "canBeEffectByHammer", "isRefreshable", "isProductGoldFloorEnable"}},
        {"locked piece", {Animal, Locker}, nullptr,
         {"isColorful", "isMatchable", "canBeCoverByMatch", "canBeCoverByBirdAnimal", "isItemCanBeCoverByBirdBrid",
          "canBeEffectByHammer", "specialCoverEnable", "isProductGoldFloorEnable"}},
        {"piece under a furball", {Animal, Furball}, nullptr,
         {"isColorful", "canBeEliminateByMatch", "canBeCoverByBirdAnimal", "isItemCanBeCoverByBirdBrid",
          "canBeEffectByHammer", "specialCoverEnable", "isProductGoldFloorEnable"}},
        {"piece in a chest", {Animal, Chest}, nullptr,
         {"isColorful", "canBeEliminateByMatch", "canBeEliminateByBirdAnimal", "isItemCanBeCoverByBirdBrid",
          "canBeEffectByHammer", "specialCoverEnable", "isProductGoldFloorEnable"}},
        {"piece on a closed flip floor", {Animal, FlipFloor}, nullptr, {"isColorful", "canBeEliminateByMatch"}},
        {"colour bomb", {Bird}, nullptr,
         {"canBeSwap", "canBeEliminateByMatch", "canBeEliminateBySpecial", "canEffectLightUp",
          "canBeDirectEffectBoard", "canBeEliminateByBirdAnimal", "canBeCoverByBirdAnimal",
          "isItemCanBeCoverByBirdBrid", "isItemCanBeEliminateByBridBird", "canBeEffectByHammer", "canBeBomb",
          "isProductGoldFloorEnable"}},
        {"blocked magic lamp", {MagicLamp}, [](GameItemData& c) { c.blocked = true; },
         {"isColorful", "isMatchable", "canBeSwap", "canBeCoverByMatch", "canEffectLightUp",
          "canBeCoverByBirdAnimal", "isBlockerCanBeCoverByBirdBrid", "canBeEffectByHammer", "specialCoverEnable",
          "isProductGoldFloorEnable"}},
        {"snow", {Snow + 1}, nullptr,
         {"canBeEliminateByMatch", "isBlockerCanBeCoverByBirdBrid", "canBeEffectByHammer", "specialCoverEnable",
          "isProductGoldFloorEnable"}},
        {"battery", {Battery}, nullptr,
         {"canBeEliminateByMatch", "canBeEffectByHammer", "specialCoverEnable", "isHardBlock",
          "isProductGoldFloorEnable"}},
        {"empty board cell", {Background}, nullptr, {"canBeEliminateByMatch", "isProductGoldFloorEnable"}},
        {"no board cell", {}, nullptr, {"canBeEliminateByMatch"}},
    };
    for (const Case& c : cases) {
        GameItemData cell;
        // An empty list stands for no cell, so it uses a default tile instead of going through the
        // writer.
        cell.initByConfig(IntCoord::ZERO, c.kinds.empty() ? GameTile() : tileOf(c.kinds));
        // The board works out blocking once its cells are built.
        cell.checkBlock();
        // Runs after checkBlock so that a blocked flag set by hand is what the predicates see, not
        // one worked out from the kinds.
        if (c.adjust) c.adjust(cell);
        EXPECT_EQ(truePredicates(cell), c.expected) << c.what;
    }
}

} // namespace
