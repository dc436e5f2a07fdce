/*
 * Builds small in-memory game tables and checks what each run-data record makes of them. A
 * GameDataBuilder describes the tables, loading it fills the editor data, and
 * RunDataManager::initDatas then turns those tables into 25 records that the tests fetch by type.
 * The order matters: data has to be loaded before initDatas, and records exist only after it. Both
 * managers are process-wide singletons, so the fixture tears them down around every test. Most
 * tests share one full data set whose rows are picked to hit ties, gaps and bad links; the last
 * ones run the same records with no tables or with cells of the wrong kind.
 */
#include "app/runData/RunDataManager.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runData/RDEventRecords.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RDMapRecords.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RDRoleClothes.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RDStoryRecords.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "support/GameDataBuilder.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

using namespace vesk;
using qk::AnimationID;
using B = testsupport::GameDataBuilder;

// One small data set holding every table the records read (0 to 27).
B fullDataSet() {
    // Each table is given by its number and a string with one letter per column: t for text, i for
    // an integer, p for a pair. A row's cells must follow that string in order, and the optional
    // last argument of row() is its list of goods. Tests below depend on the exact row order and
    // values, so adding or moving a row here can change expected indexes, counts and fallbacks
    // elsewhere.
    B b;
    // Two rows share the count 3 and are separated by the row with 8, so a sort that does not keep
    // ties in row order can be noticed.
    b.table(0, "pti")
        .row(0, {B::pair(1, 5), B::text("five"), B::num(5)})
        .row(0, {B::pair(1, 3), B::text("three-a"), B::num(3)})
        .row(0, {B::pair(1, 8), B::text("eight"), B::num(8)})
        .row(0, {B::pair(1, 4), B::text("three-b"), B::num(3)});
    b.table(1, "tptt")
        .row(1, {B::text("bomb"), B::pair(3, 4), B::text("b2"), B::text("b3")})
        .row(1, {B::text("line"), B::pair(5, 6), B::text("l2"), B::text("l3")});
    // Where a cell's value is not tested for its own sake it carries its column number, as in t4,
    // 9, t11 or the 12 in pair(7, 12). A record that reads a neighbouring column then shows a
    // recognisable wrong value.
    auto prop = [](const char* name, int id, const char* modes, int unlock) {
        return std::vector<B::Cell>{B::text(name), B::num(id), B::pair(1, 1), B::pair(1, 2), B::text("t4"),
                                    B::pair(1, 3), B::text(modes), B::num(unlock), B::pair(1, 4), B::num(9),
                                    B::num(10), B::text("t11"), B::pair(7, 12), B::num(13), B::num(14),
                                    B::pair(1, 5)};
    };
    // The three mode texts cover a list of two modes, a single mode, and one mode surrounded by
    // stray separators.
    b.table(2, "tipptptipiitpiip")
        .row(2, prop("hammer", 10001, "order;step", 3))
        .row(2, prop("swap", 10002, "order", 5))
        .row(2, prop("bomb", 10003, ";;step;", 8));
    // Speeds are stored as whole hundredths: the record is expected to give 2.5 for 250 and 0.35
    // for 35.
    b.table(3, "iiiii").row(3, {B::num(250), B::num(35), B::num(1200), B::num(500), B::num(7)});
    b.table(4, "ip").row(4, {B::num(150), B::pair(2, 9)});
    auto prevProp = [](const char* name, int id) {
        return std::vector<B::Cell>{B::text(name), B::num(id), B::pair(2, 1), B::pair(2, 2), B::text("t4"),
                                    B::pair(2, 3), B::text("t6"), B::num(7), B::pair(2, 4), B::num(9),
                                    B::num(10), B::pair(2, 11)};
    };
    b.table(5, "tipptptipiip")
        .row(5, prevProp("rocket", 10020))
        .row(5, prevProp("rainbow", 10021))
        .row(5, prevProp("wrap", 10022));
    // Texts hold both the item id and the column, so item14_6 can only come from column 6 of item
    // 14. The pairs in columns 7 to 13 repeat their column number in the same way.
    auto item = [](int id, int16_t icon) {
        std::vector<B::Cell> cells{B::num(id), B::pair(3, icon)};
        for (int c = 2; c <= 6; ++c) cells.push_back(B::text("item" + std::to_string(id) + "_" + std::to_string(c)));
        for (int16_t c = 7; c <= 13; ++c) cells.push_back(B::pair(3, c));
        return cells;
    };
    // The ids 0, 14 and 10003 differ from the row numbers 0, 1 and 2 except in the first row. That
    // gap is what lets the turntable test tell an item row from an item id.
    b.table(6, "ipttttt" "ppppppp").row(6, item(0, 100)).row(6, item(14, 114)).row(6, item(10003, 103));
    b.table(7, "tttt").row(7, {B::text("t0"), B::text("collect"), B::text("clear"), B::text("score")});
    auto chapter = [](const char* name, int level) {
        return std::vector<B::Cell>{B::text(name), B::text(std::string("Story/") + name), B::text("sub"),
                                    B::num(level), B::num(4), B::pair(8, 5), B::text("title"),
                                    B::num(100), B::num(120), B::text("end title")};
    };
    // The levels are deliberately not ascending, so the first row belongs to a later map area than
    // the two after it.
    b.table(8, "tttiiptiit").row(8, chapter("one", 25)).row(8, chapter("two", 9)).row(8, chapter("three", 10));
    auto clothes = [](const char* name, int kind) {
        return std::vector<B::Cell>{B::text(name), B::pair(9, 1), B::text(std::string("skin_") + name),
                                    B::num(300), B::num(20), B::num(kind), B::num(0), B::pair(9, 7)};
    };
    // Kinds are interleaved, which makes a piece's row number differ from its place among pieces
    // of its own kind: coat1 is row 2 but the second coat. The last row has kind 7, which belongs
    // to none of the four groups.
    b.table(9, "tptiiiip")
        .row(9, clothes("coat0", 0))
        .row(9, clothes("hair0", 3))
        .row(9, clothes("coat1", 0))
        .row(9, clothes("pants0", 1))
        .row(9, clothes("dress0", 2))
        .row(9, clothes("odd", 7));
    // Here the first number of each good is a row of the clothes table, not an item id. The second
    // suit lists its pieces out of slot order and adds 99 and -2, which lie past either end of the
    // six clothes rows.
    b.table(10, "tptt")
        .row(10, {B::text("plain"), B::pair(10, 0), B::text(""), B::text("")}, {B::good(0, 1), B::good(3, 1)})
        .row(10, {B::text("sailor"), B::pair(10, 1), B::text(""), B::text("sailor_skin")},
             {B::good(2, 1), B::good(3, 1), B::good(4, 1), B::good(1, 1), B::good(99, 1), B::good(-2, 1)});
    auto shop = [](int payId, int order, int notReady) {
        return std::vector<B::Cell>{B::text("pack" + std::to_string(payId)), B::pair(11, 1), B::num(payId),
                                    B::num(order), B::num(1), B::num(1), B::num(0), B::num(7),
                                    B::text("desc"), B::num(notReady)};
    };
    // The arguments are pay id, order and not-ready order. Two rows share order 2 while all three
    // not-ready orders differ, so the two sorted lists end up with different lengths.
    b.table(11, "tpiiiiiiti")
        .row(11, shop(1, 2, 5), {B::good(0, 50), B::good(10003, 2)})
        .row(11, shop(9, 1, 3), {B::good(14, 1)})
        .row(11, shop(4, 2, 7), {B::good(0, 10)});
    b.table(12, "ttt")
        .row(12, {B::text("win"), B::text("You win"), B::text("w2")})
        .row(12, {B::text("all"), B::text("All"), B::text("a2")});
    b.table(13, "tttti")
        .row(13, {B::text("box_b"), B::text("skin_b"), B::text(""), B::text(""), B::num(2)})
        .row(13, {B::text("box_a"), B::text("skin_a"), B::text(""), B::text(""), B::num(1)});
    // The integer names the suit that the reward belongs to, and the rows are swapped on purpose:
    // the first row rewards suit 1 and the second rewards suit 0.
    b.table(14, "i").row(14, {B::num(1)}, {B::good(0, 30)}).row(14, {B::num(0)}, {B::good(5, 1)});
    b.table(15, "tt").row(15, {B::text("1,20"), B::text("bg1")}).row(15, {B::text("21,40"), B::text("bg2")});
    b.table(16, "iiip")
        .row(16, {B::num(3), B::num(7), B::num(1), B::pair(16, 1)})
        .row(16, {B::num(5), B::num(8), B::num(10004), B::pair(16, 2)})
        .row(16, {B::num(9), B::num(9), B::num(1), B::pair(16, 3)});
    // Row 0 has the lowest level and order of the three, so it would win both the minimum and the
    // first place in the ordering if it were not treated apart.
    b.table(17, "itpiti")
        .row(17, {B::num(0), B::text("dress"), B::pair(17, 0), B::num(0), B::text(""), B::num(0)})
        .row(17, {B::num(12), B::text("album"), B::pair(17, 1), B::num(2), B::text("album_form"), B::num(4)})
        .row(17, {B::num(8), B::text("task"), B::pair(17, 2), B::num(1), B::text("task_form"), B::num(5)});
    b.table(18, "ptpttpt")
        .row(18, {B::pair(18, 0), B::text("beach"), B::pair(18, 2), B::text("caption"), B::text("hint"),
                  B::pair(18, 5), B::text("story")},
             {B::good(0, 20)});
    b.table(19, "itttttt")
        .row(19, {B::num(20), B::text("gift"), B::text("idle"), B::text("no"), B::text("open"), B::text("skin1"),
                  B::text("")},
             {B::good(1, 2)});
    b.table(20, "pptpp")
        .row(20, {B::pair(20, 0), B::pair(20, 1), B::text("day1"), B::pair(20, 3), B::pair(20, 4)}, {B::good(0, 5)})
        .row(20, {B::pair(21, 0), B::pair(21, 1), B::text("day2"), B::pair(21, 3), B::pair(21, 4)}, {B::good(2, 1)});
    b.table(21, "ttttttt")
        .row(21, {B::text("en"), B::text(""), B::text(""), B::text(""), B::text(""), B::text(""), B::text("English")})
        .row(21, {B::text("ru"), B::text(""), B::text(""), B::text(""), B::text("ru.ttf"), B::text(""),
                  B::text("Russian")});
    b.table(22, "i").row(22, {B::num(0)}, {B::good(2, 1)}).row(22, {B::num(0)}, {B::good(0, 2), B::good(1, 1)});
    auto task = [](int type, int group) {
        return std::vector<B::Cell>{B::num(type), B::pair(23, 1), B::num(30), B::num(group), B::text("do it"),
                                    B::pair(23, 5), B::pair(23, 6), B::pair(23, 7), B::pair(23, 8)};
    };
    // Type 4 appears twice with different groups and goods, so a lookup by type has to choose
    // between the rows.
    b.table(23, "ipiitpppp")
        .row(23, task(4, 0), {B::good(14, 1)})
        .row(23, task(9, 1), {B::good(15, 1)})
        .row(23, task(4, 2), {B::good(16, 1)});
    // The first list has five numbers for four stage texts, and the second has two entries of
    // which one is not a number.
    b.table(24, "ttttt")
        .row(24, {B::text("3,4,5,6,9"), B::text("s0"), B::text("s1"), B::text("s2"), B::text("s3")}, {B::good(0, 40)})
        .row(24, {B::text("1,x"), B::text("k0"), B::text("k1"), B::text("k2"), B::text("k3")});
    // These goods name rows of the item table. Rows 0 and 2 exist, while 3 is one past the end of
    // its three rows.
    b.table(25, "ii").row(25, {B::num(1), B::num(60)}, {B::good(0, 100), B::good(2, 1), B::good(3, 1)});
    b.table(26, "ipp").row(26, {B::num(2), B::pair(26, 1), B::pair(26, 2)});
    // The second row carries a pair that must not show up in the results, because the gift is
    // taken from row 0.
    b.table(27, "pi")
        .row(27, {B::pair(27, 7), B::num(10)}, {B::good(0, 50)})
        .row(27, {B::pair(99, 99), B::num(30)}, {B::good(13, 60)});
    return b;
}

