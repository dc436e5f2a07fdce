// Track timing in frames of 1/60 s: starts, completions, queues, event keys,
// replacement and listeners that change the state while it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Log.h"
#include "eng/Ref.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/Bone.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/Timeline.h"
#include "skeleton/SkeletonFixture.h"

namespace {

using datapack::SkeletonWriter;
using skel::EventType;
using skel::TrackEntry;

constexpr float kFrame = 1 / 60.0f;

// The lengths fall on whole frames: 0.25 s is 15, 0.5 s is 30 and 1 s is 60. "loop" turns the root
// from 0 to 90, "pose" gives 10 + 20 * t, and "pose2" has a single key and stays at 20. "events"
// has keys at its start, middle and end to test the wrap.
SkeletonWriter animations() {
    SkeletonWriter w;
    w.bone("root").slot("body", "root", "body").region("body", "body");
    w.event("done").event("e0").event("mid").event("end");
    w.animation("loop", 0.5f).bones["root"].rotate = {{0, {0}, false}, {0.5f, {90}, false}};
    w.animation("once", 0.25f).events = {{0.25f, "done", false, 0, ""}};
    w.animation("idle", 1.0f);
    w.animation("events", 0.5f).events = {{0, "e0", false, 0, ""}, {0.25f, "mid", false, 0, ""}, {0.5f, "end", false, 0, ""}};
    w.animation("pose", 1.0f).bones["root"].rotate = {{0, {10}, false}, {1, {30}, false}};
    w.animation("pose2", 1.0f).bones["root"].rotate = {{0, {20}, false}};
    return w;
}

// Owns the loaded data plus one skeleton and one state built on it, and logs what the state's
// listener hears.
class AnimationStateTest : public skeltest::SkeletonTest {
protected:
    void SetUp() override {
        SkeletonTest::SetUp();
        loaded = skeltest::load(animations());
        ASSERT_TRUE(loaded.data) << loaded.error;
        skeleton = std::make_unique<skel::Skeleton>(loaded.data.get());
        state = std::make_unique<skel::AnimationState>(loaded.data.get());
        state->setListener([this](TrackEntry* entry, EventType type, skel::Event* event) { record(entry, type, event); });
    }
    void TearDown() override {
        // The state and the skeleton were built on a plain pointer to the loaded data, so they go
        // before it.
        state.reset();
        skeleton.reset();
        loaded = skeltest::Loaded();
        SkeletonTest::TearDown();
    }

    void record(TrackEntry* entry, EventType type, skel::Event* event) {
        // A line reads "15 once event done": frame, animation, event type and, for event keys, the
        // key's name. Whatever happens before the first step carries frame 0.
        std::string line = std::to_string(frame) + " " + entry->getAnimation()->getName() + " " + skel::eventTypeName(type);
        if (event) line += " " + event->getData().getName();
        log.push_back(line);
    }

    // One frame as the skeleton node runs it: update, then apply.
    void step(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) {
            // Counting comes first, so the first step logs as frame 1 and the hook sees the number
            // of the frame about to run.
            ++frame;
            if (beforeFrame) beforeFrame(frame);
            state->update(dt);
            state->apply(*skeleton);
        }
    }

    float rootRotation() const { return skeleton->getRootBone()->getRotation(); }

