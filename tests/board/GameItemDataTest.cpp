/*
 * Checks the data held by one board cell: a main piece, described by a kind and an item, plus a
 * set of keyed layers and some movement and matching state. Small builders produce cells with a
 * background, an optional piece and stacked layers, and the tests then call the cell's methods and
 * compare the results. Larger rule sets are written as tables of named cases, so a failure points
 * at its row. A cell's level, blocking and flags are derived from its kinds, items and layers, so
 * most tests prepare those first and query afterwards. The fixture resets the engine around each
 * test, so no test relies on state left by another.
 */
#include "board/model/GameItemData.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Engine.h"

namespace {

// Variants of a tile are consecutive numbers starting at the base kind. For tiles whose level is
// read from the kind, the level is the distance from the base plus one, so step 4 is level 5 and
// step -1 is level 0, meaning used up.
TileConst kindAt(TileConst base, int step) {
    return TileConst(base + step);
}

// A board cell with background and, when given, a main kind stored as variant.
GameItemData cell(TileConst main = None, TileConst variant = None) {
    // The Background layer is what makes this a real cell: none() is true for a bare GameItemData
    // and false once Background is there. With no main kind the result is an existing but empty
    // cell.
    GameItemData d;
    d.coord = IntCoord({0, 0});
    d.insert(Background);
    // The main kind is stored apart from the item's kind. When no variant is given both get the
    // same value; for cell(Coin, kindAt(Coin, 2)) the kind is Coin and the item's kind is two
    // above it.
    if (main != None) d.set(main, variant == None ? main : variant);
    return d;
}

// The cell is taken by value and returned, so calls can nest: the innermost cell() sets the piece
// and each withLayer around it adds one layer. The layer's kind is overwritten even if the key was
// already present, because insert alone would keep the old one.
GameItemData withLayer(TileConst key, TileConst variant, GameItemData d = cell()) {
    d.insert(key).kind = variant;
    return d;
}

using CellCheck = std::function<void(GameItemData&)>;

// Resets the engine on both sides of a test: before, so that a test starts from a known state, and
// after, so that nothing leaks into tests outside this fixture.
class GameItemDataTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

TEST_F(GameItemDataTest, FreshCellAndCopies) {
    // create() and copy() hand out raw pointers that the caller owns, hence the unique_ptr around
    // both.
    std::unique_ptr<GameItemData> d(GameItemData::create());
    EXPECT_TRUE(d->none());
    EXPECT_EQ(d->coord, IntCoord::NPOS);
    EXPECT_EQ(d->viewSize, IntSize(70, 70));
    EXPECT_TRUE(d->hintable);
    EXPECT_TRUE(d->resting);
    EXPECT_FALSE(d->blocked);
    EXPECT_EQ(d->status, ItemStatusIdle);
    EXPECT_EQ(d->fallFrom, IntCoord::NPOS);
    EXPECT_EQ(d->bombWave, IntCoord::NPOS);
    EXPECT_EQ(d->reservedFor, IntCoord::NPOS);
    EXPECT_EQ(d->item.level, -1);

    // set returns the item it has just stored, so the colour can be assigned in the same
    // statement. The colour must come after set, which starts the item afresh.
    d->set(Animal).color = AnimalColor3;
    d->insert(Ice).kind = kindAt(Ice, 1);
    // The copy has to be deep. Changing a layer and the item colour in the twin must leave the
    // source at its own values, or a saved cell would change along with the live one.
    std::unique_ptr<GameItemData> twin(d->copy());
    twin->layers.at(Ice).kind = Ice;
    twin->item.color = AnimalColor1;
    EXPECT_EQ(d->layers.at(Ice).kind, kindAt(Ice, 1));
    EXPECT_EQ(d->item.color, AnimalColor3);

    GameItem item;
    item.kind = Rock;
    item.color = AnimalColor2;
    item.level = 4;
    item.values = {1};
    item.offsets = {IntCoord::ZERO};
    item.tag = 3;
    // After clear() an item must equal a newly built one, so every field filled above has to
    // return to its default. Reading past the end of the emptied lists is allowed: value() gives
    // the caller's fallback, here -7, and offset() gives NPOS.
    item.clear();
    EXPECT_EQ(item, GameItem());
    EXPECT_EQ(item.value(5, -7), -7);
    EXPECT_EQ(item.offset(0), IntCoord::NPOS);
}

// The undo keeps only the cells that differ, so a change to any one field
// must make two cells unequal.
TEST_F(GameItemDataTest, EqualityTellsEveryField) {
    // Each row changes one field away from the value it has in the base cell. The offset.y row
    // sets -0.f, which the float operator == treats as equal to 0.f, so a plain float comparison
    // inside the cell's equality would fail it. A new field in the cell needs a row here as well.
    const struct {
        const char* field;
        CellCheck change;
    } cases[] = {
        {"kind", [](GameItemData& d) { d.kind = Rock; }},
        {"item", [](GameItemData& d) { d.item.values.push_back(1); }},
        {"layers", [](GameItemData& d) { d.insert(Ice); }},
        {"coord", [](GameItemData& d) { d.coord = IntCoord(0, 1, 0); }},
        {"viewSize", [](GameItemData& d) { d.viewSize.width = 1; }},
        {"hintable", [](GameItemData& d) { d.hintable = false; }},
        {"special", [](GameItemData& d) { d.special = AnimalColor2; }},
        {"status", [](GameItemData& d) { d.status = ItemStatusFalling; }},
        {"fallFrom", [](GameItemData& d) { d.fallFrom = IntCoord::ZERO; }},
        {"bombWave", [](GameItemData& d) { d.bombWave = IntCoord::ZERO; }},
        {"reservedFor", [](GameItemData& d) { d.reservedFor = IntCoord::ZERO; }},
        {"displacement.initial", [](GameItemData& d) { d.displacement.initial = 1.f; }},
        {"displacement.frames", [](GameItemData& d) { d.displacement.frames = 1; }},
        {"displacement.acceleration", [](GameItemData& d) { d.displacement.acceleration = 1.f; }},
        {"displacement.top", [](GameItemData& d) { d.displacement.top = 1.f; }},
        {"offset.x", [](GameItemData& d) { d.offset.x = 1.f; }},
        {"offset.y, its sign alone", [](GameItemData& d) { d.offset.y = -0.f; }},
        {"resting", [](GameItemData& d) { d.resting = false; }},
        {"specialHit", [](GameItemData& d) { d.specialHit = true; }},
        {"aimCount", [](GameItemData& d) { d.aimCount = 1; }},
        {"specialRemoved", [](GameItemData& d) { d.specialRemoved = true; }},
        {"matchGroup", [](GameItemData& d) { d.matchGroup = 1; }},
        {"swapEffects", [](GameItemData& d) { d.swapEffects.add(TileSideLeft); }},
        {"stopTime", [](GameItemData& d) { d.stopTime = 1; }},
        {"claimedBy", [](GameItemData& d) { d.claimedBy.insert(Rock); }},
        {"coveredKinds", [](GameItemData& d) { d.coveredKinds.insert(Rock); }},
        {"routeLinks", [](GameItemData& d) { d.routeLinks[0].step = 1; }},
        {"blocked", [](GameItemData& d) { d.blocked = true; }},
    };
    const GameItemData base = cell(Animal);
    EXPECT_EQ(base, cell(Animal));
    for (const auto& c : cases) {
        // Every row starts from a new copy, so a difference made by an earlier row cannot hide a
        // field that equality ignores.
        GameItemData changed = base;
        c.change(changed);
        // Both operators are checked, since they could disagree if one were changed without the
        // other.
        EXPECT_NE(changed, base) << c.field;
        EXPECT_FALSE(changed == base) << c.field;
    }
}

TEST_F(GameItemDataTest, LayerAndMainAccess) {
    GameItemData d = cell(Animal);
    EXPECT_TRUE(d.has(Background));
    EXPECT_FALSE(d.has(Ice));
    d.insert(Ice).kind = kindAt(Ice, 2);
    // insert keeps what is there.
    EXPECT_EQ(d.insert(Ice).kind, kindAt(Ice, 2));
    // With two arguments, has() also compares the layer's stored kind. The layer sits under the
    // key Ice but holds a variant two steps up, so asking for plain Ice as the variant fails.
    EXPECT_TRUE(d.has(Ice, kindAt(Ice, 2)));
    EXPECT_FALSE(d.has(Ice, Ice));
    EXPECT_EQ(d.insert(Locker).level, -1);
    EXPECT_TRUE(d.hasAny({Moss, Locker}));
    EXPECT_FALSE(d.hasAny({Moss, Chest}));
    // The list is a priority order: Moss is absent, so Ice is returned although Locker is present
    // too. None in the list matches nothing.
    EXPECT_EQ(d.getAny({Moss, Ice, Locker}), Ice);
    EXPECT_EQ(d.getAny({None, Moss}), None);
    EXPECT_TRUE(d.is(Animal));
    EXPECT_TRUE(d.is(Animal, Animal));
    EXPECT_TRUE(d.isAny({Rock, Animal}));
    EXPECT_FALSE(d.isAny({Rock, Coin}));

    // eraseAny stops at the first key it finds. Moss is absent and Locker goes, while Ice, later
    // in the list, survives. The result tells whether something was erased.
    EXPECT_TRUE(d.eraseAny({Moss, Locker, Ice}));
    EXPECT_FALSE(d.has(Locker));
    EXPECT_TRUE(d.has(Ice));
    EXPECT_FALSE(d.eraseAny({Moss, Chest}));

    // These values are put in so that the next set can be seen to discard them: setting a new kind
    // replaces the whole item, not just its kind, so no colour or values pass from the old piece
    // to the coin.
    d.item.color = AnimalColor4;
    d.item.values = {9};
    d.set(Coin, kindAt(Coin, 2));
    EXPECT_EQ(d.kind, Coin);
    EXPECT_EQ(d.item.kind, kindAt(Coin, 2));
    EXPECT_EQ(d.item.color, AnimalColorNone);
    EXPECT_TRUE(d.item.values.empty());
    GameItem lamp(MagicLamp);
    lamp.level = 3;
    // Given a complete item, set stores it as it is, including the level of 3.
    d.set(MagicLamp, lamp);
    EXPECT_EQ(d.item, lamp);

    // Copying one element from another cell.
    GameItemData from = withLayer(Moss, Moss, cell(Rock, kindAt(Rock, 1)));
    // The target's Moss layer gets tag 5 so that an overwrite shows up: copying Moss from the
    // other cell replaces the entire layer and the tag returns to 0, while the main piece is
    // untouched.
    GameItemData to = withLayer(Moss, Moss, cell(Animal));
    to.layers.at(Moss).tag = 5;
    to.set(from, Moss);
    EXPECT_EQ(to.layers.at(Moss).tag, 0);
    EXPECT_TRUE(to.is(Animal));
    // Rock is the source's main kind rather than a layer key, so this call copies the kind
    // together with its item, variant included.
    to.set(from, Rock);
    EXPECT_TRUE(to.is(Rock, kindAt(Rock, 1)));
    // An element the source lacks is not created in the target, and None copies nothing, so the
    // Rock piece from the step above is still there afterwards.
    to.set(from, Ice);
    EXPECT_FALSE(to.has(Ice));
    to.set(from, None);
    EXPECT_TRUE(to.is(Rock));
    GameItemData whole = cell(Animal);
    whole.set(from);
    EXPECT_EQ(whole.layers, from.layers);
    EXPECT_EQ(whole.item, from.item);
}

// Levels come from different places depending on the kind. For Ice, Chest, Coin, Snow and similar
// it is the stored kind minus the base plus one, never below 0: kindAt(Ice, 4) gives 5 and
// kindAt(Ice, -1) gives 0. Passing None asks about the main piece. An absent element reads 0, and
// so do pieces without levels, such as Animal, even when they are present.
TEST_F(GameItemDataTest, Levels) {
    struct Case {
        const char* name;
        GameItemData d;
        TileConst k;
        int level;
    } cases[] = {
        {"ice 5", withLayer(Ice, kindAt(Ice, 4)), Ice, 5},
        {"ice 3", withLayer(Ice, kindAt(Ice, 2)), Ice, 3},
        {"no ice", cell(Animal), Ice, 0},
        {"ice gone", withLayer(Ice, kindAt(Ice, -1)), Ice, 0},
        {"ice below base", withLayer(Ice, Animal), Ice, 0},
        {"chest 3", withLayer(Chest, kindAt(Chest, 2)), Chest, 3},
        {"coin 3", cell(Coin, kindAt(Coin, 2)), None, 3},
        {"coin by kind", cell(Coin, kindAt(Coin, 2)), Coin, 3},
        {"second coin", cell(CoinAlt, CoinAlt), None, 1},
        {"snow 5", cell(Snow, kindAt(Snow, 4)), None, 5},
        {"rock 4", cell(Rock, kindAt(Rock, 3)), None, 4},
        {"rafflesia 6", cell(Rafflesia, kindAt(Rafflesia, 5)), None, 6},
        {"poison", cell(Poison), None, 1},
        {"plain piece", cell(Animal), None, 0},
        {"butterfly", cell(Butterfly), Butterfly, 0},
        {"empty cell", cell(), None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d.level(c.k), c.level);
    }

    // A spider keeps its level in item.level instead of in its kind. The default there is -1,
    // which level() reports as 0.
    GameItemData spider = cell(Spider);
    EXPECT_EQ(spider.level(), 0);
    spider.item.level = 2;
    EXPECT_EQ(spider.level(), 2);
    // A battery's level is the first entry of item.values, and an empty list counts as 0.
    GameItemData battery = cell(Battery);
    EXPECT_EQ(battery.level(), 0);
    battery.item.values = {4};
    EXPECT_EQ(battery.level(), 4);

    GameItemData layered = withLayer(Moss, Moss, withLayer(Ice, kindAt(Ice, 1), cell(Coin, kindAt(Coin, 1))));
    EXPECT_EQ(layered.levelAny({Chest, Ice, Moss}), 2);
    EXPECT_EQ(layered.levelAny({Chest, Dandelion}), 0);
    // The sum covers layers and the main piece alike: Ice 2, Moss 1, Coin 2 and the absent Chest 0
    // make 5.
    EXPECT_EQ(layered.levelSum({Ice, Moss, Coin, Chest}), 5);

    // A dandelion's grade is held in its layer's level field, and 4 is its top. The value 3 is
    // tried first to pin the boundary. An absent layer, here CrystalBottle, is never at its top.
    GameItemData dandelion = withLayer(Dandelion, Dandelion, cell(Animal));
    dandelion.layers.at(Dandelion).level = 3;
    EXPECT_FALSE(dandelion.isMaxGrade(Dandelion));
    dandelion.layers.at(Dandelion).level = 4;
    EXPECT_TRUE(dandelion.isMaxGrade(Dandelion));
    EXPECT_FALSE(dandelion.isMaxGrade(CrystalBottle));
    spider.item.level = 2;
    EXPECT_TRUE(spider.isMaxGrade());
    EXPECT_TRUE(spider.isMaxGrade(Spider));
    // Kinds without levels never count as being at their top level.
    EXPECT_FALSE(cell(Animal).isMaxGrade());
    // The -1 for Rock means it has no grades. A fresh item's level is also -1, so isMaxGrade
    // cannot simply compare the two numbers, or an ungraded piece would look finished.
    EXPECT_EQ(GamePlayConfig::getTileMaxGrade(Gun), 3);
    EXPECT_EQ(GamePlayConfig::getTileMaxGrade(Spider), 2);
    EXPECT_EQ(GamePlayConfig::getTileMaxGrade(Rock), -1);
    EXPECT_EQ(GamePlayConfig::getRabbitHatItemType(), 35);
    EXPECT_EQ(GamePlayConfig::getPassEnterItemType(), 15);
    EXPECT_EQ(GamePlayConfig::getPassExitItemType(), 16);
}

TEST_F(GameItemDataTest, DestroyLowersByLevels) {
    // destroy lowers an element by at most n levels and returns how many it really took, which is
    // the smaller of n and the current level. Ice at level 2 asked for 3 yields 2 and ends one
    // below its base. The used-up layer is kept, so removing it is a separate step. A null check
    // means the returned count is the whole test for that row.
    struct Case {
        const char* name;
        GameItemData d;
        TileConst k;
        int n;
        int lowered;
        CellCheck check;
    } cases[] = {
        {"ice twice", withLayer(Ice, kindAt(Ice, 1)), Ice, 3, 2,
         [](GameItemData& d) { EXPECT_EQ(d.layers.at(Ice).kind, kindAt(Ice, -1)); }},
        {"ice once", withLayer(Ice, kindAt(Ice, 4)), Ice, 1, 1,
         [](GameItemData& d) { EXPECT_EQ(d.level(Ice), 4); }},
        {"ice at 0", withLayer(Ice, kindAt(Ice, -1)), Ice, 1, 0, nullptr},
        {"no layer", cell(Animal), Ice, 1, 0, [](GameItemData& d) { EXPECT_FALSE(d.has(Ice)); }},
        {"nothing asked", withLayer(Ice, Ice), Ice, 0, 0,
         [](GameItemData& d) { EXPECT_EQ(d.level(Ice), 1); }},
        {"coin", cell(Coin, kindAt(Coin, 2)), None, 1, 1, [](GameItemData& d) { EXPECT_EQ(d.level(), 2); }},
        {"coin to 0", cell(Coin, Coin), Coin, 5, 1, [](GameItemData& d) { EXPECT_EQ(d.level(), 0); }},
        {"snow", cell(Snow, kindAt(Snow, 4)), None, 2, 2, [](GameItemData& d) { EXPECT_EQ(d.level(), 3); }},
        {"spider at 0", cell(Spider), None, 1, 0, [](GameItemData& d) { EXPECT_EQ(d.item.level, -1); }},
        {"battery", cell(Battery), None, 1, 0, nullptr},
        {"empty cell", cell(), None, 3, 0, [](GameItemData& d) { EXPECT_EQ(d.item.kind, None); }},
    };
    // The cases are not const because destroy changes the cell held in the row, and the check then
    // looks at that same cell.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d.destroy(c.k, c.n), c.lowered);
        // Calling an empty std::function throws, so rows with nullptr have to be skipped.
        if (c.check) c.check(c.d);
    }