class RunDataTest : public ::testing::Test {
protected:
    // The reset comes first, so a test does not depend on what ran before it in the same process.
    // The log capture is then opened on the fresh engine state.
    void SetUp() override {
        reset();
        _quiet.reset(new eng::test::LogCapture());
    }
    // Undoes SetUp in reverse order: the capture is closed before the engine state it was opened
    // on is reset.
    void TearDown() override {
        _quiet.reset();
        reset();
    }

    // The records are built from the editor data, so their manager goes first, then the data, and
    // the engine state last. CellsOfTheWrongKindGiveTheDefaults also calls this between its
    // passes.
    static void reset() {
        RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        eng::resetForTests();
    }

    static void build(const B& data) {
        // A fatal assertion leaves only this function, not the test that called it. After a failed
        // load initDatas is not run and get() yields null, which is why the tests check the record
        // with ASSERT_NE before using it.
        ASSERT_TRUE(data.load());
        RunDataManager::getInstance()->initDatas();
    }

    // Gives null until initDatas has run. Fetch the pointer again after another initDatas or a
    // reset, since the records are then made afresh.
    template <class T>
    static T* get() { return RunDataManager::getInstance()->getRunData<T>(); }

private:
    std::unique_ptr<eng::test::LogCapture> _quiet;  // tests that read the log nest their own
};

