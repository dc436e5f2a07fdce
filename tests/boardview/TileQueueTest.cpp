/*
 * Checks the request queue of TileSprite: order, delays, merging, locking, pausing, cleanup, and
 * the promise that each request calls back once even if its view leaves. ProbeTile overrides the
 * hooks of the queue and counts the calls, while a CallLog notes the frame of each callback. The
 * tests queue requests through show(), bomb() or broken(), step frames, and compare the counts.
 * Two tests use a bare request without a view, for merging and for the setters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/MessageBox.h"
#include "support/TileKit.h"

namespace {

using State = TileSprite::State;
using testsupport::CallLog;

// A plain view that notes its hooks and may merge requests of one state.
class ProbeTile : public TileSprite {
public:
    // The merging flag is set before initTile() runs, and the result of initTile() is what
    // finishCreate is given to judge the creation by.
    static ProbeTile* create(bool merging = false) {
        return eng::finishCreate(new ProbeTile(), [&](ProbeTile* t) {
            t->merging = merging;
            return t->initTile(TileConst(121), AnimalColorNone, {});
        });
    }
    using TileSprite::playAnimation;

    // Goes up once per play, not once per request: a request with three plays adds 3.
    int began = 0;
    int mergeAsked = 0;
    // Can already be above zero after creation, so tests compare it with an earlier reading.
    int stands = 0;
    bool merging = false;

protected:
    void onAnimationBegan(Animation& front) override {
        (void)front;
        ++began;
    }
    // Returning true means the last queued request has taken this one in; false lets it be queued
    // on its own. Reading the back of the queue needs a queue that is not empty, which is why the
    // hook may be asked only while something is queued.
    bool mergeAnimation(Animation& request) override {
        ++mergeAsked;
        if (!merging || _animations.back().state != request.state) return false;
        _animations.back().merge(request);
        return true;
    }
    void standAnimation() override { ++stands; }
};

class TileQueueTest : public testsupport::TileTest {
protected:
    // The scene holds the view, so the plain pointer is good only as long as the view stays there
    // or a RefPtr is kept.
    ProbeTile* probe(bool merging = false) {
        ProbeTile* t = ProbeTile::create(merging);
        scene->addChild(t);
        return t;
    }
    CallLog log{frameNo};
};

// Each request: a delay, plays and whether it is the view's last; the frame
// window its callback must come in, counted from the frame of queueing.
struct TimingCase {
    const char* name;
    // A delay of -1 means the request is queued at once.
    std::vector<float> delays;
    std::vector<int> times;
    // An undelayed request on an idle view begins inside the call that queues it, giving 1; a
    // delayed one has not begun, giving 0.
    int firstBegan; // hooks seen right after queueing
    std::vector<std::pair<int, int>> windows;
};

TEST_F(TileQueueTest, RequestsPlayInOrderAndEachCallsBackOnce) {
    // Half a second is 30 frames, so that window is 30 to 34. In a row, each request starts after
    // the one before has finished, so the windows move on: 1 to 3, 2 to 5, 3 to 7.
    const std::vector<TimingCase> cases = {
        {"one", {-1}, {1}, 1, {{1, 3}}},
        {"three in a row start one after the other", {-1, -1, -1}, {1, 1, 1}, 1, {{1, 3}, {2, 5}, {3, 7}}},
        {"three plays, one callback", {-1}, {3}, 1, {{3, 7}}},
        {"half a second late", {0.5f}, {1}, 0, {{30, 34}}},
        {"a late one waits for nothing queued", {-1, 0.5f}, {1, 1}, 1, {{1, 3}, {30, 34}}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeTile* t = probe();
        const int start = frameNo;
        for (size_t i = 0; i < c.delays.size(); ++i) {
            t->show(TileSprite::Animation().setDelay(c.delays[i]).setTimes(c.times[i]).setCallback(
                log.note(std::string(c.name) + std::to_string(i))));
        }
        EXPECT_EQ(t->began, c.firstBegan);
        step(60);
        for (size_t i = 0; i < c.windows.size(); ++i) {
            const std::string name = std::string(c.name) + std::to_string(i);
            EXPECT_EQ(log.count(name), 1) << name;
            EXPECT_GE(log.at(name) - start, c.windows[i].first) << name;
            EXPECT_LE(log.at(name) - start, c.windows[i].second) << name;
        }
        int plays = 0;
        for (int n : c.times) plays += n;
        // With three plays and one callback this must be 3, while the callback was counted once
        // above.
        EXPECT_EQ(t->began, plays);
        EXPECT_TRUE(t->animations().empty());
        // The last state returns to 0 when the queue has run empty.
        EXPECT_EQ(t->getLastState(), 0);
        t->removeFromParent();
    }
}

TEST_F(TileQueueTest, ACallbackGetsTheStateAndADelayedRequestArrivesUndelayed) {
    ProbeTile* t = probe();
    int state = -1;
    t->bomb(TileSprite::Animation().setDelay(0.5f).setCallback([&](int32_t s, int32_t) { state = s; }));
    // A delayed request is held apart from the queue and counted by delayedCount() until its time
    // comes.
    EXPECT_TRUE(t->animations().empty());
    EXPECT_EQ(t->delayedCount(), 1u);
    stepSeconds(0.5f);
    ASSERT_EQ(t->animations().size(), 1u);
    // By now the wait is over, so the request must not carry a delay any longer.
    EXPECT_LE(t->animations().front().getDelay(), 0.f);
    step(5);
    EXPECT_EQ(state, State::Bomb);
}

TEST_F(TileQueueTest, MergingIsAskedOnlyWhileRequestsAreQueued) {
    ProbeTile* t = probe(true);
    t->show(TileSprite::Animation().setCallback(log.note("a")));
    // The first request finds an empty queue and has nothing to merge into, so the hook is not
    // asked.
    EXPECT_EQ(t->mergeAsked, 0);
    t->show(TileSprite::Animation().setTimes(2).setCallback(log.note("b")));
    EXPECT_EQ(t->mergeAsked, 1);
    ASSERT_EQ(t->animations().size(), 1u);
    step(30);
    EXPECT_EQ(log.count("a"), 1);
    EXPECT_EQ(log.count("b"), 1);
    // One play of the first request and two of the merged one make 3, though the queue held a
    // single entry.
    EXPECT_EQ(t->began, 3);
}

TEST(TileRequestTest, MergeAddsPlaysCallbacksAndCleanup) {
    std::vector<std::string> order;
    TileSprite::Animation receiver;
    receiver.setTimes(1).setCleanup(true).setCallback([&] { order.push_back("receiver"); });
    TileSprite::Animation other;
    other.setTimes(2).setCleanup(false).setCallback([&] { order.push_back("other"); });
    receiver.merge(other);
    EXPECT_EQ(receiver.getTimes(), 3);
    // The receiver's cleanup survives merging with a request that does not ask for it.
    EXPECT_TRUE(receiver.getCleanup());
    receiver.runCallback();
    // The second run adds nothing: the merged callbacks are spent after the first, in the order
    // receiver, then other.
    receiver.runCallback();
    EXPECT_EQ(order, (std::vector<std::string>{"receiver", "other"}));
}

TEST(TileRequestTest, SettersOfCoordinatesAndCallbacks) {
    TileSprite::Animation a;
    a.setCoord(std::vector<IntCoord>{});
    EXPECT_TRUE(a.getCoord().empty());
    // A flat list is read in pairs of row and column, so four numbers make two cells.
    a.setCoord({1, 2, 3, 4});
    EXPECT_EQ(a.coord(0), IntCoord({1, 2}));
    EXPECT_EQ(a.coord(1), IntCoord({3, 4}));
    // Three numbers make one whole pair. The 7 has no partner, so the second cell keeps its
    // earlier value of 3, 4.
    a.setCoord({5, 6, 7});
    EXPECT_EQ(a.coord(0), IntCoord({5, 6}));
    EXPECT_EQ(a.coord(1), IntCoord({3, 4}));
    int first = 0, replaced = 0;
    // Setting a callback replaces the one before it, and an empty function in between leaves
    // nothing behind, so just the last is counted.
    a.setCallback([&] { ++first; }).setCallback(std::function<void()>()).setCallback([&] { ++replaced; });
    EXPECT_EQ(a.callbackCount(), 1u);
    a(0);
    // Three calls give two runs. A spent callback does not normally run again, and the flag on
    // this call is what allows the one extra run.
    a(0, true);
    a(0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(replaced, 2);
}

TEST_F(TileQueueTest, LockAndPauseHoldTheChainUntilReleased) {
    ProbeTile* t = probe();
    t->lockAnimation();
    t->show(TileSprite::Animation().setCallback(log.note("locked")));
    step(10);
    EXPECT_EQ(t->began, 0);
    // Unlocking starts the waiting request by itself; no new request is needed to set the chain
    // going.
    t->unlockAnimation();
    step(10);
    EXPECT_EQ(log.count("locked"), 1);

    // Locked while a request plays: its completion leaves the locked state.
    t->show(TileSprite::Animation().setCallback(log.note("first")));
    t->show(TileSprite::Animation().setCallback(log.note("second")));
    // The lock does not cut off the request that is playing. The first one finishes and calls
    // back, and the second waits for the unlock.
    t->lockAnimation();
    step(10);
    EXPECT_EQ(log.count("first"), 1);
    EXPECT_EQ(log.count("second"), 0);
    EXPECT_EQ(t->getLastState(), State::Locked);
    t->unlockAnimation();
    step(10);
    EXPECT_EQ(log.count("second"), 1);

    t->pauseAnimation();
    t->show(TileSprite::Animation().setCallback(log.note("paused")));
    step(10);
    // Still 3 from the requests before: the paused view has queued the new one without beginning
    // it.
    EXPECT_EQ(t->began, 3);
    t->resumeAnimation();
    // A quick pause and resume does not play a request twice over.
    t->pauseAnimation();
    t->resumeAnimation();
    step(10);
    EXPECT_EQ(log.count("paused"), 1);
    // The fourth play is the paused request. A fifth would mean that resuming twice had started it
    // over.
    EXPECT_EQ(t->began, 4);
}

TEST_F(TileQueueTest, CleanupRemovesTheViewOnlyWhenNothingIsLeftForIt) {
    // Keeps the view alive after cleanup has taken it off the scene, so the callback and the test
    // can still use it.
    eng::RefPtr<ProbeTile> t(probe());
    t->show(TileSprite::Animation().setCleanup(true).setCallback(log.note("early")));
    t->show(TileSprite::Animation().setCallback(log.note("last")));
    step(10);
    EXPECT_EQ(log.count("early"), 1);
    // The first request asked for cleanup, but another was waiting behind it and that one did not
    // ask, so the view stays.
    EXPECT_EQ(t->getParent(), scene);

    // A callback that queues more keeps the view for it.
    t->show(TileSprite::Animation().setCleanup(true).setCallback([&] {
        t->show(TileSprite::Animation().setDelay(0.2f).setCleanup(true).setCallback(log.note("again")));
    }));
    step(4);
    // Nothing is queued here, yet a request with a delay of 0.2 s is pending. That must hold the
    // view back, or the request would lose its view.
    EXPECT_EQ(t->getParent(), scene);
    // Twenty frames pass the 12 frames of the delay, after which the view may go.
    step(20);
    EXPECT_EQ(log.count("again"), 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(TileQueueTest, ALastRequestRestoresTheStandLookUnlessAskedNot) {
    ProbeTile* t = probe();
    // Read first, so that stands made during creation do not count.
    const int stands = t->stands;
    t->show(TileSprite::Animation().setReset(false));
    step(5);
    EXPECT_EQ(t->stands, stands);
    t->show();
    step(5);
    EXPECT_EQ(t->stands, stands + 1);
}

// How a view leaves while it holds requests: every one calls back once.
TEST_F(TileQueueTest, AViewThatLeavesCompletesWhatItHeld) {
    struct Case {
        const char* name;
        std::function<void(ProbeTile*)> leave;
    };
    // The view can be taken off directly or go along with its parent; both ways must complete its
    // requests.
    const std::vector<Case> cases = {
        {"removed", [](ProbeTile* t) { t->removeFromParent(); }},
        {"with its parent", [](ProbeTile* t) { t->getParent()->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::RefPtr<eng::Node> holder(eng::Node::create());
        scene->addChild(holder.get());
        eng::RefPtr<ProbeTile> t(ProbeTile::create());
        holder->addChild(t.get());
        // An explosion plays through the tile player.
        t->broken(TileSprite::Animation().setCallback(log.note(std::string(c.name) + "playing")));
        step(3);
        // Makes sure the view leaves in the middle of a play, with one request playing, one queued
        // and one delayed.
        ASSERT_TRUE(t->isPlaying());
        t->show(TileSprite::Animation().setCallback(log.note(std::string(c.name) + "queued")));
        t->show(TileSprite::Animation().setDelay(1.f).setCallback(log.note(std::string(c.name) + "delayed")));
        c.leave(t.get());
        // Ninety frames go past the 60 of the delayed request, so a timer left behind would show
        // up as a second callback.
        step(90);
        for (const char* which : {"playing", "queued", "delayed"}) {
            EXPECT_EQ(log.count(std::string(c.name) + which), 1) << which;
        }
        EXPECT_TRUE(t->animations().empty());
        // A request for a view that has left calls back at once.
        t->show(TileSprite::Animation().setCallback(log.note(std::string(c.name) + "late")));
        EXPECT_EQ(log.count(std::string(c.name) + "late"), 1);
        holder->removeFromParent();
    }
}

TEST_F(TileQueueTest, CallbacksMayRemoveOrReplaceTheirView) {
    ProbeTile* t = probe();
    ProbeTile* replacement = nullptr;
    // The callback removes the view that is running it, while another request still waits. The
    // queue has to survive this and still complete the second request.
    t->show(TileSprite::Animation().setCallback([&] {
        replacement = probe();
        t->removeFromParent();
    }));
    t->show(TileSprite::Animation().setCallback(log.note("after")));
    step(10);
    EXPECT_EQ(log.count("after"), 1);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    // The old view is gone and the one made inside the callback is the only child left.
    EXPECT_EQ(scene->getChildren()[0], replacement);
}

TEST_F(TileQueueTest, AnEmptyQueueIsLoggedAndLeftAlone) {
    ProbeTile* t = probe();
    // Playing with nothing queued must do nothing and must not open a message box.
    t->playAnimation();
    EXPECT_TRUE(t->animations().empty());
    EXPECT_TRUE(eng::test::messageBoxes().empty());
}

TEST_F(TileQueueTest, DelayedAndPostedPlaysRunTheFront) {
    ProbeTile* t = probe();
    t->pauseAnimation();
    t->show(TileSprite::Animation().setCallback(log.note("a")));
    int before = 0;
    // The delay of 0.1 s is 6 frames: nothing after 3, done after 8. The view is never resumed, so
    // this also shows that the delayed play starts the front request of a paused view, after
    // running the given function.
    t->delayPlayAnimation([&] { ++before; }, 0.1f);
    step(3);
    EXPECT_EQ(t->began, 0);
    step(5);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(t->began, 1);
    t->performPlayAnimation();
    step(3);
    // Asking for the front to be played again must not lead to a second callback for the same
    // request.
    EXPECT_EQ(log.count("a"), 1);
}

} // namespace
