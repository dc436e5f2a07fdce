/*
 * Tests the once-a-day reset of the player's counters: what a new day clears and which events it
 * sends, when the day turns, and whether a reset that was cut off is completed later. The tests
 * put values straight into eng::UserStore, load a UserManager over them and call checkDailyReset.
 * The store has to be filled before start() or restart(), so that the manager begins from those
 * values. The last test works on copies of the store file and ends a child process after a chosen
 * commit.
 */
#include <filesystem>

#include "ProfileFixture.h"
#include "support/ChildProcess.h"
#include "veskCore/component/Tools.h"

namespace {

using profiletest::ProfileTest;
using Events = std::vector<std::pair<std::string, std::string>>;

class DailyResetTest : public ProfileTest {
protected:
    // Yesterday's player: counters that a new day resets.
    void playedYesterday() {
        eng::UserStore& s = *eng::UserStore::instance();
        const int today = qk::Tools::getDays();
        s.setString("UserDefault_Day", std::to_string(today - 1));
        // Six days back although the stored day is yesterday; the first test then expects
        // isReturnPlayer to be true.
        s.setInt("EnterGameDays", today - 6);
        s.setInt("UserDefault_AllEnterGameDay", 4);
        s.setInt("UserDefault_Golds", 640);
        s.setString("UserDefault_GoldDot", "0_450,");
        s.setInt("UserDefault_DailyCostCoins", 450);
        s.setInt("UserDefault_DailyThreeCostCoins", 700);
        s.setInt("UserDefault_DailyRevivalTimes", 2);
        s.setInt("UserDefault_DailyWishingTimes", 1);
        s.setInt("UserDefault_DailyShareCount", 3);
        s.setInt("UserDefault_DailyPassLevelCount", 6);
        s.setInt("UserDefault_DailyPlayTime", 1234);
        s.setInt("UserDefault_ReviveCount", 2);
        s.setInt("DailyLifeVideoWatchCount", 2);
        s.setInt("FailADTimes", 3);
        s.setInt("LevelFailTimes", 4);
        s.setBool("UserDefault_TodayRevive", true);
        s.setString("UserDefault_TodayPaymentPayid", "12_1,");
    }