// Expands to one lookup per listed type, in the order given, each converted to the common base
// pointer. A kind that is not registered leaves a null entry instead of shortening the list, so
// callers can detect it.
template <class... T>
std::vector<RDDelegate*> findAll() {
    return {RunDataManager::getInstance()->getRunData<T>()...};
}

// Has to name every record kind exactly once. A new kind must be added here, and the count of 25
// in the tests below raised with it.
std::vector<RDDelegate*> everyKind() {
    return findAll<RDPropData, RDGamePlayConfig, RDPrevPropData, RDItemData, RDCombo, RDEffectData, RDGeneral,
                   RDTarget, RDPlot, RDRoleClothes, RDGoldShop, RDAwardBoxType, RDMapBackGround, RDTeachData,
                   RDAlbum, RDEventConfig, RDMapGift, RDSignInReward, RDLanguage, RDStreakReward, RDDailyTask,
                   RDCookie, RDTurntable, RDDialogueFrameType, RDStarCollect>();
}

TEST_F(RunDataTest, HoldsOneRecordOfEachKindOnceTheFileIsRead) {
    EXPECT_EQ(get<RDGeneral>(), nullptr);

    ASSERT_TRUE(fullDataSet().loadAsFile("gamedata.bin"));
    // Opened after the load and before initDatas, so it covers the messages written while the
    // records are being read.
    eng::test::LogCapture log;
    RunDataManager::getInstance()->initDatas();

    EXPECT_EQ(RunDataManager::getInstance()->getRunDataCount(), 25u);
    const auto records = everyKind();
    // The list length is fixed by everyKind(), so the real proof is the set below: 25 distinct
    // pointers with no null among them mean that no two lookups gave the same record.
    ASSERT_EQ(records.size(), 25u);
    std::set<RDDelegate*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), 25u);
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_FALSE(log.contains("has no table")) << "the fixture leaves a record without its table";
    ASSERT_NE(get<RDGeneral>(), nullptr);
    EXPECT_EQ(get<RDGeneral>()->getMaxLockLevelCount(), 150);
    EXPECT_EQ(get<RDGeneral>()->getGoldFlyIcon(), AnimationID(2, 9));

    // A second start reads afresh: no record of the first lingers in front.
    RunDataManager::getInstance()->initDatas();
    EXPECT_EQ(RunDataManager::getInstance()->getRunDataCount(), 25u);
}

TEST_F(RunDataTest, GoldShopScalesCoinsAndKeepsOneItemPerKey) {
    build(fullDataSet());
    auto* shop = get<RDGoldShop>();
    ASSERT_NE(shop, nullptr);

    const GoldShopItem first = shop->GetShopItemDataWithPayId(1);
    EXPECT_EQ(first.name, "pack1");
    // Good 0 is multiplied by ten, 50 to 500, while the count of 10003 stays at 2.
    EXPECT_EQ(first.goods, (std::vector<Goods>{{0, 500}, {10003, 2}}));
    EXPECT_EQ(first.kind, 1);
    EXPECT_TRUE(first.flag5);
    EXPECT_FALSE(first.flag6);
    EXPECT_EQ(first.description, "desc");

    // Pay ids 1 and 4 share order 2: the later row wins there.
    std::vector<int> byOrder, byNotReady;
    for (const auto& item : shop->GetAllShopItemData()) byOrder.push_back(item.payId);
    for (const auto& item : shop->GetAllShopItemWithNotReadyData()) byNotReady.push_back(item.payId);
    // The list comes out by ascending order value, not by row: order 1 belongs to pay id 9. Pay id
    // 1 is displaced from this list but can still be found by its pay id, as checked above.
    EXPECT_EQ(byOrder, (std::vector<int>{9, 4}));
    // The not-ready orders 3, 5 and 7 belong to pay ids 9, 1 and 4. None collide, so all three
    // items stay.
    EXPECT_EQ(byNotReady, (std::vector<int>{9, 1, 4}));

    // An unknown pay id gives a default item, not an error. Callers can recognise it by pay id 0,
    // and its kind is 2, not 0.
    const GoldShopItem none = shop->GetShopItemDataWithPayId(77);
    EXPECT_EQ(none.payId, 0);
    EXPECT_EQ(none.kind, 2);
    EXPECT_EQ(none.notReadyOrder, -1);
    EXPECT_TRUE(none.goods.empty());
}

TEST_F(RunDataTest, PlotEndPointsDeriveTheirMapArea) {
    build(fullDataSet());
    auto* plot = get<RDPlot>();
    ASSERT_NE(plot, nullptr);

    struct Case { int row, level, area, chapter; };
    // The chapter number is the row plus two, so row 0 gives 2. Levels 9 and 10 both fall in area
    // 0, which pins 10 as still belonging to the earlier area, while 25 falls in area 1.
    const Case cases[] = {{0, 25, 1, 2}, {1, 9, 0, 3}, {2, 10, 0, 4}};
    ASSERT_EQ(plot->getAllChapterEndPoints().size(), 3u);
    for (const auto& k : cases) {
        const auto& point = plot->getAllChapterEndPoints()[static_cast<std::size_t>(k.row)];
        EXPECT_EQ(point.level, k.level);
        EXPECT_EQ(point.areaIndex, k.area) << "level " << k.level;
        EXPECT_EQ(point.chapter, k.chapter);
    }
    ASSERT_NE(plot->getChapterEndPointWithIndex(1), nullptr);
    // The index here is a map area, not a row: area 1 leads to row 0, the one with level 25. When
    // several end points share an area, the first in row order is returned.
    EXPECT_EQ(plot->getChapterEndPointWithIndex(1)->level, 25);
    EXPECT_EQ(plot->getChapterEndPointWithIndex(0)->level, 9) << "the first end point of area 0";
    EXPECT_EQ(plot->getChapterEndPointWithIndex(5), nullptr);
    ASSERT_NE(plot->getChapterEndPointWithLevel(10), nullptr);
    EXPECT_EQ(plot->getChapterEndPointWithLevel(10)->chapter, 4);
    // The level has to match exactly; 11 does not fall back to the end point at 10.
    EXPECT_EQ(plot->getChapterEndPointWithLevel(11), nullptr);

    ASSERT_NE(plot->getChapterWithIndex(2), nullptr);
    // Unlike the end point lookup, this one goes by row, and both ends of the range are checked to
    // give null.
    EXPECT_EQ(plot->getChapterWithIndex(2)->file, "Story/three");
    EXPECT_EQ(plot->getChapterWithIndex(2)->lastId, 120);
    EXPECT_EQ(plot->getChapterWithIndex(3), nullptr);
    EXPECT_EQ(plot->getChapterWithIndex(-1), nullptr);
}