    skeltest::Loaded loaded;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::AnimationState> state;
    std::function<void(int)> beforeFrame;
    int frame = 0;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

// One row of the timing table. What setup causes is logged at frame 0, before any update.
struct TimingCase {
    const char* name;
    std::function<void(skel::AnimationState&)> setup;
    // Runs at the start of the given frame, before its update.
    std::function<void(skel::AnimationState&, int frame)> before;
    int frames;
    Lines expected;
};

TEST_F(AnimationStateTest, TimingTable) {
    // Many rows run a frame or more past their last expected line, so an event that is repeated or
    // comes late makes the log differ.
    const TimingCase cases[] = {
        {"a loop completes at the end of every cycle",
         [](skel::AnimationState& s) { s.setAnimation(0, "loop", true); },
         nullptr, 91,
         {"0 loop start", "30 loop complete", "60 loop complete", "90 loop complete"}},
        {"once, then loop: the end key and completion come before the switch",
         [](skel::AnimationState& s) {
             // "once" takes 15 frames. With a delay of 0 the loop starts at its end, and its first
             // cycle is over 30 frames later, at 45.
             s.setAnimation(0, "once", false);
             s.addAnimation(0, "loop", true, 0);
         },
         nullptr, 46,
         {"0 once start", "15 once event done", "15 once complete", "15 once end", "15 once dispose", "15 loop start",
          "45 loop complete"}},
        {"a non-looping entry stays current and completes once",
         [](skel::AnimationState& s) { s.setAnimation(0, "once", false); },
         nullptr, 60,
         {"0 once start", "15 once event done", "15 once complete"}},
        {"backwards from the end completes once, at its start",
         [](skel::AnimationState& s) {
             TrackEntry* e = s.setAnimation(0, "once", false);
             // Starting at the end puts the key at 0.25 on the first frame. Running backwards, the
             // entry reaches 0 after 15 frames and completes there.
             e->setTrackTime(0.25f);
             e->setTimeScale(-1);
         },
         nullptr, 40,
         {"0 once start", "1 once event done", "15 once complete"}},
        {"a queued entry starts when the current one reaches its delay",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "idle", true);
             // 0.5 s is frame 30, halfway through "idle", so "idle" ends without completing.
             s.addAnimation(0, "once", false, 0.5f);
         },
         nullptr, 46,
         {"0 idle start", "30 idle end", "30 idle dispose", "30 once start", "45 once event done", "45 once complete"}},
        {"a negative delay counts back from the previous entry's end",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "idle", false);
             // The start is 1.0 - 0.25 = 0.75 s, which is frame 45. "idle" is cut off there and
             // reports no completion.
             s.addAnimation(0, "once", false, -0.25f);
         },
         nullptr, 61,
         {"0 idle start", "45 idle end", "45 idle dispose", "45 once start", "60 once event done", "60 once complete"}},
        {"a zero delay after a loop waits for its first cycle",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "loop", true);
             // The delay becomes one length of the loop, 0.5 s. At frame 30 the completion is
             // reported before the end.
             s.addAnimation(0, "once", false, 0);
         },
         nullptr, 46,
         {"0 loop start", "30 loop complete", "30 loop end", "30 loop dispose", "30 once start", "45 once event done",
          "45 once complete"}},
        {"a positive delay on an empty track: current at once, held for the delay",
         [](skel::AnimationState& s) { s.addAnimation(0, "once", false, 0.5f); },
         nullptr, 46,
         {"0 once start", "45 once event done", "45 once complete"}},
        {"setting the track time to the length switches at the next update",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "idle", true);
             s.addAnimation(0, "once", false, 0);
         },
         [](skel::AnimationState& s, int f) {
             // The hook runs before the update, so frame 4 adds its own 1/60 s on top of 1.0. That
             // surplus goes to "once", whose end therefore comes 14 frames later, at 18, and not
             // 15.
             if (f == 4) s.getCurrent(0)->setTrackTime(1.0f);
         },
         20,
         {"0 idle start", "4 idle complete", "4 idle end", "4 idle dispose", "4 once start", "18 once event done",
          "18 once complete"}},
        {"event keys across a loop wrap: end key, completion, then the key at 0",
         [](skel::AnimationState& s) { s.setAnimation(0, "events", true); },
         nullptr, 61,
         {"0 events start", "1 events event e0", "15 events event mid", "30 events event end", "30 events complete",
          "30 events event e0", "45 events event mid", "60 events event end", "60 events complete",
          "60 events event e0"}},
        {"state time scale doubles the pace",
         [](skel::AnimationState& s) {
             // At double pace the 0.5 s cycle takes 15 frames.
             s.setTimeScale(2);
             s.setAnimation(0, "loop", true);
         },
         nullptr, 31,
         {"0 loop start", "15 loop complete", "30 loop complete"}},
        {"entry time scale halves the pace",
         [](skel::AnimationState& s) { s.setAnimation(0, "loop", true)->setTimeScale(0.5f); },
         nullptr, 121,
         {"0 loop start", "60 loop complete", "120 loop complete"}},
        {"setAnimation on a busy track: interrupt, end, dispose, then the queue's disposes",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "idle", true);
             s.addAnimation(0, "once", false, 0);
             s.addAnimation(0, "loop", true, 0);
             // The two queued entries never started, so they get a dispose but no interrupt or
             // end. The row runs 0 frames: the calls alone cause these reports.
             s.setAnimation(0, "pose", false);
         },
         nullptr, 0,
         {"0 idle start", "0 idle interrupt", "0 idle end", "0 idle dispose", "0 once dispose", "0 loop dispose",
          "0 pose start"}},
        {"clearTrack: end and dispose, then the queue's disposes",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "idle", true);
             s.addAnimation(0, "once", false, 0);
             // Nothing takes the place of "idle", so no interrupt is reported, unlike with
             // setAnimation.
             s.clearTrack(0);
         },
         nullptr, 5,
         {"0 idle start", "0 idle end", "0 idle dispose", "0 once dispose"}},
        {"events a listener causes join the delivery after those already queued",
         [](skel::AnimationState& s) {
             s.setAnimation(0, "events", true)->setListener([&s](TrackEntry*, EventType type, skel::Event* e) {
                 // By the time "end" is delivered, the completion and the key at 0 of the same
                 // frame are already queued. The start on track 1 has to line up behind them.
                 if (type == EventType::Event && e->getData().getName() == "end") s.setAnimation(1, "pose", false);
             });
         },
         nullptr, 30,
         {"0 events start", "1 events event e0", "15 events event mid", "30 events event end", "30 events complete",
          "30 events event e0", "30 pose start"}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new state, so the logging listener has to be set again and no track is
        // left over from the row before.
        state = std::make_unique<skel::AnimationState>(loaded.data.get());
        state->setListener([this](TrackEntry* entry, EventType type, skel::Event* event) { record(entry, type, event); });
        log.clear();
        frame = 0;
        skel::AnimationState& s = *state;
        // The hook refers to this row's state and case, so it is valid during this pass only.
        beforeFrame = c.before ? std::function<void(int)>([&s, &c](int f) { c.before(s, f); }) : nullptr;
        c.setup(s);
        step(c.frames);
        EXPECT_EQ(log, c.expected);
    }
    // Drops the last hook, which refers to variables of the finished loop.
    beforeFrame = nullptr;
}

