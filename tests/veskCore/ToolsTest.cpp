/*
 * Pins down the text formats and conversions of the Tools helpers: stored lists, splitting, day
 * numbers, clock texts and punctuation clean-up. The list tests write a container with toString
 * and read it back with praseString, so both sides must agree on the separators: a comma ends each
 * entry and an underscore divides its parts. The date tests install a manual clock and set its
 * time and zone offset by hand, so "today" never depends on the machine. The rest are tables of
 * inputs and expected outputs.
 */
#include "veskCore/component/Tools.h"

#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "eng/Clock.h"
#include "eng/Engine.h"
#include "eng/Log.h"

namespace {

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        clock = std::make_shared<eng::ManualClock>();
        eng::setClock(clock);
    }
    void TearDown() override { eng::resetForTests(); }

    // Kept by the fixture as well as handed to the engine, so that a test can change the time and
    // the zone afterwards.
    std::shared_ptr<eng::ManualClock> clock;
};

// Every entry ends in a comma, the last one too. Maps come out in key order, so -4 is written
// first whatever the order of insertion.
TEST_F(ToolsTest, StoredListTextsAndRoundTrips) {
    std::map<int, int> map = {{3, 1}, {1, 2}, {-4, 0}};
    EXPECT_EQ(Tools::toString(map), "-4_0,1_2,3_1,");
    std::map<int, int> mapBack;
    Tools::praseString(Tools::toString(map), mapBack);
    EXPECT_EQ(mapBack, map);

    std::vector<int> list = {5, -3, 0};
    EXPECT_EQ(Tools::toString(list), "5,-3,0,");
    std::vector<int> listBack;
    Tools::praseString(Tools::toString(list), listBack);
    EXPECT_EQ(listBack, list);

    // In nested lists each number is followed by an underscore and each row by a comma, so {1, 2}
    // becomes "1_2_,".
    std::vector<std::vector<int>> rows = {{1, 2}, {3}};
    EXPECT_EQ(Tools::toString(rows), "1_2_,3_,");
    std::vector<std::vector<int>> rowsBack;
    Tools::praseString(Tools::toString(rows), rowsBack);
    EXPECT_EQ(rowsBack, rows);

    // Only the first underscore splits key from text, so the text may hold more of them. An empty
    // text survives too: "1_," reads back as key 1 with "".
    std::map<int, std::string> texts = {{2, "2024/1/5_x"}, {1, ""}};
    EXPECT_EQ(Tools::toString(texts), "1_,2_2024/1/5_x,");
    std::map<int, std::string> textsBack;
    Tools::praseString(Tools::toString(texts), textsBack);
    EXPECT_EQ(textsBack, texts);

    EXPECT_EQ(Tools::toString(std::map<int, int>{}), "");
    EXPECT_EQ(Tools::toString(std::vector<int>{}), "");
    EXPECT_EQ(Tools::toString(std::vector<std::vector<int>>{}), "");
    EXPECT_EQ(Tools::toString(std::map<int, std::string>{}), "");
}

TEST_F(ToolsTest, ParsingSkipsEmptyAndIncompletePieces) {
    std::map<int, int> map = {{9, 9}, {3, 0}};
    Tools::praseString(",1_2,,3_1,7,_5,8_,1_4", map);
    // Adds to what was there; the later 1 wins; "7", "_5" and "8_" have no value.
    EXPECT_EQ(map, (std::map<int, int>{{1, 4}, {3, 1}, {9, 9}}));

    std::map<std::string, int> named;
    // "b_x" has a value, though not a number, so b is kept with 0; "c" has none and is skipped.
    Tools::praseString("a_1,b_x,c,", named);
    EXPECT_EQ(named, (std::map<std::string, int>{{"a", 1}, {"b", 0}}));

    std::vector<std::vector<int>> rows;
    // Empty cells and empty rows vanish: "1__2_" gives {1, 2}, and ",," adds no row between the
    // two.
    Tools::praseString("1__2_,,_3,", rows);
    EXPECT_EQ(rows, (std::vector<std::vector<int>>{{1, 2}, {3}}));

    std::map<int, std::string> texts;
    // "5" has no underscore and is skipped even though a text value may be empty.
    Tools::praseString("5,6_a,", texts);
    EXPECT_EQ(texts, (std::map<int, std::string>{{6, "a"}}));
}

// Leading blanks and one sign are accepted and reading stops at the first other character, so
// "12x" is 12, "abc" is 0, and "- 3" is 0 because the digits must follow the sign directly. Values
// too big for an int are held at its limits and do not wrap.
TEST_F(ToolsTest, NumbersReadAsPlainDecimalWithoutOverflow) {
    std::vector<int> list;
    Tools::praseString(" 12x,-4,abc,+7,\t8,99999999999,-99999999999,2147483647,-2147483648,- 3", list);
    EXPECT_EQ(list, (std::vector<int>{12, -4, 0, 7, 8, INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0}));
}

