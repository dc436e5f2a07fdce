/*
 * Steps a Scheduler by hand with chosen frame lengths and checks which callbacks ran, in which
 * step, in what order and with what dt. Timers are identified by a target address plus a string
 * key, per-frame updates by the Updatable object itself, and both advance inside update().
 * Callbacks append to local vectors, which the test then compares with a list worked out
 * beforehand. The last tests cover the main-thread job queue, which is drained by separate calls
 * and not by update().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "eng/Engine.h"
#include "eng/Scheduler.h"

namespace {

using eng::kRepeatForever;
using eng::Scheduler;

// One timer callback: the 1-based step it ran in and the dt it was given.
struct Call {
    int step;
    float dt;
};

// A scheduler of its own, stepped by hand, so the director plays no part.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }

    // The counter goes up before update(), so a callback that reads stepNo sees the number of the
    // step in progress, starting at 1.
    void step(float dt) {
        ++stepNo;
        sched.update(dt);
    }
    void steps(int n, float dt) {
        for (int i = 0; i < n; ++i) step(dt);
    }

    Scheduler sched;
    int stepNo = 0;
    // Only the addresses matter, as timer targets; the values are not read.
    int targetA = 0, targetB = 0;
};

// One row of the timer table. repeat counts the calls after the first, so 2 means three calls.
// frames holds the dt of each step, and expected may name the same step several times when a long
// frame fires repeatedly.
struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    std::vector<float> frames;
    std::vector<Call> expected;
};

std::vector<float> repeatFrames(int n, float dt) { return std::vector<float>(static_cast<std::size_t>(n), dt); }

// A timer with an interval or delay receives the time that call consumed, not the frame's dt; an
// every-frame timer without a delay receives the frame's dt.
TEST_F(SchedulerTest, TimerCallsLandOnTheExpectedStepsWithTheConsumedTime) {
    const float f = 1 / 60.f;
    // Unused time carries over. With interval 1 a 3.5 s frame fires three times and leaves 0.5, so
    // the next 0.5 s frame completes a fourth call in step 2. With a 0.5 delay, a 3 s frame gives
    // 0.5, 1 and 1, and the last 0.5 stays pending.
    std::vector<TimerCase> cases = {
        {"every frame gets the frame dt", 0, kRepeatForever, 0, {f, 0.5f, f}, {{1, f}, {2, 0.5f}, {3, f}}},
        {"interval 0 and delay 0 once is the next step", 0, 0, 0, repeatFrames(3, f), {{1, f}}},
        {"repeat 2 gives three calls", 0.5f, 2, 0, repeatFrames(8, 0.25f), {{2, 0.5f}, {4, 0.5f}, {6, 0.5f}}},
        {"once after 1 s at 60 fps fires on frame 60", 0, 0, 1.0f, repeatFrames(61, f), {{60, 1.0f}}},
        {"delay first, then the interval", 0.5f, 2, 1.0f, repeatFrames(130, f), {{60, 1.0f}, {90, 0.5f}, {120, 0.5f}}},
        {"a long frame fires once per whole interval", 1.0f, kRepeatForever, 0, {3.5f, 0.5f},
         {{1, 1.0f}, {1, 1.0f}, {1, 1.0f}, {2, 1.0f}}},
        {"a long frame consumes the delay then intervals", 1.0f, kRepeatForever, 0.5f, {3.0f},
         {{1, 0.5f}, {1, 1.0f}, {1, 1.0f}}},
        {"a long frame stops at the last repeat", 0.25f, 1, 0, {2.0f, 2.0f}, {{1, 0.25f}, {1, 0.25f}}},
        {"an every-frame timer with a delay", 0, kRepeatForever, 0.1f, repeatFrames(4, 0.05f),
         {{2, 0.1f}, {3, 0.05f}, {4, 0.05f}}},
        {"every-frame timers run once in a long frame", 0, kRepeatForever, 0, {5.0f}, {{1, 5.0f}}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scheduler for each row, because the rows all use the key "t" and must not inherit
        // timers.
        Scheduler s;
        std::vector<Call> calls;
        int n = 0;
        int target = 0;
        // n is captured by reference, so each call records the step running at that moment.
        s.schedule([&](float dt) { calls.push_back({n, dt}); }, &target, c.interval, c.repeat, c.delay, false, "t");
        for (float dt : c.frames) {
            ++n;
            s.update(dt);
        }
        // Stops here on a size mismatch, since the loop below indexes both vectors.
        ASSERT_EQ(calls.size(), c.expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].step, c.expected[i].step) << "call " << i;
            EXPECT_NEAR(calls[i].dt, c.expected[i].dt, 1e-5) << "call " << i;
        }
        // The finite test comes first, so repeat + 1 is compared only for a real count. A timer
        // that has made all its calls must be gone from the scheduler.
        bool finite = c.repeat != kRepeatForever;
        if (finite && calls.size() == c.repeat + 1) {
            EXPECT_FALSE(s.isScheduled("t", &target));
        }
    }
}

// Adding 0.01 many times in float drifts, so this checks that neither a call nor any time is lost:
// ten calls per 0.1 s frame, 100 calls over ten frames, adding up to 1 s.
TEST_F(SchedulerTest, ManySmallIntervalsSumToRealTimeAfterALongFrame) {
    double total = 0;
    int calls = 0;
    sched.schedule([&](float dt) { total += dt; ++calls; }, &targetA, 0.01f, kRepeatForever, 0, false, "mix");
    step(0.1f);
    EXPECT_EQ(calls, 10);
    steps(9, 0.1f);
    EXPECT_EQ(calls, 100);
    EXPECT_NEAR(total, 1.0, 1e-4);
}

// Repeat 1 means two calls. During the first the timer is still registered; during the second it
// is already gone. The third step adds no entry.
TEST_F(SchedulerTest, TheLastCallRemovesTheTimerBeforeItRuns) {
    std::vector<bool> scheduledInside;
    sched.schedule([&](float) { scheduledInside.push_back(sched.isScheduled("k", &targetA)); }, &targetA, 0.1f, 1,
                   0, false, "k");
    EXPECT_TRUE(sched.isScheduled("k", &targetA));
    steps(3, 0.1f);
    EXPECT_EQ(scheduledInside, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sched.isScheduled("k", &targetA));
}

// Scheduling the same key on the same target replaces callback and interval but keeps the place in
// the order.
TEST_F(SchedulerTest, ReschedulingInPlaceKeepsCreationOrderAndRestartsTheClock) {
    std::vector<std::string> order;
    sched.schedule([&](float) { order.push_back("a"); }, &targetA, 0.5f, kRepeatForever, 0, false, "a");
    sched.schedule([&](float) { order.push_back("b"); }, &targetB, 0.5f, kRepeatForever, 0, false, "b");
    step(0.25f);
    // Half an interval had passed; the new schedule starts from zero with a new callback. Kept
    // elapsed time would fire it twice below, and a moved entry would run after b.
    sched.schedule([&](float) { order.push_back("a2"); }, &targetA, 0.25f, kRepeatForever, 0, false, "a");
    step(0.25f);
    // In this step a2 reaches its new 0.25 interval and b its 0.5, so both fire once, in creation
    // order.
    EXPECT_EQ(order, (std::vector<std::string>{"a2", "b"}));
}

TEST_F(SchedulerTest, ReschedulingFromItsOwnCallbackTakesEffectFromTheNextStep) {
    std::vector<Call> calls;
    // A named std::function, so the lambda can hand itself to schedule() again. The size check
    // limits this to the first call.
    std::function<void(float)> fn = [&](float dt) {
        calls.push_back({stepNo, dt});
        if (calls.size() == 1) sched.schedule(fn, &targetA, 0.25f, kRepeatForever, 0, false, "k");
    };
    sched.schedule(fn, &targetA, 0.1f, kRepeatForever, 0, false, "k");
    // A long first frame would fire 0.1 ten times; the re-schedule cuts it short.
    step(1.0f);
    ASSERT_EQ(calls.size(), 1u);
    // Exactly one new interval. The 0.9 s left over from the first frame was dropped, so this step
    // gives one call with 0.25.
    step(0.25f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].step, 2);
    EXPECT_NEAR(calls[1].dt, 0.25f, 1e-6);
}

// Updates run before timers within a step, so the re-arming in step 3 happens before that step's
// timers. If step 3 still counted, a 0.5 delay would end in step 4; counting starts with step 4,
// so both timers fire in step 5.
TEST_F(SchedulerTest, ATimerReArmedDuringAStepCountsLikeOneCreatedThere) {
    struct Rearmer : eng::Updatable {
        std::function<void()> fn;
        void update(float) override { fn(); }
    } rearmer;
    std::vector<std::pair<std::string, int>> fired;
    auto once = [&](const std::string& key, float delay) {
        // The key is copied into the callback, which runs long after the parameter is gone.
        sched.schedule([&, key](float) { fired.push_back({key, stepNo}); }, &targetA, 0, 0, delay, false, key);
    };
    once("old", 1.0f); // would fire in step 4
    rearmer.fn = [&] {
        if (stepNo != 3) return;
        once("old", 0.5f);   // pending: reset in place
        once("fresh", 0.5f); // new in this step
    };
    sched.scheduleUpdate(&rearmer, 0, false);
    steps(6, 0.25f);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, int>>{{"old", 5}, {"fresh", 5}}));
    // rearmer is a local, so it leaves the scheduler before it is destroyed.
    sched.unscheduleUpdate(&rearmer);
}

TEST_F(SchedulerTest, ManyTargetsComingAndGoingKeepCreationOrder) {
    // Sized once and never grown, so the element addresses used as targets stay valid.
    std::vector<int> targets(300);
    std::vector<int> fired;
    for (int i = 0; i < 300; ++i) {
        sched.schedule([&fired, i](float) { fired.push_back(i); }, &targets[static_cast<std::size_t>(i)], 0,
                       kRepeatForever, 0, false, "t");
    }
    // Removes the 150 even targets from between the odd ones, which must keep their relative
    // order.
    for (int i = 0; i < 300; i += 2) sched.unscheduleAllForTarget(&targets[static_cast<std::size_t>(i)]);
    sched.pauseTarget(&targets[1]);
    // Re-using a removed target gives a new timer at the end of the order.
    sched.schedule([&fired](float) { fired.push_back(1000); }, &targets[0], 0, kRepeatForever, 0, false, "t");
    step(0.1f);
    std::vector<int> expected;
    // Target 1 is paused, so the list starts at 3: 149 odd numbers, then 1000 for the re-used
    // target.
    for (int i = 3; i < 300; i += 2) expected.push_back(i);
    expected.push_back(1000);
    EXPECT_EQ(fired, expected);
    // Pausing does not unschedule, while removal does.
    EXPECT_TRUE(sched.isScheduled("t", &targets[1]));
    EXPECT_FALSE(sched.isScheduled("t", &targets[2]));
    sched.resumeTarget(&targets[1]);
    fired.clear();
    step(0.1f);
    EXPECT_EQ(fired.size(), expected.size() + 1);
    // The resumed timer is back in its original place at the front, not at the end.
    EXPECT_EQ(fired.front(), 1);
}

TEST_F(SchedulerTest, RegistrationsMadeDuringAStepWaitAndRemovalsApplyAtOnce) {
    struct Probe : eng::Updatable {
        std::function<void(float)> fn;
        void update(float dt) override { fn(dt); }
    };
    std::vector<std::string> trace;
    Probe first, second, late;
    late.fn = [&](float) { trace.push_back("late-update"); };
    second.fn = [&](float) { trace.push_back("second"); };
    // Runs ahead of second (priority 1) and of the timers, so both removals hit entries that were
    // still due in step 1.
    first.fn = [&](float) {
        trace.push_back("first");
        if (stepNo == 1) {
            sched.scheduleUpdate(&late, -10, false);
            sched.schedule([&](float) { trace.push_back("late-timer"); }, &targetB, 0, kRepeatForever, 0, false,
                           "late");
            sched.unscheduleUpdate(&second);
            sched.unschedule("doomed", &targetA);
        }
    };
    sched.scheduleUpdate(&first, 0, false);
    sched.scheduleUpdate(&second, 1, false);
    sched.schedule([&](float) { trace.push_back("doomed"); }, &targetA, 0, kRepeatForever, 0, false, "doomed");
    step(1 / 60.f);
    EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
    trace.clear();
    step(1 / 60.f);
    // The entries added in step 1 now take their proper places: priority -10 ahead of 0, and the
    // timer after the updates.
    EXPECT_EQ(trace, (std::vector<std::string>{"late-update", "first", "late-timer"}));
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenSchedulingOrderBeforeTimers) {
    struct Probe : eng::Updatable {
        std::vector<std::string>* trace = nullptr;
        std::string name;
        void update(float) override { trace->push_back(name); }
    };
    std::vector<std::string> trace;
    Probe p[4];
    const char* names[4] = {"p0-first", "p-5", "p0-second", "p3"};
    int prios[4] = {0, -5, 0, 3};
    // Scheduled before the updates, yet expected last in the trace.
    sched.schedule([&](float) { trace.push_back("timer"); }, &targetA, 0, kRepeatForever, 0, false, "t");
    for (int i = 0; i < 4; ++i) {
        p[i].trace = &trace;
        p[i].name = names[i];
        sched.scheduleUpdate(&p[i], prios[i], false);
    }
    step(0.1f);
    EXPECT_EQ(trace, (std::vector<std::string>{"p-5", "p0-first", "p0-second", "p3", "timer"}));

    // Registering again changes the priority and the pause.
    sched.scheduleUpdate(&p[3], -9, false);
    sched.scheduleUpdate(&p[1], -5, true);
    trace.clear();
    step(0.1f);
    // p3 moved from priority 3 to -9 and now leads; p-5 was registered again as paused and drops
    // out.
    EXPECT_EQ(trace, (std::vector<std::string>{"p3", "p0-first", "p0-second", "timer"}));
    for (Probe& probe : p) sched.unscheduleUpdate(&probe);
}

TEST_F(SchedulerTest, UnschedulingFromInsideTheCallbackStopsIt) {
    struct SelfStopping : eng::Updatable {
        Scheduler* s = nullptr;
        int calls = 0;
        // Removes itself in its second call, while the scheduler is inside it; the two later steps
        // must not reach it.
        void update(float) override {
            if (++calls == 2) s->unscheduleUpdate(this);
        }
    } self;
    self.s = &sched;
    int timerCalls = 0;
    sched.scheduleUpdate(&self, 0, false);
    sched.schedule(
        [&](float) {
            ++timerCalls;
            sched.unscheduleAllForTarget(&targetA);
        },
        &targetA, 0.01f, kRepeatForever, 0, false, "t");
    // The long frame would fire the timer ten times.
    step(0.1f);
    steps(3, 0.1f);
    EXPECT_EQ(self.calls, 2);
    EXPECT_EQ(timerCalls, 1);
    EXPECT_FALSE(sched.isUpdateScheduled(&self));
}

// Three steps bring the timer to 0.75 of 1 s. The ten paused steps, 4 to 13, add nothing, so the
// next 0.25 completes the interval in step 14.
TEST_F(SchedulerTest, PausedTargetsKeepTheirElapsedTime) {
    std::vector<int> fired;
    sched.schedule([&](float) { fired.push_back(stepNo); }, &targetA, 1.0f, 0, 0, false, "t");
    steps(3, 0.25f);
    sched.pauseTarget(&targetA);
    EXPECT_TRUE(sched.isTargetPaused(&targetA));
    steps(10, 0.25f);
    EXPECT_TRUE(fired.empty());
    sched.resumeTarget(&targetA);
    EXPECT_FALSE(sched.isTargetPaused(&targetA));
    step(0.25f);
    EXPECT_EQ(fired, (std::vector<int>{14}));
}

// At scale 0.5 a 1 s step counts as 0.5 s for updates and timers alike, so the one-second timer
// needs two steps.
TEST_F(SchedulerTest, TimeScaleScalesUpdatesAndTimers) {
    struct Probe : eng::Updatable {
        float last = 0;
        void update(float dt) override { last = dt; }
    } probe;
    std::vector<float> everyFrame;
    int secondCalls = 0;
    sched.scheduleUpdate(&probe, 0, false);
    sched.schedule([&](float dt) { everyFrame.push_back(dt); }, &targetA, 0, kRepeatForever, 0, false, "frame");
    sched.schedule([&](float) { ++secondCalls; }, &targetB, 1.0f, kRepeatForever, 0, false, "second");
    sched.setTimeScale(0.5f);
    step(1.0f);
    EXPECT_FLOAT_EQ(probe.last, 0.5f);
    EXPECT_EQ(everyFrame, (std::vector<float>{0.5f}));
    EXPECT_EQ(secondCalls, 0);
    step(1.0f);
    EXPECT_EQ(secondCalls, 1);
    sched.setTimeScale(-1.0f); // refused
    EXPECT_FLOAT_EQ(sched.getTimeScale(), 0.5f);
    sched.unscheduleAll();
}

TEST_F(SchedulerTest, OneSchedulerDrivesAnother) {
    Scheduler inner;
    int calls = 0;
    inner.schedule([&](float) { ++calls; }, &targetA, 0.5f, kRepeatForever, 0, false, "inner");
    // A Scheduler is itself an Updatable, so the outer one can step it. Four steps of 0.25 make 1
    // s, or two inner calls at 0.5.
    sched.scheduleUpdate(&inner, 0, false);
    steps(4, 0.25f);
    EXPECT_EQ(calls, 2);
    sched.unscheduleUpdate(&inner);
}

TEST_F(SchedulerTest, MainThreadJobsPostedFromOtherThreadsRunLaterInOrderOnTheCaller) {
    // Needs no lock: the jobs that write it run on this thread, inside runMainThreadQueue().
    std::vector<int> ran;
    std::vector<std::thread::id> ranOn;
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            // i is captured by value, because the job runs after the loop variable has changed or
            // gone.
            sched.performInMainThread([&, i] {
                ran.push_back(i);
                ranOn.push_back(std::this_thread::get_id());
            });
        }
    });
    // After the join all 50 posts are done, so the pending count is exact, and none may have run
    // yet.
    poster.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(sched.pendingMainThreadJobsForTests(), 50u);
    sched.runMainThreadQueue();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(sched.pendingMainThreadJobsForTests(), 0u);
}

// A drain runs only the jobs queued when it began, so a job that posts another cannot keep the
// same drain going. Here c is posted while a runs and stays pending until the second drain.
TEST_F(SchedulerTest, AJobPostedWhileTheQueueDrainsWaitsForTheNextDrain) {
    std::vector<std::string> trace;
    sched.performInMainThread([&] {
        trace.push_back("a");
        sched.performInMainThread([&] { trace.push_back("c"); });
    });
    sched.performInMainThread([&] { trace.push_back("b"); });
    sched.drainMainThreadQueueForTests();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sched.pendingMainThreadJobsForTests(), 1u);
    sched.drainMainThreadQueueForTests();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c"}));
}

// Four threads post 250 jobs each. A lost job would leave the sum below 1000, and one run twice
// would push it above.
TEST_F(SchedulerTest, ConcurrentPostersLoseNothing) {
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) sched.performInMainThread([&] { sum += 1; });
        });
    }
    // Draining while others post: every job runs exactly once across the drains.
    for (int i = 0; i < 20; ++i) sched.runMainThreadQueue();
    for (auto& t : threads) t.join();
    // Picks up whatever was posted after the last of the twenty drains.
    sched.runMainThreadQueue();
    EXPECT_EQ(sum.load(), 1000);
}

TEST_F(SchedulerTest, BadInputIsIgnored) {
    int calls = 0;
    sched.schedule(eng::SchedulerFunc(), &targetA, 0, kRepeatForever, 0, false, "empty");
    sched.schedule([&](float) { ++calls; }, nullptr, 0, kRepeatForever, 0, false, "no-target");
    // Negative interval and delay act like 0, so with repeat 0 this timer fires once, on the next
    // step.
    sched.schedule([&](float) { ++calls; }, &targetA, -1.0f, 0, -5.0f, false, "negative");
    // A NaN dt still counts as a step: the one valid timer fires, while those with an empty
    // function or a null target do not.
    step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sched.isScheduled("empty", &targetA));
    sched.performInMainThread(nullptr);
    EXPECT_EQ(sched.pendingMainThreadJobsForTests(), 0u);
}

} // namespace
