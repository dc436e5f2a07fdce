/*
 * Tests the daily tasks and the cookie against a clock the tests move and a store that outlives a
 * restart. Most tests open the events with startOpen, count with finish or collectElem, pass time
 * with tick, and compare task state, goods and stored values; restart then shows what was really
 * saved. The last test kills a child process in the middle of claims, to check that a claim's
 * record and its goods reach the store together.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "meta/MetaFixture.h"
#include <unistd.h>
#include "support/ChildProcess.h"

namespace {

using metatest::kHour;
using metatest::kMidday;
using metatest::MetaTest;

class DailyTaskTest : public MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        plainForm("tips_2", {"bt1", "bt2"});
    }
    // Events unlocked and the task open.
    void startOpen() {
        // Level 10 and the stored flag open the events; the test that starts at level 3 without
        // the flag finds that nothing is counted.
        start(metatest::metaData(), 10);
        eng::UserStore::instance()->setBool("UserDefault_EventUnlock", true);
        loadMeta();
    }
    static UserManager* user() { return UserManager::getInstance(); }
    static TaskSystemManager* tasks() { return TaskSystemManager::getInstance(); }
    // Counts the group's task up to its need.
    static void finish(int group) {
        const vesk::DailyTaskInfo* task = tasks()->getCurrentTask(group);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < task->needCount; ++i) tasks()->collectElem(task->taskType);
    }
    // Updates once for every second, so a change can be pinned to its exact second; one big step
    // of the clock would hide a change that comes too early.
    void tick(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock->advance(1);
            tasks()->update();
        }
    }
};

TEST_F(DailyTaskTest, TheTaskDayTurnsAtSixNotBeforeAndNeverBackwards) {
    clock->set(kMidday + 17 * kHour + 59 * 60);  // 05:59 on the next day
    startOpen();
    const int day = tasks()->getTaskDay();
    EXPECT_EQ(day, TaskSystemManager::getDays());
    finish(0);
    tasks()->save();
    tick(59);
    EXPECT_EQ(tasks()->getTaskDay(), day) << "05:59:59 is still the day before";
    // The count is 1 after finish because this task needs just one.
    EXPECT_EQ(tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(0)), 1);
    tick(1);
    EXPECT_EQ(tasks()->getTaskDay(), day + 1) << "06:00 mid-run";
    EXPECT_EQ(tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(0)), 0);
    EXPECT_EQ(eng::UserStore::instance()->getInt("UserDefault_TaskDay"), day + 1);

    finish(0);
    // This is midnight, six hours before the turn, so the clock alone would give the earlier day
    // again. Both the day and the progress of 1 must stay.
    clock->set(kMidday + 12 * kHour);  // set back to the evening before
    tick(1);
    EXPECT_EQ(tasks()->getTaskDay(), day + 1) << "a clock set back starts no day";
    EXPECT_EQ(tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(0)), 1);
    // Midday two days after the first: the task day moves on by one from day + 1.
    clock->set(kMidday + 2 * 24 * kHour);
    tick(1);
    EXPECT_EQ(tasks()->getTaskDay(), day + 2);
}

TEST_F(DailyTaskTest, AClaimGrantsOnceAndItsTaskIsReplacedAfterAnHour) {
    startOpen();
    // A copy, because the group's current task is replaced later while the checks go on using this
    // one.
    const vesk::DailyTaskInfo task = *tasks()->getCurrentTask(0);
    EXPECT_FALSE(tasks()->getCurrentTaskGift(task)) << "unfinished";
    finish(0);
    tasks()->collectElem(task.taskType);
    EXPECT_EQ(tasks()->getAlreadyGetCount(task), 2) << "counting goes on past the need";
    EXPECT_TRUE(tasks()->hasTaskOverNotGet());
    vesk::DailyTaskInfo other = task;
    // The group is right and its task is finished, so only the differing kind can make the claim
    // fail.
    other.taskType = 99;
    EXPECT_FALSE(tasks()->getCurrentTaskGift(other)) << "not the group's current task";

    ASSERT_TRUE(tasks()->getCurrentTaskGift(task));
    // The claim is recorded as its time in whole seconds; 0 stands for a group that is not
    // claimed.
    const int claimed = static_cast<int>(now());
    EXPECT_EQ(user()->getGolds(), 10);
    EXPECT_FALSE(tasks()->getCurrentTaskGift(task)) << "claimed already";
    EXPECT_EQ(user()->getGolds(), 10);
    tasks()->collectElem(task.taskType);
    // The claim set the count back to 0, and collecting the same kind again does not raise it.
    EXPECT_EQ(tasks()->getAlreadyGetCount(task), 0) << "a claimed group counts nothing";
    EXPECT_EQ(tasks()->getItemCycleShowVec().size(), 3u);

    restart();
    EXPECT_EQ(tasks()->getRefershStartTime(task), claimed) << "the claim outlives a restart";
    tick(3599);
    EXPECT_EQ(tasks()->getRefershStartTime(task), claimed) << "T + 3599 keeps it claimed";
    tick(1);
    EXPECT_EQ(tasks()->getRefershStartTime(task), 0) << "replaced at T + 3600";
    // The replacement starts unfinished, so it cannot be claimed and the gold stays at 10.
    EXPECT_FALSE(tasks()->getCurrentTaskGift(task));
    EXPECT_EQ(user()->getGolds(), 10);
}

TEST_F(DailyTaskTest, AKindCountsInEveryGroupHoldingItAndColoursOfNoTaskCountNowhere) {
    startOpen();
    // Group 3 draws kind 4 or 13; make both today's by storing kind 4.
    eng::UserStore::instance()->setString("UserDefault_TaskList", "0_10,1_11,2_12,3_4,");
    // The stored list holds only for the stored day; with another day the restart would draw new
    // tasks and drop the list.
    eng::UserStore::instance()->setInt("UserDefault_TaskDay", TaskSystemManager::getDays());
    restart();
    ASSERT_EQ(tasks()->getCurrentTask(3)->taskType, 4);
    tasks()->collectElem(4);
    // No current task has kind 5, so the 1 found in group 3 comes from kind 4 alone.
    tasks()->collectElem(5);
    EXPECT_EQ(tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(3)), 1);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(g)), 0);

    // A kind the configuration lost draws a fresh task of the group.
    eng::UserStore::instance()->setString("UserDefault_TaskList", "0_77,1_11,2_12,3_4,9_1,");
    restart();
    ASSERT_NE(tasks()->getCurrentTask(0), nullptr);
    // The unknown kind 77 is replaced from the group's own rows, and the entry for group 9 is
    // ignored.
    EXPECT_EQ(tasks()->getCurrentTask(0)->taskType, 10);
    EXPECT_EQ(tasks()->getCurrentTask(9), nullptr) << "no group 9";
}

TEST_F(DailyTaskTest, AGroupWithoutRowsHasNoTaskAndClosedEventsCountNothing) {
    auto data = metatest::metaData();
    start(data, 3);
    loadMeta();
    // A group has a task even while the events are locked; it is only the counting that is
    // refused.
    const vesk::DailyTaskInfo task = *tasks()->getCurrentTask(0);
    tasks()->collectElem(task.taskType);
    EXPECT_EQ(tasks()->getAlreadyGetCount(task), 0) << "events locked at level 3";

    metatest::B few;
    // The new table has a single row, of kind 10, so only group 0 can draw a task.
    few.table(23, "ipiitpppp")
        .row(23, {metatest::B::num(10), metatest::B::pair(-1, -1), metatest::B::num(1), metatest::B::num(0),
                  metatest::B::text(""), metatest::B::pair(-1, -1), metatest::B::pair(-1, -1),
                  metatest::B::pair(-1, -1), metatest::B::pair(-1, -1)});
    // The old instance has to go before the new table is loaded, so that initDatas starts from the
    // new rows alone.
    vesk::RunDataManager::destroyInstance();
    ASSERT_TRUE(few.load());
    vesk::RunDataManager::getInstance()->initDatas();
    // Without a stored day the restart draws tasks from the new table instead of taking up today's
    // list.
    eng::UserStore::instance()->remove("UserDefault_TaskDay");
    restart();
    EXPECT_NE(tasks()->getCurrentTask(0), nullptr);
    for (int g = 1; g < 4; ++g) EXPECT_EQ(tasks()->getCurrentTask(g), nullptr) << g;
}

TEST_F(DailyTaskTest, TheCookieBakesFromOneOfEachMaterialAndSurvivesARestart) {
    startOpen();
    // Two of each, so that one bake leaves a full set behind for the last check.
    for (int item = 14; item <= 17; ++item) user()->addItem(item, 2);
    tick(1);
    ASSERT_TRUE(tasks()->cookieCanMake());
    tasks()->makeCookie();
    EXPECT_EQ(tasks()->getCookieState(), TaskSystemManager::CookieBaking);
    for (int item = 14; item <= 17; ++item) EXPECT_EQ(user()->getUserPropNumber(item), 1) << "one of each taken";
    EXPECT_EQ(tasks()->getCookieSurplusTime(), "01:00:00");
    tick(600);
    restart();
    // A restart alone does not resume the bake; the first update does, from the stored start time.
    EXPECT_EQ(tasks()->getCookieState(), TaskSystemManager::CookieCollecting);
    tick(1);
    EXPECT_EQ(tasks()->getCookieState(), TaskSystemManager::CookieBaking) << "the stored start time resumes";
    // 600 + 1 + 2998 makes 3599 seconds since the start, one short of the hour; the next tick
    // completes it.
    tick(2998);
    EXPECT_FALSE(tasks()->makeCookieOver());
    tick(1);
    EXPECT_TRUE(tasks()->makeCookieOver());
    tasks()->makeCookie();
    EXPECT_EQ(user()->getUserPropNumber(14), 1) << "no second bake while baked";
    tasks()->getCookieGift();
    EXPECT_EQ(user()->getGolds(), 50);
    EXPECT_EQ(tasks()->getCookieStartTime(), 0);
    // The default of -1 tells a stored 0 from a key that is not there.
    EXPECT_EQ(eng::UserStore::instance()->getInt("UserDefault_TaskCookieTime", -1), 0);
    tasks()->getCookieGift();
    EXPECT_EQ(user()->getGolds(), 50) << "once";
    EXPECT_TRUE(tasks()->cookieCanMake()) << "one of each is left";
}

TEST_F(DailyTaskTest, MaterialsGoneBeforeTheTapBakeNothingAndTheTutorialBakesInFiveSeconds) {
    startOpen();
    tasks()->addTeachMaterial();
    tick(1);
    ASSERT_TRUE(tasks()->cookieCanMake());
    // Taken away after the update has already allowed the bake, so makeCookie has to look at the
    // materials again itself. It must take nothing when one is missing, and it goes back to
    // collecting.
    user()->addUserPropNumber(16, -1, false);
    tasks()->makeCookie();
    EXPECT_EQ(tasks()->getCookieState(), TaskSystemManager::CookieCollecting);
    for (int item : {14, 15, 17}) EXPECT_EQ(user()->getUserPropNumber(item), 1) << "nothing taken";
    EXPECT_EQ(tasks()->getCookieStartTime(), 0);

    user()->addItem(16, 1);
    tick(1);
    // The failed tap has not used up the tutorial's short bake: this one is still unfinished after
    // 4 seconds and done after 5.
    tasks()->makeCookie();
    ASSERT_EQ(tasks()->getCookieState(), TaskSystemManager::CookieBaking);
    tick(4);
    EXPECT_FALSE(tasks()->makeCookieOver());
    tick(1);
    EXPECT_TRUE(tasks()->makeCookieOver()) << "the tutorial's cookie takes five seconds";
}

// A claim killed at any moment leaves its claim record and its goods both
// or neither. Each round claims all four groups on a fresh store file; the
// child tells when it starts claiming and is killed soon after.
TEST_F(DailyTaskTest, KilledClaimsLeaveEveryClaimRecordWithItsGoods) {
    startOpen();
    const std::string base = folder.path() + "kill";
    auto path = [&](int run, int r) { return base + std::to_string(run) + "_" + std::to_string(r) + ".db"; };
    // The fixed seed repeats the same waits in each run, though where a kill lands still depends
    // on the scheduler.
    std::mt19937 random(7);
    int cut = 0;
    for (int run = 0; run < 40; ++run) {
        testsupport::Child child = testsupport::Child::spawn([&](int out) {
            for (int r = 0;; ++r) {
                restartOn(path(run, r));
                // A fresh store file has neither level nor unlock, so each round sets both before
                // it counts.
                user()->setTopLevelId(10);
                EventSystemManager::getInstance()->setEventSystemUnlock(true);
                // All counting is done before the signal, so the work that follows it in the round
                // is the claims.
                for (int g = 0; g < 4; ++g) finish(g);
                testsupport::sendValueOrExit(out, r);
                for (int g = 0; g < 4; ++g) {
                    if (!tasks()->getCurrentTaskGift(*tasks()->getCurrentTask(g))) return 3;
                }
            }
        });
        ASSERT_GT(child.pid, 0);
        int64_t claiming = -1;
        const int waitRounds = 1 + static_cast<int>(random() % 2);
        // Waits for one or two signals, which leaves claiming at round 0 or 1, the last one heard
        // of.
        for (int i = 0; i < waitRounds; ++i) ASSERT_TRUE(testsupport::receiveValue(child.fromChild, claiming));
        ::usleep(static_cast<useconds_t>(random() % 400));
        ::kill(child.pid, SIGKILL);
        // The child must be gone before its store files are opened below.
        child.finish();
        // The child may have moved on to the next round before the kill, so one more is looked at;
        // a file that was never made is skipped.
        for (int r = 0; r <= claiming + 1; ++r) {
            if (::access(path(run, r).c_str(), F_OK) != 0) continue;
            restartOn(path(run, r));
            // The gold test gives 1 or 0 and so lines up with the other three, where the goods are
            // one piece each. A double grant gives 0 or 2 here and fails the comparison with the
            // claim.
            const int have[4] = {user()->getGolds() == 10, user()->getUserPropNumber(1), user()->getUserPropNumber(2),
                                 user()->getUserPropNumber(3)};
            int claims = 0;
            for (int g = 0; g < 4; ++g) {
                const bool claimed = tasks()->getRefershStartTime(*tasks()->getCurrentTask(g)) != 0;
                EXPECT_EQ(claimed, have[g] == 1) << "run " << run << " round " << r << " group " << g;
                claims += claimed ? 1 : 0;
            }
            // A later signal is sent only after the claims of the earlier round, so earlier rounds
            // must hold all four.
            if (r < claiming) {
                EXPECT_EQ(claims, 4) << "a finished round keeps every claim";
            }
            if (r == claiming && claims > 0 && claims < 4) ++cut;
        }
    }
    // Recorded but not checked, since how many kills fall between two claims depends on timing.
    RecordProperty("cutInsideClaims", cut);
}

} // namespace
