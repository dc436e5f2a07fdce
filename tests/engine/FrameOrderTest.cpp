#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "eng/Action.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Node.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"

// Each test counts frames from 1 and asserts the frame of every callback.
namespace {

using eng::Director;

struct Trace {
    std::vector<std::string> events;
    int frame = 0;
    void add(const std::string& what) { events.push_back(std::to_string(frame) + ":" + what); }
};

// A scene whose update and lifecycle are traced; onUpdate runs inside its update.
class TracedScene : public eng::Scene {
public:
    static TracedScene* create(Trace* trace, const std::string& name, bool scheduleInInit = true) {
        auto* s = new (std::nothrow) TracedScene();
        s->_trace = trace;
        s->_label = name;
        s->_scheduleInInit = scheduleInInit;
        if (!s->init()) {
            delete s;
            return nullptr;
        }
        s->autorelease();
        return s;
    }
    bool init() override {
        if (!Scene::init()) return false;
        if (_scheduleInInit) scheduleUpdate();
        return true;
    }
    void onEnter() override {
        Scene::onEnter();
        _trace->add(_label + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        _trace->add(_label + ".enterFinished");
    }
    void onExit() override {
        _trace->add(_label + ".exit");
        Scene::onExit();
    }
    void cleanup() override {
        _trace->add(_label + ".cleanup");
        Scene::cleanup();
    }
    void update(float) override {
        _trace->add(_label + ".update");
        if (onUpdate) onUpdate();
    }
    ~TracedScene() override {
        if (_trace) _trace->add(_label + ".destroyed");
    }

    std::function<void()> onUpdate;

private:
    Trace* _trace = nullptr;
    std::string _label;
    bool _scheduleInInit = true;
};

// Draws nothing, but says when it was visited for drawing.
class DrawProbe : public eng::Node {
public:
    static DrawProbe* create(Trace* trace) {
        auto* n = new (std::nothrow) DrawProbe();
        n->_trace = trace;
        n->autorelease();
        return n;
    }
    void draw(eng::Renderer&, const eng::Mat4&, uint32_t) override { _trace->add("draw"); }

private:
    Trace* _trace = nullptr;
};

// A minimal interval action that reports its steps.
class StepProbe : public eng::ActionInterval {
public:
    static StepProbe* create(Trace* trace, float duration) {
        auto* a = new (std::nothrow) StepProbe();
        a->_trace = trace;
        a->initWithDuration(duration);
        a->autorelease();
        return a;
    }
    StepProbe* clone() const override { return create(_trace, _duration); }
    void update(float t) override {
        lastT = t;
        _trace->add("action");
    }
    float lastT = -1;

private:
    Trace* _trace = nullptr;
};

// Says when the release pool let go of it.
class PoolProbe : public eng::Ref {
public:
    explicit PoolProbe(Trace* t) : _trace(t) {}
    ~PoolProbe() override { _trace->add("pool"); }

private:
    Trace* _trace;
};

class FrameOrderTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }

    void frame() {
        ++trace.frame;
        Director::instance()->runFrame(1 / 60.f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs one frame and returns what happened in it.
    std::vector<std::string> frameEvents() {
        trace.events.clear();
        frame();
        return trace.events;
    }
    std::vector<std::string> eventsContaining(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& e : trace.events) {
            if (e.find(what) != std::string::npos) out.push_back(e);
        }
        return out;
    }
    TracedScene* startScene(const std::string& name = "s") {
        TracedScene* s = TracedScene::create(&trace, name);
        Director::instance()->runFirstScene(s);
        frame();
        trace.events.clear();
        return s;
    }

    Trace trace;
};

TEST_F(FrameOrderTest, OneFrameRunsSwitchQueueUpdatesTimersActionsDrawThenPool) {
    TracedScene* scene = TracedScene::create(&trace, "s");
    scene->addChild(DrawProbe::create(&trace));
    scene->schedule([&](float) { trace.add("timer"); }, "t");
    scene->runAction(StepProbe::create(&trace, 10));
    Director::instance()->runFirstScene(scene);
    Director::instance()->getScheduler()->performInMainThread([&] { trace.add("job"); });
    auto* probe = new PoolProbe(&trace);
    probe->autorelease();
    EXPECT_EQ(frameEvents(), (std::vector<std::string>{"1:s.enter", "1:s.enterFinished", "1:job", "1:s.update",
                                                       "1:timer", "1:action", "1:draw", "1:pool"}));
    EXPECT_EQ(Director::instance()->getFrameCount(), 1u);
}

TEST_F(FrameOrderTest, SceneScheduledInInitGetsItsFirstUpdateInTheFrameItEnters) {
    Director::instance()->runFirstScene(TracedScene::create(&trace, "s"));
    EXPECT_TRUE(trace.events.empty()); // the request alone does nothing
    frames(2);
    EXPECT_EQ(trace.events,
              (std::vector<std::string>{"1:s.enter", "1:s.enterFinished", "1:s.update", "2:s.update"}));
}

struct TimerRow {
    const char* name;
    // Installs the timer on the node; `from` is the frame it is made in (0: before frame 1).
    std::function<void(eng::Node*, Trace*)> install;
    int from;
    // The first calls; an every-frame timer goes on after them.
    std::vector<int> expectedFrames;
    bool endless = false;
};

TEST_F(FrameOrderTest, TimerTable) {
    std::vector<TimerRow> rows = {
        {"scheduleOnce 1 s before the first frame",
         [](eng::Node* n, Trace* t) { n->scheduleOnce([t](float) { t->add("fire"); }, 1.0f, "k"); }, 0, {60}},
        {"scheduleOnce 1 s from an update in frame 5",
         [](eng::Node* n, Trace* t) { n->scheduleOnce([t](float) { t->add("fire"); }, 1.0f, "k"); }, 5, {65}},
        {"scheduleOnce 0 from an update in frame 5",
         [](eng::Node* n, Trace* t) { n->scheduleOnce([t](float) { t->add("fire"); }, 0.0f, "k"); }, 5, {6}},
        {"every 0.5 s, 2 repeats, after 1 s",
         [](eng::Node* n, Trace* t) { n->schedule([t](float) { t->add("fire"); }, 0.5f, 2, 1.0f, "k"); }, 0,
         {60, 90, 120}},
        {"every frame from an update in frame 3",
         [](eng::Node* n, Trace* t) { n->schedule([t](float) { t->add("fire"); }, "k"); }, 3, {4, 5, 6}, true},
    };
    for (const TimerRow& row : rows) {
        SCOPED_TRACE(row.name);
        eng::resetForTests();
        trace = Trace();
        TracedScene* scene = TracedScene::create(&trace, "s");
        if (row.from == 0) {
            row.install(scene, &trace);
        } else {
            int from = row.from;
            const TimerRow* r = &row;
            scene->onUpdate = [&trace = this->trace, scene, from, r] {
                if (trace.frame == from) r->install(scene, &trace);
            };
        }
        Director::instance()->runFirstScene(scene);
        int last = row.expectedFrames.back();
        // Before frame 1 the scene is not running: its timer waits for the scene to enter.
        frames(last + 40);
        std::vector<int> got;
        for (const std::string& e : eventsContaining("fire")) got.push_back(std::stoi(e));
        if (row.endless) got.resize(std::min(got.size(), row.expectedFrames.size()));
        EXPECT_EQ(got, row.expectedFrames);
    }
}

TEST_F(FrameOrderTest, AnUpdateUnschedulingItselfRunsNoMoreAndOthersKeepGoing) {
    TracedScene* scene = startScene();
    auto* other = eng::Node::create();
    scene->addChild(other);
    other->schedule([&](float) { trace.add("other"); }, "o");
    scene->onUpdate = [&] {
        if (trace.frame == 3) scene->unscheduleUpdate();
    };
    frames(4);
    EXPECT_EQ(eventsContaining("update"), (std::vector<std::string>{"2:s.update", "3:s.update"}));
    EXPECT_EQ(eventsContaining("other").size(), 4u);
}

TEST_F(FrameOrderTest, AQueuedJobPostingAJobRunsItInTheNextFrame) {
    startScene();
    eng::Scheduler* sched = Director::instance()->getScheduler();
    sched->performInMainThread([&] {
        trace.add("first");
        sched->performInMainThread([&] { trace.add("second"); });
    });
    frames(3);
    EXPECT_EQ(eventsContaining("first"), (std::vector<std::string>{"2:first"}));
    EXPECT_EQ(eventsContaining("second"), (std::vector<std::string>{"3:second"}));
}

TEST_F(FrameOrderTest, WorkPostedFromAnUpdateRunsAtTheStartOfTheNextFrame) {
    TracedScene* scene = startScene();
    scene->onUpdate = [&] {
        if (trace.frame == 2) Director::instance()->getScheduler()->performInMainThread([&] { trace.add("job"); });
    };
    frames(2);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"2:s.update", "3:job", "3:s.update"}));
}