TEST_F(AnimationStateTest, LeftoverTimeCarriesIntoTheNextEntry) {
    state->setAnimation(0, "idle", true);
    // Three steps reach 0.3 s, short of the delay. The fourth reaches 0.4 and passes it by 0.05,
    // which is where the new entry begins.
    TrackEntry* next = state->addAnimation(0, "once", false, 0.35f);
    step(3, 0.1f);
    EXPECT_NE(state->getCurrent(0), next);
    step(1, 0.1f);
    ASSERT_EQ(state->getCurrent(0), next);
    EXPECT_NEAR(next->getTrackTime(), 0.05, 1e-6);
}

TEST_F(AnimationStateTest, KeysAtZeroFireOnTheFirstApplyEvenBeforeAnyUpdate) {
    state->setAnimation(0, "events", true);
    state->apply(*skeleton);
    EXPECT_EQ(log, (Lines{"0 events start", "0 events event e0"}));
    // 14 frames make about 0.233 s, just short of the key at 0.25, so a third line could only be a
    // repeat of the key at 0.
    step(14);
    EXPECT_EQ(log.size(), 2u) << "the key at 0 fired once";
}

TEST_F(AnimationStateTest, OneLongStepReportsEverythingItPassesInOrder) {
    state->setAnimation(0, "events", true);
    step(1, 0.2f);
    // This step passes the keys at 0.25 and 0.5, the completion and, after the wrap, the key at 0
    // again.
    step(1, 0.4f); // 0.2 -> 0.6, across the wrap
    // A step of no time stays at the same point and may not report those keys a second time.
    step(1, 0.0f);
    EXPECT_EQ(log, (Lines{"0 events start", "1 events event e0", "2 events event mid", "2 events event end",
                          "2 events complete", "2 events event e0"}));
}

TEST_F(AnimationStateTest, EventsAreDeliveredAfterEveryTrackIsPosed) {
    // The starting values -1 and 99 can't result from a correct run, so the checks below also fail
    // if the listener is never called.
    float seen = -1;
    std::size_t waiting = 99;
    state->setAnimation(0, "events", true)->setListener([&](TrackEntry*, EventType type, skel::Event* e) {
        if (type != EventType::Event || e->getData().getName() != "mid") return;
        seen = rootRotation();
        waiting = state->pendingEventsForTests();
    });
    state->setAnimation(1, "pose", false);
    step(15);
    // Track 1 has posed frame 15 already: 10 + 20 * 0.25.
    EXPECT_NEAR(seen, 15, 1e-3);
    // The event is taken off the queue before its listener runs, so the listener finds nothing
    // waiting.
    EXPECT_EQ(waiting, 0u);
}

