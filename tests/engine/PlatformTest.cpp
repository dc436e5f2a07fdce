/*
 * Plays the part of the host platform, calling the static Platform functions for the surface,
 * frames, background and foreground, and checks what reaches the application delegate and the
 * Director. A recording delegate notes its callbacks in order, so a test can compare a whole call
 * sequence at once. Engine state is global and outlives a test, so the fixture resets it on both
 * sides of a case, and one test examines that reset itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/EventDispatcher.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Platform.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"

namespace {

using eng::Director;
using eng::Platform;

// Constructing one is enough to register it: no test hands the object to Platform, which reaches
// it through Application::instance(). It must therefore stay in scope for as long as the test
// drives the platform.
class RecordingApp : public eng::Application {
public:
    explicit RecordingApp(bool launchResult = true) : _launchResult(launchResult) {}
    bool onLaunch() override {
        calls.push_back("launch");
        // Platform::runFrame takes no delta, so this interval is what the test reads back as the
        // delta time.
        Director::instance()->setFrameInterval(1 / 30.0);
        Director::instance()->runFirstScene(eng::Scene::create());
        // The scene has been started by now even when the result is false, so a failed launch is
        // signalled by the return value alone.
        return _launchResult;
    }
    void onEnterBackground() override {
        calls.push_back("background");
        // Pairs with startDrawing in onEnterForeground; frames run between the two are expected
        // not to count.
        Director::instance()->stopDrawing();
    }
    void onEnterForeground() override {
        calls.push_back("foreground");
        Director::instance()->startDrawing();
    }
    void configureSurface() override { calls.push_back("surface"); }
    std::vector<std::string> calls;

private:
    bool _launchResult;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

TEST_F(PlatformTest, TheLastApplicationConstructedIsTheInstanceUntilItDies) {
    EXPECT_EQ(eng::Application::instance(), nullptr);
    {
        RecordingApp first;
        EXPECT_EQ(eng::Application::instance(), &first);
        {
            // Takes the instance over from first. When it dies the instance becomes null although
            // first is still alive, and the later death of first must leave it null too.
            RecordingApp second;
            EXPECT_EQ(eng::Application::instance(), &second);
        }
        // The older one is not brought back: the game recreates its delegate.
        EXPECT_EQ(eng::Application::instance(), nullptr);
    }
    EXPECT_EQ(eng::Application::instance(), nullptr);
}

TEST_F(PlatformTest, SurfaceCreatedConfiguresThenLaunchesAndFramesUseTheGamesInterval) {
    RecordingApp app;
    EXPECT_TRUE(Platform::surfaceCreated());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"surface", "launch"}));
    Platform::runFrame();
    EXPECT_NE(Director::instance()->getRunningScene(), nullptr);
    EXPECT_FLOAT_EQ(Director::instance()->getDeltaTime(), 1 / 30.f);

    Platform::enterBackground();
    // Read after the switch to the background, so the next frame must leave it unchanged and the
    // one after the return must add exactly one.
    uint64_t frames = Director::instance()->getFrameCount();
    Platform::runFrame();
    EXPECT_EQ(Director::instance()->getFrameCount(), frames);
    Platform::enterForeground();
    Platform::runFrame();
    EXPECT_EQ(Director::instance()->getFrameCount(), frames + 1);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"surface", "launch", "background", "foreground"}));
}

TEST_F(PlatformTest, AFailedLaunchOrNoApplicationReportsFalse) {
    {
        // No application exists in this block, so both the false result and the logged reason come
        // from the missing delegate, not from a failed onLaunch.
        eng::test::LogCapture log;
        EXPECT_FALSE(Platform::surfaceCreated());
        EXPECT_TRUE(log.contains("without an application"));
    }
    RecordingApp app(false);
    EXPECT_FALSE(Platform::surfaceCreated());
}

TEST_F(PlatformTest, FrameSizeDefaultsToPortraitAndRefusesNonsense) {
    EXPECT_EQ(Platform::getFrameSize(), eng::Size(1080, 1920));
    EXPECT_EQ(Director::instance()->getWinSize(), eng::Size(1080, 1920));
    Platform::setFrameSize(720, 1280);
    EXPECT_EQ(Platform::getFrameSize(), eng::Size(720, 1280));
    eng::test::LogCapture log;
    // A zero side and a negative side are each refused with one log line, and the last good size,
    // 720 x 1280, stays in force.
    Platform::setFrameSize(0, 100);
    Platform::setFrameSize(100, -1);
    EXPECT_EQ(Platform::getFrameSize(), eng::Size(720, 1280));
    EXPECT_EQ(log.count("refused"), 2u);
    eng::resetForTests();
    EXPECT_EQ(Platform::getFrameSize(), eng::Size(1080, 1920));
}

TEST_F(PlatformTest, RendererRecreatedReachesCustomListeners) {
    int heard = 0;
    Director::instance()->getEventDispatcher()->addCustomEventListener(eng::kEventRendererRecreated,
                                                                       [&](eng::EventCustom*) { ++heard; });
    Platform::simulateRendererRecreated();
    EXPECT_EQ(heard, 1);
}

TEST_F(PlatformTest, InputWithoutARenderViewIsDroppedAndLogged) {
    eng::test::LogCapture log;
    Platform::injectTouch(eng::TouchPhase::Began, 0, {10, 10});
    Platform::injectKey(eng::KeyCode::Back, true);
    EXPECT_EQ(log.count("no render view"), 2u);
}

TEST_F(PlatformTest, ResetForTestsExitsAndCleansTheRunningScene) {
    // Writes to a vector owned by the test, because the scene is already destroyed when the order
    // is read.
    struct Probe : eng::Scene {
        std::vector<std::string>* log = nullptr;
        void onExit() override {
            log->push_back("exit");
            Scene::onExit();
        }
        void cleanup() override {
            log->push_back("cleanup");
            Scene::cleanup();
        }
        ~Probe() override { log->push_back("destroyed"); }
    };
    std::vector<std::string> log;
    auto* scene = new Probe();
    scene->log = &log;
    scene->init();
    // Gives up the creating reference. If the test kept it, the scene would survive the reset and
    // "destroyed" would be missing from the log.
    scene->autorelease();
    int timerCalls = 0;
    scene->schedule([&](float) { ++timerCalls; }, "t");
    Director::instance()->runFirstScene(scene);
    // Fires the timer once before the reset. The job below is posted after this frame, so it is
    // still waiting when the reset comes.
    Director::instance()->runFrame(1 / 60.f);
    eng::Scheduler* scheduler = Director::instance()->getScheduler();
    bool jobRan = false;
    scheduler->performInMainThread([&] { jobRan = true; });
    scheduler->setTimeScale(3);
    long live = eng::Ref::liveCountForTests();
    eng::resetForTests();
    // Same object, so a worker thread that kept the pointer can still post; old jobs are dropped.
    EXPECT_EQ(Director::instance()->getScheduler(), scheduler);
    EXPECT_EQ(scheduler->pendingMainThreadJobsForTests(), 0u);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"exit", "cleanup", "destroyed"}));
    EXPECT_EQ(eng::Ref::liveCountForTests(), live - 2); // the scene and its camera
    EXPECT_EQ(Director::instance()->getRunningScene(), nullptr);
    EXPECT_EQ(Director::instance()->getFrameCount(), 0u);
    // A frame after the reset gives a surviving timer or job its chance to run; the timer count
    // must stay at 1.
    Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(timerCalls, 1);
    EXPECT_FALSE(jobRan);
}

TEST_F(PlatformTest, AViewsDesignSizeIsTheWindowAndWindowSpaceIsFramePixels) {
    eng::RenderView* view = eng::RenderView::create("test");
    // The frame is 1080 x 1920, so a fixed width of 540 gives a scale of 2 and a visible height of
    // 1920 / 2 = 960, not the 800 asked for.
    view->setDesignResolution(540, 800, eng::FitPolicy::FixedWidth);
    Director::instance()->setRenderView(view);
    EXPECT_EQ(Director::instance()->getWinSize(), eng::Size(540, 960));
    eng::Scene* scene = eng::Scene::create();
    EXPECT_EQ(scene->getContentSize(), eng::Size(540, 960));
    eng::Node* n = eng::Node::create();
    n->setPosition(10, 20);
    scene->addChild(n);
    // Local (1, 1) is (11, 21) in the scene, and the scale of 2 makes that (22, 42) in frame
    // pixels.
    eng::Vec2 w = n->convertToWindowSpace({1, 1});
    EXPECT_FLOAT_EQ(w.x, 22);
    EXPECT_FLOAT_EQ(w.y, 42);
}

} // namespace