TEST_F(FrameOrderTest, DirectSceneSwitchEntersInTheNextFrameAndUpdatesThere) {
    TracedScene* first = startScene("a");
    eng::WeakRef<TracedScene> firstAlive(first);
    TracedScene* next = TracedScene::create(&trace, "b");
    bool flagSetAfterRequest = false;
    first->onUpdate = [&] {
        if (trace.frame != 2) return;
        Director::instance()->replaceScene(next);
        // Set after the request returns: still honoured, as the switch waits for the next frame.
        next->onUpdate = [&] { flagSetAfterRequest = true; };
    };
    frames(2);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"2:a.update", "3:a.exit", "3:a.cleanup", "3:a.destroyed",
                                                      "3:b.enter", "3:b.enterFinished", "3:b.update"}));
    EXPECT_TRUE(flagSetAfterRequest);
    EXPECT_FALSE(firstAlive);
    EXPECT_EQ(Director::instance()->getRunningScene(), next);
}

TEST_F(FrameOrderTest, SeveralRequestsInOneFrameTheLastWinsAndTheOthersNeverEnter) {
    startScene("a");
    long before = eng::Ref::liveCountForTests();
    Director::instance()->replaceScene(TracedScene::create(&trace, "b"));
    Director::instance()->replaceScene(TracedScene::create(&trace, "c"));
    TracedScene* last = TracedScene::create(&trace, "d");
    Director::instance()->replaceScene(last);
    frame();
    EXPECT_EQ(eventsContaining("enter"), (std::vector<std::string>{"2:d.enter", "2:d.enterFinished"}));
    for (const char* name : {"b.", "c."}) {
        auto got = eventsContaining(name);
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_NE(got[0].find("destroyed"), std::string::npos);
    }
    EXPECT_EQ(Director::instance()->getRunningScene(), last);
    // a (and its camera) replaced by d; b and c gone.
    EXPECT_EQ(eng::Ref::liveCountForTests(), before);
}

TEST_F(FrameOrderTest, StopDrawingRunsNothingButTheClock) {
    TracedScene* scene = startScene();
    scene->addChild(DrawProbe::create(&trace));
    scene->schedule([&](float) { trace.add("timer"); }, "t");
    scene->runAction(StepProbe::create(&trace, 10));
    Director::instance()->getScheduler()->performInMainThread([&] { trace.add("job"); });
    Director::instance()->replaceScene(TracedScene::create(&trace, "next"));

    auto manual = std::make_shared<eng::ManualClock>();
    eng::setClock(manual);
    double wallBefore = manual->wallSeconds();
    uint64_t countBefore = Director::instance()->getFrameCount();

    Director::instance()->stopDrawing();
    frames(5);
    EXPECT_TRUE(trace.events.empty());
    EXPECT_EQ(Director::instance()->getFrameCount(), countBefore);
    EXPECT_EQ(Director::instance()->getRunningScene(), scene);
    EXPECT_NEAR(manual->wallSeconds() - wallBefore, 5 / 60.0, 1e-6);

    Director::instance()->startDrawing();
    frame();
    EXPECT_FALSE(eventsContaining("job").empty());
    EXPECT_FALSE(eventsContaining("next.enter").empty());
}

TEST_F(FrameOrderTest, TimeScaleSlowsActionsToo) {
    TracedScene* scene = startScene();
    StepProbe* action = StepProbe::create(&trace, 1.0f);
    scene->runAction(action);
    action->retain();
    Director::instance()->getScheduler()->setTimeScale(0.5f);
    frames(60);
    EXPECT_NEAR(action->getElapsed(), 0.5, 1e-4);
    EXPECT_NEAR(action->lastT, 0.5f, 1e-4);
    action->release();
}

TEST_F(FrameOrderTest, RunForCoversWholeFramesAndRunFramesUsesTheInterval) {
    startScene();
    trace.events.clear();
    Director* d = Director::instance();
    uint64_t start = d->getFrameCount();
    d->runFor(1.0);
    EXPECT_EQ(d->getFrameCount() - start, 60u);
    d->runFor(0.01);
    EXPECT_EQ(d->getFrameCount() - start, 61u);
    d->setFrameInterval(0.5);
    d->runFrames(3);
    EXPECT_EQ(d->getFrameCount() - start, 64u);
    EXPECT_FLOAT_EQ(d->getDeltaTime(), 0.5f);
    d->setFrameInterval(-1); // refused
    EXPECT_DOUBLE_EQ(d->getFrameInterval(), 0.5);
}

} // namespace
