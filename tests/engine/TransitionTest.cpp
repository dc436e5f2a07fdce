/*
 * Runs scene transitions against the real Director and checks them frame by frame. The fixture
 * points the global g_events at its own vector, starts scene A and runs frame 0, so a transition
 * requested in a test begins in frame 1. Probe scenes write their lifecycle calls with the frame
 * number into that vector, and the tests compare it, the running scene or the last frame's draw
 * commands. Resetting the engine ends the scenes and logs too, so it has to happen while the
 * vector is still reachable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Transition.h"

namespace {

using eng::Director;
using eng::Scene;

// Set from SetUp to TearDown and null otherwise, so a probe that gets a call outside a test does
// not write into a destroyed vector.
std::vector<std::string>* g_events = nullptr;

// Logs every lifecycle call as "name:call@frame", and counts its updates.
class Probe : public Scene {
public:
    // The probe is autoreleased: a test that needs it after the engine lets go must hold its own
    // reference, as CallbacksComeInOrder does.
    static Probe* make(const std::string& name) {
        auto* p = new (std::nothrow) Probe();
        if (!p || !p->init()) return nullptr;
        p->_probeName = name;
        p->scheduleUpdate();
        p->autorelease();
        return p;
    }
    void onEnter() override {
        Scene::onEnter();
        log("enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log("enterFinished");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        log("exitStart");
    }
    void onExit() override {
        log("exit");
        Scene::onExit();
    }
    void cleanup() override {
        log("cleanup");
        Scene::cleanup();
    }
    void update(float) override { ++updates; }

    int updates = 0;

private:
    void log(const char* what) {
        if (g_events) {
            g_events->push_back(_probeName + ":" + what + "@" + std::to_string(Director::instance()->getFrameCount()));
        }
    }
    std::string _probeName;
};

class TransitionTest : public ::testing::Test {
protected:
    // Table-driven tests also call this by hand for each case, so it must work on a used engine.
    // The list is cleared last, which drops the exits caused by the reset along with A's own enter
    // calls.
    void SetUp() override {
        eng::resetForTests();
        g_events = &events;
        a = Probe::make("A");
        Director::instance()->runFirstScene(a);
        Director::instance()->runFrame(1 / 60.f); // frame 0
        events.clear();
    }
    void TearDown() override {
        // The reset makes live scenes log their exits, so the global may be cleared only after it.
        eng::resetForTests();
        g_events = nullptr;
    }

    // Runs frames until the probe's enter-finished shows up; its frame, or -1.
    long framesUntilFinished(const std::string& name, int limit) {
        // The trailing @ puts the number right after the key: "B:enterFinished@60" yields 60. The
        // whole list is searched after each frame, so an entry logged before the call is found as
        // well.
        const std::string key = name + ":enterFinished@";
        for (int i = 0; i < limit; ++i) {
            Director::instance()->runFrame(1 / 60.f);
            for (const std::string& e : events) {
                if (e.rfind(key, 0) == 0) return std::stol(e.substr(key.size()));
            }
        }
        return -1;
    }

    std::vector<std::string> events;
    Probe* a = nullptr;
};

TEST_F(TransitionTest, EnterFinishedArrivesOnItsExactFrame) {
    struct Case {
        const char* name;
        float duration;
        bool fade;
        long nthFrame; // counting the switch frame as the first
    };
    // The expected count is the duration times 60, so 0.3 s gives 18, with a minimum of one: a
    // zero duration still needs a frame to switch.
    const std::vector<Case> cases = {
        {"plain 1 s", 1.0f, false, 60},
        {"fade 1 s", 1.0f, true, 60},
        {"plain 0.5 s", 0.5f, false, 30},
        {"fade one frame", 1 / 60.f, true, 1},
        {"plain zero", 0.0f, false, 1},
        {"fade 0.3 s", 0.3f, true, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case destroyed A, so each one starts on a fresh engine. The framework's own
        // SetUp and TearDown still run around the loop.
        SetUp();
        eng::WeakRef<Scene> oldScene(a);
        Probe* b = Probe::make("B");
        eng::TransitionScene* t = c.fade ? static_cast<eng::TransitionScene*>(eng::TransitionFade::create(c.duration, b))
                                         : eng::TransitionPlain::create(c.duration, b);
        ASSERT_NE(t, nullptr);
        Director::instance()->replaceScene(t);
        const long switchFrame = static_cast<long>(Director::instance()->getFrameCount());
        // Until the end the transition is the running scene and the incoming one updates each frame.
        for (long n = 1; n < c.nthFrame; ++n) {
            Director::instance()->runFrame(1 / 60.f);
            ASSERT_EQ(Director::instance()->getRunningScene(), t) << n;
            ASSERT_EQ(b->updates, n);
            ASSERT_FALSE(b->hasEnterTransitionFinished());
        }
        // With a limit of one frame this is strict: a late notification gives -1. A 60-frame case
        // that switches in frame 1 has to finish in frame 60.
        EXPECT_EQ(framesUntilFinished("B", 1), switchFrame + c.nthFrame - 1);
        EXPECT_EQ(Director::instance()->getRunningScene(), b);
        EXPECT_EQ(b->updates, c.nthFrame);
        // The outgoing scene is gone after the frame; the notification never repeats.
        EXPECT_EQ(oldScene.get(), nullptr);
        // Longer than the longest case, so a second notification would show up in the count.
        Director::instance()->runFrames(70);
        long finished = 0;
        for (const std::string& e : events) finished += e.rfind("B:enterFinished@", 0) == 0 ? 1 : 0;
        EXPECT_EQ(finished, 1);
        TearDown();
    }
}

TEST_F(TransitionTest, CallbacksComeInOrder) {
    // Without this reference A would be destroyed after its cleanup, and its update count could
    // not be read at the end.
    eng::RefPtr<Probe> keepA(a);
    Probe* b = Probe::make("B");
    Director::instance()->replaceScene(eng::TransitionFade::create(0.05f, b)); // three frames
    // One frame more than the transition takes, so a late or doubled call would appear as @4.
    Director::instance()->runFrames(4);
    const std::vector<std::string> want = {
        "A:exitStart@1", "B:enter@1", "A:exit@3", "A:cleanup@3", "B:enterFinished@3",
    };
    EXPECT_EQ(events, want);
    // The outgoing scene keeps updating until its exit: frame 0 and the three transition frames.
    EXPECT_EQ(a->updates, 4);
}

// The second request comes when a one-second transition is two frames old. In frame 3 A and B
// first get their finishing calls, as if the time had run out, and then C is started. B gets
// exitStart if C arrives by a transition, but goes straight to its exit if C replaces it directly.
TEST_F(TransitionTest, RequestDuringTransitionCompletesItFirst) {
    struct Case {
        const char* name;
        bool nextIsTransition;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"direct",
         false,
         {"A:exitStart@1", "B:enter@1", "A:exit@3", "A:cleanup@3", "B:enterFinished@3", "B:exit@3", "B:cleanup@3",
          "C:enter@3", "C:enterFinished@3"}},
        {"another transition",
         true,
         {"A:exitStart@1", "B:enter@1", "A:exit@3", "A:cleanup@3", "B:enterFinished@3", "B:exitStart@3",
          "C:enter@3", "B:exit@4", "B:cleanup@4", "C:enterFinished@4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Probe* b = Probe::make("B");
        Director::instance()->replaceScene(eng::TransitionPlain::create(1.0f, b));
        Director::instance()->runFrames(2); // frames 1 and 2, mid-transition
        Probe* next = Probe::make("C");
        Director::instance()->replaceScene(c.nextIsTransition
                                               ? static_cast<Scene*>(eng::TransitionPlain::create(2 / 60.f, next))
                                               : next);
        Director::instance()->runFrames(2);
        EXPECT_EQ(events, c.want);
        EXPECT_EQ(Director::instance()->getRunningScene(), next);
        TearDown();
    }
}

TEST_F(TransitionTest, FadeShowsOutgoingThenIncomingUnderTheColour) {
    auto* red = eng::LayerColor::create(eng::Color4B::Red);
    red->setName("old");
    a->addChild(red);
    Probe* b = Probe::make("B");
    auto* blue = eng::LayerColor::create(eng::Color4B::Blue);
    blue->setName("new");
    b->addChild(blue);
    Director::instance()->replaceScene(eng::TransitionFade::create(1.0f, b, eng::Color3B::White));

    std::vector<int> opacity;
    std::vector<std::string> shown;
    // Stops one frame short of the full 60, because the colour layer is already gone in the last
    // one.
    for (int n = 1; n <= 59; ++n) {
        Director::instance()->runFrame(1 / 60.f);
        const eng::FrameRecord& frame = Director::instance()->getRenderer()->lastFrame();
        auto fade = frame.find([](const eng::DrawCommand& d) { return d.nodeName == "transition-fade"; });
        auto old = frame.find([](const eng::DrawCommand& d) { return d.nodeName == "old"; });
        auto in = frame.find([](const eng::DrawCommand& d) { return d.nodeName == "new"; });
        // Fatal on purpose, since the lines below index into these vectors.
        ASSERT_EQ(fade.size(), 1u) << n;
        ASSERT_EQ(old.size() + in.size(), 1u) << n;
        // The colour layer is drawn over the scene.
        EXPECT_GT(fade[0]->visitIndex, (old.empty() ? in : old)[0]->visitIndex);
        EXPECT_EQ(fade[0]->color, eng::Color3B::White);
        opacity.push_back(fade[0]->opacity);
        shown.push_back(old.empty() ? "new" : "old");
    }
    // 0 -> 255 over the first half, back to 0 over the second; the scene flips at half time.
    EXPECT_NEAR(opacity[0], 9, 1);
    EXPECT_EQ(opacity[29], 255);
    EXPECT_NEAR(opacity[58], 9, 1);
    for (int i = 1; i < 59; ++i) {
        if (i < 30) {
            EXPECT_GT(opacity[i], opacity[i - 1]) << i;
        } else {
            EXPECT_LT(opacity[i], opacity[i - 1]) << i;
        }
        // Frame 30 already draws the incoming scene, so the swap is hidden behind a fully opaque
        // layer.
        EXPECT_EQ(shown[i], i < 29 ? "old" : "new") << i;
    }
    Director::instance()->runFrame(1 / 60.f);
    const eng::FrameRecord& after = Director::instance()->getRenderer()->lastFrame();
    EXPECT_TRUE(after.find([](const eng::DrawCommand& d) { return d.nodeName == "transition-fade"; }).empty());
    EXPECT_EQ(after.find([](const eng::DrawCommand& d) { return d.nodeName == "new"; }).size(), 1u);
}

TEST_F(TransitionTest, RefusedTransitions) {
    eng::test::LogCapture log;
    Probe* b = Probe::make("B");
    // A null target, a negative or NaN duration and a transition as target are turned down by
    // create() itself, with a null result.
    EXPECT_EQ(eng::TransitionPlain::create(1.0f, nullptr), nullptr);
    EXPECT_EQ(eng::TransitionFade::create(-1.0f, b), nullptr);
    EXPECT_EQ(eng::TransitionFade::create(std::numeric_limits<float>::quiet_NaN(), b), nullptr);
    EXPECT_EQ(eng::TransitionPlain::create(1.0f, eng::TransitionPlain::create(1.0f, b)), nullptr);

    // Into the scene that is already running: nothing happens to it.
    Director::instance()->replaceScene(eng::TransitionFade::create(1.0f, a));
    Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(Director::instance()->getRunningScene(), a);
    EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
    EXPECT_TRUE(log.contains("transition into the running scene"));
}

TEST_F(TransitionTest, ResetMidTransitionEndsBothScenes) {
    Probe* b = Probe::make("B");
    eng::WeakRef<Scene> in(b);
    eng::WeakRef<Scene> out(a);
    Director::instance()->replaceScene(eng::TransitionFade::create(1.0f, b));
    Director::instance()->runFrames(3);
    // Called in the test body while g_events is still set, so the exits it causes can be checked
    // below.
    eng::resetForTests();
    EXPECT_EQ(in.get(), nullptr);
    EXPECT_EQ(out.get(), nullptr);
    // Both had their exits before they went.
    auto has = [&](const std::string& prefix) {
        return std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("A:exit@"));
    EXPECT_TRUE(has("B:exit@"));
    EXPECT_TRUE(has("B:cleanup@"));
}

} // namespace