TEST_F(RunDataTest, MapBackgroundFindsTheRangeOfALevelOrFallsBackToTheLast) {
    build(fullDataSet());
    auto* bg = get<RDMapBackGround>();
    ASSERT_NE(bg, nullptr);
    // The first member is the row number, followed by the two ends of the range parsed from the
    // text "21,40".
    EXPECT_EQ(bg->getBackGroundDataWithLevel(30), (MapBGData{1, 21, 40, "bg2"}));
    EXPECT_EQ(bg->getBackGroundDataWithLevel(1).image, "bg1");
    // Both ends of a range are inclusive, so levels 1 and 20 both belong to the first row.
    EXPECT_EQ(bg->getBackGroundDataWithLevel(20).image, "bg1");
    EXPECT_EQ(bg->getBackGroundDataWithLevel(99).image, "bg2");
    // The fallback is the last row even for a level below every range, not the nearest one.
    EXPECT_EQ(bg->getBackGroundDataWithLevel(0).image, "bg2");
}

TEST_F(RunDataTest, MapBackgroundRangesSurviveMalformedTexts) {
    B b;
    b.table(15, "tt");
    // Covers text without a number, a missing second number, a number behind a letter, repeated
    // commas, and a value too large for an int.
    for (const char* range : {"abc", "7", "", "3,x9", ",,5,,6", "99999999999,-4"}) {
        b.row(15, {B::text(range), B::text(range)});
    }
    build(b);
    auto* bg = get<RDMapBackGround>();
    ASSERT_NE(bg, nullptr);
    std::vector<std::pair<int, int>> ranges;
    for (const auto& entry : bg->getAllData()) ranges.emplace_back(entry.second.startLevel, entry.second.endLevel);
    // A missing or unreadable number becomes 0, as in "3,x9" giving 3 and 0. Empty pieces are
    // dropped, so ",,5,,6" gives 5 and 6, and 99999999999 is held at the largest 32-bit int.
    // Negative numbers are kept.
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {0, 0}, {3, 0}, {5, 6}, {2147483647, -4}}));
    // Level 6 fits only the range 5 to 6. Since that row is not the last one, this result comes
    // from a real match and not from the fallback.
    EXPECT_EQ(bg->getBackGroundDataWithLevel(6).image, ",,5,,6");
}

TEST_F(RunDataTest, EventConfigSkipsRowZeroForTypesAndTheLowestUnlockLevel) {
    build(fullDataSet());
    auto* events = get<RDEventConfig>();
    ASSERT_NE(events, nullptr);
    // The minimum is taken over levels 12 and 8; the level 0 of row 0 is left out.
    EXPECT_EQ(events->getEventUnlockLessLevel(), 8);

    EXPECT_EQ(events->getAllEventData().size(), 2u);
    ASSERT_NE(events->getEventDatasWithType(EventType_DailyTask), nullptr);
    EXPECT_EQ(events->getEventDatasWithType(EventType_DailyTask)->name, "task");
    EXPECT_EQ(events->getEventDatasWithType(EventType_DailyTask)->type, EventType_DailyTask);
    EXPECT_EQ(events->getEventDatasWithType(EventType_SignIn), nullptr);
    EXPECT_EQ(events->getEventDatasWithType(EventType_None), nullptr);

    std::vector<std::string> ordered;
    for (const auto& entry : events->getEventDataWithOrder()) ordered.push_back(entry.second.name);
    // Sorted by the order column, 1 before 2, which reverses the row order. Row 0 is missing here
    // as well, although its order 0 would put it first.
    EXPECT_EQ(ordered, (std::vector<std::string>{"task", "album"}));

    // The lookup by level is the one that does see row 0, and the entry it returns carries
    // EventType_None.
    const auto atZero = events->getEventDatasWithLevel(0);
    ASSERT_EQ(atZero.size(), 1u);
    EXPECT_EQ(atZero[0].name, "dress");
    EXPECT_EQ(atZero[0].type, EventType_None);
    EXPECT_TRUE(events->getEventDatasWithLevel(13).empty());
}

TEST_F(RunDataTest, EventUnlockLevelWithOnlyRowZeroIsTheCap) {
    B b;
    b.table(17, "itpiti").row(17, {B::num(3), B::text("dress"), B::pair(0, 0), B::num(0), B::text(""), B::num(0)});
    build(b);
    ASSERT_NE(get<RDEventConfig>(), nullptr);
    // Row 0 has level 3, yet it does not count, so the search keeps its starting value of 10000.
    // Callers must read that as no event to unlock, not as a level.
    EXPECT_EQ(get<RDEventConfig>()->getEventUnlockLessLevel(), 10000);
    EXPECT_TRUE(get<RDEventConfig>()->getAllEventData().empty());
}

TEST_F(RunDataTest, CombosAreSortedByCountKeepingRowOrderForTies) {
    build(fullDataSet());
    ASSERT_NE(get<RDCombo>(), nullptr);
    std::vector<std::string> sounds;
    for (const auto& combo : get<RDCombo>()->getAllCombos()) sounds.push_back(combo.sound);
    // Counts run 3, 3, 5, 8. The two threes stay in row order, three-a from row 1 before three-b
    // from row 3.
    EXPECT_EQ(sounds, (std::vector<std::string>{"three-a", "three-b", "five", "eight"}));
    EXPECT_EQ(get<RDCombo>()->getAllCombos().front().anim, AnimationID(1, 3));
}