TEST_F(AnimationStateTest, ListenerThatSetsANewAnimationAndClearsItself) {
    int calls = 0;
    TrackEntry* once = state->setAnimation(0, "once", false);
    // The listener is attached after setAnimation() has already reported the start, so the entry's
    // own listener does not hear it.
    once->setListener([this, &calls](TrackEntry* entry, EventType type, skel::Event*) {
        ++calls;
        if (type != EventType::Complete) return;
        // This queues interrupt, end and dispose for the entry that is still reporting. The
        // listener is cleared before they are delivered, so just the state's listener hears them.
        state->setAnimation(0, "loop", true);
        entry->setListener(nullptr);
    });
    step(46);
    EXPECT_EQ(calls, 2) << "the event key and the completion, nothing after it cleared itself";
    EXPECT_EQ(log, (Lines{"0 once start", "15 once event done", "15 once complete", "15 once interrupt", "15 once end",
                          "15 once dispose", "15 loop start", "45 loop complete"}));
    EXPECT_EQ(state->getCurrent(0)->getAnimation()->getName(), "loop");
}

TEST_F(AnimationStateTest, ReplacedListenerFinishesItsRunningCall) {
    auto tag = std::make_shared<std::string>("first listener");
    std::vector<std::string> heard;
    TrackEntry* entry = state->setAnimation(0, "events", true);
    entry->setListener([tag, &heard](TrackEntry* e, EventType type, skel::Event*) {
        if (type != EventType::Event) return;
        // Destroys the closure this call runs in, were it not copied first.
        e->setListener([&heard](TrackEntry*, EventType t, skel::Event*) {
            if (t == EventType::Event) heard.push_back("second");
        });
        heard.push_back(*tag);
    });
    // From here on the closure is the sole owner of the text. If replacing the listener destroyed
    // the closure in mid-call, reading the text afterwards would touch freed memory.
    tag.reset();
    step(15);
    // The key at 0 reaches the first listener on frame 1, and the key at 0.25 reaches its
    // replacement on frame 15.
    EXPECT_EQ(heard, (Lines{"first listener", "second"}));
}

TEST_F(AnimationStateTest, StateListenerMayRemoveItselfAndClearTheTrack) {
    int calls = 0;
    // This takes the place of the fixture's logging listener, so the test counts calls and does
    // not read the log.
    state->setListener([this, &calls](TrackEntry*, EventType type, skel::Event*) {
        ++calls;
        if (type == EventType::Complete) {
            // Removing the listener first keeps the end and dispose caused by clearTracks() from
            // being counted.
            state->setListener(nullptr);
            state->clearTracks();
        }
    });
    state->setAnimation(0, "loop", true);
    step(40);
    EXPECT_EQ(calls, 2) << "start and the first completion";
    EXPECT_FALSE(state->getCurrent(0));
}

TEST_F(AnimationStateTest, EntryOutlivesItsDisposeWhileSomeoneHoldsIt) {
    const long before = eng::Ref::liveCountForTests();
    // This reference keeps the entry alive after the track has let go of it. A disposed entry can
    // still be asked for its animation but is no longer current and has no successor.
    eng::RefPtr<TrackEntry> held(state->setAnimation(0, "once", false));
    EXPECT_TRUE(held->isCurrent());
    state->setAnimation(0, "idle", true);
    EXPECT_TRUE(held->isDisposed());
    EXPECT_FALSE(held->isCurrent());
    EXPECT_EQ(held->getAnimation()->getName(), "once");
    EXPECT_FALSE(held->getNext());
    held.reset();
    // Releases that are put off until the pool drains must have happened before live objects are
    // counted.
    eng::AutoreleasePool::drain();
    EXPECT_EQ(eng::Ref::liveCountForTests(), before + 1) << "only the current entry is left";
    // Destroying the state has to release the current entry as well, which brings the count back
    // to where it began.
    state.reset();
    EXPECT_EQ(eng::Ref::liveCountForTests(), before);
}

TEST_F(AnimationStateTest, MissingAnimationLeavesTheTrackAndIsLoggedOnce) {
    TrackEntry* idle = state->setAnimation(0, "idle", true);
    eng::test::LogCapture capture;
    EXPECT_FALSE(state->setAnimation(0, "ghost", true));
    EXPECT_FALSE(state->addAnimation(0, "ghost", true, 0));
    // A negative track is refused as well, even though the animation exists.
    EXPECT_FALSE(state->setAnimation(-1, "idle", true));
    EXPECT_EQ(state->getCurrent(0), idle);
    EXPECT_FALSE(idle->getNext());
    // "ghost" was asked for twice, so the second message must have been suppressed.
    EXPECT_EQ(capture.count("animation not found: ghost"), 1u);
    EXPECT_EQ(log, (Lines{"0 idle start"}));
}