// The format has no escape for a comma, and a text with one would be cut in two when read back.
// Such an entry is left out with a log line naming its key, and the others are still stored.
TEST_F(ToolsTest, TextWithListSeparatorIsRefused) {
    eng::test::LogCapture logs;
    std::map<int, std::string> texts = {{1, "a,b"}, {2, "ok"}, {3, ","}, {4, "under_score"}};
    std::string stored = Tools::toString(texts);
    EXPECT_EQ(stored, "2_ok,4_under_score,");
    EXPECT_EQ(logs.count("Tools::toString"), 2u);
    EXPECT_TRUE(logs.contains("key 1"));
    EXPECT_TRUE(logs.contains("key 3"));

    std::map<int, std::string> back;
    Tools::praseString(stored, back);
    EXPECT_EQ(back, (std::map<int, std::string>{{2, "ok"}, {4, "under_score"}}));
}

TEST_F(ToolsTest, SplitAndComponents) {
    // Each character of the second argument is a separator of its own, and empty pieces are
    // dropped.
    EXPECT_EQ(Tools::split(",a,,b;c,", ",;"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Tools::split(",,,", ",").empty());
    EXPECT_TRUE(Tools::split("", ",").empty());
    EXPECT_EQ(Tools::split("abc", ""), (std::vector<std::string>{"abc"}));

    // Here the separator is the whole string, so the single colon in "c:d" stays, while the
    // doubled separator after b yields no empty part.
    eng::ValueVector parts = Tools::componentsSeparatedByString("::a::b::::c:d::", "::");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].getType(), eng::Value::Type::String);
    EXPECT_EQ(parts[0].asString(), "a");
    EXPECT_EQ(parts[1].asString(), "b");
    EXPECT_EQ(parts[2].asString(), "c:d");
    EXPECT_TRUE(Tools::componentsSeparatedByString("", "-").empty());
    EXPECT_EQ(Tools::componentsSeparatedByString("x-y", "").size(), 1u);

    std::pair<int, int> pair = {-1, -1};
    Tools::splitToArray("3,4,5", pair);
    EXPECT_EQ(pair, std::make_pair(3, 4));
    // Only one piece is left after the empty one is dropped, so the first number changes and the
    // second keeps its 4.
    Tools::splitToArray(",9", pair);
    EXPECT_EQ(pair, std::make_pair(9, 4));
}

// Years count from 1900 and months from 0, as in std::tm, so {124, 1, 29} is 29 February 2024. The
// rows sit on both sides of month, leap day and year ends, where an error in the day count would
// show as a gap or a repeat.
TEST_F(ToolsTest, DayNumbersAreConsecutiveAcrossMonthsAndYears) {
    struct Day {
        int years, month, day, number;
    };
    const Day days[] = {
        {0, 0, 1, 693595},     {100, 0, 1, 730119},   {121, 1, 28, 737848}, {121, 2, 1, 737849},
        {124, 1, 28, 738943},  {124, 1, 29, 738944},  {124, 2, 1, 738945},  {123, 11, 31, 738884},
        {124, 0, 1, 738885},   {100, 1, 29, 730178},  {100, 2, 1, 730179},
    };
    for (const auto& d : days) {
        EXPECT_EQ(Tools::getDays(d.years, d.month, d.day), d.number) << d.years << "/" << d.month << "/" << d.day;
    }
    // 1900 is not a leap year: no 29 February between.
    EXPECT_EQ(Tools::getDays(0, 2, 1) - Tools::getDays(0, 1, 28), 1);

    // A year before 1900 counts as 1900, and a month outside 0 to 11 is moved to the nearer end.
    EXPECT_EQ(Tools::getDays(-5, 0, 1), Tools::getDays(0, 0, 1));
    EXPECT_EQ(Tools::getDays(124, 12, 1), Tools::getDays(124, 11, 1));
    EXPECT_EQ(Tools::getDays(124, 99, 1), Tools::getDays(124, 11, 1));
    EXPECT_EQ(Tools::getDays(124, -3, 1), Tools::getDays(124, 0, 1));
    // Hostile stored dates stay in range instead of overflowing.
    EXPECT_GT(Tools::getDays(INT_MAX, 0, INT_MAX), 0);
    EXPECT_LT(Tools::getDays(0, 0, INT_MIN), 0);
}