TEST_F(RunDataTest, TeachIsFoundPerLevelAndListedPerType) {
    build(fullDataSet());
    auto* teach = get<RDTeachData>();
    ASSERT_NE(teach, nullptr);
    ASSERT_NE(teach->getTeachData(5), nullptr);
    EXPECT_EQ(teach->getTeachData(5)->teachId, 8);
    EXPECT_EQ(teach->getTeachData(5)->type, 10004);
    EXPECT_EQ(teach->getTeachData(5)->anim, AnimationID(16, 2));
    EXPECT_TRUE(teach->isTeachLevel(9));
    EXPECT_FALSE(teach->isTeachLevel(4));
    // A level without a lesson gives null, so getTeachData must be checked before use.
    EXPECT_EQ(teach->getTeachData(4), nullptr);

    std::vector<int> levels;
    for (const auto& t : teach->getTeachListWithType(1)) levels.push_back(t.level);
    // Levels 3 and 9 share type 1, and the list gives them in ascending level order.
    EXPECT_EQ(levels, (std::vector<int>{3, 9}));
    EXPECT_EQ(teach->getTeachListWithType(10004).size(), 1u);
    EXPECT_TRUE(teach->getTeachListWithType(10005).empty());
    EXPECT_EQ(teach->getTeachDataMap().size(), 3u);
}

TEST_F(RunDataTest, TeachLevelsAndIdsAreKeptIn16Bits) {
    B b;
    // Each value is 65536 above the one expected, so keeping the low 16 bits leaves 12 and 3. The
    // full 65548 would not be found under level 12.
    b.table(16, "iiip").row(16, {B::num(65536 + 12), B::num(65536 + 3), B::num(1), B::pair(0, 0)});
    build(b);
    ASSERT_NE(get<RDTeachData>(), nullptr);
    ASSERT_NE(get<RDTeachData>()->getTeachData(12), nullptr);
    EXPECT_EQ(get<RDTeachData>()->getTeachData(12)->teachId, 3);
}

TEST_F(RunDataTest, BoostersAreListedPerModeAndPreLevelOnesByIndex) {
    build(fullDataSet());
    auto* props = get<RDPropData>();
    ASSERT_NE(props, nullptr);
    auto ids = [](const std::vector<const Prop*>& list) {
        std::vector<int> out;
        for (const Prop* p : list) out.push_back(p->id);
        return out;
    };
    // A booster with several modes is listed under each of them: 10001 appears for both order and
    // step.
    EXPECT_EQ(ids(props->getPropsByMode("order")), (std::vector<int>{10001, 10002}));
    EXPECT_EQ(ids(props->getPropsByMode("step")), (std::vector<int>{10001, 10003}));
    // The text ";;step;" splits into blank pieces as well as step, and those must not become a
    // mode of their own.
    EXPECT_TRUE(props->getPropsByMode("").empty());
    EXPECT_TRUE(props->getPropsByMode("time").empty());
    ASSERT_NE(props->getProp("step", 10003), nullptr);
    EXPECT_EQ(props->getProp("step", 10003)->unlockLevel, 8);
    EXPECT_EQ(props->getProp("step", 10003)->detailIcon, AnimationID(7, 12));
    // The id exists but bomb lists only step, so both the mode and the id have to match.
    EXPECT_EQ(props->getProp("order", 10003), nullptr);

    auto* prev = get<RDPrevPropData>();
    ASSERT_NE(prev, nullptr);
    ASSERT_NE(prev->getProp(2), nullptr);
    EXPECT_EQ(prev->getProp(2)->name, "wrap");
    EXPECT_EQ(prev->getProp(2)->anim11, AnimationID(2, 11));
    EXPECT_EQ(prev->getProp(3), nullptr);
    EXPECT_EQ(prev->getProp(-1), nullptr);
    // Indexes past either end are skipped, while the requested order and repeats are kept: 2, 7,
    // 0, -1, 0 leaves rows 2, 0 and 0. The result can therefore be shorter than the request and
    // does not line up with it.
    EXPECT_EQ(ids(prev->getPropsWithIndex({2, 7, 0, -1, 0})), (std::vector<int>{10022, 10020, 10020}));
    EXPECT_EQ(prev->getPropById(10022), prev->getProp(2));
    EXPECT_EQ(prev->getPropById(10020), prev->getProp(0));
    // 10003 is an id of the other booster table, and the two sets are not mixed.
    EXPECT_EQ(prev->getPropById(10003), nullptr);
}

TEST_F(RunDataTest, ClothesAreSortedByKindAndSuitsPickTheirLinkedPieces) {
    // Opened before build() so that the messages about bad suit links, checked further down, are
    // caught.
    eng::test::LogCapture log;
    build(fullDataSet());
    auto* role = get<RDRoleClothes>();
    ASSERT_NE(role, nullptr);

    const auto all = role->getAllClothes();
    ASSERT_EQ(all.size(), 6u);
    // A piece's id is its row number, which is also what the suit links refer to.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->id, static_cast<int>(i));
    ASSERT_EQ(role->getAllCoats().size(), 2u);
    EXPECT_EQ(role->getAllCoats()[1]->name, "coat1");
    // The index counts within the kind: coat1 has id 2 in the full list but index 1 among the
    // coats.
    EXPECT_EQ(role->getAllCoats()[1]->index, 1);
    // The dynamic casts check that pieces are built as the class of their kind, not just stored in
    // the matching list.
    EXPECT_NE(dynamic_cast<Coats*>(role->getAllCoats()[1].get()), nullptr);
    ASSERT_EQ(role->getAllHairs().size(), 1u);
    EXPECT_NE(dynamic_cast<Hairs*>(role->getAllHairs()[0].get()), nullptr);
    EXPECT_EQ(role->getAllPants().size(), 1u);
    EXPECT_EQ(role->getAllDresses().size(), 1u);
    EXPECT_EQ(all[5]->partType, 7) << "a piece of unknown kind keeps its place in the full list only";
    EXPECT_EQ(all[4]->lockedIcon, AnimationID(9, 7));

    const auto suits = role->getAllSuits();
    ASSERT_EQ(suits.size(), 2u);
    EXPECT_EQ(suits[0]->coat, all[0]);
    EXPECT_EQ(suits[0]->pants, all[3]);
    EXPECT_EQ(suits[0]->hair, nullptr);
    EXPECT_EQ(suits[0]->getAllPart().size(), 2u);
    // Rewards are attached by the suit number in their integer column, not by row, so suit 0 gets
    // the second reward row.
    EXPECT_EQ(suits[0]->reward, (std::vector<Goods>{{5, 1}}));
    EXPECT_EQ(suits[1]->reward, (std::vector<Goods>{{0, 30}}));
    // Parts come back in the fixed order coat, pants, hair, dress, although the row links them as
    // 2, 3, 4, 1. The two bad links leave no null entries behind.
    EXPECT_EQ(suits[1]->getAllPart(), (std::vector<std::shared_ptr<Clothes>>{all[2], all[3], all[1], all[4]}));
    EXPECT_TRUE(log.contains("links clothes 99")) << "a link past the clothes table is skipped";
    EXPECT_TRUE(log.contains("links clothes -2"));

    // Suits hold the same piece objects as the full list, so flags set here are visible through
    // the suit. Both flags are needed to count as owned: the hair, bought but not unlocked, is
    // left out.
    all[2]->bought = all[2]->unlocked = true;
    all[1]->bought = true;
    EXPECT_EQ(suits[1]->getAlreadyGetPart(), (std::vector<std::shared_ptr<Clothes>>{all[2]}));

    const auto special = role->getAllSpecialSuits();
    ASSERT_EQ(special.size(), 1u);
    // Only the sailor suit is listed as special, and it still has its pieces linked like an
    // ordinary one.
    EXPECT_EQ(special[0]->skin, "sailor_skin");
    EXPECT_EQ(special[0]->coat, all[2]);
    EXPECT_EQ(special[0]->pants, all[3]);
}

