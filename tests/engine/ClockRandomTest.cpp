/*
 * Checks the clocks and the random number hub that draws its seeds from them. Tests swap in a
 * ManualClock through setClock, move it by hand and compare wall time, ticks and calendar fields
 * with fixed values. The random tests then show how one seed fixes the hub's sources and how the
 * clock's ticks seed it when no seed was given. Clock and hub are global, so the fixture puts both
 * back after each test.
 */
#include "eng/Clock.h"
#include "eng/Random.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Log.h"

namespace {

using eng::LocalTime;
using eng::ManualClock;

// Months and days count from 1, but weekday counts from 0 for Sunday and yearDay from 0 for 1
// January. Non-fatal checks let one failure show all the wrong fields.
void expectLocalTime(const LocalTime& t, int year, int month, int day, int hour, int minute, int second, int weekday,
                     int yearDay) {
    EXPECT_EQ(t.year, year);
    EXPECT_EQ(t.month, month);
    EXPECT_EQ(t.day, day);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
    EXPECT_EQ(t.weekday, weekday);
    EXPECT_EQ(t.yearDay, yearDay);
}

class ClockTest : public testing::Test {
protected:
    void TearDown() override {
        eng::resetClockForTests();
        eng::resetRandomForTests();
    }
};

// Epoch -1 must round down to the last second of 1969, not toward zero. For 1600000000, 12:26:40
// UTC plus 5:45 gives 18:11:40. The two extreme epochs end at the limits of years 1 and 9999.
TEST_F(ClockTest, ManualLocalTimeAppliesItsFixedOffset) {
    struct Case {
        int64_t epoch;
        int offset;
        int year, month, day, hour, minute, second, weekday, yearDay;
    };
    const Case cases[] = {
        {0, 0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {-1, 0, 1969, 12, 31, 23, 59, 59, 3, 364},
        {951868799, 0, 2000, 2, 29, 23, 59, 59, 2, 59},        // leap day of a century leap year
        {1709251200, 0, 2024, 3, 1, 0, 0, 0, 5, 60},           // day after a leap day
        {1609459199, 9 * 3600, 2021, 1, 1, 8, 59, 59, 5, 0},   // offset carries into a new year
        {1609459200, -5 * 3600, 2020, 12, 31, 19, 0, 0, 4, 365},
        {1600000000, 5 * 3600 + 45 * 60, 2020, 9, 13, 18, 11, 40, 0, 256},
        {INT64_MAX, 0, 9999, 12, 31, 23, 59, 59, 5, 364},      // clamped, not overflowed
        {INT64_MIN, 0, 1, 1, 1, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "epoch " << c.epoch << " offset " << c.offset);
        ManualClock clock;
        clock.setUtcOffset(c.offset);
        EXPECT_EQ(clock.utcOffsetSeconds(c.epoch), c.offset);
        expectLocalTime(clock.localTime(c.epoch), c.year, c.month, c.day, c.hour, c.minute, c.second, c.weekday,
                        c.yearDay);
    }
}

// Wall time and ticks are separate: wall time starts at the given 1000 seconds and can be set
// freely, while ticks start at 0, count nanoseconds and only grow.
TEST_F(ClockTest, ManualClockFollowsFramesAndKeepsTicksMonotonic) {
    auto clock = std::make_shared<ManualClock>(1000.0);
    eng::setClock(clock);
    ASSERT_EQ(eng::clock(), clock.get());

    const float dt = 1.0f / 60.0f;
    // Sixty float steps do not add up to exactly one second, hence a margin of a microsecond on
    // both readings.
    for (int i = 0; i < 60; ++i) eng::clock()->onFrame(dt);
    EXPECT_NEAR(clock->wallSeconds(), 1001.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(clock->monotonicTicks()), 1e9, 1e3);

    // From here onFrame changes nothing, yet advance still works: 2.5 seconds add 2500000000
    // ticks.
    clock->setFollowFrames(false);
    int64_t ticks = clock->monotonicTicks();
    double wall = clock->wallSeconds();
    clock->onFrame(dt);
    EXPECT_EQ(clock->monotonicTicks(), ticks);
    EXPECT_EQ(clock->wallSeconds(), wall);

    clock->advance(2.5);
    EXPECT_EQ(clock->monotonicTicks(), ticks + 2500000000);
    clock->advance(-10);
    clock->set(5);
    EXPECT_EQ(clock->wallSeconds(), 5);
    EXPECT_EQ(clock->monotonicTicks(), ticks + 2500000000) << "wall jumps never move the ticks";

    eng::test::LogCapture log;
    // Non-finite values are dropped and the 20 hour offset is cut to 14 hours. Each of the four
    // calls logs once.
    clock->advance(NAN);
    clock->advance(INFINITY);
    clock->set(NAN);
    clock->setUtcOffset(20 * 3600);
    EXPECT_EQ(clock->wallSeconds(), 5);
    EXPECT_EQ(clock->utcOffsetSeconds(0), 14 * 3600);
    EXPECT_EQ(log.entries().size(), 4u);
}

// The casts check the type, since the clock in use afterwards need not be any particular object.
TEST_F(ClockTest, NullOrResetRestoresTheSystemClock) {
    eng::setClock(std::make_shared<ManualClock>());
    eng::setClock(nullptr);
    EXPECT_NE(dynamic_cast<eng::SystemClock*>(eng::clock()), nullptr);
    eng::setClock(std::make_shared<ManualClock>());
    eng::resetClockForTests();
    EXPECT_NE(dynamic_cast<eng::SystemClock*>(eng::clock()), nullptr);
}

// Whatever the machine's zone, local time must be UTC shifted by the reported offset.
TEST_F(ClockTest, SystemClockAgreesWithItsOwnOffset) {
    eng::SystemClock clock;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The offset is asked for at each epoch because a zone's offset can differ between dates.
    for (int64_t epoch : {int64_t{0}, int64_t{951868799}, int64_t{1719792000}, now}) {
        SCOPED_TRACE(epoch);
        LocalTime expected = eng::civilTime(epoch, clock.utcOffsetSeconds(epoch));
        LocalTime t = clock.localTime(epoch);
        expectLocalTime(t, expected.year, expected.month, expected.day, expected.hour, expected.minute,
                        expected.second, expected.weekday, expected.yearDay);
    }
    // The current time was read before the loop, so a few seconds of slack are allowed.
    EXPECT_NEAR(clock.wallSeconds(), static_cast<double>(now), 5.0);
    int64_t a = clock.monotonicTicks();
    EXPECT_LE(a, clock.monotonicTicks());
}

// Inherits the teardown, as these tests replace the clock too.
class RandomTest : public ClockTest {};

// The hub must reproduce the C library's sequence draw by draw. Seeds include negative ones and
// one wider than 32 bits, 0x100000001, whose low 32 bits equal seed 1.
TEST_F(RandomTest, Lrand48MatchesTheCLibrary) {
    const long seeds[] = {0, 1, 42, -1, 0x12345678L, 0x100000001L, LONG_MIN, LONG_MAX};
    eng::RandomHub* hub = eng::random();
    for (long seed : seeds) {
        SCOPED_TRACE(seed);
        ::srand48(seed);
        hub->srand48(seed);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(hub->lrand48(), ::lrand48()) << "draw " << i;
    }
}

// Returns 60 values from three kinds of draw. Integers up to 1000000 fit a double exactly, so
// whole vectors can be compared for equality. With withSystem set, systemRandom is drawn in
// between and its result dropped, to show whether it disturbs the others.
std::vector<double> drawMixed(eng::RandomHub* hub, bool withSystem) {
    std::vector<double> out;
    for (int i = 0; i < 20; ++i) {
        out.push_back(hub->randomInt(0, 1000000));
        if (withSystem) hub->systemRandom();
        out.push_back(hub->random01());
        out.push_back(hub->randomMinus1To1());
    }
    return out;
}

TEST_F(RandomTest, SeedAllPinsEverySource) {
    auto clock = std::make_shared<ManualClock>();
    eng::setClock(clock);
    eng::RandomHub* hub = eng::random();

    hub->seedAllForTests(77);
    const std::vector<double> first = drawMixed(hub, false);
    const uint32_t system = hub->systemRandom();
    ::srand48(77);
    // This matches the library's first draw after seeding, although the hub has already made 60
    // mixed draws and a system one, so lrand48 has a stream of its own.
    EXPECT_EQ(hub->lrand48(), ::lrand48());
    // The clock moves on, but the pinned seed still starts at 77 instead of following the ticks.
    clock->advance(3);
    EXPECT_EQ(hub->clockSeed(), 77u);
    EXPECT_EQ(hub->clockSeed(), 78u) << "pinned seeds step on, as a clock would";

    // Particle seeds come from their own stream: drawing them shifts nothing else.
    hub->seedAllForTests(77);
    EXPECT_EQ(drawMixed(hub, true), first);
    // The reverse direction: after reseeding and the same mixed draws, systemRandom repeats its
    // earlier value.
    hub->seedAllForTests(77);
    drawMixed(hub, false);
    EXPECT_EQ(hub->systemRandom(), system);

    hub->seedAllForTests(78);
    EXPECT_NE(drawMixed(hub, false), first);
}

// The hub pointer stays usable across resetRandomForTests. The unseeded draws must come before the
// clock moves again, since the first of them takes its seed from the current ticks; seeding
// explicitly with the saved ticks then repeats them.
TEST_F(RandomTest, FirstUseSeedsFromTheClockTicks) {
    auto clock = std::make_shared<ManualClock>();
    eng::setClock(clock);
    clock->advance(12.345);
    const uint64_t ticks = static_cast<uint64_t>(clock->monotonicTicks());
    eng::RandomHub* hub = eng::random();

    eng::resetRandomForTests();
    EXPECT_EQ(hub->clockSeed(), ticks);
    const std::vector<double> unseeded = drawMixed(hub, false);
    clock->advance(1);
    EXPECT_EQ(hub->clockSeed(), ticks + 1000000000u) << "unpinned, it follows the clock";

    hub->seedAllForTests(ticks);
    EXPECT_EQ(drawMixed(hub, false), unseeded);

    // An explicit srand48 before any other use is not overwritten by the lazy seeding.
    eng::resetRandomForTests();
    hub->srand48(5);
    ::srand48(5);
    EXPECT_EQ(hub->lrand48(), ::lrand48());
}

// Bounds are inclusive and may come in either order. The seed is fixed, so the draws, and with
// them the coverage and balance checks below, repeat from run to run.
TEST_F(RandomTest, RangesHoldAtTheirEdges) {
    eng::RandomHub* hub = eng::random();
    hub->seedAllForTests(3);
    struct Case {
        int min, max, lo, hi;
    };
    const Case cases[] = {
        {1, 6, 1, 6},
        {6, 1, 1, 6},  // swapped
        {5, 5, 5, 5},
        {-3, -1, -3, -1},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX},
        {INT_MIN, INT_MIN + 1, INT_MIN, INT_MIN + 1},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        std::set<int> seen;
        for (int i = 0; i < 600; ++i) {
            int v = hub->randomInt(c.min, c.max);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // Computed in 64 bits because the full int range holds 4294967296 values. Only narrow
        // ranges are checked for completeness; 600 draws cannot cover the widest.
        const int64_t width = static_cast<int64_t>(c.hi) - c.lo + 1;
        if (width <= 10) {
            EXPECT_EQ(static_cast<int64_t>(seen.size()), width) << "every value turns up";
        }
    }

    // Both real-valued draws exclude their upper bound. For the coin flips, 10000 draws have a
    // standard deviation of 50, so a margin of 300 is six deviations wide.
    int ones = 0;
    bool negative = false, positive = false;
    for (int i = 0; i < 10000; ++i) {
        ones += hub->randomInt(0, 1);
        double u = hub->random01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        double s = hub->randomMinus1To1();
        ASSERT_GE(s, -1.0);
        ASSERT_LT(s, 1.0);
        negative |= s < 0;
        positive |= s > 0;
    }
    EXPECT_NEAR(ones, 5000, 300);
    EXPECT_TRUE(negative && positive);
}

} // namespace