    GameItemData spider = cell(Spider);
    spider.item.level = 2;
    // With a single number, destroy works on the main piece. Two levels are there to take out of
    // the five asked for, and item.level stops at 0 rather than returning to the -1 of a fresh
    // spider.
    EXPECT_EQ(spider.destroy(5), 2);
    EXPECT_EQ(spider.item.level, 0);
    GameItemData lamp = cell(MagicLamp);
    lamp.item.level = 3;
    EXPECT_EQ(lamp.destroy(MagicLamp, 1), 1);
    EXPECT_EQ(lamp.level(), 2);
    GameItemData battery = cell(Battery);
    // The second value is there to show that lowering a battery touches just the first entry: {3,
    // 8} becomes {2, 8}.
    battery.item.values = {3, 8};
    EXPECT_EQ(battery.destroy(1), 1);
    EXPECT_EQ(battery.item.values, (std::vector<int32_t>{2, 8}));
    // A hostile kind number with a huge count neither loops for ages nor overflows.
    GameItemData odd = withLayer(Moss, TileConst(INT_MAX));
    // The expected count is the layer's level, INT_MAX - Moss + 1. The subtraction has to come
    // first, because INT_MAX + 1 would overflow. Taking all those levels leaves the kind at Moss -
    // 1, the same end state as for small numbers.
    EXPECT_EQ(odd.destroy(Moss, INT_MAX), INT_MAX - Moss + 1);
    EXPECT_EQ(odd.layers.at(Moss).kind, kindAt(Moss, -1));
}