TEST_F(AnimationStateTest, AnimationTimeWrapsWhenLoopingAndClampsOtherwise) {
    TrackEntry* e = state->setAnimation(0, "loop", true);
    // Two whole cycles of 0.5 come off 1.2, leaving 0.2.
    e->setTrackTime(1.2f);
    EXPECT_NEAR(e->getAnimationTime(), 0.2, 1e-6);
    e->setTrackTime(-0.1f);
    EXPECT_NEAR(e->getAnimationTime(), 0.4, 1e-6) << "backwards wraps from the end";
    e->setLoop(false);
    e->setTrackTime(1.2f);
    // Clamping returns the bound itself, so an exact comparison is fine here and for 0 below.
    EXPECT_EQ(e->getAnimationTime(), 0.5f);
    e->setTrackTime(-0.1f);
    EXPECT_EQ(e->getAnimationTime(), 0.0f);
    e->setAnimationStart(0.1f);
    e->setAnimationEnd(0.3f);
    e->setLoop(true);
    // The window from 0.1 to 0.3 is 0.2 long. 0.25 wraps to 0.05, and adding the window's start
    // gives 0.15.
    e->setTrackTime(0.25f);
    EXPECT_NEAR(e->getAnimationTime(), 0.15, 1e-6);
}

TEST_F(AnimationStateTest, LaterTracksWinAndClearingKeepsThePose) {
    state->setAnimation(0, "pose", false);
    state->setAnimation(1, "pose2", false);
    step(30);
    EXPECT_FLOAT_EQ(rootRotation(), 20);
    state->clearTrack(1);
    EXPECT_FLOAT_EQ(rootRotation(), 20) << "clearing leaves the pose";
    step(1);
    // Track 0 kept running underneath, so the next apply shows its value after 31 frames, about
    // 20.33, and not a restart.
    EXPECT_NEAR(rootRotation(), 10 + 20 * 31 / 60.0f, 1e-3);
}

TEST_F(AnimationStateTest, HeldEntryShowsItsFirstFrame) {
    // A rotation found nowhere in the data shows that the value 10 below really comes from
    // applying the held entry.
    skeleton->getRootBone()->setRotation(77);
    state->addAnimation(0, "pose", false, 0.5f);
    step(10);
    EXPECT_FLOAT_EQ(rootRotation(), 10);
    // The delay of 0.5 s lasts 30 frames. After 10 of them the entry is current, but its own time
    // has not begun.
    EXPECT_EQ(state->getCurrent(0)->getTrackTime(), 0.0f);
}

TEST_F(AnimationStateTest, RotateTimelineBuiltAtRunTimeReplacesTheFilesOne) {
    skel::Animation* pose = loaded.data->findAnimation("pose");
    auto& timelines = pose->getTimelines();
    // Going down from the end keeps the indexes still to be visited valid when a timeline is
    // removed.
    for (std::size_t i = timelines.size(); i-- > 0;) {
        if (dynamic_cast<skel::RotateTimeline*>(timelines[i]) && timelines[i]->getPropertyId() == 0) {
            EXPECT_TRUE(pose->removeTimeline(timelines[i]));
        }
    }
    EXPECT_FALSE(pose->hasProperty(0));
    // The new timeline covers property 0, the same one whose timeline was just removed, and has
    // two keys.
    auto* turn = new skel::RotateTimeline(2, 0);
    turn->setFrame(0, 0, 350);
    turn->setFrame(1, 1, 10);
    pose->addTimeline(turn);
    EXPECT_TRUE(pose->hasProperty(0));
    EXPECT_EQ(turn->getLastFrameTime(), 1.0f);

    state->setAnimation(0, "pose", false);
    // One step of 0.5 s lands midway between the two keys.
    step(1, 0.5f);
    // 350 to 10 the short way is +20, so halfway is 360.
    EXPECT_NEAR(std::remainder(rootRotation(), 360.0f), 0, 1e-3);
    // A stepped key holds its value until the next one. At 0.75 s the rotation is therefore back
    // at 350, where blending would give 365.
    turn->setStepped(0, true);
    step(1, 0.25f);
    EXPECT_NEAR(rootRotation(), 350, 1e-3);
}

} // namespace