TEST_F(RunDataTest, TurntableTakesItemIdsFromTheItemTableAndSkipsBadRows) {
    eng::test::LogCapture log;
    build(fullDataSet());
    auto* wheel = get<RDTurntable>();
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->getDiaryDataLength(), 1);
    ASSERT_NE(wheel->getDiaryDataById(0), nullptr);
    EXPECT_EQ(wheel->getDiaryDataById(0)->int1, 60);
    // Each link is a row of the item table and is replaced by that row's id: row 2 becomes 10003.
    // Good 0 keeps its 100 here, without the scaling that the gold shop applies.
    EXPECT_EQ(wheel->getDiaryDataById(0)->goods, (std::vector<Goods>{{0, 100}, {10003, 1}}));
    // Only the bad link is dropped; the entry keeps its other two goods and still counts towards
    // the length.
    EXPECT_TRUE(log.contains("links item row 3 of 3"));
    EXPECT_EQ(wheel->getDiaryDataById(1), nullptr);
    EXPECT_EQ(wheel->getDiaryDataById(-1), nullptr);
}

TEST_F(RunDataTest, EventRecordsAnswerTheirLookups) {
    build(fullDataSet());

    auto* tasks = get<RDDailyTask>();
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->getInfoWithTaskType(4).group, 0) << "the first task of the type";
    EXPECT_EQ(tasks->getInfoWithTaskType(9).goods, (std::vector<Goods>{{15, 1}}));
    EXPECT_EQ(tasks->getInfoWithTaskType(9).anim8, AnimationID(23, 8));
    // Comparing addresses shows that the shared placeholder itself is returned. The lookup gives a
    // reference, so a miss is told apart by that object and not by null.
    EXPECT_EQ(&tasks->getInfoWithTaskType(12), &RDDailyTask::TaskInfoNull);
    EXPECT_EQ(tasks->getAllTaskInfo().size(), 3u);

    auto* cookies = get<RDCookie>();
    ASSERT_NE(cookies, nullptr);
    const CookieInfo& first = cookies->getCookieInfoWithType(0);
    // Stages are numbered from 0 and there are four at most, so the fifth number, 9, is dropped.
    EXPECT_EQ(first.needs, (std::map<int, int>{{0, 3}, {1, 4}, {2, 5}, {3, 6}}));
    EXPECT_EQ(first.getDesWithStage(3), "s3");
    EXPECT_EQ(first.getDesWithStage(4), "");
    EXPECT_EQ(first.getDesWithStage(-1), "");
    EXPECT_EQ(first.goods, (std::vector<Goods>{{0, 40}}));
    // The map holds one entry per piece of the text: "1,x" gives two stages, the second with a
    // need of 0, not four.
    EXPECT_EQ(cookies->getCookieInfoWithType(1).needs, (std::map<int, int>{{0, 1}, {1, 0}}));
    EXPECT_EQ(&cookies->getCookieInfoWithType(7), &first) << "an unknown type gives the first cookie";

    auto* streak = get<RDStreakReward>();
    ASSERT_NE(streak, nullptr);
    // Stages count from 1, so stage 2 is row 1. Stages 0 and 3 lie just outside the two rows and
    // both give the placeholder.
    EXPECT_EQ(streak->getPropWithStreakStage(2).props, (std::vector<Goods>{{0, 2}, {1, 1}}));
    EXPECT_EQ(streak->getPropWithStreakStage(1).stage, 1);
    EXPECT_EQ(&streak->getPropWithStreakStage(0), &RDStreakReward::nullInfo);
    EXPECT_EQ(&streak->getPropWithStreakStage(3), &RDStreakReward::nullInfo);

    auto* signIn = get<RDSignInReward>();
    ASSERT_NE(signIn, nullptr);
    // Days count from 0, unlike the streak stages above, so day 1 is the second row.
    ASSERT_NE(signIn->getRewardInfoByDay(1), nullptr);
    EXPECT_EQ(signIn->getRewardInfoByDay(1)->skin, "day2");
    EXPECT_EQ(signIn->getRewardInfoByDay(1)->anim4, AnimationID(21, 4));
    EXPECT_EQ(signIn->getRewardInfoByDay(2), nullptr);

    auto* stars = get<RDStarCollect>();
    ASSERT_NE(stars, nullptr);
    ASSERT_EQ(stars->getAllStageInfo().size(), 2u);
    // The second row's own pair is (99, 99), so this value can only come from the first row.
    EXPECT_EQ(stars->getAllStageInfo()[1].gift, AnimationID(27, 7)) << "every stage shows the gift of row 0";
    EXPECT_EQ(stars->getAllStageInfo()[1].stars, 30);
    EXPECT_EQ(stars->getAllStageInfo()[1].goods, (std::vector<Goods>{{13, 60}}));
}

