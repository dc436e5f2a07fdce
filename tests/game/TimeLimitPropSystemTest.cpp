/*
 * Checks how timed booster grants are kept as stored text. The first test feeds rows through
 * load(), performs one action, compares the text saved afterwards and then loads that text again.
 * The second moves a manual clock through a grant's last second, and the third adds a record whose
 * item type and booster type disagree. The tests share the TimeLimitPropSystem singleton and the
 * user store, so a fresh load from the store needs destroyInstance() first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eng/Log.h"
#include "profile/ProfileFixture.h"

namespace {

using profiletest::ProfileTest;

class TimeLimitPropSystemTest : public ProfileTest {
protected:
    static TimeLimitPropSystem* timed() { return TimeLimitPropSystem::getInstance(); }
    // Builds one stored record, with the type written twice and the third field fixed at 1: row(0,
    // 300, 2, 1) gives "0_300_1_2_2_1_,".
    static std::string row(int64_t start, int duration, int type, int state) {
        return std::to_string(start) + "_" + std::to_string(duration) + "_1_" + std::to_string(type) + "_" +
               std::to_string(type) + "_" + std::to_string(state) + "_,";
    }
};

TEST_F(TimeLimitPropSystemTest, StoredTextOrderMergesUseAndExpiry) {
    const int64_t t = now();
    struct Case {
        const char* name;
        std::string stored;
        std::function<void()> act;
        std::string expected; // the stored text afterwards
        int count2;           // records of booster 2 afterwards
    };
    // Running records (state 0) sort by start plus duration: in the second case t + 50 comes
    // before t - 100 + 200 = t + 100, although the latter started earlier. In the last case the
    // end is 4294966000, which would wrap to -1296 in 32 bits and look long expired.
    const Case cases[] = {
        {"grants are never merged", "", [] { timed()->addPropAtNow(7200, 2); timed()->addPropAtNow(7200, 2); },
         row(t, 7200, 2, 0) + row(t, 7200, 2, 0), 2},
        {"by type, not-started first, then by end time",
         row(t - 10, 100, 3, 0) + row(t - 100, 200, 2, 0) + row(t, 50, 2, 0) + row(0, 300, 2, 1),
         [] { timed()->save(); }, row(0, 300, 2, 1) + row(t, 50, 2, 0) + row(t - 100, 200, 2, 0) + row(t - 10, 100, 3, 0),
         3},
        {"not-started records of one type absorb a grant", row(0, 300, 2, 1),
         [] {
             // Only records with state 1 merge: 300 stored plus 200 granted leaves one record of
             // 500. The running grants of the first case stay two records.
             TimeLimitPropBase p;
             p.duration = 200;
             p.state = 1;
             timed()->addProp(p);
         },
         row(0, 500, 2, 1), 1},
        {"a use spends one running grant", row(t, 7200, 2, 0) + row(t, 7200, 2, 0), [] { timed()->useProp(2); },
         row(t, 7200, 2, 0), 1},
        {"a use leaves a not-started record", row(0, 300, 2, 1), [] { timed()->useProp(2); }, row(0, 300, 2, 1), 1},
        {"a use of a type without records", row(t, 60, 3, 0), [] { timed()->useProp(2); }, row(t, 60, 3, 0), 0},
        {"bad rows are dropped and the rest saved",
         "bad," + row(t, 0, 2, 0) + row(t, 60, 0, 0) + row(t, 60, 2, 2) + "1_2_3_4_5_," + row(t, 60, 2, 0) +
             "100_x_1_2_2_0_,",
         [] {}, row(t, 60, 2, 0), 1},
        {"a running record under a second left is gone", row(t - 7200, 7200, 2, 0) + row(t - 100, 100, 2, 0) + row(t, 1, 2, 0),
         [] {}, row(t, 1, 2, 0), 1},
        {"a not-started record never expires", row(0, 1, 2, 1), [] {}, row(0, 1, 2, 1), 1},
        {"times summed in 64 bits", row(2147483000, 2147483000, 2, 0), [] {}, row(2147483000, 2147483000, 2, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the records of the previous case, so that load() starts from the text written on
        // the next line.
        TimeLimitPropSystem::destroyInstance();
        ASSERT_TRUE(eng::UserStore::instance()->setString("UserDefault_TimeLimitPropList", c.stored));
        timed()->load();
        c.act();
        EXPECT_EQ(timed()->getPropCountWithType(2), c.count2);
        EXPECT_EQ(raw("UserDefault_TimeLimitPropList"), c.expected);
        // The second pass starts from what the action saved, which shows that the text reads back
        // to the same count.
        TimeLimitPropSystem::destroyInstance();
        timed()->load();
        EXPECT_EQ(timed()->getPropCountWithType(2), c.count2) << "read back";
    }
}

TEST_F(TimeLimitPropSystemTest, ExpiredGrantNeverPaysAndLookupsFollowTheClock) {
    timed()->load();
    timed()->addPropAtNow(10, 4);
    TimeLimitPropBase* first = timed()->getPropWithType(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSurplusTime(), 10);
    clock->advance(9);
    EXPECT_EQ(timed()->getPropWithType(4), first) << "one second left";
    // At exactly 10 seconds nothing is left of the grant. The lookup itself drops the record and
    // saves the now empty list, which is why the pointer in first must not be dereferenced from
    // here on.
    clock->advance(1);
    EXPECT_EQ(timed()->getPropWithType(4), nullptr);
    EXPECT_EQ(raw("UserDefault_TimeLimitPropList"), "");
    timed()->removeProp(first); // already freed: only compared, never read
    timed()->useProp(4);
    EXPECT_EQ(timed()->getPropCountWithType(4), 0);
}

TEST_F(TimeLimitPropSystemTest, AMismatchedBoosterTypeLogsAndGoesOn) {
    eng::test::LogCapture log;
    TimeLimitPropBase p;
    // Only the item type is set to 3; the booster type keeps its default, and the record is found
    // under 2 below.
    p.itemType = 3;
    p.start = now();
    p.duration = 60;
    timed()->addProp(p);
    EXPECT_TRUE(log.contains("Classes/game/uiform/TimeLimitPropSystem/TimeLimitPropBase function:TimeLimitPropBase line:46"));
    EXPECT_EQ(timed()->getPropCountWithType(2), 1) << "counted by booster type";
    EXPECT_EQ(timed()->getPropWithType(2)->getSurplusTime(), 60);
    EXPECT_TRUE(log.contains("function:getSurplusTime line:36"));
}

} // namespace