TEST_F(GameItemDataTest, SwapMovesOneElement) {
    GameItemData piece = withLayer(Ice, Ice, cell(Animal));
    piece.item.color = AnimalColor2;
    piece.special = AnimalWrap;
    GameItemData hole = cell();
    // The hole has no Animal, so the exchange leaves the piece's cell without a main kind. An
    // empty side counts as a value to be swapped, which is how a piece moves into a hole.
    EXPECT_TRUE(piece.swap(hole, Animal));
    EXPECT_EQ(piece.kind, None);
    EXPECT_EQ(piece.item.kind, None);
    EXPECT_TRUE(hole.is(Animal));
    EXPECT_EQ(hole.item.color, AnimalColor2);
    // Only the kind and item move; layers and the special stay.
    EXPECT_TRUE(piece.has(Ice));
    EXPECT_EQ(piece.special, AnimalWrap);
    EXPECT_EQ(hole.special, AnimalColorNone);
    // The main kind of either cell names the main element.
    EXPECT_TRUE(piece.swap(hole, Animal));
    EXPECT_TRUE(piece.is(Animal));

    // For a layer key the swap succeeds if at least one cell has the layer. A layer present on one
    // side moves over and is erased from where it was; with neither side holding it the call
    // returns false.
    struct Case {
        const char* name;
        bool aHas, bHas;
        bool result;
    } cases[] = {
        {"both", true, true, true},
        {"only first", true, false, true},
        {"only second", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameItemData a = cell(Animal);
        GameItemData b = cell(Rock);
        // The tags 1 and 2 mark where each layer began. When both cells have Moss, presence alone
        // could not show that the two layers really changed places.
        if (c.aHas) a.insert(Moss).tag = 1;
        if (c.bHas) b.insert(Moss).tag = 2;
        EXPECT_EQ(a.swap(b, Moss), c.result);
        EXPECT_EQ(a.has(Moss), c.bHas);
        EXPECT_EQ(b.has(Moss), c.aHas);
        if (c.aHas) {
            EXPECT_EQ(b.layers.at(Moss).tag, 1);
        }
        if (c.bHas) {
            EXPECT_EQ(a.layers.at(Moss).tag, 2);
        }
        EXPECT_TRUE(a.is(Animal));
        EXPECT_TRUE(b.is(Rock));
    }
    GameItemData a = cell(Animal);
    GameItemData b = cell(Rock);
    // None names no element. The call still returns true, but the first cell keeps its Animal, so
    // a true result here does not mean that something moved.
    EXPECT_TRUE(a.swap(b, None));
    EXPECT_TRUE(a.is(Animal));
}

TEST_F(GameItemDataTest, StatusTransitions) {
    // Row: current status 0 to 7; column: requested status 0 to 7.
    const char* taken[8] = {
        "11111111",  // idle takes anything
        "00000001",  // matched: only removed
        "00000001",  // hit: only removed
        "01101101",  // falling: matched, hit, damaged, landed, removed
        "01100101",  // damaged: matched, hit, landed, removed
        "01100001",  // landed: matched, hit, removed
        "00000000",  // colour bomb set off: final
        "00000000",  // removed: final
    };
    for (int from = 0; from < 8; ++from) {
        for (int to = 0; to < 8; ++to) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            // A new cell for each pair keeps an accepted change from altering the starting status
            // of the next pair. The status is written directly, since addItemStatus would itself
            // refuse some of these starting points.
            GameItemData d = cell(Animal);
            d.status = GameItemStatusType(from);
            const bool expect = taken[from][to] == '1';
            EXPECT_EQ(d.addItemStatus(GameItemStatusType(to)), expect);
            // A refused request must leave the old status in place, not merely return false.
            EXPECT_EQ(d.status, expect ? to : from);
        }
    }
}