TEST_F(RunDataTest, OtherRecordsReadTheirOwnTables) {
    build(fullDataSet());

    ASSERT_NE(get<RDGamePlayConfig>(), nullptr);
    EXPECT_FLOAT_EQ(get<RDGamePlayConfig>()->getFallInitSpeed(), 2.5f);
    EXPECT_FLOAT_EQ(get<RDGamePlayConfig>()->getFallAcceleration(), 0.35f);
    EXPECT_FLOAT_EQ(get<RDGamePlayConfig>()->getFallMaxSpeed(), 12.f);
    EXPECT_FLOAT_EQ(get<RDGamePlayConfig>()->getPortalInitSpeed(), 5.f);

    ASSERT_NE(get<RDItemData>(), nullptr);
    ASSERT_NE(get<RDItemData>()->getItemById(14), nullptr);
    EXPECT_EQ(get<RDItemData>()->getItemById(14)->icon, AnimationID(3, 114));
    EXPECT_EQ(get<RDItemData>()->getItemById(14)->text6, "item14_6");
    EXPECT_EQ(get<RDItemData>()->getItemById(14)->anim13, AnimationID(3, 13));
    EXPECT_EQ(get<RDItemData>()->getItemById(15), nullptr);

    ASSERT_NE(get<RDEffectData>(), nullptr);
    ASSERT_NE(get<RDEffectData>()->getEffectByName("line"), nullptr);
    EXPECT_EQ(get<RDEffectData>()->getEffectByName("line")->anim, AnimationID(5, 6));
    // Names must match in full; a prefix of "line" is not enough.
    EXPECT_EQ(get<RDEffectData>()->getEffectByName("lin"), nullptr);

    ASSERT_NE(get<RDTarget>(), nullptr);
    ASSERT_EQ(get<RDTarget>()->getTargetStr().size(), 1u);
    EXPECT_EQ(get<RDTarget>()->getTargetStr()[0][3], "score");

    auto* boxes = get<RDAwardBoxType>();
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->GetFormTypeData("win").text1, "You win");
    // An unknown name gives the entry with the smallest key, not the first row, which here is win.
    EXPECT_EQ(boxes->GetFormTypeData("lost").text0, "all") << "the first entry by key";
    EXPECT_EQ(boxes->GetFormBoxTypeData(2).text0, "box_b");
    // The same rule with integer keys: type 5 is unknown, so the smallest type, 1, is used, though
    // its row comes second.
    EXPECT_EQ(boxes->GetFormBoxTypeData(5).text0, "box_a");

    auto* gifts = get<RDMapGift>();
    ASSERT_NE(gifts, nullptr);
    EXPECT_EQ(gifts->getMapGiftDataWithLevel(20).openedIdle, "open");
    EXPECT_EQ(gifts->getMapGiftDataWithLevel(20).goods, (std::vector<Goods>{{1, 2}}));
    // A level without a gift gives the shared NONE object, whose level of -1 cannot be mistaken
    // for a real one.
    EXPECT_EQ(&gifts->getMapGiftDataWithLevel(30), &MapGiftInfo::NONE);
    EXPECT_EQ(MapGiftInfo::NONE.level, -1);

    auto* album = get<RDAlbum>();
    ASSERT_NE(album, nullptr);
    ASSERT_NE(album->getAlbumDataWithIndex(0), nullptr);
    EXPECT_EQ(album->getAlbumDataWithIndex(0)->lockedPicture, AnimationID(18, 5));
    EXPECT_EQ(album->getAlbumDataWithIndex(0)->story, "story");
    EXPECT_EQ(album->getAlbumDataWithIndex(1), nullptr);

    ASSERT_NE(get<RDLanguage>(), nullptr);
    ASSERT_EQ(get<RDLanguage>()->getAllLanguage().size(), 2u);
    EXPECT_EQ(get<RDLanguage>()->getAllLanguage()[1].fontFile, "ru.ttf");
    EXPECT_EQ(get<RDLanguage>()->getAllLanguage()[1].textField, "Russian");

    ASSERT_NE(get<RDDialogueFrameType>(), nullptr);
    // The key is the integer column, not the row: the only row is found under 2, and 0 gives null.
    ASSERT_NE(get<RDDialogueFrameType>()->getDialogueFrameInfo(2), nullptr);
    EXPECT_EQ(get<RDDialogueFrameType>()->getDialogueFrameInfo(2)->right, AnimationID(26, 2));
    EXPECT_EQ(get<RDDialogueFrameType>()->getDialogueFrameInfo(0), nullptr);
}

// Every lookup of a record without its table, as after a missing "gamedata.bin".
void expectEmptyDefaults() {
    auto* m = RunDataManager::getInstance();
    ASSERT_EQ(m->getRunDataCount(), 25u);
    // These are fatal checks because the lines below call through the pointers without testing
    // them again.
    for (auto* record : everyKind()) ASSERT_NE(record, nullptr);

    EXPECT_EQ(m->getRunData<RDGeneral>()->getMaxLockLevelCount(), 0);
    EXPECT_EQ(m->getRunData<RDGeneral>()->getGoldFlyIcon(), AnimationID(-1, -1));
    EXPECT_FLOAT_EQ(m->getRunData<RDGamePlayConfig>()->getFallMaxSpeed(), 0.f);
    EXPECT_TRUE(m->getRunData<RDPropData>()->getPropsByMode("order").empty());
    EXPECT_EQ(m->getRunData<RDPropData>()->getProp("order", 10001), nullptr);
    EXPECT_EQ(m->getRunData<RDPrevPropData>()->getProp(0), nullptr);
    EXPECT_TRUE(m->getRunData<RDPrevPropData>()->getPropsWithIndex({0, 1}).empty());
    EXPECT_EQ(m->getRunData<RDItemData>()->getItemById(0), nullptr);
    EXPECT_TRUE(m->getRunData<RDCombo>()->getAllCombos().empty());
    EXPECT_EQ(m->getRunData<RDEffectData>()->getEffectByName(""), nullptr);
    EXPECT_TRUE(m->getRunData<RDTarget>()->getTargetStr().empty());
    EXPECT_EQ(m->getRunData<RDPlot>()->getChapterWithIndex(0), nullptr);
    EXPECT_EQ(m->getRunData<RDPlot>()->getChapterEndPointWithIndex(0), nullptr);
    EXPECT_TRUE(m->getRunData<RDRoleClothes>()->getAllClothes().empty());
    EXPECT_TRUE(m->getRunData<RDRoleClothes>()->getAllSuits().empty());
    EXPECT_EQ(m->getRunData<RDGoldShop>()->GetShopItemDataWithPayId(9).kind, 2);
    EXPECT_TRUE(m->getRunData<RDGoldShop>()->GetAllShopItemData().empty());
    // Lookups that normally fall back to the first entry have none to fall back on here, so they
    // must return an empty default. The same holds for the map background and the cookie further
    // down.
    EXPECT_EQ(m->getRunData<RDAwardBoxType>()->GetFormTypeData("win").text0, "");
    EXPECT_EQ(m->getRunData<RDAwardBoxType>()->GetFormBoxTypeData(1).skinType, 0);
    EXPECT_EQ(m->getRunData<RDMapBackGround>()->getBackGroundDataWithLevel(5), MapBGData());
    EXPECT_EQ(m->getRunData<RDTeachData>()->getTeachData(1), nullptr);
    EXPECT_TRUE(m->getRunData<RDTeachData>()->getTeachListWithType(1).empty());
    EXPECT_EQ(m->getRunData<RDAlbum>()->getAlbumDataWithIndex(0), nullptr);
    EXPECT_EQ(m->getRunData<RDEventConfig>()->getEventUnlockLessLevel(), 10000);
    EXPECT_EQ(m->getRunData<RDEventConfig>()->getEventDatasWithType(EventType_Album), nullptr);
    EXPECT_EQ(&m->getRunData<RDMapGift>()->getMapGiftDataWithLevel(10), &MapGiftInfo::NONE);
    EXPECT_EQ(m->getRunData<RDSignInReward>()->getRewardInfoByDay(0), nullptr);
    EXPECT_TRUE(m->getRunData<RDLanguage>()->getAllLanguage().empty());
    EXPECT_EQ(&m->getRunData<RDStreakReward>()->getPropWithStreakStage(1), &RDStreakReward::nullInfo);
    EXPECT_EQ(&m->getRunData<RDDailyTask>()->getInfoWithTaskType(0), &RDDailyTask::TaskInfoNull);
    EXPECT_EQ(RDDailyTask::TaskInfoNull.taskType, -1);
    EXPECT_TRUE(m->getRunData<RDCookie>()->getCookieInfoWithType(0).needs.empty());
    EXPECT_EQ(m->getRunData<RDTurntable>()->getDiaryDataLength(), 0);
    EXPECT_EQ(m->getRunData<RDTurntable>()->getDiaryDataById(0), nullptr);
    EXPECT_EQ(m->getRunData<RDDialogueFrameType>()->getDialogueFrameInfo(0), nullptr);
    EXPECT_TRUE(m->getRunData<RDStarCollect>()->getAllStageInfo().empty());
    EXPECT_EQ(m->getRunData<RDStarCollect>()->getGiftAnimation(), AnimationID(-1, -1));
}

