/*
 * Checks how a view fits a requested design size onto the host's frame and how points map between
 * view and scene coordinates. The fixture installs one view in the director before the first scene
 * runs; the tests then change its frame size or design request and read the derived values back.
 * The request is stored, so a later frame change fits it again. Surface attributes are static
 * state outside any single view, so teardown resets them in a step of their own.
 */
#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"

using namespace eng;

namespace {

class RenderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetForTests();
        _view = RenderView::create("main");
        // A fatal failure here makes gtest skip the test body, so tests can use view() without a
        // null check.
        ASSERT_NE(_view.get(), nullptr);
        Director::instance()->setRenderView(_view.get());
        Director::instance()->runFirstScene(Scene::create());
        Director::instance()->runFrame(1 / 60.f);
    }
    void TearDown() override {
        // Drops the fixture's own reference first, then resets the static view state, then the
        // engine that was handed the view.
        _view.reset();
        RenderView::resetForTests();
        resetForTests();
    }
    RenderView* view() const { return _view.get(); }

private:
    RefPtr<RenderView> _view;
};

struct FitCase {
    Size frame;
    FitPolicy policy;
    float scale;
    Size design;
};

// Design 720x1280 on common phone and tablet screens.
const FitCase kFitCases[] = {
    {{1080, 2160}, FitPolicy::FixedWidth, 1.5f, {720, 1440}},
    {{1080, 2160}, FitPolicy::FixedHeight, 1.6875f, {640, 1280}},
    {{1080, 2160}, FitPolicy::None, 1, {1080, 2160}},
    {{1080, 1920}, FitPolicy::FixedWidth, 1.5f, {720, 1280}},
    {{1080, 1920}, FitPolicy::FixedHeight, 1.5f, {720, 1280}},
    {{1080, 1920}, FitPolicy::None, 1, {1080, 1920}},
    {{1600, 2560}, FitPolicy::FixedWidth, 2.2222222f, {720, 1152}},
    {{1600, 2560}, FitPolicy::FixedHeight, 2, {800, 1280}},
    {{1600, 2560}, FitPolicy::None, 1, {1600, 2560}},
    {{1536, 2048}, FitPolicy::FixedWidth, 2.1333333f, {720, 960}},
    {{1536, 2048}, FitPolicy::FixedHeight, 1.6f, {960, 1280}},
    {{1536, 2048}, FitPolicy::None, 1, {1536, 2048}},
    {{1200, 1500}, FitPolicy::FixedWidth, 1.6666666f, {720, 900}},
    {{1200, 1500}, FitPolicy::FixedHeight, 1.171875f, {1024, 1280}},
    {{1200, 1500}, FitPolicy::None, 1, {1200, 1500}},
};

const char* policyName(FitPolicy p) {
    return p == FitPolicy::FixedWidth ? "FixedWidth" : p == FitPolicy::FixedHeight ? "FixedHeight" : "None";
}

TEST_F(RenderViewTest, FitPoliciesAcrossScreens) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height << " " << policyName(c.policy));
        view()->setFrameSizeForTests(c.frame);
        view()->setDesignResolution(720, 1280, c.policy);
        EXPECT_FLOAT_EQ(view()->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view()->getScaleY(), c.scale);
        EXPECT_NEAR(view()->getDesignResolution().width, c.design.width, 1e-3);
        EXPECT_NEAR(view()->getDesignResolution().height, c.design.height, 1e-3);
        // The request is kept apart from the fitted size: 1600x2560 at fixed height yields
        // 800x1280, yet this still reads 720x1280.
        EXPECT_EQ(view()->getRequestedDesignResolution().width, 720);
        EXPECT_EQ(view()->getRequestedDesignResolution().height, 1280);
        EXPECT_EQ(view()->getFitPolicy(), c.policy);
        EXPECT_NEAR(view()->getVisibleSize().width, c.design.width, 1e-3);
        EXPECT_NEAR(view()->getVisibleSize().height, c.design.height, 1e-3);
        EXPECT_EQ(view()->getVisibleOrigin(), Vec2());
        const Rect viewport = view()->getViewport();
        EXPECT_EQ(viewport.origin, Vec2());
        EXPECT_EQ(viewport.size.width, c.frame.width);
        EXPECT_EQ(viewport.size.height, c.frame.height);
        EXPECT_NEAR(Director::instance()->getWinSize().width, c.design.width, 1e-3);
        EXPECT_NEAR(Director::instance()->getWinSize().height, c.design.height, 1e-3);
    }
}