// Blocking depends on both the main kind and the layers. Dandelion, Locker and Chest layers block
// whatever the piece is, while ChestAlt, Furball and Ice do not. A flip floor blocks in its base
// kind, which is closed, and stops blocking one step up, when open.
TEST_F(GameItemDataTest, Blocking) {
    struct Case {
        const char* name;
        GameItemData d;
        bool blocked;
    } cases[] = {
        {"plain piece", cell(Animal), false},
        {"empty", cell(), false},
        {"dandelion", withLayer(Dandelion, Dandelion, cell(Animal)), true},
        {"lock", withLayer(Locker, Locker, cell(Animal)), true},
        {"chest", withLayer(Chest, kindAt(Chest, 1), cell()), true},
        {"second chest", withLayer(ChestAlt, ChestAlt, cell()), false},
        {"furball", withLayer(Furball, Furball, cell(Animal)), false},
        {"ice", withLayer(Ice, Ice, cell(Animal)), false},
        {"snow", cell(Snow, kindAt(Snow, 3)), true},
        {"rock", cell(Rock), true},
        {"dig mineral", cell(DigMineral), true},
        {"rafflesia", cell(Rafflesia), true},
        {"explore hero", cell(ExploreHero), true},
        {"explore hero 2", cell(kindAt(ExploreHero, 1)), true},
        {"poison", cell(Poison), true},
        {"poison bottle", cell(PoisonBottle), true},
        {"battery", cell(Battery), true},
        {"banger", cell(Banger), true},
        {"gun", cell(Gun, kindAt(Gun, 2)), true},
        {"desk lamp", cell(DeskLamp), true},
        {"coin", cell(Coin), false},
        {"spider", cell(Spider), false},
        {"closed flip floor", withLayer(FlipFloor, FlipFloor, cell(Animal)), true},
        {"open flip floor", withLayer(FlipFloor, kindAt(FlipFloor, 1), cell(Animal)), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // checkBlock returns whether the blocked field changed, not whether the cell is blocked.
        // These cells start unblocked, so the first result equals the new state; the repeated call
        // below changes nothing and returns false even for a blocking cell.
        EXPECT_EQ(c.d.checkBlock(), c.blocked);
        EXPECT_EQ(c.d.blocked, c.blocked);
        EXPECT_FALSE(c.d.checkBlock());
    }
    // The opposite direction: the rock sets blocked, cleaning removes the rock, and the next check
    // returns true because the field has just dropped to false. The field stays out of date until
    // checkBlock runs.
    GameItemData d = cell(Rock);
    d.checkBlock();
    d.cleanAnimalLikeData();
    EXPECT_TRUE(d.checkBlock());
    EXPECT_FALSE(d.blocked);
}

TEST_F(GameItemDataTest, FlipFloorTurnsEveryThirdCall) {
    GameItemData d = cell(Animal);
    // The layer's level serves as the call counter, and a fresh layer would start at -1, so it is
    // set to 0 to make the turns fall on the third and sixth calls. The kind is still the base
    // one, so the floor begins closed.
    d.insert(FlipFloor).level = 0;
    EXPECT_FALSE(d.isAvailable());
    const bool turns[] = {false, false, true, false, false, true};
    // Availability changes on the same call that returns true: the floor opens on the third call,
    // stays open through the next two and closes again on the sixth.
    const bool availableAfter[] = {false, false, true, true, true, false};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.flip(), turns[i]);
        EXPECT_EQ(d.isAvailable(), availableAfter[i]);
    }
    // Without a flip floor the call returns false and adds no layer, and the cell remains
    // available.
    GameItemData plain = cell(Animal);
    EXPECT_FALSE(plain.flip());
    EXPECT_TRUE(plain.isAvailable());
    EXPECT_FALSE(plain.has(FlipFloor));
}

