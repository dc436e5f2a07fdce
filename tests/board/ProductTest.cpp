/*
 * Checks which piece a spawner cell makes, from plain coloured animals to blocks dropped by rules,
 * pieces from sequence lists and ingredients. Tests write rules into the fixture's level, call
 * reinit() so that ProductItemLogic turns them into run-time tables on the logic, then ask a
 * spawner through produce(). Time passes only where addStep() is called, once per move, so several
 * asks can fall within one move. Where no rule, list or ingredient has anything to give, the
 * spawner falls back to a plain piece.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GenerateCondition.h"
#include "board/rules/ProductItemLogic.h"

#include "board/BoardLogicFixture.h"

using testsupport::LevelBuilder;

namespace {

using Made = std::unique_ptr<GameItemData>;

// The defaults describe a rule that drops one block at a time, with 0 meaning no limit for both
// the total and the number of the family on the board.
Level::DropRule dropRule(int type, int item, int threshold, int dropNum = 1, int total = 0, int maxNum = 0) {
    Level::DropRule r;
    r.ruleType = type;
    r.itemID = item;
    r.thresholdSteps = threshold;
    r.dropNum = dropNum;
    r.dropTotalNum = total;
    r.maxNum = maxNum;
    return r;
}

// Holds one weighted table entry: k is the element as a pair type and a value, and v is its share
// of the table, so 0.3 stands for 30 of 100 slots.
Level::PR weighted(std::vector<int32_t> k, float v) {
    Level::PR pr;
    pr.k = std::move(k);
    pr.v = v;
    return pr;
}

// Sequence elements of type 1 pack colour and special into one number, a bit for each. Colour 2
// with a row line is bit(2) | bit(7), which is 4 + 128 = 132.
int32_t bit(int k) { return int32_t(1) << k; }

class ProductTest : public boardtest::BoardLogicTest {
protected:
    void SetUp() override {
        BoardLogicTest::SetUp();
        ASSERT_NE(build(LevelBuilder(4).board({"6 6 6", "6 6 6"}).colours(4)), nullptr);
        // Narrows the palette to two colours that are not next to each other, so a piece of any
        // other colour shows that the palette was not used.
        logic->mapColors = {AnimalColor3, AnimalColor5};
    }

    // Re-runs the set-up on the fixture level after a test changed its rules.
    void reinit() { ProductItemLogic::init(logic, &level); }

    // Puts a spawner layer in the cell, gives it the wanted kind and asks for one piece. The kind
    // is set on each call, so a test can switch spawners on the same cell. The caller owns the
    // piece that product() returns, which is why it goes straight into a unique_ptr; it is never
    // placed on the board.
    Made produce(int spawnerKind, const IntCoord& at = IntCoord(0, 0, 0)) {
        logic->getCell(at)->insert(Producer).kind = TileConst(spawnerKind);
        return Made(ProductItemLogic::product(logic, at));
    }
};

// ---- spawner kinds ----

TEST_F(ProductTest, EachSpawnerKindMakesItsPiece) {
    struct Case {
        int spawner;
        bool bonus;
        AnimalTypeConfig special;
    };
    // Kind 999 is unknown, and the block and ingredient spawners have no rules or ingredients on
    // this level, so all three fall back to a plain piece. Spawner 106 makes a wrap in normal play
    // but a plain piece during the bonus phase.
    const std::vector<Case> cases = {
        {Producer, false, AnimalColorNone},   {38, false, AnimalColorNone},
        {104, false, AnimalRowLine},          {105, false, AnimalColumnLine},
        {106, false, AnimalWrap},             {999, false, AnimalColorNone},
        {106, true, AnimalColorNone},         {ProductItemLogic::kBlockProducer, false, AnimalColorNone},
        {ProductItemLogic::kIngredientProducer, false, AnimalColorNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawner);
        logic->bonusPhase = c.bonus;
        const int before = logic->spawnCount;
        Made piece = produce(c.spawner);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->kind, Animal);
        EXPECT_EQ(piece->special, c.special);
        EXPECT_TRUE(piece->item.color == AnimalColor3 || piece->item.color == AnimalColor5) << piece->item.color;
        // The new piece has no coordinate yet; placing it is left to the caller.
        EXPECT_TRUE(piece->coord.isnpos()) << "not placed";
        EXPECT_EQ(logic->spawnCount, before + 1);
    }
    EXPECT_EQ(ProductItemLogic::product(logic, IntCoord(1, 1, 0)), nullptr) << "no spawner";
    EXPECT_EQ(ProductItemLogic::product(logic, IntCoord(40, 40, 0)), nullptr) << "off the board";
}

TEST_F(ProductTest, PlainPiecesFollowTheSeededSource) {
    // The same seed must give the same eight colours twice. This holds only if each piece takes
    // its draws from the logic's own random source in the same order.
    logic->randomObject->randSeed(77);
    std::vector<AnimalTypeConfig> first;
    for (int i = 0; i < 8; ++i) first.push_back(produce(Producer)->item.color);
    logic->randomObject->randSeed(77);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(produce(Producer)->item.color, first[size_t(i)]);
    // Nothing in play still gives a coloured piece.
    logic->mapColors.clear();
    Made piece = produce(Producer);
    EXPECT_GE(piece->item.color, AnimalColor1);
    EXPECT_LE(piece->item.color, AnimalColor6);
}

// ---- drop rules ----

TEST_F(ProductTest, DropRulesKeepTheirTiming) {
    struct Case {
        const char* name;
        Level::DropRule rule;
        std::vector<int> perMove;  // blocks dropped after moves 1, 2, ... (three asks each)
    };
    // Type 1 with threshold 5 fires once five moves have passed, so at moves 5 and 10, while type
    // 2 with threshold 3 needs the count to go above it and fires at moves 4 and 8. With threshold
    // 0, type 2 drops on each move until its total of 3 is used up.
    const std::vector<Case> cases = {
        {"type 1 waits, drops a batch of two, waits", dropRule(1, Coin, 5, 2),
         {0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0}},
        {"type 2 drops after the fourth move", dropRule(2, Coin, 3), {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"total limit", dropRule(2, Coin, 0, 1, 3), {1, 1, 1, 0, 0, 0}},
        {"family maximum reached", dropRule(1, Coin + 1, 0, 1, 0, 1), {0, 0, 0}},
        {"unknown rule type", dropRule(3, Coin, 0), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level.dropRules = {c.rule};
        reinit();
        ASSERT_EQ(logic->blockRules.size(), 1u);
        // The maximum counts the whole family: a plain Coin on the board blocks a rule for Coin +
        // 1. The board is shared by all cases, so the cell is cleared for the others, where a
        // leftover coin would not belong.
        if (c.rule.maxNum > 0) {
            logic->getCell(IntCoord(1, 2, 0))->set(Coin);
        } else {
            logic->getCell(IntCoord(1, 2, 0))->cleanAnimalLikeData();
        }
        std::vector<int> dropped;
        for (size_t move = 0; move < c.perMove.size(); ++move) {
            ProductItemLogic::addStep(logic);
            int blocks = 0;
            // Three asks per move go one beyond the largest batch, which is two. The third shows
            // that the batch ends there and that the spawner returns to plain pieces until the
            // next wait is over.
            for (int ask = 0; ask < 3; ++ask) {
                Made piece = produce(ProductItemLogic::kBlockProducer);
                ASSERT_NE(piece, nullptr);
                if (piece->kind != Animal) {
                    EXPECT_EQ(piece->kind, Coin);
                    ++blocks;
                }
            }
            dropped.push_back(blocks);
        }
        EXPECT_EQ(dropped, c.perMove);
    }
}

TEST_F(ProductTest, DropRulesBuildTheirBlocks) {
    struct Case {
        int item;
        TileConst main;
        TileConst stored;
        bool colored;
    };
    // Levelled kinds keep two values: the piece takes the family's main kind, while the item
    // inside stores the exact one. Coin + 2 therefore gives a piece of kind Coin that holds Coin +
    // 2.
    const std::vector<Case> cases = {
        {Coin, Coin, Coin, false},
        {Coin + 2, Coin, TileConst(Coin + 2), false},
        {CoinAlt + 1, CoinAlt, TileConst(CoinAlt + 1), false},
        {Butterfly, Butterfly, Butterfly, true},
        {ExplorePower, ExplorePower, ExplorePower, true},
        {Crystal, Crystal, Crystal, true},
        {Spider, Spider, Spider, false},
        {HoneyJar, HoneyJar, HoneyJar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A threshold of -1 lies below the starting count of 0, so this type 2 rule can drop at
        // once without a call to addStep().
        level.dropRules = {dropRule(2, c.item, -1)};
        reinit();
        ASSERT_EQ(logic->blockRules.size(), 1u);
        EXPECT_EQ(logic->blockRules[0].familyKind, c.main);
        Made piece = produce(ProductItemLogic::kBlockProducer);
        EXPECT_EQ(piece->kind, c.main);
        EXPECT_EQ(piece->item.kind, c.stored);
        if (c.colored) {
            EXPECT_TRUE(piece->item.color == AnimalColor3 || piece->item.color == AnimalColor5);
        }
        if (c.item == Spider) {
            EXPECT_EQ(piece->item.level, 2);
            EXPECT_EQ(piece->coveredKinds.count(Spider), 1u);
        }
    }
    // Kinds without a block of their own build no rule.
    level.dropRules = {dropRule(2, Snow, 0), dropRule(2, Rabbit, 0)};
    reinit();
    EXPECT_TRUE(logic->blockRules.empty());
}

// ---- sequence spawners ----

TEST_F(ProductTest, CannonTablesAreWeightedAndFilledFromTheFirstEntry) {
    Level::CannonRule rule;
    // The third entry has a single number instead of a pair, so it yields no element and its 20
    // slots stay open. They go to the first entry, which ends with 30 + 20 = 50 slots beside the
    // 50 of the second.
    rule.PRDatas = {weighted({1, bit(1)}, 0.3f), weighted({2, Coin}, 0.5f), weighted({9}, 0.2f)};
    level.cannonRules = {{1, rule}};
    reinit();
    const auto& table = logic->sequenceTables[1];
    ASSERT_EQ(table.size(), 100u);
    EXPECT_EQ(std::count(table.begin(), table.end(), GameBoardLogic::ElementPair(1, bit(1))), 50);
    EXPECT_EQ(std::count(table.begin(), table.end(), GameBoardLogic::ElementPair(2, Coin)), 50);

    // The table answers once the fixed list and the conditions give nothing.
    std::map<TileConst, int> kinds;
    // Spawner kinds 311, 312 and 314 read the sequences numbered 1, 2 and 4. With half the table
    // each, 40 draws that miss one of the two kinds are practically impossible.
    for (int i = 0; i < 40; ++i) ++kinds[produce(311)->kind];
    EXPECT_GT(kinds[Animal], 0);
    EXPECT_GT(kinds[Coin], 0);
    EXPECT_EQ(kinds[Animal] + kinds[Coin], 40);
}

TEST_F(ProductTest, SequenceElementsBecomeTheirPieces) {
    struct Case {
        const char* name;
        GameBoardLogic::ElementPair element;
        TileConst kind;
        AnimalTypeConfig color;  // None: any colour in play
        AnimalTypeConfig special;
    };
    // When several bits are set, the lowest colour bit and the lowest special bit count: of 6, 8
    // and 9, bit 6 wins and gives a column line. Elements that cannot be read still produce a
    // plain piece, so the spawner never comes up empty.
    const std::vector<Case> cases = {
        {"colour 2 row line", {1, bit(2) | bit(7)}, Animal, AnimalColor2, AnimalRowLine},
        {"lowest colour and special win", {1, bit(4) | bit(6) | bit(8) | bit(9)}, Animal, AnimalColor4,
         AnimalColumnLine},
        {"no colour bits: a colour in play", {1, bit(9)}, Animal, AnimalColorNone, AnimalWrap},
        {"no bits at all", {1, 0}, Animal, AnimalColorNone, AnimalColorNone},
        {"a block", {2, CoinAlt}, CoinAlt, AnimalColorNone, AnimalColorNone},
        {"a block kind without a block: a plain piece", {2, 999}, Animal, AnimalColorNone, AnimalColorNone},
        {"an unknown pair type: a plain piece", {7, 1}, Animal, AnimalColorNone, AnimalColorNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the run-time list directly instead of going through the level and init. One loop
        // and position 0 make the next ask return exactly this element, and each case has to set
        // both again because the ask uses them up.
        logic->sequenceFixedLists[4] = {c.element};
        logic->sequenceLoops[4] = 1;
        logic->sequencePositions[4] = 0;
        Made piece = produce(314);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->kind, c.kind);
        EXPECT_EQ(piece->special, c.special);
        if (c.kind != Animal) continue;
        if (c.color != AnimalColorNone) {
            EXPECT_EQ(piece->item.color, c.color);
        } else {
            EXPECT_TRUE(piece->item.color == AnimalColor3 || piece->item.color == AnimalColor5) << piece->item.color;
        }
    }
}

TEST_F(ProductTest, FixedListsLoopTheirCountThenGiveWay) {
    Level::CannonRule rule;
    rule.PFData.kList = {{2, Coin}, {2, CoinAlt}};
    rule.PFData.loop = 2;
    level.cannonRules = {{2, rule}};
    reinit();
    std::vector<TileConst> kinds;
    // Two entries looped twice cover four asks. The loop counter then stands at 0 and the list no
    // longer answers, so the fifth and sixth asks fall through to plain pieces.
    for (int i = 0; i < 6; ++i) kinds.push_back(produce(312)->kind);
    EXPECT_EQ(kinds, (std::vector<TileConst>{Coin, CoinAlt, Coin, CoinAlt, Animal, Animal}));
    EXPECT_EQ(logic->sequenceLoops[2], 0);
    // A position spoilt from outside starts the list again.
    logic->sequenceLoops[2] = 1;
    logic->sequencePositions[2] = -5;
    EXPECT_EQ(produce(312)->kind, Coin);
}

TEST_F(ProductTest, KeepRulesJoinTheSpawnersConditions) {
    Level::KP keep;
    keep.k = {1, bit(3)};
    Level::CannonRule rule;
    rule.KPDatas = {keep};
    level.cannonRules = {{5, rule}};
    // A count left from before, set ahead of reinit() so that the 0 checked at the end proves that
    // init resets the elements its keep rules watch.
    logic->elemCounts[{1, bit(3)}] = 7;
    reinit();
    EXPECT_EQ(logic->mapColors, (std::vector<AnimalTypeConfig>{AnimalColor5})) << "colour 3 left the palette";
    ASSERT_EQ(logic->generateConditions[5].size(), 1u);
    // The conditions are stored by their base type, so the cast is what shows that a keep rule
    // became a keep condition for spawner 5.
    EXPECT_NE(dynamic_cast<GenerateConditionKeep*>(logic->generateConditions[5][0].get()), nullptr);
    EXPECT_EQ(logic->elemCounts[GameBoardLogic::ElementPair(1, bit(3))], 0);
}

// ---- ingredients ----

TEST_F(ProductTest, IngredientsComeOnlyWhenEveryCounterAllows) {
    // The level asks for three ingredients and already holds one, so two remain to spawn, at least
    // two moves apart and with no more than two on screen.
    ASSERT_NE(build(LevelBuilder(4).board({"8 6 6", "6 6 6"}).mode("Dropdown").gameData("ingredients", "3")
                        .gameData("ingredientSpawnDensity", "2").gameData("numIngredientsOnScreen", "2")),
              nullptr);
    EXPECT_EQ(logic->ingredientsTotal, 3);
    EXPECT_EQ(logic->ingredientsToSpawn, 2) << "one is placed by the level";
    EXPECT_EQ(logic->ingredientInterval, 2);
    EXPECT_EQ(logic->ingredientsOnScreenMax, 2);
    // Opens the pending gate and restarts the interval, so the first refusal below can only come
    // from the moves not yet passed.
    logic->ingredientPending = true;
    logic->stepsSinceIngredient = 0;

    auto ingredient = [&]() { return produce(ProductItemLogic::kIngredientProducer, IntCoord(0, 2, 0))->kind == Rabbit; };
    EXPECT_FALSE(ingredient()) << "the interval has not passed";
    ProductItemLogic::addStep(logic);
    ProductItemLogic::addStep(logic);
    // Two moves satisfy the interval of two. Making the ingredient restarts the interval and
    // lowers the number left to spawn from 2 to 1, and as one remains, the pending flag stays on.
    // The piece is not placed, so the board still shows one ingredient.
    Made made = produce(Producer, IntCoord(0, 2, 0));
    ASSERT_EQ(made->kind, Rabbit) << "a plain spawner takes the ingredient first";
    EXPECT_TRUE(made->item.value(0, -1) == 0 || made->item.value(0, -1) == 1);
    EXPECT_EQ(logic->stepsSinceIngredient, 0);
    EXPECT_EQ(logic->ingredientsToSpawn, 1);
    EXPECT_TRUE(logic->ingredientPending);

    // Puts the interval well past its limit, so that the refusals that follow come from the other
    // counters.
    logic->stepsSinceIngredient = 5;
    logic->getCell(IntCoord(1, 0, 0))->set(Rabbit);
    EXPECT_FALSE(ingredient()) << "two on screen already";
    logic->getCell(IntCoord(1, 0, 0))->cleanAnimalLikeData();
    // One on screen plus two collected equals the total of three, so nothing more may come. With
    // one collected the sum is 2, and the last ingredient is allowed.
    logic->ingredientsCollected = 2;
    EXPECT_FALSE(ingredient()) << "one on screen and two collected make the total";
    logic->ingredientsCollected = 1;
    EXPECT_TRUE(ingredient());
    EXPECT_EQ(logic->ingredientsToSpawn, 0);
    EXPECT_FALSE(logic->ingredientPending) << "none left to spawn";

    // Setting the pending flag does not create ingredients: with 0 left to spawn the ask still
    // gives another piece, even though the interval has long passed.
    ProductItemLogic::shoundCome(logic, Rabbit);
    EXPECT_TRUE(logic->ingredientPending);
    logic->stepsSinceIngredient = 9;
    EXPECT_FALSE(ingredient()) << "nothing left to spawn";
    // Both hooks react to the kind they are given. A coin neither restarts the ingredient interval
    // nor sets the pending flag.
    ProductItemLogic::resetStep(logic, Coin);
    EXPECT_EQ(logic->stepsSinceIngredient, 9);
    ProductItemLogic::resetStep(logic, Rabbit);
    EXPECT_EQ(logic->stepsSinceIngredient, 0);
    logic->ingredientPending = false;
    ProductItemLogic::shoundCome(logic, Coin);
    EXPECT_FALSE(logic->ingredientPending);
}

} // namespace
