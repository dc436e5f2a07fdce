/*
 * Checks the catalogues that a level fills: targets, egg drops, star scores, boosters, isolated
 * cell pairs and the grids of board cells. The list books are read from JSON, often from one
 * shared fixture level, and the tests pin down what a bad entry does to the result, to the log and
 * to the entries around it. The grid tests build a page of owned cells, from which views and pages
 * are cut as rectangles of the same pointers. The last test loads a whole level and matches its
 * target types against the flags of its cells, so both sides must encode a kind alike.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "board/books/GameEggDropBook.h"
#include "board/books/GameIsolatedBook.h"
#include "board/books/GameItemBook.h"
#include "board/model/GameItemData.h"
#include "board/books/GamePropBook.h"
#include "board/books/GameScoreBook.h"
#include "board/books/GameTargetBook.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "support/LevelBuilder.h"

namespace {

// The catalogue parts of one level's "gameData", as a designer writes them.
const char* const kFixtureLevel = R"({
    "moveLimit": 25,
    "orderList": [
        {"k": "1_3", "v": 20},
        {"k": "4_10", "v": 12},
        {"k": "4_7", "v": 0},
        {"k": "5_3", "v": 6},
        {"k": "9_9", "v": 5},
        {"k": 7, "v": 3},
        {"v": 3},
        {"k": "10000", "v": 5000}
    ],
    "eggList": [
        {"k": "18", "v": 30},
        {"k": "4_13", "v": 0},
        {"k": "36", "v": 0}
    ],
    "scoreTargets": [1000, 2000, 3000]
})";

// A parse error is reported but does not stop the test, which goes on with the document it gets.
rapidjson::Document parse(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

// A missing key yields a null value held in a static, so the reference stays valid. A found one
// points into the document, which the caller must keep alive in a variable while using it.
const rapidjson::Value& member(const rapidjson::Document& doc, const char* key) {
    static const rapidjson::Value missing;
    auto it = doc.FindMember(key);
    return it == doc.MemberEnd() ? missing : it->value;
}

class CatalogueTest : public testing::Test {
protected:
    // Reset on both sides, so seeds and other engine state neither come in from an earlier test
    // nor leak into a later one.
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

// ---- targets ----

TEST_F(CatalogueTest, TargetKeysMapToKindsAndBack) {
    // The size is checked here and again after lookups of unknown names and after a level load, so
    // a new target kind means changing those numbers too.
    ASSERT_EQ(GameTargetBook::KEY.size(), 34u);
    struct Case {
        const char* name;
        TileConst kind;
        AnimalTypeConfig color;
    };
    // Keys "1_1" to "1_6" share the kind Animal and differ by colour; the other keys name a kind
    // with no colour.
    const Case cases[] = {
        {"", None, AnimalColorNone},
        {"1_1", Animal, AnimalColor1},
        {"1_6", Animal, AnimalColor6},
        {"4_1", Snow, AnimalColorNone},
        {"4_6", GreyFurball, AnimalColorNone},
        {"4_11", RafflesiaTarget, AnimalColorNone},
        {"5_5", static_cast<TileConst>(221), AnimalColorNone},
        {"6_0", Tarot, AnimalColorNone},
        {"57", Bird, AnimalColorNone},
        {"10016", ComboBirdBird, AnimalColorNone},
    };
    for (const Case& c : cases) {
        const GameTarget target(c.name, 4);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.color, c.color) << c.name;
        EXPECT_EQ(target.total, 4) << c.name;
        EXPECT_EQ(target.count, 0) << c.name;
    }
    // Every key is the first (and only) name of its kind.
    for (const auto& entry : GameTargetBook::KEY) {
        // The way back is unambiguous only while no two keys share a kind and colour.
        EXPECT_EQ(GameTargetBook::getName(entry.second), entry.first);
    }
    EXPECT_EQ(GameTargetBook::getName(Ice), "4_10");
    // Animal without a colour has no key, so the answer is the empty string; the pair with a
    // colour is needed to get "1_2".
    EXPECT_EQ(GameTargetBook::getName(Animal), "");
    EXPECT_EQ(GameTargetBook::getName(GameTargetKind(Animal, AnimalColor2)), "1_2");
}

TEST_F(CatalogueTest, UnknownTargetNamesMatchNothingAndLeaveTheTableAlone) {
    // Keys must match as a whole: "4_10 " with its trailing blank is unknown, and so are colours 0
    // and 7, just outside the range in the table.
    const std::vector<std::string> unknown = {"4_3", "1_7", "1_0", "x", "4_10 ", "0_0"};
    for (const std::string& name : unknown) {
        const GameTarget target(name, 3);
        EXPECT_EQ(target.kind, None) << name;
        EXPECT_EQ(target.color, AnimalColorNone) << name;
        // A type of (0, 0) is what a target gives when there is no cell kind for it to count.
        EXPECT_EQ(target.getType(), std::make_pair(0, 0)) << name;
        EXPECT_EQ(GameTargetBook::lookup(name), GameTargetKind(None, AnimalColorNone)) << name;
    }
    // A lookup that added the names it missed, as operator[] on a map does, would show up as a
    // larger table.
    EXPECT_EQ(GameTargetBook::KEY.size(), 34u);
    // With unknown names in the table, getName of (None, none) could have
    // answered one of them instead of the empty key.
    EXPECT_EQ(GameTargetBook::getName(None), "");

    GameItemData piece;
    piece.insert(Background);
    piece.set(Animal).color = AnimalColor1;
    for (const std::string& name : unknown) EXPECT_NE(GameTarget(name).getType(), piece.getItemFlag()) << name;
}

TEST_F(CatalogueTest, TargetTypesMatchTheCellsTheyCount) {
    struct Case {
        const char* name;
        std::pair<int, int> type;
        bool volant;
    };
    // For coloured pieces the type is 1 and a bit shifted by the colour: colour 3 gives 8 and
    // colour 6 gives 64. For other elements it is 2 and a kind number, as "36" gives (2, 36). Two
    // keys may share a type: "4_8" and "4_11" both give 211.
    const Case cases[] = {
        {"1_3", {1, 8}, true},       {"1_6", {1, 64}, true},      {"4_10", {2, 90}, true},
        {"4_7", {2, 103}, false},    {"5_7", {2, 301}, false},    {"5_3", {2, 161}, true},
        {"4_11", {2, 211}, true},    {"4_8", {2, 211}, true},     {"4_9", {2, 8}, true},
        {"6_0", {2, 260}, true},     {"36", {2, 36}, true},       {"5_8", {2, 45}, true},
        {"4_6", {0, 0}, true},       {"10000", {0, 0}, false},    {"10013", {0, 0}, true},
    };
    for (const Case& c : cases) {
        const GameTarget target(c.name);
        EXPECT_EQ(target.getType(), c.type) << c.name;
        EXPECT_EQ(target.volant(), c.volant) << c.name;
    }

    // The same forms as the cell side, so a cleared element finds its target.
    GameItemData piece;
    piece.insert(Background);
    piece.set(Animal).color = AnimalColor3;
    // Targets and cells compute these pairs separately, so a change to one encoding must be made
    // in the other or cleared pieces stop counting.
    EXPECT_EQ(GameTarget("1_3").getType(), piece.getItemFlag());
    EXPECT_NE(GameTarget("1_4").getType(), piece.getItemFlag());

    GameItemData jar;
    jar.insert(Background);
    jar.set(HoneyJar);
    EXPECT_EQ(GameTarget("5_3").getType(), jar.getItemFlag());

    GameItemData ice;
    ice.insert(Background);
    // The layer's kind is raised by two, yet the cell's flag still equals that of plain Ice, so
    // one target counts the thicker layers as well.
    ice.insert(Ice).kind = static_cast<TileConst>(Ice + 2);
    // Ice is a layer and not the main item, so it is compared through getFlag, where the piece and
    // the jar use getItemFlag.
    EXPECT_EQ(GameTarget("4_10").getType(), ice.getFlag());
}

// Follows one target book from reading through lookups to completion. A false result from read
// means that something was skipped, not that the book is empty.
TEST_F(CatalogueTest, FixtureLevelTargets) {
    const rapidjson::Document level = parse(kFixtureLevel);
    GameTargetBook book;
    {
        eng::test::LogCapture log;
        // Two entries have no text key; the rest are kept in file order.
        EXPECT_FALSE(book.read(member(level, "orderList")));
        EXPECT_EQ(log.count("targets: an entry without a key ignored"), 2u);
    }
    // Eight entries less the one with a number as key and the one with no key.
    ASSERT_EQ(book.size(), 6u);
    EXPECT_EQ(book[0].name, "1_3");
    EXPECT_EQ(book[4].name, "9_9");
    // An unknown name is kept in its place with kind None, and its total of 5 still counts in the
    // sum below.
    EXPECT_EQ(book[4].kind, None);
    EXPECT_EQ(book[5].kind, ScoreTarget);
    EXPECT_EQ(book.sum_total(), 20 + 12 + 0 + 6 + 5 + 5000);

    // Asked by kind alone, the book finds the target whatever its colour; asked with a colour,
    // that must fit too. A pair of numbers is read as a key, so (4, 10) stands for "4_10".
    ASSERT_NE(book.get(Animal), nullptr);
    EXPECT_EQ(book.get(Animal)->total, 20);
    EXPECT_EQ(book.get(GameTargetKind(Animal, AnimalColor3)), book.get(Animal));
    EXPECT_EQ(book.get(GameTargetKind(Animal, AnimalColor4)), nullptr);
    EXPECT_EQ(book.get(std::make_pair(4, 10)), book.get(Ice));
    EXPECT_EQ(book.get(std::make_pair(4, 2)), nullptr);
    EXPECT_EQ(book.get(Moss), nullptr);

    // Mode targets go in front under their key.
    book.push_front(DigMineral);
    // Adding in front moves the others up by one, so indexes used before this point no longer fit.
    ASSERT_EQ(book.size(), 7u);
    EXPECT_EQ(book[0].name, "5_8");
    EXPECT_EQ(book[0].kind, DigMineral);
    EXPECT_EQ(book[0].total, 0);

    // A total of 0 is met from the start; the unknown "9_9" never is.
    EXPECT_TRUE(book.finished(GoldFloor));
    EXPECT_TRUE(book.finished(DigMineral));
    // A kind that has no target in the book counts as not finished. Called with a plain number,
    // finished asks instead whether the whole book is met at that score.
    EXPECT_FALSE(book.finished(Moss));
    EXPECT_FALSE(book.finished(0));
    book.get(Animal)->count = 20;
    // One more than the 12 asked for. The surplus is not cut off: sum_count is 20 + 13 = 33, and
    // sum_short is 5043 - 33 = 5010.
    book.get(Ice)->count = 13;
    EXPECT_TRUE(book.finished(GameTargetKind(Animal, AnimalColor3)));
    EXPECT_TRUE(book.finished(Ice));
    EXPECT_EQ(book.sum_count(), 33);
    EXPECT_EQ(book.sum_short(), book.sum_total() - 33);
    for (GameTarget& t : book) {
        if (t.kind != None) t.count = t.total;
    }
    // The targets with a known kind are now full and the score is reached, yet the unknown "9_9"
    // with its total of 5 keeps the level open.
    EXPECT_FALSE(book.finished(5000));
    GameTargetBook empty;
    // With nothing to collect, even a score of 0 is enough.
    EXPECT_TRUE(empty.finished(0));
}

// Shows that the score target is judged by the score handed to finished and not by its count,
// which stays at 0 throughout, and that reaching the score does not make up for missing pieces.
TEST_F(CatalogueTest, ScoreTargetIsMetByTheScore) {
    struct Case {
        const char* name;
        int pieces;
        int score;
        bool finished;
    };
    const Case cases[] = {
        {"score one short", 3, 4999, false},
        {"score reached", 3, 5000, true},
        {"four times the score", 3, 20000, true},
        {"score reached, pieces short", 2, 6000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTargetBook book;
        GameTarget pieces("1_2", 3);
        pieces.count = c.pieces;
        book.push_back(pieces);
        book.push_back(GameTarget("10000", 5000));
        EXPECT_EQ(book.finished(c.score), c.finished);
        EXPECT_FALSE(book.finished(ScoreTarget)) << "the target's own count stays as it is";
        // The score target's 5000 stays in the shortfall whatever the score was, so the last case
        // gives 3 - 2 + 5000 = 5001.
        EXPECT_EQ(book.sum_short(), 3 - c.pieces + 5000);
    }
}

TEST_F(CatalogueTest, TargetListIsCappedAndTypeChecked) {
    std::string json = "[";
    // Builds a hundred equal entries, with a comma before each one but the first.
    for (int i = 0; i < 100; ++i) json += std::string(i ? "," : "") + R"({"k":"1_1","v":1})";
    json += "]";
    const rapidjson::Document many = parse(json.c_str());
    GameTargetBook book;
    {
        eng::test::LogCapture log;
        EXPECT_FALSE(book.read(many));
        EXPECT_TRUE(log.contains("more than 64"));
    }
    // The entries up to the limit stay in the book although read returned false.
    EXPECT_EQ(book.size(), GameTargetBook::kMaxTargets);

    GameTargetBook other;
    // The value must be an array; a lone object is refused even though it looks like an entry.
    EXPECT_FALSE(other.read(parse(R"({"k":"1_1"})")));
    EXPECT_TRUE(other.empty());
    // A total of the wrong type reads as 0; the target itself stays.
    EXPECT_TRUE(other.read(parse(R"([{"k":"4_2","v":"7"},{"k":"4_4","v":2.5}])")));
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0].total, 0);
    EXPECT_EQ(other[1].total, 0);
}

// ---- egg drops ----

TEST_F(CatalogueTest, FixtureLevelEggDrops) {
    // Sharing out the rest draws on the random generator, so it is seeded; the percentages
    // expected below come out the same for any seed, as 70 halves evenly.
    eng::random()->seedAllForTests(7);
    const rapidjson::Document level = parse(kFixtureLevel);
    GameEggDropBook book;
    ASSERT_TRUE(book.read(member(level, "eggList")));
    ASSERT_EQ(book.size(), 3u);
    // The egg list names cells by number, and only the part after the last underscore counts, so
    // "4_13" is read as 13.
    EXPECT_EQ(book[1].kind, Coin);
    EXPECT_EQ(book[1].color, AnimalColorNone);
    // Must run after read: the entries with 0 share what the others leave, here 100 - 30 = 70, or
    // 35 for each of the two.
    ASSERT_TRUE(book.allocate_probability());
    EXPECT_EQ(book.get(Snow)->percent, 30);
    EXPECT_EQ(book.get(Coin)->percent, 35);
    EXPECT_EQ(book.get(GameTargetKind(Poison, AnimalColorNone))->percent, 35);
    EXPECT_EQ(book.get(Ice), nullptr);
}

TEST_F(CatalogueTest, EggDropPercentagesAreCompletedTo100) {
    struct Case {
        std::vector<int32_t> percents;
        bool ok;
        std::vector<int32_t> sortedAfter;
    };
    // With 33 given, 67 is left for three entries: 22 each and one point over, hence 22, 22 and
    // 23. A sum above 100 fails, as does a sum below 100 with no 0 entry to take the rest; both
    // leave the numbers alone. With 100 already given, a 0 entry simply stays at 0.
    const Case cases[] = {
        {{}, true, {}},
        {{30, 0, 0}, true, {30, 35, 35}},
        {{33, 0, 0, 0}, true, {22, 22, 23, 33}},
        {{0, 0, 0}, true, {33, 33, 34}},
        {{60, 50}, false, {50, 60}},
        {{40, 60}, true, {40, 60}},
        {{100, 0}, true, {0, 100}},
        {{50, 30}, false, {30, 50}},
    };
    for (const Case& c : cases) {
        GameEggDropBook book;
        for (int32_t p : c.percents) book.push_back(GameEggDrop(Snow, p));
        EXPECT_EQ(book.allocate_probability(), c.ok) << testing::PrintToString(c.percents);
        std::vector<int32_t> after;
        for (const GameEggDrop& d : book) after.push_back(d.percent);
        // Which entry gets the spare point is random, so the values are compared in sorted order.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.sortedAfter) << testing::PrintToString(c.percents);
    }

    // The extra point goes to a shuffled entry, not always the same one.
    std::vector<int> gotExtra(3, 0);
    for (uint64_t k = 1; k <= 40; ++k) {
        // Shuffles are seeded from the clock's ticks, which are never tiny.
        eng::random()->seedAllForTests(k * 1000003u + 123456789u);
        GameEggDropBook book;
        book.push_back(GameEggDrop(Snow, 33));
        for (int i = 0; i < 3; ++i) book.push_back(GameEggDrop(Coin, 0));
        ASSERT_TRUE(book.allocate_probability());
        // An entry with a given percentage keeps it; only those that came with 0 are filled.
        EXPECT_EQ(book[0].percent, 33);
        for (int i = 0; i < 3; ++i) {
            if (book[size_t(i) + 1].percent == 23) ++gotExtra[size_t(i)];
        }
    }
    // Exactly one of the three had 23 in each of the forty runs. The next check asks that none of
    // them was passed over in all the runs.
    EXPECT_EQ(gotExtra[0] + gotExtra[1] + gotExtra[2], 40);
    EXPECT_EQ(std::count(gotExtra.begin(), gotExtra.end(), 0), 0) << testing::PrintToString(gotExtra);
}

TEST_F(CatalogueTest, EggDropEntriesAreChecked) {
    struct Case {
        const char* json;
        bool ok;
        TileConst kind;
    };
    // The number after the last underscore must be whole, unsigned and within range, so "4_",
    // "-5", "1x" and an eleven-digit number fail. The percentage must be present and lie from 0 to
    // 100, both ends included.
    const Case cases[] = {
        {R"({"k":"18","v":10})", true, Snow},
        {R"({"k":"4_13","v":10})", true, Coin},
        {R"({"k":"a_b_36","v":0})", true, Poison},
        {R"({"k":"18","v":100})", true, Snow},
        {R"({"k":18,"v":10})", false, None},
        {R"({"k":"","v":10})", false, None},
        {R"({"k":"4_","v":10})", false, None},
        {R"({"k":"-5","v":10})", false, None},
        {R"({"k":"1x","v":10})", false, None},
        {R"({"k":"99999999999","v":10})", false, None},
        {R"({"k":"18","v":101})", false, None},
        {R"({"k":"18","v":-10})", false, None},
        {R"({"k":"18"})", false, None},
        {R"(["18", 10])", false, None},
    };
    for (const Case& c : cases) {
        GameEggDrop drop;
        EXPECT_EQ(drop.read(parse(c.json)), c.ok) << c.json;
        // A refused entry leaves the drop with kind None, not half filled.
        EXPECT_EQ(drop.kind, c.kind) << c.json;
    }

    // A -10 beside a 110 would have summed to exactly 100.
    GameEggDropBook book;
    {
        eng::test::LogCapture log;
        // The range is checked entry by entry, so 110 and -10 are dropped one by one and only the
        // entry with 100 is kept.
        EXPECT_FALSE(book.read(parse(R"([{"k":"18","v":110},{"k":"13","v":-10},{"k":"36","v":100}])")));
        EXPECT_EQ(log.count("egg drops: an unreadable entry ignored"), 2u);
    }
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].kind, Poison);
    EXPECT_FALSE(book.read(parse(R"({"k":"18","v":10})")));
}

// ---- stars ----

TEST_F(CatalogueTest, StarsForAScore) {
    struct Case {
        std::vector<int32_t> thresholds;
        long long score;
        int stars;
    };
    const Case cases[] = {
        {{1000, 2000, 3000}, 999, 0},  {{1000, 2000, 3000}, 1000, 1}, {{1000, 2000, 3000}, 2000, 2},
        {{1000, 2000, 3000}, 5000, 3}, {{1000, 0, 3000}, 2500, 1},    {{1000, 0, 3000}, 3000, 3},
        {{0, 0, 0}, 100000, 0},        {{}, 5, 0},                    {{1000, 2000, 3000}, -1, 0},
    };
    for (const Case& c : cases) {
        GameScoreBook book;
        for (int32_t t : c.thresholds) book.push_back(t);
        EXPECT_EQ(book.rate(c.score), c.stars) << testing::PrintToString(c.thresholds) << " score " << c.score;
    }

    const rapidjson::Document level = parse(kFixtureLevel);
    GameScoreBook fromLevel;
    ASSERT_TRUE(fromLevel.read(member(level, "scoreTargets")));
    EXPECT_EQ(fromLevel.size(), 3u);
    // One point short of the third threshold.
    EXPECT_EQ(fromLevel.rate(2999), 2);

    // A bad list leaves what was read before.
    for (const char* bad : {R"([1, "2", 3])", R"([1, 2.5])", R"({"a": 1})",
                            "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]"}) {
        // The book may take over a new list only once the whole of it has proved good. The last
        // case is refused for its length, seventeen entries, although its numbers are fine.
        EXPECT_FALSE(fromLevel.read(parse(bad))) << bad;
        EXPECT_EQ(fromLevel.size(), 3u) << bad;
    }
}

// ---- boosters ----

TEST_F(CatalogueTest, BoosterCountsPerKindAndSource) {
    GamePropBook book;
    book.produce(PropsAddFiveSteps, GameProp::Normal);
    book.produce(PropsHammer, GameProp::Teach);
    book.produce(PropsAddFiveSteps, GameProp::Normal);
    book.produce(PropsAddFiveSteps, GameProp::Teach);
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book.get(PropsAddFiveSteps, GameProp::Normal)->count, 2);
    EXPECT_EQ(book.get(PropsAddFiveSteps, GameProp::Teach)->count, 1);
    EXPECT_EQ(book.get(PropsHammer, GameProp::Normal), nullptr);

    book.consume(PropsAddFiveSteps, GameProp::Normal);
    EXPECT_EQ(book.get(PropsAddFiveSteps, GameProp::Normal)->count, 1);
    // The last one takes its record; a new one comes back at the end.
    book.consume(PropsAddFiveSteps, GameProp::Normal);
    EXPECT_EQ(book.get(PropsAddFiveSteps, GameProp::Normal), nullptr);
    // Consuming a booster with no record does nothing, both for the record just used up and for
    // one that never existed.
    book.consume(PropsAddFiveSteps, GameProp::Normal);
    book.consume(PropsUndo, GameProp::Teach);
    EXPECT_EQ(book.size(), 2u);
    book.produce(PropsAddFiveSteps, GameProp::Normal);
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[2].kind, PropsAddFiveSteps);
    EXPECT_EQ(book[2].source, GameProp::Normal);

    // remove goes by kind and source, even when handed the book's own record.
    book.remove(book[0]);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].kind, PropsAddFiveSteps);
    EXPECT_EQ(book[0].source, GameProp::Teach);
    // The count of 99 differs from the stored one and still the record goes, as only kind and
    // source are compared.
    book.remove(GameProp(PropsAddFiveSteps, GameProp::Normal, 99));
    ASSERT_EQ(book.size(), 1u);
    book.remove(GameProp(PropsRefresh, GameProp::Normal, 1));
    EXPECT_EQ(book.size(), 1u);
}

// ---- isolated cells ----

TEST_F(CatalogueTest, IsolatedPairsLeaveWithEitherCell) {
    GameIsolatedBook book;
    const IntCoord a{2, 3}, b{3, 3}, c{3, 4}, d{5, 5};
    // The four pairs form a ring, so each cell stands first in one pair and second in another, and
    // erasing a cell has to look at both places.
    book.insert(a, b, true);
    book.insert(b, c, false);
    book.insert(c, d, true);
    book.insert(d, a, false);
    bool isolated = false;
    ASSERT_TRUE(book.find(a, b, isolated));
    EXPECT_TRUE(isolated);
    // An answer belongs to the pair in the order given; the reverse is a question of its own.
    EXPECT_FALSE(book.has(b, a));
    EXPECT_FALSE(book.find(b, a, isolated));

    book.erase(b);
    EXPECT_FALSE(book.has(a, b));
    EXPECT_FALSE(book.has(b, c));
    EXPECT_TRUE(book.has(c, d));
    EXPECT_EQ(book.size(), 2u);
    book.erase(IntCoord{9, 9});
    EXPECT_EQ(book.size(), 2u);
    // Only the pair of d and a is left to go, and there the erased cell stands second.
    book.erase(a);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book.begin()->first, GameIsolatedBook::Pair(c, d));
}

// Copies of the book's answers hold while its revision stays.
TEST_F(CatalogueTest, IsolatedRevisionMovesWhenAnAnswerGoesOrChanges) {
    GameIsolatedBook book;
    const IntCoord a{2, 3}, b{3, 3};
    uint64_t seen = book.revision();
    book.insert(a, b, true);
    EXPECT_EQ(book.revision(), seen) << "a new answer leaves the others as they are";
    book.insert(a, b, true);
    EXPECT_EQ(book.revision(), seen);
    book.insert(a, b, false);
    EXPECT_NE(book.revision(), seen) << "a changed answer";
    seen = book.revision();
    book.erase(IntCoord{9, 9});
    EXPECT_EQ(book.revision(), seen) << "nothing erased";
    book.erase(b);
    EXPECT_NE(book.revision(), seen);
    seen = book.revision();
    // This insert does not move the revision, so the difference checked below comes from clear.
    book.insert(a, b, true);
    book.clear();
    EXPECT_NE(book.revision(), seen);

    GameIsolatedBook other;
    // Revisions differ between books too, so a number remembered from one book cannot pass for the
    // state of another.
    EXPECT_NE(other.revision(), book.revision());
    other = book;
    EXPECT_NE(other.revision(), book.revision()) << "a copy is a book of its own";
}

// ---- board grids ----

// A board of width x height whose board cells fill the rectangle [r0, r1] x
// [c0, c1]; every other slot is no cell. Main kinds: Snow on row r0, pieces
// elsewhere.
void fillBoard(GameItemBook& book, int width, int height, int r0, int r1, int c0, int c1) {
    // IntSize takes width then height, while IntCoord takes row then column; swapping them shows
    // only on boards that are not square.
    book.page.size = IntSize(width, height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Slots outside the rectangle get a cell object as well, so slot r * width + c always
            // belongs to row r and column c. The book takes ownership of the cells pushed here.
            GameItemData* cell = GameItemData::create();
            cell->coord = IntCoord(r, c, 0);
            if (r >= r0 && r <= r1 && c >= c0 && c <= c1) {
                cell->insert(Background);
                cell->set(r == r0 ? Snow : Animal);
            }
            book.page.items.push_back(cell);
        }
    }
}

// The view holds exactly the board's cells of its rectangle.
void expectViewIsRectangle(const GameItemBook& book, const IntCoord& origin, const IntSize& size) {
    EXPECT_EQ(book.view.origin, origin);
    ASSERT_EQ(book.view.size, size);
    // Like any ASSERT in a helper, this ends only the helper; the calling test runs on.
    ASSERT_EQ(book.view.items.size(), size_t(size.width) * size_t(size.height));
    for (int r = 0; r < size.height; ++r) {
        for (int c = 0; c < size.width; ++c) {
            const IntCoord at = origin.by(r, c);
            ASSERT_TRUE(book.page.has(at)) << at.toString();
            // Compares pointers: the view must show the page's own cells and not copies of them.
            EXPECT_EQ(book.view[at], book.page[at]) << at.toString();
            EXPECT_EQ(book.view[at]->coord, at) << at.toString();
        }
    }
}

TEST_F(CatalogueTest, ViewIsTheVisibleRectangleOfAWideTallBoard) {
    GameItemBook book;
    fillBoard(book, 10, 12, 0, 11, 0, 9);
    // Consecutive slots of a 10-wide board would bring column 9 into row 0.
    EXPECT_TRUE(book.make_view(IntCoord::ZERO));
    expectViewIsRectangle(book, IntCoord::ZERO, IntSize(9, 9));
    EXPECT_FALSE(book.view.has(book.page[IntCoord(0, 9, 0)]));

    // The furthest origin that still fits a view of 9 by 9: row 12 - 9 = 3 and column 10 - 9 = 1.
    EXPECT_TRUE(book.make_view(IntCoord(3, 1, 0)));
    expectViewIsRectangle(book, IntCoord(3, 1, 0), IntSize(9, 9));

    struct Moved {
        IntCoord asked;
        IntCoord shown;
    };
    // An origin that does not fit is pulled back to the nearest one that does, row and column
    // apart: row 400 becomes 3 and column 2 becomes 1. The layer is set to 0.
    const Moved moved[] = {
        {IntCoord(5, 0, 0), IntCoord(3, 0, 0)},     // past the last row
        {IntCoord(11, 9, 0), IntCoord(3, 1, 0)},    // on the board, view hangs off
        {IntCoord(-4, -1, 0), IntCoord(0, 0, 0)},   // off the board
        {IntCoord(400, 2, 0), IntCoord(3, 1, 0)},
        {IntCoord(1, 0, 2), IntCoord(1, 0, 0)},     // another layer
        {IntCoord::NPOS, IntCoord::ZERO},
    };
    for (const Moved& m : moved) {
        eng::test::LogCapture log;
        // False means that the origin was corrected, not that there is no view; the view is filled
        // all the same.
        EXPECT_FALSE(book.make_view(m.asked)) << m.asked.toString();
        EXPECT_TRUE(log.contains("make_view: origin")) << m.asked.toString();
        expectViewIsRectangle(book, m.shown, IntSize(9, 9));
    }

    // The logic gives a board of 10 or 11 rows a view of that height.
    book.view.size.height = 11;
    eng::test::LogCapture log;
    EXPECT_FALSE(book.make_view(IntCoord(2, 0, 0)));
    expectViewIsRectangle(book, IntCoord(1, 0, 0), IntSize(9, 11));
}

TEST_F(CatalogueTest, ViewOfABoardSmallerThanTheView) {
    GameItemBook book;
    fillBoard(book, 7, 6, 0, 5, 0, 6);
    // The view shrinks to the board, 7 by 6, and this counts as success.
    EXPECT_TRUE(book.make_view(IntCoord::ZERO));
    expectViewIsRectangle(book, IntCoord::ZERO, IntSize(7, 6));
    EXPECT_EQ(book.view.items.size(), book.page.items.size());

    // A page short of slots shows only the rows it holds.
    GameItemBook shortBook;
    fillBoard(shortBook, 9, 9, 0, 8, 0, 8);
    // Once the pointer is popped the book can no longer free the cell, so the test does it. The 80
    // slots left make eight full rows of nine, and the broken ninth row is not shown.
    delete shortBook.page.items.back();
    shortBook.page.items.pop_back();
    EXPECT_TRUE(shortBook.make_view(IntCoord::ZERO));
    expectViewIsRectangle(shortBook, IntCoord::ZERO, IntSize(9, 8));

    GameItemBook empty;
    eng::test::LogCapture log;
    EXPECT_FALSE(empty.make_view(IntCoord::ZERO));
    EXPECT_TRUE(empty.view.items.empty());
    // Without a board the view keeps its usual size and holds no cells, so its size and item count
    // do not agree here.
    EXPECT_EQ(empty.view.size, IntSize(9, 9));
}

// Cuts the same board three ways: whole, in bands of full rows, and in narrow rectangles. The
// pages hold the board's own cell pointers.
TEST_F(CatalogueTest, PagesSplitTheBoardInSlotOrder) {
    GameItemBook book;
    fillBoard(book, 10, 12, 0, 11, 0, 9);
    ASSERT_TRUE(book.make_page());
    ASSERT_EQ(book.pages.size(), 1u);
    EXPECT_EQ(book.pages[0].items, book.page.items);
    EXPECT_EQ(book.pages[0].size, IntSize(10, 12));

    // Bands of whole rows: consecutive slots.
    book.pages.clear();
    ASSERT_TRUE(book.make_page(IntSize(10, 5)));
    // Twelve rows in bands of five give 5, 5 and a last band of 2; the first band is slots 0 to
    // 49.
    ASSERT_EQ(book.pages.size(), 3u);
    EXPECT_EQ(book.pages[0].items, std::vector<GameItemData*>(book.page.items.begin(), book.page.items.begin() + 50));
    EXPECT_EQ(book.pages[1].origin, IntCoord(5, 0, 0));
    EXPECT_EQ(book.pages[2].size, IntSize(10, 2));
    EXPECT_EQ(book.pages[2].items.back(), book.page.items.back());

    // Narrower pages are rectangles of the board, never rows glued together.
    book.pages.clear();
    ASSERT_TRUE(book.make_page(IntSize(4, 6)));
    // Ten columns split into 4, 4 and 2, and twelve rows into 6 and 6. The pages run from left to
    // right, then down.
    ASSERT_EQ(book.pages.size(), 6u);
    const IntCoord origins[] = {{0, 0}, {0, 4}, {0, 8}, {6, 0}, {6, 4}, {6, 8}};
    std::size_t slots = 0;
    for (std::size_t i = 0; i < book.pages.size(); ++i) {
        const auto& p = book.pages[i];
        EXPECT_EQ(p.origin, origins[i]) << i;
        for (const GameItemData* cell : p.items) {
            // A page is indexed by the cell's coordinate on the board, not by its place within the
            // page.
            EXPECT_EQ(p[cell->coord], cell) << i;
            EXPECT_EQ(book.page[cell->coord], cell) << i;
        }
        slots += p.items.size();
    }
    // Together with the lookups above, the sum of 120 slots shows that the pages cover the board
    // with no gap and no overlap.
    EXPECT_EQ(slots, book.page.items.size());
    EXPECT_EQ(book.pages[2].size, IntSize(2, 6));

    EXPECT_FALSE(book.make_page(IntSize(0, 3)));
    EXPECT_FALSE(book.make_page(IntSize(3, -1)));
    // A refused size leaves the pages of the last good call in place.
    EXPECT_EQ(book.pages.size(), 6u);
}

TEST_F(CatalogueTest, MarginsAndCountsUseTheBoardsOwnWidth) {
    GameItemBook book;
    // Board cells in rows 1 to 10 and columns 2 to 8 of a 10 by 12 board.
    fillBoard(book, 10, 12, 1, 10, 2, 8);
    book.make_view(IntCoord::ZERO);

    // The margins count empty lines at the edges: rows 0 and 11, columns 0 and 1, and column 9.
    const GameItemBook::Padding pad = book.padding();
    EXPECT_EQ(pad.top, 1);
    EXPECT_EQ(pad.bottom, 1);
    EXPECT_EQ(pad.left, 2);
    EXPECT_EQ(pad.right, 1);
    // What the margins leave: 10 - 2 - 1 = 7 columns and 12 - 1 - 1 = 10 rows.
    EXPECT_EQ(book.entity(), IntSize(7, 10));
    // The margin plus half the extent, rounded down: row 1 + 10 / 2 = 6 and column 2 + 7 / 2 = 5.
    EXPECT_EQ(book.center(), IntCoord(6, 5, 0));

    // The view shows rows 0 to 8 and columns 0 to 8.
    const GameItemBook::Padding viewPad = book.padding(true);
    EXPECT_EQ(viewPad.top, 1);
    EXPECT_EQ(viewPad.bottom, 0);
    EXPECT_EQ(viewPad.left, 2);
    EXPECT_EQ(viewPad.right, 0);
    EXPECT_EQ(book.entity(true), IntSize(7, 8));
    EXPECT_EQ(book.center(true), IntCoord(5, 5, 0));

    EXPECT_EQ(book.count(Snow), 7);
    // Row 1 is Snow, so nine rows of seven are left. The view ends at row 8 and keeps seven of
    // them, which gives 49.
    EXPECT_EQ(book.count(Animal), 63);
    EXPECT_EQ(book.count(Animal, true), 49);
    EXPECT_EQ(book.count(Crystal), 0);
    // Slots without a board cell have no main kind either.
    EXPECT_EQ(book.count(None), 120 - 70);

    GameItemBook empty;
    // A book with no slots must give zero margins instead of counting the whole size as empty.
    const GameItemBook::Padding none = empty.padding();
    EXPECT_EQ(none.top + none.bottom + none.left + none.right, 0);
    EXPECT_EQ(empty.count(Animal), 0);
}

TEST_F(CatalogueTest, TheBookOwnsItsCells) {
    GameItemBook book;
    fillBoard(book, 9, 9, 0, 8, 0, 8);
    book.make_view(IntCoord::ZERO);
    book.make_page();

    // The source must come out empty. If both books kept the pointers, both would free the same
    // cells.
    GameItemBook moved(std::move(book));
    EXPECT_TRUE(book.page.items.empty());
    EXPECT_TRUE(book.view.items.empty());
    EXPECT_TRUE(book.pages.empty());
    ASSERT_EQ(moved.page.items.size(), 81u);
    EXPECT_EQ(moved.view[IntCoord(4, 4, 0)], moved.page[IntCoord(4, 4, 0)]);

    GameItemBook other;
    fillBoard(other, 9, 10, 0, 9, 0, 8);
    // The target already owns 90 cells of its own, which the assignment has to free before it
    // takes over the 81.
    other = std::move(moved);
    EXPECT_EQ(other.page.items.size(), 81u);
    other.clear();
    EXPECT_TRUE(other.page.items.empty());
    // The view only borrows its pointers, so it has to be emptied along with the page or it would
    // point at freed cells.
    EXPECT_TRUE(other.view.items.empty());
    // Leak checking in the sanitizer build sees any cell left behind.
}

// ---- one fixture level, end to end ----

// The cells of a level's cell sets, as the board logic lays them out.
void buildBoard(Level& level, GameItemBook& book) {
    const GameTileBook& tiles = level.getTiles();
    book.page.size = tiles.size;
    for (std::size_t i = 0; i < tiles.tiles.size(); ++i) {
        GameItemData* cell = GameItemData::create();
        const int width = tiles.size.width;
        // The slot index becomes row and column through the board's own width: on a board ten
        // wide, slot 23 is row 2, column 3.
        cell->initByConfig(IntCoord(int(i) / width, int(i) % width, 0), tiles.tiles[i]);
        book.page.items.push_back(cell);
    }
    // Boards of 10 or 11 rows are shown in full height; any other board keeps the view's usual
    // size. It must be set before make_view is called.
    if (tiles.size.height == 10 || tiles.size.height == 11) book.view.size.height = tiles.size.height;
}

TEST_F(CatalogueTest, CataloguesOfAFixtureLevel) {
    // Ten columns, eleven rows; the top row and the last column hold no cell.
    Level level = testsupport::LevelBuilder(12)
                      .board({". . . . . . . . . .",
                              "1 1:3 1:3 1 1 1 1 1 1 .",
                              "1 1+90 1+90 1 18 18 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              "1 1 1 1 1 1 1 1 1 .",
                              ". . 1 1:3 1 1 1 1 . ."})
                      .target("1_3", 3)
                      .target("4_10", 0)
                      .target("4_1", 2)
                      .target("9_9", 1)
                      .scores({500, 1500, 3000})
                      .gameData("eggList", R"([{"k":"18","v":40},{"k":"4_13","v":0}])")
                      .load();
    // Checked first, since the catalogues below mean little if the level did not load.
    ASSERT_EQ(level.error, "");
    EXPECT_EQ(GameTargetBook::KEY.size(), 34u);

    GameTargetBook& targets = level.getTargets();
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[3].kind, None);
    // The target was given as 0, and loading raised it to the two cells that carry layer 90 on the
    // board.
    EXPECT_EQ(targets.get(Ice)->total, 2);
    EXPECT_EQ(targets.sum_total(), 3 + 2 + 2 + 1);

    GameEggDropBook& eggs = level.getEggDrops();
    ASSERT_EQ(eggs.size(), 2u);
    EXPECT_EQ(eggs.get(Snow)->percent, 40);
    // The only entry without a percentage takes the whole rest, 100 - 40.
    EXPECT_EQ(eggs.get(Coin)->percent, 60);
    EXPECT_EQ(level.getScores().rate(1499), 1);

    GameItemBook book;
    buildBoard(level, book);
    ASSERT_EQ(book.page.size, IntSize(10, 11));
    ASSERT_TRUE(book.make_view(IntCoord::ZERO));
    ASSERT_TRUE(book.make_page());
    expectViewIsRectangle(book, IntCoord::ZERO, IntSize(9, 11));

    const GameItemBook::Padding pad = book.padding();
    // The top row is empty and the last column too, while the bottom row has cells in columns 2 to
    // 7, so its margin is 0.
    EXPECT_EQ(pad.top, 1);
    EXPECT_EQ(pad.bottom, 0);
    EXPECT_EQ(pad.left, 0);
    EXPECT_EQ(pad.right, 1);
    EXPECT_EQ(book.entity(), IntSize(9, 10));
    EXPECT_EQ(book.center(), IntCoord(6, 4, 0));
    // The view is nine wide and leaves out the empty column 9, so no margin is left on that side.
    EXPECT_EQ(book.padding(true).right, 0);
    EXPECT_EQ(book.count(Snow), 2);
    // Added up by rows: nine in row 1, seven beside the two Snow cells in row 2, seven full rows
    // of nine, and six in the last row.
    EXPECT_EQ(book.count(Animal), 9 + 7 + 7 * 9 + 6);

    // Every target finds exactly the cells it counts; the unknown one none.
    std::vector<int> found(targets.size(), 0);
    for (const GameItemData* cell : book.page.items) {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            const std::pair<int, int> type = targets[t].getType();
            // The unknown target is skipped before comparing, so its empty type cannot match a
            // cell whose flag is empty too.
            if (type == std::make_pair(0, 0)) continue;
            // A target may mean the main item or a layer on top of it, so both flags are asked.
            // The "or" counts a cell once even if both fit.
            if (cell->getItemFlag() == type || cell->getFlag() == type) ++found[t];
        }
    }
    // Three pieces of colour 3, two cells with ice, two of Snow, and none for "9_9", in the order
    // of the targets.
    EXPECT_EQ(found, (std::vector<int>{3, 2, 2, 0}));
}

} // namespace