TEST_F(RenderViewTest, FrameSizeComesFromTheHostAndRefitsTheRequest) {
    EXPECT_EQ(view()->getFrameSize().width, 1080);
    EXPECT_EQ(view()->getFrameSize().height, 1920);
    EXPECT_EQ(view()->getName(), "main");
    // Before any request the design is the frame itself.
    EXPECT_FLOAT_EQ(view()->getScaleX(), 1);
    EXPECT_EQ(view()->getDesignResolution().height, 1920);

    view()->setDesignResolution(720, 1280, FitPolicy::FixedHeight);
    // No new request follows, so the view must refit the stored one: 1500 / 1280 = 1.171875 and
    // 1200 / 1.171875 = 1024.
    view()->setFrameSizeForTests(Size(1200, 1500));
    EXPECT_FLOAT_EQ(view()->getScaleY(), 1.171875f);
    EXPECT_NEAR(view()->getDesignResolution().width, 1024, 1e-3);

    test::LogCapture capture;
    // Each of the three calls is refused with one log entry. The old fit stays in full, so the
    // check must come before any value is stored.
    view()->setDesignResolution(0, 1280, FitPolicy::FixedWidth);
    view()->setDesignResolution(720, -1, FitPolicy::FixedWidth);
    view()->setFrameSizeForTests(Size(0, 0));
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(view()->getFitPolicy(), FitPolicy::FixedHeight);
    EXPECT_EQ(view()->getFrameSize().width, 1200);
    EXPECT_NEAR(view()->getDesignResolution().width, 1024, 1e-3);
}

TEST_F(RenderViewTest, ViewAndScenePointsMapBothWays) {
    // 1080x1920 under 720x1280 fixed width: s = 1.5, view y runs down from the top.
    view()->setDesignResolution(720, 1280, FitPolicy::FixedWidth);
    struct PointCase {
        Vec2 view, scene;
    };
    const PointCase exact[] = {
        {{0, 1920}, {0, 0}},        // bottom left
        {{0, 0}, {0, 1280}},        // top left
        {{1080, 0}, {720, 1280}},   // top right
        {{540, 960}, {360, 640}},   // middle
        {{150, 1620}, {100, 200}},
    };
    for (const PointCase& p : exact) {
        // The scale is 1.5 and y is flipped: (150, 1620) becomes x = 150 / 1.5 = 100 and y = (1920
        // - 1620) / 1.5 = 200.
        EXPECT_EQ(view()->viewToScene(p.view), p.scene);
        EXPECT_EQ(view()->sceneToView(p.scene), p.view);
    }

    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height << " " << policyName(c.policy));
        view()->setFrameSizeForTests(c.frame);
        view()->setDesignResolution(720, 1280, c.policy);
        // Fractional points and scales such as 2.2222222 may not survive the round trip exactly,
        // hence the tolerance.
        for (Vec2 v : {Vec2(0, 0), Vec2(1, 2), Vec2(333.3f, 1001.7f), Vec2(c.frame.width, c.frame.height)}) {
            const Vec2 back = view()->sceneToView(view()->viewToScene(v));
            EXPECT_NEAR(back.x, v.x, 1e-3);
            EXPECT_NEAR(back.y, v.y, 1e-3);
        }
        const Vec2 top = view()->viewToScene(Vec2(0, 0));
        EXPECT_NEAR(top.y, c.design.height, 1e-3) << "the top edge is the design height";
    }
}

TEST_F(RenderViewTest, SurfaceAttributesDefaultToTheGamesRequestAndReset) {
    const SurfaceAttributes def = RenderView::getSurfaceAttributes();
    EXPECT_EQ(def.red, 5);
    EXPECT_EQ(def.green, 6);
    EXPECT_EQ(def.blue, 5);
    EXPECT_EQ(def.alpha, 0);
    EXPECT_EQ(def.depth, 16);
    EXPECT_EQ(def.stencil, 0);
    EXPECT_EQ(def.multisampling, 0);

    SurfaceAttributes rgba8;
    rgba8.red = rgba8.green = rgba8.blue = rgba8.alpha = 8;
    rgba8.depth = 24;
    rgba8.stencil = 8;
    RenderView::setSurfaceAttributes(rgba8);
    EXPECT_EQ(RenderView::getSurfaceAttributes(), rgba8);
    // Process-wide, not per view.
    RefPtr<RenderView> other(RenderView::create("other"));
    EXPECT_EQ(RenderView::getSurfaceAttributes(), rgba8);

    // Teardown makes the same call, so the attributes set here do not leak into the next test.
    RenderView::resetForTests();
    EXPECT_EQ(RenderView::getSurfaceAttributes(), SurfaceAttributes());
}

} // namespace