TEST_F(RunDataTest, WithoutTablesEveryRecordStillAnswersItsDefaults) {
    eng::test::LogCapture log;
    // The load must fail for this test to mean anything: no file was registered after the reset in
    // SetUp.
    ASSERT_FALSE(qk::EditorDataManager::getInstance()->initGameDataWithFile("gamedata.bin"));
    RunDataManager::getInstance()->initDatas();
    // One message per record, 25 in all, although the full data set has 28 tables: the clothes
    // record reads three of them and the award box record two.
    EXPECT_EQ(log.count("has no table"), 25u);
    expectEmptyDefaults();
}

TEST_F(RunDataTest, AFileWithNoTablesGivesTheSameDefaults) {
    // The load succeeds here, unlike in the test above, so this covers a readable file that simply
    // lacks the tables.
    build(B());
    expectEmptyDefaults();
}

// Every table present with one row, but each cell of a kind its record does not read there.
TEST_F(RunDataTest, CellsOfTheWrongKindGiveTheDefaults) {
    // In each pass all columns have one kind, so columns that a record reads as that kind hold a
    // value and the others must give their defaults. The kind s holds integers.
    for (const char kind : {'t', 's', 'p'}) {
        eng::test::LogCapture log;
        SCOPED_TRACE(std::string("every column of kind ") + kind);
        // SetUp runs once per test, not once per pass, so the managers are cleared here to keep
        // the previous pass's tables out.
        reset();
        B b;
        for (int t = 0; t < 28; ++t) {
            // Sixteen columns is the width of the widest table in the full data set, so each
            // column the records read is present and the defaults come from its kind, not from its
            // absence.
            b.table(t, std::string(16, kind));
            std::vector<B::Cell> cells;
            for (int c = 0; c < 16; ++c) {
                // The text "7,8" can also be read as a range or a list, which the checks for the
                // text pass rely on.
                cells.push_back(kind == 't' ? B::text("7,8") : kind == 's' ? B::num(7) : B::pair(7, 8));
            }
            b.row(t, cells);
        }
        build(b);
        auto* m = RunDataManager::getInstance();
        // Keys are integers as well: in the integer pass the row sits under 7, and in the other
        // two its key falls back to 0.
        const GoldShopItem item = m->getRunData<RDGoldShop>()->GetShopItemDataWithPayId(kind == 's' ? 7 : 0);
        const Teach* teach = m->getRunData<RDTeachData>()->getTeachData(kind == 's' ? 7 : 0);
        ASSERT_NE(teach, nullptr);
        const auto& endPoints = m->getRunData<RDPlot>()->getAllChapterEndPoints();
        // A row counts even when none of its cells can be read, so an entry full of defaults is
        // stored and not skipped.
        ASSERT_EQ(endPoints.size(), 1u);
        if (kind != 's') {
            EXPECT_EQ(m->getRunData<RDGeneral>()->getMaxLockLevelCount(), 0);
            EXPECT_EQ(item.kind, 2) << "column 4 defaults to 2 without an integer";
            EXPECT_EQ(item.notReadyOrder, -1);
            EXPECT_EQ(teach->level, 0);
            EXPECT_EQ(endPoints[0].level, 0);
        } else {
            EXPECT_EQ(item.kind, 7);
            EXPECT_EQ(item.notReadyOrder, 7);
            EXPECT_EQ(endPoints[0].areaIndex, 0);
        }
        if (kind != 'p') {
            EXPECT_EQ(m->getRunData<RDGeneral>()->getGoldFlyIcon(), AnimationID(-1, -1));
            EXPECT_EQ(teach->anim, AnimationID(-1, -1));
            EXPECT_EQ(item.icon, AnimationID(-1, -1));
        } else {
            EXPECT_EQ(item.icon, AnimationID(7, 8));
        }
        if (kind != 't') {
            EXPECT_EQ(item.name, "");
            // The row's range falls back to 0 to 0, so level 0 gives an entry equal to a default
            // one.
            EXPECT_EQ(m->getRunData<RDMapBackGround>()->getBackGroundDataWithLevel(0), MapBGData());
            EXPECT_TRUE(m->getRunData<RDCookie>()->getCookieInfoWithType(0).needs.empty());
            EXPECT_TRUE(m->getRunData<RDPropData>()->getAllProps()[0].modes.empty());
        } else {
            EXPECT_EQ(m->getRunData<RDMapBackGround>()->getBackGroundDataWithLevel(7).endLevel, 8);
            // The list "7,8" becomes stage 0 needing 7 and stage 1 needing 8.
            EXPECT_EQ(m->getRunData<RDCookie>()->getCookieInfoWithType(0).needs, (std::map<int, int>{{0, 7}, {1, 8}}));
        }
        // Holds in all three passes. In the integer pass the piece has the unknown kind 7 and
        // still keeps its place in the full list.
        EXPECT_EQ(m->getRunData<RDRoleClothes>()->getAllClothes().size(), 1u);
    }
}

} // namespace