    // Type and text per key.
    static std::map<std::string, std::string> entries() {
        std::map<std::string, std::string> out;
        // The type is part of the value, so a key rewritten with the same text but another type
        // still differs. A day count of 5 reads "2:5".
        for (const auto& e : eng::UserStore::instance()->rawEntriesForTests())
            out[e.first] = std::to_string(e.second.type) + ":" + e.second.text;
        return out;
    }
};

TEST_F(DailyResetTest, ANewDayResetsTheDailyCountersAndSendsItsEvents) {
    playedYesterday();
    UserManager* m = start();
    EXPECT_TRUE(m->checkDailyReset());
    const int today = qk::Tools::getDays();
    const std::pair<const char*, std::string> keys[] = {
        {"UserDefault_Day", std::to_string(today)},
        {"EnterGameDays", std::to_string(today)},
        {"DailyEnterTime", std::to_string(now())},
        {"UserDefault_AllEnterGameDay", "5"},
        {"UserDefault_GoldDot", "0_0,"},
        {"UserDefault_DailyCostCoins", "0"},
        {"UserDefault_DailyThreeCostCoins", "700"},
        {"UserDefault_DailyRevivalTimes", "0"},
        {"UserDefault_DailyWishingTimes", "0"},
        {"UserDefault_DailyShareCount", "0"},
        {"UserDefault_DailyPassLevelCount", "0"},
        {"UserDefault_DailyPlayTime", "0"},
        {"UserDefault_ReviveCount", "0"},
        {"DailyLifeVideoWatchCount", "0"},
        {"FailADTimes", "0"},
        {"LevelFailTimes", "0"},
        {"UserDefault_TodayRevive", "0"},
        {"UserDefault_TodayPaymentPayid", ""},
        {"UserDefault_Golds", "640"},
    };
    for (const auto& k : keys) EXPECT_EQ(raw(k.first), k.second) << k.first;
    EXPECT_TRUE(m->getUserExtendRef()->isReturnPlayer());
    EXPECT_EQ(GameData::getInstance()->playTimeToday, 0) << "the running counter starts the day at 0 too";
    EXPECT_EQ(VelaSDK::sentEventsForTests(),
              (Events{{"share_times", "share,times_3"},
                      {"expend_coins_400_in1day", "default,default"},
                      {"revival_2_in1day", "default,default"},
                      {"coins_num", "num_640"},
                      {"spend_coins_num", "num_450"}}));

    VelaSDK::clearEventsForTests();
    EXPECT_FALSE(restart()->checkDailyReset()) << "a second start on the same day";
    EXPECT_TRUE(VelaSDK::sentEventsForTests().empty());
}

TEST_F(DailyResetTest, TheDayTurnsAtLocalMidnight) {
    clock->setUtcOffset(5 * 3600);
    // 2021-01-01 23:59:59 at UTC+5.
    clock->set(1609527599.0);
    const int day = qk::Tools::getDays();
    UserManager* m = start();
    EXPECT_TRUE(m->checkDailyReset()) << "a first start: no day stored";
    EXPECT_FALSE(m->checkDailyReset());
    // One second takes local time to 00:00:00 on 2 January while UTC is still at 19:00 on the 1st,
    // so a day taken from UTC would not turn here.
    clock->advance(1);
    EXPECT_EQ(qk::Tools::getDays(), day + 1);
    EXPECT_TRUE(restart()->checkDailyReset());
    EXPECT_EQ(raw("UserDefault_Day"), std::to_string(day + 1));

    // A clock set back is no new day; a stored day that is no number is none.
    clock->advance(-2 * 86400);
    EXPECT_FALSE(restart()->checkDailyReset());
    // Empty, no digits, a digit with a letter behind it, and a number too large for 32 bits. The
    // text is set again in each round because the reset before it has stored a proper day.
    for (const char* stored : {"", "abc", "7x", "99999999999"}) {
        ASSERT_TRUE(eng::UserStore::instance()->setString("UserDefault_Day", stored));
        EXPECT_TRUE(restart()->checkDailyReset()) << '"' << stored << '"';
    }
}

TEST_F(DailyResetTest, AResetCutAfterAnyOfItsWritesIsCompletedAtTheNextStart) {
    namespace fs = std::filesystem;
    playedYesterday();
    eng::UserStore::instance()->close();
    const std::string before = folder.path() + "before.db";
    fs::copy_file(file, before);

    // The whole reset, once, counting its commits.
    UserManager* m = restart();
    // Counted from after the start, so writes made while loading do not add to the number of
    // commits.
    const long base = eng::UserStore::instance()->writeCountForTests();
    ASSERT_TRUE(m->checkDailyReset());
    const long commits = eng::UserStore::instance()->writeCountForTests() - base;
    const auto whole = entries();
    ASSERT_GT(commits, 20);

    // The last commit is left out: once it is done the day is stored and the next start has
    // nothing to complete.
    for (long cut = 1; cut < commits; ++cut) {
        SCOPED_TRACE("cut after commit " + std::to_string(cut));
        resetSingletons();
        eng::UserStore::instance()->close();
        fs::copy_file(before, file, fs::copy_options::overwrite_existing);
        // Exit code 0 comes from the hook, 2 means the reset ran to its end without being cut, 3
        // that the store did not open.
        testsupport::Child child = testsupport::Child::spawn([&](int) {
            eng::UserStore* store = eng::UserStore::instance();
            if (!store->open(file)) return 3;
            UserManager::getInstance()->load();
            const long start = store->writeCountForTests();
            store->setCommitHookForTests([&](long n) {
                // _exit ends the child without destructors or exit handlers, so nothing tidies up
                // after the chosen commit.
                if (n - start >= cut) ::_exit(0);
            });
            UserManager::getInstance()->checkDailyReset();
            return 2;
        });
        ASSERT_GT(child.pid, 0);
        const int status = child.finish();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        // A cut reset leaves yesterday's day stored, so the whole reset runs again.
        ASSERT_TRUE(restart()->checkDailyReset()) << "the day text is written last";
        auto after = entries();
        // A cut after the days played were counted counts them again.
        const std::string days = after["UserDefault_AllEnterGameDay"];
        // From 4, the count is 5 when the cut came before its write and 6 when it came after. It
        // is then set to the whole run's value so that the other keys can be compared exactly.
        EXPECT_TRUE(days == "2:5" || days == "2:6") << days;
        after["UserDefault_AllEnterGameDay"] = whole.at("UserDefault_AllEnterGameDay");
        EXPECT_EQ(after, whole);
    }
}

} // namespace