TEST_F(GameItemDataTest, Borders) {
    // The string positions are side numbers: 0 top, 1 bottom, 2 left, 3 right, 4 both top and
    // bottom, 5 both left and right, 6 at least one, 7 all four. For top and left-right-free rows
    // such as WallTop with FenceBottom this gives 11001010. Breakable counts fences alone, so the
    // same row gives 01000010.
    struct Case {
        const char* name;
        std::vector<TileConst> layers;
        // Sides 0 to 7.
        const char* border;
        const char* breakable;
        const char* opposite;
    } cases[] = {
        {"none", {}, "00000000", "00000000", "0000"},
        {"top wall", {WallTop}, "10000010", "00000000", "0100"},
        {"top fence", {FenceTop}, "10000010", "10000010", "0100"},
        {"left fence right wall", {FenceLeft, WallRight}, "00110110", "00100010", "0011"},
        {"top and bottom", {WallTop, FenceBottom}, "11001010", "01000010", "1100"},
        {"all walls", {WallTop, WallBottom, WallLeft, WallRight}, "11111111", "00000000", "1111"},
        {"all fences", {FenceTop, FenceBottom, FenceLeft, FenceRight}, "11111111", "11111111", "1111"},
        {"three sides", {FenceTop, FenceBottom, WallLeft}, "11101010", "11001010", "1101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameItemData d = cell(Animal);
        for (TileConst k : c.layers) d.insert(k);
        for (int side = 0; side < 8; ++side) {
            SCOPED_TRACE(side);
            EXPECT_EQ(d.hasBorder(side), c.border[side] == '1');
            EXPECT_EQ(d.hasBreakableBorder(side), c.breakable[side] == '1');
            // An opposite border exists just for the four single sides: a wall on top answers for
            // side 1, bottom. The side < 4 test also comes first to keep the index inside the
            // four-character string.
            EXPECT_EQ(d.hasOppositeBorder(side), side < 4 && c.opposite[side] == '1');
        }
        // Without an argument, hasBorder asks for a border on at least one side, so it must agree
        // with position 6. Side numbers outside 0 to 7 give false.
        EXPECT_EQ(d.hasBorder(), c.border[6] == '1');
        EXPECT_FALSE(d.hasBorder(8));
        EXPECT_FALSE(d.hasBorder(-1));
    }

    GameItemData d = cell(Animal);
    // The top side holds both a fence and a wall. Erasing takes the fence, whatever its variant,
    // and leaves the wall, so a second call finds nothing to remove. The combined side TileSideAll
    // erases nothing, although a right fence is present.
    d.insert(FenceTop).kind = kindAt(FenceTop, 2);
    d.insert(WallTop);
    d.insert(FenceRight);
    EXPECT_TRUE(d.eraseBorder(TileSideTop));
    EXPECT_FALSE(d.has(FenceTop));
    EXPECT_TRUE(d.has(WallTop));
    EXPECT_FALSE(d.eraseBorder(TileSideTop));
    EXPECT_FALSE(d.eraseBorder(TileSideAll));
    EXPECT_TRUE(d.has(FenceRight));
}

TEST_F(GameItemDataTest, MatchingKindsAndFlags) {
    // The item flag is a pair. For an Animal the first number is 1 and the second is a bit mask
    // with one bit for the colour and one for the special: a row line in AnimalColor1 gives 2 +
    // 128. For other main kinds the first number is 2 and the second is the kind itself, so a mask
    // is never mistaken for a kind.
    struct Case {
        const char* name;
        TileConst main;
        AnimalTypeConfig special;
        AnimalTypeConfig color;
        TileConst animalType;
        bool specialAnimal, normal;
        std::pair<int32_t, int32_t> itemFlag;
    } cases[] = {
        {"plain", Animal, AnimalColorNone, AnimalColor3, Animal, false, true, {1, 8}},
        {"row line", Animal, AnimalRowLine, AnimalColor1, Missile, true, false, {1, 2 + 128}},
        {"column line", Animal, AnimalColumnLine, AnimalColor2, MissileColumn, true, false, {1, 4 + 256}},
        {"wrap", Animal, AnimalWrap, AnimalColor6, Wrap, true, false, {1, 64 + 512}},
        {"colour bomb", Animal, AnimalBird, AnimalColorNone, Bird, true, false, {1, 1024}},
        {"uncoloured", Animal, AnimalColorNone, AnimalColorNone, Animal, false, true, {1, 0}},
        {"butterfly", Butterfly, AnimalColorNone, AnimalColor2, Butterfly, true, false, {2, Butterfly}},
        {"crystal", Crystal, AnimalColorNone, AnimalColor2, Animal, false, false, {2, Crystal}},
        {"explore power", ExplorePower, AnimalColorNone, AnimalColor1, Animal, false, false, {2, ExplorePower}},
        {"add moves", AddStep, AnimalColorNone, AnimalColor1, Animal, false, false, {2, AddStep}},
        {"rock", Rock, AnimalColorNone, AnimalColorNone, Rock, false, false, {2, Rock}},
        {"no item", None, AnimalColorNone, AnimalColorNone, None, false, false, {2, None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameItemData d = cell(c.main);
        d.changeItemType(c.color, c.special);
        EXPECT_EQ(d.item.color, c.color);
        EXPECT_EQ(d.special, c.special);
        // Crystal, ExplorePower and AddStep report Animal here without being normal animals, so
        // the type and the normal test answer different questions. Butterfly reports itself and
        // counts as special even with no special set.
        EXPECT_EQ(d.getAnimalType(), c.animalType);
        EXPECT_EQ(d.isSpecialAnimal(), c.specialAnimal);
        EXPECT_EQ(d.isNormalAnimal(), c.normal);
        EXPECT_EQ(d.canBeComboNum(), c.normal);
        EXPECT_EQ(d.canBeComboNumCrystal(), c.main == Crystal);
        EXPECT_EQ(d.getItemFlag(), c.itemFlag);
    }
    // A colour from a bad file must not shift past the int.
    GameItemData odd = cell(Animal);
    // Shifting a 32-bit int by 40 is undefined in C++, so such a colour has to be dropped before
    // the shift. The first number stays 1 and the mask is 0, as for an uncoloured piece.
    odd.item.color = AnimalTypeConfig(40);
    EXPECT_EQ(odd.getItemFlag(), std::make_pair(1, 0));

    // The layers go in from weakest to strongest, so every step must change the answer: Tarot
    // outranks Ice, Ice outranks Moss, and Moss outranks GoldFloor. The second number is the
    // layer's key and not its variant, as the raised Ice and Tarot kinds show.
    GameItemData floors = cell(Animal);
    EXPECT_EQ(floors.getFlag(), std::make_pair(0, 0));
    floors.insert(GoldFloor);
    EXPECT_EQ(floors.getFlag(), std::make_pair(2, int32_t(GoldFloor)));
    floors.insert(Moss);
    EXPECT_EQ(floors.getFlag(), std::make_pair(2, int32_t(Moss)));
    floors.insert(Ice).kind = kindAt(Ice, 2);
    EXPECT_EQ(floors.getFlag(), std::make_pair(2, int32_t(Ice)));
    floors.insert(Tarot).kind = kindAt(Tarot, 4);
    EXPECT_EQ(floors.getFlag(), std::make_pair(2, int32_t(Tarot)));
}

TEST_F(GameItemDataTest, NoneEmptyAndNamedLayers) {
    // none means that not even a background exists, while empty means that nothing occupies the
    // place. Ice, spawners and portals leave a cell empty; a lock, furball, chest, dandelion or
    // crystal bottle fills it without any main piece. Conveyor portals are separate keys and do
    // not count for hasPortal.
    struct Case {
        const char* name;
        GameItemData d;
        bool none, empty, chest, producer, portal, enter, exit;
    } cases[] = {
        {"no cell", GameItemData(), true, true, false, false, false, false, false},
        {"background", cell(), false, true, false, false, false, false, false},
        {"piece", cell(Animal), false, false, false, false, false, false, false},
        {"lock alone", withLayer(Locker, Locker), false, false, false, false, false, false, false},
        {"furball alone", withLayer(Furball, GreyFurball), false, false, false, false, false, false, false},
        {"chest", withLayer(Chest, Chest), false, false, true, false, false, false, false},
        {"second chest", withLayer(ChestAlt, ChestAlt), false, false, true, false, false, false, false},
        {"dandelion", withLayer(Dandelion, Dandelion), false, false, false, false, false, false, false},
        {"crystal bottle", withLayer(CrystalBottle, CrystalBottle), false, false, false, false, false, false, false},
        {"ice alone", withLayer(Ice, Ice), false, true, false, false, false, false, false},
        {"spawner", withLayer(Producer, TileConst(38)), false, true, false, true, false, false, false},
        {"portal entry", withLayer(PortalEnter, PortalEnter), false, true, false, false, true, true, false},
        {"hidden exit", withLayer(HidePortalExit, HidePortalExit), false, true, false, false, true, false, true},
        {"conveyor portal", withLayer(ConveyorPortalEnter, ConveyorPortalEnter), false, true, false, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d.none(), c.none);
        EXPECT_EQ(c.d.empty(), c.empty);
        EXPECT_EQ(c.d.hasChest(), c.chest);
        EXPECT_EQ(c.d.hasProducer(), c.producer);
        EXPECT_EQ(c.d.hasPortal(), c.portal);
        EXPECT_EQ(c.d.hasPortalEnter(), c.enter);
        EXPECT_EQ(c.d.hasPortalExit(), c.exit);
    }

    // The target is the first offset of the entry layer. PortalEnter without offsets does not end
    // the search, so HidePortalEnter supplies {7, 2}; once PortalEnter has its own list, that one
    // wins with {5, 1}. With no usable offset the answer is NPOS.
    GameItemData entry = cell(Animal);
    EXPECT_EQ(entry.getPortalExit(), IntCoord::NPOS);
    entry.insert(PortalEnter);
    EXPECT_EQ(entry.getPortalExit(), IntCoord::NPOS);
    entry.insert(HidePortalEnter).offsets = {IntCoord({7, 2})};
    EXPECT_EQ(entry.getPortalExit(), IntCoord({7, 2}));
    entry.layers.at(PortalEnter).offsets = {IntCoord({5, 1}), IntCoord({6, 1})};
    EXPECT_EQ(entry.getPortalExit(), IntCoord({5, 1}));
    // Entry layers say nothing about where a piece comes from, so the reverse lookup needs an exit
    // layer and gives NPOS here.
    EXPECT_EQ(entry.getPortalEnter(), IntCoord::NPOS);
    GameItemData exit = cell();
    exit.insert(HidePortalExit).offsets = {IntCoord({0, 3})};
    EXPECT_EQ(exit.getPortalEnter(), IntCoord({0, 3}));
}

// A cell whose piece carries every kind of travelling data.
GameItemData loadedPiece() {
    // The values differ from those of a fresh cell almost throughout, so that a reset or a copy is
    // visible. State belonging to the place, such as coord, claimedBy, matchGroup, Ice and Locker,
    // is mixed in to show that it does not travel.
    GameItemData d = cell(Animal);
    d.coord = IntCoord({3, 4});
    d.item.color = AnimalColor5;
    d.special = AnimalRowLine;
    d.status = ItemStatusLanded;
    d.displacement.initial = 2.f;
    d.displacement.frames = 3;
    d.offset.y = 70.f;
    d.aimCount = 2;
    d.specialHit = true;
    d.hintable = true;
    d.bombWave = IntCoord({2, 2, 2});
    d.specialRemoved = true;
    d.coveredKinds = {Spider};
    d.claimedBy = {GoldFloor};
    d.matchGroup = 4;
    d.insert(Furball);
    d.insert(ChestAlt);
    d.insert(CrystalBottle).level = 2;
    d.insert(Ice);
    d.insert(Locker);
    return d;
}

TEST_F(GameItemDataTest, PieceDataCleanAndCopy) {
    GameItemData d = loadedPiece();
    d.cleanAnimalLikeData();
    EXPECT_EQ(d.kind, None);
    EXPECT_EQ(d.item, GameItem());
    EXPECT_EQ(d.special, AnimalColorNone);
    EXPECT_EQ(d.status, ItemStatusIdle);
    EXPECT_EQ(d.displacement.frames, 0);
    EXPECT_EQ(d.displacement.initial, 0.f);
    EXPECT_EQ(d.offset.y, 0.f);
    EXPECT_EQ(d.aimCount, 0);
    EXPECT_FALSE(d.specialHit);
    // Cleaning sets hintable to false although a fresh cell starts with true, so a cleaned cell is
    // not equal to a newly made one.
    EXPECT_FALSE(d.hintable);
    EXPECT_EQ(d.bombWave, IntCoord::NPOS);
    EXPECT_FALSE(d.specialRemoved);
    EXPECT_TRUE(d.coveredKinds.empty());
    // Furball, ChestAlt and CrystalBottle are layers, yet they travel with the piece and are
    // removed along with it.
    EXPECT_FALSE(d.hasAny({Furball, ChestAlt, CrystalBottle}));
    // What belongs to the place stays.
    EXPECT_TRUE(d.has(Ice));
    EXPECT_TRUE(d.has(Locker));
    EXPECT_TRUE(d.has(Background));
    EXPECT_EQ(d.claimedBy, std::set<TileConst>{GoldFloor});
    EXPECT_EQ(d.matchGroup, 4);
    EXPECT_EQ(d.coord, IntCoord({3, 4}));

    const GameItemData from = loadedPiece();
    // The target begins with another piece and a different furball variant, so the copy has to
    // replace existing data and not just fill gaps. Its own Moss must survive.
    GameItemData to = withLayer(Furball, GreyFurball, cell(Rock));
    to.insert(Moss);
    to.aimCount = 1;
    to.getAnimalLikeDataFrom(from);
    EXPECT_TRUE(to.is(Animal));
    EXPECT_EQ(to.item, from.item);
    EXPECT_EQ(to.special, AnimalRowLine);
    EXPECT_EQ(to.status, ItemStatusLanded);
    EXPECT_EQ(to.displacement.frames, 3);
    EXPECT_EQ(to.offset.y, 70.f);
    EXPECT_TRUE(to.specialHit);
    EXPECT_TRUE(to.hintable);
    EXPECT_EQ(to.bombWave, from.bombWave);
    EXPECT_TRUE(to.specialRemoved);
    EXPECT_EQ(to.coveredKinds, from.coveredKinds);
    EXPECT_EQ(to.layers.at(Furball).kind, Furball);
    EXPECT_EQ(to.layers.at(CrystalBottle).level, 2);
    EXPECT_TRUE(to.has(ChestAlt));
    EXPECT_FALSE(to.has(Ice));
    EXPECT_TRUE(to.has(Moss));
    // aimCount is the exception: cleaning resets it, but copying leaves the target's value of 1
    // instead of taking the source's 2. The claims of the source cell are not taken over either.
    EXPECT_EQ(to.aimCount, 1);
    EXPECT_TRUE(to.claimedBy.empty());

    GameItemData bare = cell(Animal);
    // Travelling layers that the source lacks are erased from the target. Otherwise the furball of
    // the previous piece would stick to the new one.
    to.getAnimalLikeDataFrom(bare);
    EXPECT_FALSE(to.hasAny({Furball, ChestAlt, CrystalBottle}));
}

TEST_F(GameItemDataTest, TransferableLayers) {
    // The comparison fixes the sequence as well as the members, so adding or reordering a
    // transferable layer means changing this list too.
    const std::vector<TileConst> order(GameItemData::TRANSFER_ABLE_PROPERTIES.begin(),
                                       GameItemData::TRANSFER_ABLE_PROPERTIES.end());
    EXPECT_EQ(order, (std::vector<TileConst>{Locker, Dandelion, Moss, Ice, HoneyPuddle, DyeFloor, GoldFloor, Chest,
                                             ChestAlt, Furball, CrystalBottle, CrystalBottleAim}));

    GameItemData a = cell(Animal);
    a.insert(Ice).kind = kindAt(Ice, 2);
    a.insert(Moss);
    // WallTop here and Producer in the other cell are not in the transferable list. They are the
    // controls that must stay put in both the copy and the swap.
    a.insert(WallTop);
    GameItemData b = cell(Rock);
    b.insert(Ice);
    b.insert(Locker);
    b.insert(Producer);

    // The one-way transfer runs on a copy, so both originals are intact for the swap below. It
    // mirrors the source: Ice is replaced, Moss is added and Locker, absent from the source, is
    // removed.
    GameItemData copyOfB = b;
    copyOfB.setTransferAbleProperty(a);
    EXPECT_EQ(copyOfB.layers.at(Ice).kind, kindAt(Ice, 2));
    EXPECT_TRUE(copyOfB.has(Moss));
    EXPECT_FALSE(copyOfB.has(Locker));
    EXPECT_FALSE(copyOfB.has(WallTop));
    EXPECT_TRUE(copyOfB.has(Producer));
    EXPECT_TRUE(copyOfB.is(Rock));

    // The swap works in both directions, including layers present on one side alone: Locker moves
    // to the first cell and Moss to the second, and neither leaves a duplicate behind.
    a.swapTransferAbleProperty(b);
    EXPECT_EQ(a.layers.at(Ice).kind, Ice);
    EXPECT_EQ(b.layers.at(Ice).kind, kindAt(Ice, 2));
    EXPECT_TRUE(a.has(Locker));
    EXPECT_FALSE(b.has(Locker));
    EXPECT_TRUE(b.has(Moss));
    EXPECT_FALSE(a.has(Moss));
    EXPECT_TRUE(a.has(WallTop));
    EXPECT_TRUE(b.has(Producer));
    EXPECT_TRUE(a.is(Animal));
    EXPECT_TRUE(b.is(Rock));
}

TEST_F(GameItemDataTest, SideCountersAndFallSpeed) {
    struct Case {
        int side;
        // The four counters are top, bottom, left and right. Combined sides raise each counter
        // they cover, so TileSideTopBottom gives {1, 1, 0, 0}. TileSideAny names no particular
        // side and changes nothing, as does a number out of range.
        std::array<int32_t, 4> afterAdd;
    } cases[] = {
        {TileSideTop, {1, 0, 0, 0}},       {TileSideBottom, {0, 1, 0, 0}}, {TileSideLeft, {0, 0, 1, 0}},
        {TileSideRight, {0, 0, 0, 1}},     {TileSideTopBottom, {1, 1, 0, 0}},
        {TileSideLeftRight, {0, 0, 1, 1}}, {TileSideAny, {0, 0, 0, 0}},      {TileSideAll, {1, 1, 1, 1}},
        {-3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        SwapEffectTag tag;
        tag.add(c.side);
        EXPECT_EQ(tag.counts, c.afterAdd);
        tag.sub(c.side);
        EXPECT_TRUE(tag.isnone());
    }
    SwapEffectTag tag;
    tag.add(TileSideTop);
    tag.add(TileSideTop);
    // Top stands at 2 and the others at 0. Subtracting from all four gives {1, 0, 0, 0}, because a
    // counter never goes below zero; a negative one would cancel a later add.
    tag.sub(TileSideAll);
    EXPECT_EQ(tag.counts, (std::array<int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(tag.get(TileSideTop), 1);
    EXPECT_EQ(tag.get(9), 0);

    // The step for a frame is the initial speed plus acceleration times frames plus half the
    // acceleration, limited to top. At frame 0 that is 2 + 0 + 0.5 = 2.5, at frame 3 it is 2 + 3 +
    // 0.5 = 5.5, and at frame 100 the 102.5 is cut to 10.
    GameItemData::Displacement fall;
    fall.initial = 2.f;
    fall.acceleration = 1.f;
    fall.top = 10.f;
    EXPECT_FLOAT_EQ(fall.offset(), 2.5f);
    fall.frames = 3;
    EXPECT_FLOAT_EQ(fall.offset(), 5.5f);
    fall.frames = 100;
    EXPECT_FLOAT_EQ(fall.offset(), 10.f);
}

} // namespace
