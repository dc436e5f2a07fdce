/*
 * Runs GameData on the profile fixture's own store file and manual clock. Prices are parsed from
 * JSON text into a map and written to labels from there. The timer test goes the other way round:
 * it puts raw values in the store, restarts so that loading picks them up, then plays one-second
 * frames and compares the counters in memory with the text on disk.
 */
#include "ProfileFixture.h"

#include "eng/Label.h"

namespace {

using profiletest::ProfileTest;

TEST_F(ProfileTest, LocalPricesKeepOnlyWholePayIdsWithAPrice) {
    GameData* data = GameData::getInstance();
    for (const char* text : {"", "{}", "not json", "[1]", "{\"7\":3}"}) {
        data->readLocalPayInfo(text);
        EXPECT_TRUE(data->localPrices.empty()) << text;
    }
    // Only 7 and 11 survive: 8 has no price, 9 has an empty one, and "x" and "10a" are not whole
    // numbers. The second 7 does not replace the first. In 11 the amount is text and the currency
    // a number, so they fall back to 0 and "" without losing the price.
    data->readLocalPayInfo(R"({"7":{"currency":"EUR","price":"€1,99","price_amount":1.99},)"
                           R"("8":{"currency":"EUR","price_amount":4},"9":{"price":""},"x":{"price":"$1"},)"
                           R"("10a":{"price":"$1"},"11":{"price":"$2","price_amount":"2","currency":5},)"
                           R"("7":{"price":"second"}})");
    ASSERT_EQ(data->localPrices.size(), 2u);
    const LocalPayInfo* seven = data->getLocalPayInfo(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->price, "€1,99");
    EXPECT_EQ(seven->currency, "EUR");
    EXPECT_FLOAT_EQ(seven->priceAmount, 1.99f);
    const LocalPayInfo* eleven = data->getLocalPayInfo(11);
    ASSERT_NE(eleven, nullptr);
    EXPECT_EQ(eleven->price, "$2");
    EXPECT_EQ(eleven->priceAmount, 0.f);
    EXPECT_EQ(eleven->currency, "");

    eng::Label* label = eng::Label::create();
    label->setString("designer");
    // Pay id 8 was dropped above, so the label must keep the text it already had.
    data->showLocalPrice(8, label);
    EXPECT_EQ(label->getString(), "designer");
    data->showLocalPrice(7, label);
    EXPECT_EQ(label->getString(), "€1,99");
    data->showLocalPrice(7, nullptr);
}

TEST_F(ProfileTest, EventLevelsDecode) {
    EXPECT_EQ(GameData::decodeEventLevel(2, 20205, true), 5);
    EXPECT_EQ(GameData::decodeEventLevel(2, 20205, false), 20205);
}

TEST_F(ProfileTest, TheOneSecondTimers) {
    ASSERT_TRUE(eng::UserStore::instance()->setInt("UserDefault_DailyPlayTime", 100));
    ASSERT_TRUE(eng::UserStore::instance()->setInt("UserDefault_AllPlayTime", 1000));
    ASSERT_TRUE(eng::UserStore::instance()->setInt("UserDefault_TopLevelId", 9));
    restart();
    GameData* data = GameData::getInstance();
    EXPECT_EQ(data->curLevel, 9);
    ProfileRefresh::clearForTests();
    runSeconds(59);
    EXPECT_EQ(data->playTimeSinceStart, 59);
    EXPECT_EQ(data->playTimeToday, 159);
    EXPECT_EQ(data->totalPlayTime, 1059);
    EXPECT_EQ(raw("UserDefault_DailyPlayTime"), "100");
    runSeconds(1);
    EXPECT_EQ(raw("UserDefault_DailyPlayTime"), "160") << "stored once a minute";
    // The minute save leaves the stored total alone, although the counter in memory has moved on.
    EXPECT_EQ(raw("UserDefault_AllPlayTime"), "1000");
    data->playTimeToday = 170;
    data->savePlayTime();
    EXPECT_EQ(raw("UserDefault_DailyPlayTime"), "170") << "and going to the background";

    // Every second, heard or not, in this order.
    const auto& sent = ProfileRefresh::sentForTests();
    // 60 frames of one second, three notifications in each.
    ASSERT_EQ(sent.size(), 180u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{"UpdateTimerUI", "RefreshProp", "RefreshPrevProp"}));
    EXPECT_EQ(DailyEventManager::getInstance()->getSurplusTime(), "17:59:00") << "the countdown at 12:01:00";
    EXPECT_EQ(TaskSystemManager::getInstance()->ticksForTests, 60);
}

} // namespace
