/*
 * Checks in which frame actions run their callbacks, and what stays alive, when they are started,
 * stopped, paused or moved at different points of a frame. The fixture builds a fresh scene,
 * drives the Director frame by frame and counts the frames; callbacks made by its helper append a
 * label with the current count to a shared event list. Tests then compare that list with frame
 * numbers worked out from the delays. Table-driven tests rebuild the fixture for each row, so
 * pointers from one row must not be used in the next. The counter has to advance before the
 * Director runs, because callbacks read it during the frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "eng/Action.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ActionManager.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"

// Frames are numbered from 1 as the test runs them; every callback records
// the frame it ran in.
namespace {

using eng::Director;
using Event = std::pair<std::string, int>;
using Events = std::vector<Event>;

// Sixty of these steps add up to one second, so a delay of s seconds takes 60 * s frames. The
// expected frame numbers below rest on that.
constexpr float kDt = 1.0f / 60.0f;

// Calls onUpdate from its scheduled update, like game code would.
class UpdateHook : public eng::Node {
public:
    // Returns an autoreleased node, or null if allocation or init fails. The caller has to add it
    // to a parent to keep it beyond the current frame.
    static UpdateHook* create() {
        auto* n = new (std::nothrow) UpdateHook();
        if (!n || !n->init()) {
            delete n;
            return nullptr;
        }
        n->scheduleUpdate();
        n->autorelease();
        return n;
    }
    void update(float) override {
        // The hook is scheduled from creation on, while many tests leave the function empty, and
        // calling an empty std::function throws.
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

// Records every t it is driven with.
class Probe : public eng::ActionInterval {
public:
    // The vector is borrowed, not owned: it must outlive the action and its clones.
    static Probe* create(float duration, std::vector<float>* out) {
        auto* p = new (std::nothrow) Probe();
        p->initWithDuration(duration);
        p->_out = out;
        p->autorelease();
        return p;
    }
    // A clone appends to the same vector as its source, so their values would be interleaved if
    // both ran.
    Probe* clone() const override { return create(_duration, _out); }
    void update(float t) override { _out->push_back(t); }

private:
    std::vector<float>* _out = nullptr;
};

// Owns the frame counter and the event list that the callbacks write to. Both are members, so a
// callback that fires late, in a later frame, still records the right number.
class ActionTimingTest : public testing::Test {
protected:
    // Called by the test framework and again by the table tests for each row. It must therefore
    // rebuild everything, including the pointers and the counter.
    void SetUp() override {
        eng::resetForTests();
        Director::instance()->runFirstScene(eng::Scene::create());
        // This frame goes straight to the Director, so it is not counted. It runs before the
        // running scene is read, and the first counted frame is then 1.
        Director::instance()->runFrame(kDt);
        scene = Director::instance()->getRunningScene();
        hook = UpdateHook::create();
        scene->addChild(hook);
        node = eng::Node::create();
        scene->addChild(node);
        frame = 0;
        events.clear();
    }
    void TearDown() override { eng::resetForTests(); }

    // Counting comes first so that code running inside the frame sees that frame's own number.
    // Between two calls, frame holds the number of the last finished one.
    void runFrame(float dt = kDt) {
        ++frame;
        Director::instance()->runFrame(dt);
    }
    void runFrames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) runFrame(dt);
    }
    // The label is copied into the callback, while the frame number is read when the callback
    // runs, not when it is made.
    eng::CallFunc* mark(const std::string& label) {
        return eng::CallFunc::create([this, label] { events.emplace_back(label, frame); });
    }

    // Plain pointers without ownership: the scene tree holds the hook and the node. A test that
    // takes the node out of the tree and uses it afterwards needs its own RefPtr.
    eng::Scene* scene = nullptr;
    UpdateHook* hook = nullptr;
    eng::Node* node = nullptr;
    int frame = 0;
    Events events;
};

// The point of the frame at which an action is started: inside a node's update, before the frame
// begins, or inside the action step itself. The first two get a step in the same frame, the last
// one does not.
enum class From { Update, Touch, CallFunc };

using Mark = std::function<eng::CallFunc*(const std::string&)>;

// One row: where to start, how to build the action, and the events it must leave. The builder
// receives the marker factory as an argument, so the table does not depend on the fixture's state
// at the time it is built.
struct TimingCase {
    const char* name;
    From from;
    std::function<eng::Action*(const Mark&)> make;
    Events expected;
};

// A one-second delay started in frame 5 gets its first step in that frame and its sixtieth in
// frame 64, which is kStart + 59. Started from a CallFunc it misses the current step and ends in
// frame 65.
TEST_F(ActionTimingTest, EveryCallbackLandsOnItsFrame) {
    constexpr int kStart = 5;
    auto delayThenMark = [](const Mark& mark) -> eng::Action* {
        return eng::Sequence::create(eng::DelayTime::create(1.0f), mark("A"), nullptr);
    };
    auto markAlone = [](const Mark& mark) -> eng::Action* { return mark("A"); };
    const std::vector<TimingCase> cases = {
        // A full-dt step in the starting frame: 60 frames counting that one.
        {"delay 1 s from an update", From::Update, delayThenMark, {{"A", kStart + 59}}},
        {"delay 1 s from a touch", From::Touch, delayThenMark, {{"A", kStart + 59}}},
        // Registered during the action step: first steps in the next frame.
        {"delay 1 s from a CallFunc", From::CallFunc, delayThenMark, {{"A", kStart + 60}}},
        {"instant from an update", From::Update, markAlone, {{"A", kStart}}},
        {"instant from a touch", From::Touch, markAlone, {{"A", kStart}}},
        {"instant from a CallFunc", From::CallFunc, markAlone, {{"A", kStart + 1}}},
        {"consecutive instants run in the step their delay ends", From::Update,
         [](const Mark& mark) -> eng::Action* {
             // Half a second is 30 steps, so A and B land in frame 34. The second delay takes its
             // first step in frame 35 and its thirtieth in frame 64.
             return eng::Sequence::create(eng::DelayTime::create(0.5f), mark("A"), mark("B"),
                                          eng::DelayTime::create(0.5f), mark("C"), nullptr);
         },
         {{"A", kStart + 29}, {"B", kStart + 29}, {"C", kStart + 59}}},
        {"instants around a one-frame delay share the first step", From::Touch,
         [](const Mark& mark) -> eng::Action* {
             // The delay is as long as one step, so it is used up within frame 5 and B follows A
             // there.
             return eng::Sequence::create(mark("A"), eng::DelayTime::create(kDt), mark("B"), nullptr);
         },
         {{"A", kStart}, {"B", kStart}}},
        {"zero-length move finishes in one step", From::Update,
         [](const Mark& mark) -> eng::Action* {
             return eng::Sequence::create(eng::MoveBy::create(0, eng::Vec2(5, 5)), mark("A"), nullptr);
         },
         {{"A", kStart}}},
        {"spawn ends with its longest child", From::Update,
         [](const Mark& mark) -> eng::Action* {
             // The inner sequence ends after 30 frames, but B has to wait for the 60-frame delay
             // beside it.
             return eng::Sequence::create(
                 eng::Spawn::create(eng::Sequence::create(eng::DelayTime::create(0.5f), mark("A"), nullptr),
                                    eng::DelayTime::create(1.0f), nullptr),
                 mark("B"), nullptr);
         },
         {{"A", kStart + 29}, {"B", kStart + 59}}},
        {"repeat restarts each run", From::Update,
         [](const Mark& mark) -> eng::Action* {
             // Each run lasts 15 frames, which gives frames 19, 34 and 49.
             return eng::Repeat::create(eng::Sequence::create(eng::DelayTime::create(0.25f), mark("A"), nullptr),
                                        3);
         },
         {{"A", kStart + 14}, {"A", kStart + 29}, {"A", kStart + 44}}},
        {"repeat of an instant runs every time in one step", From::Update,
         [](const Mark& mark) -> eng::Action* { return eng::Repeat::create(mark("A"), 3); },
         {{"A", kStart}, {"A", kStart}, {"A", kStart}}},
        {"repeat forever of a delay and a call", From::Touch,
         [](const Mark& mark) -> eng::Action* {
             // The third call would be due in frame 94. The loop below ends at frame 67, so two
             // are expected.
             return eng::RepeatForever::create(
                 eng::Sequence::create(eng::DelayTime::create(0.5f), mark("A"), nullptr));
         },
         {{"A", kStart + 29}, {"A", kStart + 59}}},
    };

    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset also discards the previous row's events and its hook, which still holds a
        // closure over that row's locals.
        SetUp();
        const Mark marker = [this](const std::string& label) { return mark(label); };
        // Captures by reference, which works because the closure is run while this iteration's row
        // and marker still exist.
        auto start = [&] { node->runAction(c.make(marker)); };
        // Has to be set after SetUp, which creates a new hook. The frame check is needed because
        // the hook is called in every frame.
        hook->onUpdate = [&] {
            if (c.from == From::Update && frame == kStart) {
                start();
                // Instants never act inside runAction.
                EXPECT_TRUE(events.empty());
            }
        };
        // Runs through frame 67, two past the latest expected event, so that a callback arriving
        // late or once too often shows up in the comparison.
        while (frame < kStart + 62) {
            // The counter still holds 4 here, so this is the gap just before frame 5, where input
            // would be handled.
            if (frame + 1 == kStart && c.from == From::Touch) {
                start();
                EXPECT_TRUE(events.empty());
            }
            if (frame + 1 == kStart && c.from == From::CallFunc) {
                // The outer CallFunc executes in the action step of frame 5 and starts the tested
                // action from there, while the step is under way.
                node->runAction(eng::CallFunc::create(start));
            }
            runFrame();
        }
        EXPECT_EQ(events, c.expected);
        TearDown();
    }
}

// The action is stepped in the frame that starts it, while the timer begins counting in the next
// one. Both are given one second in frame 3, so they fire in frames 62 and 63.
TEST_F(ActionTimingTest, DelayFromAnUpdateEndsOneFrameBeforeScheduleOnceFromTheSamePlace) {
    hook->onUpdate = [this] {
        if (frame != 3) return;
        node->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), mark("action"), nullptr));
        node->scheduleOnce([this](float) { events.emplace_back("timer", frame); }, 1.0f, "once");
    };
    runFrames(70);
    EXPECT_EQ(events, (Events{{"action", 3 + 59}, {"timer", 3 + 60}}));
}

// Order in the tree and order of registration are made to disagree here: the child with z-order -5
// registers its action second and must still run second.
TEST_F(ActionTimingTest, ActionsStepInRegistrationOrderAndNewcomersWaitForTheNextStep) {
    eng::Node* first = eng::Node::create();
    scene->addChild(first, -5); // earlier in the tree than node
    node->runAction(mark("node-1"));
    first->runAction(eng::CallFunc::create([this] {
        events.emplace_back("first", frame);
        // Registered while the step is running. If it joined that step it would appear in frame 1
        // after node-2.
        node->runAction(mark("newcomer"));
    }));
    node->runAction(mark("node-2"));
    runFrame();
    runFrame();
    EXPECT_EQ(events, (Events{{"node-1", 1}, {"first", 1}, {"node-2", 1}, {"newcomer", 2}}));
}

// With a length of 0.05 s, three frames give t = 1/3, 2/3 and 1. The last value is compared
// exactly, since actions rely on reaching their end value without rounding residue.
TEST_F(ActionTimingTest, IntervalTimeIsTheSumOfStepsAndTheLastUpdateIsExactlyOne) {
    std::vector<float> ts;
    node->runAction(Probe::create(0.05f, &ts));
    runFrames(3);
    ASSERT_EQ(ts.size(), 3u);
    EXPECT_NEAR(ts[0], 1.0f / 3, 1e-6);
    EXPECT_NEAR(ts[1], 2.0f / 3, 1e-6);
    EXPECT_EQ(ts[2], 1.0f);
    // Two more frames must add no values: a finished action is dropped, not driven at 1 again.
    runFrames(2);
    EXPECT_EQ(ts.size(), 3u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Zero and negative lengths finish in one step, without dividing by zero.
    std::vector<float> zero, negative;
    node->runAction(Probe::create(0, &zero));
    node->runAction(Probe::create(-1, &negative));
    runFrame();
    EXPECT_EQ(zero, std::vector<float>{1.0f});
    EXPECT_EQ(negative, std::vector<float>{1.0f});
}

TEST_F(ActionTimingTest, ElapsedTimeWithinTheToleranceCounts) {
    // Four steps of 0.25 fall short of the length by less than the tolerance.
    node->runAction(eng::Sequence::create(eng::DelayTime::create(1.0000005f), mark("A"), nullptr));
    // The steps sum to 1.0 after frame 4, about half a microsecond short. Without a tolerance A
    // would slip to frame 5, which is why five frames are run.
    runFrames(5, 0.25f);
    EXPECT_EQ(events, (Events{{"A", 4}}));
}

// Frames end at 0.25, 0.5, 0.75, 1.0 and 1.25 s. A is due at 0.3 s and B at 0.6 s, so they land in
// frames 2 and 3; the repeat is due at 0.3, 0.6 and 0.9 s. If leftover time were lost at each
// child, B would slip to frame 4.
TEST_F(ActionTimingTest, SequenceAndRepeatCarryLeftoverTimeIntoTheNextChild) {
    node->setPosition(0, 0);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), mark("A"), eng::DelayTime::create(0.3f),
                                          mark("B"), nullptr));
    node->runAction(eng::Repeat::create(eng::Sequence::create(eng::DelayTime::create(0.3f), mark("R"), nullptr), 3));
    eng::Node* mover = eng::Node::create();
    scene->addChild(mover);
    mover->runAction(eng::Sequence::create(eng::MoveBy::create(0.3f, eng::Vec2(30, 0)),
                                           eng::MoveBy::create(0.3f, eng::Vec2(0, 30)), nullptr));
    runFrame(0.25f);
    runFrame(0.25f);
    // The second move started at 0.3 s and already had 0.2 s of this step.
    EXPECT_FLOAT_EQ(mover->getPositionX(), 30.0f);
    // 0.2 s of a 0.3 s move over 30 units gives 20.
    EXPECT_NEAR(mover->getPositionY(), 20.0f, 1e-4);
    runFrames(3, 0.25f);
    EXPECT_EQ(events, (Events{{"A", 2}, {"R", 2}, {"B", 3}, {"R", 3}, {"R", 4}}));
    EXPECT_EQ(mover->getPosition(), eng::Vec2(30, 30));
}

// The first frame covers 0.35 s: A at 0.1, B at 0.2, and three repeats up to 0.3. Events are
// grouped by action rather than merged by due time, because one action's step is completed before
// the next begins.
TEST_F(ActionTimingTest, ALongFrameRunsSeveralChildrenAndRepeatsInOneStep) {
    node->runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), mark("A"), eng::DelayTime::create(0.1f),
                                          mark("B"), eng::DelayTime::create(0.5f), mark("C"), nullptr));
    node->runAction(eng::Repeat::create(eng::Sequence::create(eng::DelayTime::create(0.1f), mark("R"), nullptr), 4));
    runFrame(0.35f);
    EXPECT_EQ(events, (Events{{"A", 1}, {"B", 1}, {"R", 1}, {"R", 1}, {"R", 1}}));
    // The total is now 0.7 s, which is just when C is due; the fourth repeat was due at 0.4 s.
    runFrame(0.35f);
    EXPECT_EQ(events, (Events{{"A", 1}, {"B", 1}, {"R", 1}, {"R", 1}, {"R", 1}, {"C", 2}, {"R", 2}}));
}

// The short child gets two updates and the long one four. The counts also show that the finished
// child is not driven while its sibling continues.
TEST_F(ActionTimingTest, SpawnChildrenKeepTheirOwnLengths) {
    std::vector<float> shortT, longT;
    node->runAction(eng::Sequence::create(
        eng::Spawn::create(Probe::create(2 * kDt, &shortT), Probe::create(4 * kDt, &longT), nullptr), mark("end"),
        nullptr));
    runFrames(5);
    ASSERT_EQ(shortT.size(), 2u);
    EXPECT_EQ(shortT.back(), 1.0f);
    ASSERT_EQ(longT.size(), 4u);
    EXPECT_NEAR(longT[1], 0.5f, 1e-6);
    EXPECT_EQ(longT.back(), 1.0f);
    EXPECT_EQ(events, (Events{{"end", 4}}));
}

// Three recorded values at the moment of the call prove two things: the last update had already
// happened, and the call did not wait for a fourth frame.
TEST_F(ActionTimingTest, ACallFuncRunsRightAfterThePrecedingLastUpdate) {
    std::vector<float> ts;
    std::vector<std::size_t> seenWhenCalled;
    node->runAction(eng::Sequence::create(Probe::create(3 * kDt, &ts),
                                          eng::CallFunc::create([&] { seenWhenCalled.push_back(ts.size()); }),
                                          nullptr));
    runFrames(3);
    EXPECT_EQ(seenWhenCalled, std::vector<std::size_t>{3});
    EXPECT_EQ(ts.back(), 1.0f);
}

// ---- stopping from anywhere ----

struct StopCase {
    const char* name;
    // Takes the address of the pointer because the sequence does not exist yet when its stopping
    // child is built.
    std::function<eng::FiniteTimeAction*(eng::Node* node, eng::Action** self)> stopper;
    bool laterActionRuns;
    bool nodeDies;
};

// Whatever the way of stopping, only A may be recorded from the sequence: B, the probe and C come
// after the stopping child.
TEST_F(ActionTimingTest, StoppingFromInsideTheSequenceRunsNothingAfterIt) {
    const std::vector<StopCase> cases = {
        {"stopAction on itself",
         [](eng::Node* n, eng::Action** self) {
             // The pointer is read when the callback runs, by which time it has been set to the
             // finished sequence.
             return eng::CallFunc::create([n, self] { n->stopAction(*self); });
         },
         true, false},
        {"stopAllActions",
         [](eng::Node* n, eng::Action**) { return eng::CallFunc::create([n] { n->stopAllActions(); }); }, false,
         false},
        {"stopActionByTag",
         [](eng::Node* n, eng::Action**) { return eng::CallFunc::create([n] { n->stopActionByTag(7); }); }, true,
         false},
        {"removeFromParent with cleanup",
         [](eng::Node* n, eng::Action**) { return eng::CallFunc::create([n] { n->removeFromParent(); }); }, false,
         true},
        {"RemoveSelf", [](eng::Node*, eng::Action**) { return eng::RemoveSelf::create(); }, false, true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        eng::Action* self = nullptr;
        // A game action that never looks at its target must not be driven either.
        std::vector<float> probeTs;
        auto* seq = eng::Sequence::create(mark("A"), c.stopper(node, &self), mark("B"), Probe::create(0, &probeTs),
                                          eng::DelayTime::create(0.1f), mark("C"), nullptr);
        // Matches the tag used by the stopActionByTag row. The later action is left untagged and
        // so survives that row.
        seq->setTag(7);
        self = seq;
        // Weak references watch the lifetimes without extending them; a RefPtr here would defeat
        // the checks at the end.
        eng::WeakRef<eng::Action> weakSeq(seq);
        eng::WeakRef<eng::Node> weakNode(node);
        node->runAction(seq);
        // A later action of the same node, stepped after the stop in the same frame.
        node->runAction(eng::Sequence::create(mark("later"), nullptr));
        // Long enough for the 0.1 s delay to pass, so a sequence that went on would also record C.
        runFrames(20);
        Events expected{{"A", 1}};
        if (c.laterActionRuns) expected.emplace_back("later", 1);
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(probeTs.empty());
        // Released after the step, not kept around.
        EXPECT_EQ(weakSeq.get(), nullptr);
        if (c.nodeDies) {
            // Removal with cleanup dropped the last reference to the node.
            EXPECT_EQ(weakNode.get(), nullptr);
        } else {
            EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        }
        TearDown();
    }
}

// The first run records "after" in frame 1 and then waits 0.1 s. The second run's call stops the
// repeat, so its own "after" must not follow. Sixty frames would be enough for five full runs.
TEST_F(ActionTimingTest, ACallFuncCanStopItsRepeatAndLaterRunsNeverStart) {
    int calls = 0;
    eng::Action* repeat = nullptr;
    // Captures the variable by reference, since it is assigned after this closure has been made.
    repeat = eng::Repeat::create(eng::Sequence::create(eng::CallFunc::create([&] {
                                                           if (++calls == 2) node->stopAction(repeat);
                                                       }),
                                                       mark("after"), eng::DelayTime::create(0.1f), nullptr),
                                 5);
    node->runAction(repeat);
    runFrames(60);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(events, (Events{{"after", 1}}));
}

// Ticks recorded before the removal are cleared, so an empty list afterwards means that nothing
// ran. The hundred frames go well past the 0.5 s at which A was due.
TEST_F(ActionTimingTest, ACleanedUpNodeNeverCallsBack) {
    // Removal drops the scene's reference, and the node is still used below.
    eng::RefPtr<eng::Node> keep(node);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), mark("A"), nullptr));
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(mark("tick"), eng::DelayTime::create(0.1f), nullptr)));
    runFrames(10);
    events.clear();
    node->removeFromParent();
    runFrames(100);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Back in the tree it stays quiet: the actions are gone, not paused.
    scene->addChild(node);
    runFrames(60);
    EXPECT_TRUE(events.empty());
}

// Thirty steps before the removal and thirty after re-adding make up the full second. The 100
// frames in between do not count, so A lands in frame 30 + 100 + 30 = 160.
TEST_F(ActionTimingTest, MovingWithoutCleanupPausesAndResumesWithElapsedIntact) {
    eng::RefPtr<eng::Node> keep(node);
    eng::RefPtr<eng::Sequence> seq(eng::Sequence::create(eng::DelayTime::create(1.0f), mark("A"), nullptr));
    node->runAction(seq.get());
    runFrames(30);
    node->removeFromParentAndCleanup(false);
    runFrames(100);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(seq->getElapsed(), 0.5, 1e-6);
    eng::Node* otherParent = eng::Node::create();
    scene->addChild(otherParent);
    otherParent->addChild(node);
    // Brings the total to 59 active steps, one short of the end.
    runFrames(29);
    EXPECT_TRUE(events.empty());
    runFrame();
    EXPECT_EQ(events, (Events{{"A", 160}}));
}

// The move starts from x = 10 and ends at 70. Neither the later position 500 nor the 20 frames
// outside the tree change that; A runs in frame 21, the first one after the node joins the scene.
TEST_F(ActionTimingTest, ActionsOnANodeThatIsNotRunningWaitButReadStartValuesAtOnce) {
    eng::RefPtr<eng::Node> loose(eng::Node::create());
    loose->setPosition(10, 0);
    loose->runAction(eng::MoveBy::create(0.1f, eng::Vec2(60, 0)));
    loose->runAction(mark("A"));
    loose->setPosition(500, 0); // too late: the start was read in runAction
    runFrames(20);
    EXPECT_TRUE(events.empty());
    scene->addChild(loose.get());
    runFrames(6);
    EXPECT_EQ(events, (Events{{"A", 21}}));
    EXPECT_EQ(loose->getPositionX(), 70.0f);
}

// Covers two ways for a node to go: one that was never given a parent, and a child that goes when
// its parent is removed.
TEST_F(ActionTimingTest, ANodeDestroyedWithRunningActionsTakesThemAlong) {
    const long before = eng::Ref::liveCountForTests();
    {
        eng::Node* loose = eng::Node::create(); // nothing keeps it past this frame
        loose->runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), mark("A"), nullptr));
        loose->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 90)));
        eng::Node* child = eng::Node::create();
        node->addChild(child);
        child->runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), mark("B"), nullptr));
    }
    runFrame();
    node->removeFromParent();
    runFrames(20);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Director::instance()->getActionManager()->getNumberOfRunningActions(), 0u);
    // The count was taken while the fixture's node was alive. With that node gone as well, the
    // total has to be below it and not merely equal.
    EXPECT_LT(eng::Ref::liveCountForTests(), before);
}

// The delay needs 30 active steps: 10 before the pause and 20 after it, with 50 paused frames
// between, which gives frame 80.
TEST_F(ActionTimingTest, PauseAndResumeByTargetFreezeTheTimeline) {
    eng::RefPtr<eng::Sequence> seq(eng::Sequence::create(eng::DelayTime::create(0.5f), mark("A"), nullptr));
    node->runAction(seq.get());
    eng::ActionManager* actions = Director::instance()->getActionManager();
    runFrames(10);
    actions->pauseTarget(node);
    runFrames(50);
    EXPECT_NEAR(seq->getElapsed(), 10 * static_cast<double>(kDt), 1e-9);
    actions->resumeTarget(node);
    runFrames(20);
    EXPECT_EQ(events, (Events{{"A", 80}}));
}

// At double speed each frame contributes 2/60 s, so one second is used up after 30 frames.
TEST_F(ActionTimingTest, ScaledTimeShortensActions) {
    Director::instance()->getScheduler()->setTimeScale(2.0f);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), mark("A"), nullptr));
    runFrames(40);
    EXPECT_EQ(events, (Events{{"A", 30}}));
}

TEST_F(ActionTimingTest, TagsCountsAndDoubleRuns) {
    auto* a = eng::DelayTime::create(1);
    eng::RefPtr<eng::Action> keepA(a); // run again after it was stopped
    auto* b = eng::DelayTime::create(1);
    // Shorter than one frame, so it is finished after the first step while the other two go on.
    auto* c = eng::DelayTime::create(0.01f);
    a->setTag(3);
    b->setTag(3);
    c->setTag(4);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    {
        eng::test::LogCapture log;
        node->runAction(a); // already running: ignored
        EXPECT_TRUE(log.contains("already running"));
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(3), 2u);
    // With two actions sharing the tag, the one registered first is returned.
    EXPECT_EQ(node->getActionByTag(3), a);
    EXPECT_EQ(scene->getActionByTag(3), nullptr);
    runFrame();
    // The finished one no longer counts.
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    // Stops a single match, the first, which leaves b as the next one found.
    node->stopActionByTag(3);
    EXPECT_EQ(node->getActionByTag(3), b);
    node->runAction(eng::DelayTime::create(1))->setTag(3);
    // Removes both b and the newly tagged action, unlike the single stop above.
    node->stopAllActionsByTag(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // A stopped action may run again, from its start.
    node->runAction(a);
    // It had already been stepped for one frame, so zero shows that running it again resets the
    // clock.
    EXPECT_EQ(a->getElapsed(), 0.0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// The same object is stopped and started during its own callback. The interrupted run must not go
// on to B, and the restarted one must not be stepped in the same frame.
TEST_F(ActionTimingTest, StopAndRestartFromInsideTheSameStepStartsAFreshRun) {
    int calls = 0;
    eng::Action* seq = nullptr;
    seq = eng::Sequence::create(eng::CallFunc::create([&] {
                                    ++calls;
                                    // Without this condition the restart would repeat in each
                                    // following run and B would not be reached.
                                    if (calls == 1) {
                                        node->stopAction(seq);
                                        node->runAction(seq);
                                    }
                                }),
                                mark("B"), eng::DelayTime::create(0.1f), nullptr);
    node->runAction(seq);
    runFrame();
    // The old run ended at the stop; the new one waits for the next step.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(events.empty());
    runFrame();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(events, (Events{{"B", 2}}));
}

} // namespace