TEST_F(ToolsTest, TodayFollowsTheLocalZone) {
    // 2024-02-29 23:30:00 UTC.
    clock->set(1709249400.75);
    // The fraction of a second is cut off, not rounded up.
    EXPECT_EQ(Tools::currentTime(), 1709249400);
    EXPECT_EQ(Tools::getDays(), 738944);
    EXPECT_EQ(Tools::getFormatDay(), "2024.2.29");

    // One hour east, 23:30 becomes 00:30 on 1 March, so the day number rises by one.
    clock->setUtcOffset(3600);
    EXPECT_EQ(Tools::getDays(), 738945);
    EXPECT_EQ(Tools::getFormatDay(), "2024.3.1");
    std::tm now = Tools::getCurrentDate();
    EXPECT_EQ(now.tm_year, 124);
    EXPECT_EQ(now.tm_mon, 2);
    EXPECT_EQ(now.tm_mday, 1);
    EXPECT_EQ(now.tm_hour, 0);
    EXPECT_EQ(now.tm_min, 30);
    EXPECT_EQ(now.tm_sec, 0);
    // 1 March 2024 was a Friday, counted from Sunday as 0. The day of the year is 31 + 29 = 60,
    // counted from 0.
    EXPECT_EQ(now.tm_wday, 5);
    EXPECT_EQ(now.tm_yday, 60);

    // West of UTC the same instant is still the 29th.
    clock->setUtcOffset(-8 * 3600);
    EXPECT_EQ(Tools::getDays(), 738944);
    EXPECT_EQ(Tools::getDays(), Tools::getDays(124, 1, 29));
}

TEST_F(ToolsTest, ClockTexts) {
    struct Case {
        std::string got;
        const char* expected;
    };
    // 3725 s is 1 h 2 min 5 s. Without the first flag formatTime shows two fields: hours and
    // minutes from an hour up, otherwise minutes and seconds. The second flag gives an empty text
    // for zero or less, the third drops the colons. The "days" and "h" texts of
    // convertSecondToMinuteFormat round up, so 3601 s is "2 h" and 90000 s "2 days".
    // formatPropTime rounds down, so 7199 s is "1h". The K texts cut toward zero, so -2500 gives
    // "-2K".
    const Case cases[] = {
        {Tools::formatTime(3725, false, false, false), "01:02"},
        {Tools::formatTime(125, false, false, false), "02:05"},
        {Tools::formatTime(3725, true, false, false), "01:02:05"},
        {Tools::formatTime(3725, true, false, true), "010205"},
        {Tools::formatTime(125, false, false, true), "0205"},
        {Tools::formatTime(0, true, true, false), ""},
        {Tools::formatTime(0, false, false, false), "00:00"},
        {Tools::formatTime(-30, true, false, false), "00:00:00"},
        {Tools::formatTime(-30, true, true, false), ""},
        {Tools::formatTime(360000, true, false, false), "100:00:00"},

        {Tools::convertSecondToMinuteFormat(90000, false, true), "2 days"},
        {Tools::convertSecondToMinuteFormat(86400, false, true), "1 days"},
        {Tools::convertSecondToMinuteFormat(90000, true, false), "25:00:00"},
        {Tools::convertSecondToMinuteFormat(7200, false, false), "2 h"},
        {Tools::convertSecondToMinuteFormat(3601, false, false), "2 h"},
        {Tools::convertSecondToMinuteFormat(3599, true, true), "59:59"},
        {Tools::convertSecondToMinuteFormat(3661, true, false), "01:01:01"},
        {Tools::convertSecondToMinuteFormat(-1, false, false), "00:00"},

        {Tools::formatPropTime(3600), "1h"},
        {Tools::formatPropTime(7199), "1h"},
        {Tools::formatPropTime(3599), "59:59"},
        {Tools::formatPropTime(-5), "00:00"},

        {Tools::covertToDouleFromInt(15500), "15K"},
        {Tools::covertToDouleFromInt(999), "0K"},
        {Tools::covertToDouleFromInt(-2500), "-2K"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// Listed full-width marks become ASCII, and the ellipsis turns into three dots. Other scripts are
// full of multi-byte characters that must pass through unchanged.
TEST_F(ToolsTest, FullWidthCleanUpKeepsEveryOtherCharacter) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"‘“…。！，：；？", "'\"....!,:;?"},
        {"你好，世界！", "你好,世界!"},
        {"こんにちは。カタカナ？", "こんにちは.カタカナ?"},
        {"안녕하세요；잘 지내요：", "안녕하세요;잘 지내요:"},
        {"Привет… мир", "Привет... мир"},
        // Neighbours of the listed ones, wide letters and emoji stay.
        {"’”「」Ａ😀é", "’”「」Ａ😀é"},
        // Broken UTF-8 is kept byte for byte.
        {"a\xEF\xBC", "a\xEF\xBC"},
        {"\xBC\x81\xE2\x80", "\xBC\x81\xE2\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The clean-up changes its argument in place, so it needs a copy of the table's constant
        // text.
        std::string text = c.in;
        Tools::checkFullWidthCharacters(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

} // namespace
