/*
 * Runs a scroll view inside a live scene, using injected touches and whole director frames, and
 * checks its offset, zoom, clipping and notifications. A recording subclass logs the two animation
 * hooks with frame number and offset, and a recording delegate logs offsets and scales. Frame
 * numbers count from g_mark, so mark() has to come before the frames being counted. The expected
 * numbers follow from the geometry built in SetUp().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Renderer.h"
#include "eng/RenderView.h"
#include "eng/ScrollView.h"
#include "eng/Sprite.h"
#include "eng/Touch.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::ScrollView;
using eng::Size;
using eng::TouchPhase;
using eng::Vec2;
using Direction = ScrollView::Direction;

// One logged animation hook, in a form that can be compared with an expected list.
struct HookCall {
    std::string what;
    uint64_t frame; // frames run since the fixture's mark, 1 = the first one
    float x;        // container x at the time
    // x is compared with a tolerance because animated offsets are computed in float; name and
    // frame must match exactly.
    bool operator==(const HookCall& o) const {
        return what == o.what && frame == o.frame && std::fabs(x - o.x) < 1e-3f;
    }
};

// Lets gtest print readable entries when two event lists differ. It sits in the same namespace as
// HookCall so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const HookCall& e) {
    return os << e.what << "@" << e.frame << " x=" << e.x;
}

uint64_t g_mark = 0;
// The director's count still equals g_mark while the first frame after mark() runs, hence the + 1.
uint64_t framesSinceMark() { return eng::Director::instance()->getFrameCount() - g_mark + 1; }

// Records the two animation hooks, as the board view's overrides would see them.
class RecordingScrollView : public ScrollView {
public:
    static RecordingScrollView* create(const Size& viewSize) {
        return eng::finishCreate(new (std::nothrow) RecordingScrollView(),
                                 [&](RecordingScrollView* v) { return v->initWithViewSize(viewSize); });
    }
    // Logs before calling the base, so x is the offset the hook found on entry. The base call must
    // stay, or the view's own handling of the hook would be skipped.
    void performedAnimatedScroll(float dt) override {
        events.push_back({"performed", framesSinceMark(), getContentOffset().x});
        ScrollView::performedAnimatedScroll(dt);
    }
    void stoppedAnimatedScroll() override {
        events.push_back({"stopped", framesSinceMark(), getContentOffset().x});
        ScrollView::stoppedAnimatedScroll();
    }
    using ScrollView::setDragging;

    std::vector<HookCall> events;
};

// Keeps the offset or scale the view reports at the moment of each notification, so tests can
// check both count and value.
class RecordingDelegate : public eng::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override { scrolls.push_back(view->getContentOffset()); }
    void scrollViewDidZoom(ScrollView* view) override { zooms.push_back(view->getZoomScale()); }
    std::vector<Vec2> scrolls;
    std::vector<float> zooms;
};

// A 100 x 100 view at (50, 50) onto 300 x 200 of content: offsets run from
// (-200, -100) to (0, 0).
class ScrollViewTest : public testsupport::RunningSceneTest {
protected:
    // The base SetUp() must run first, since the last line needs its scene.
    void SetUp() override {
        RunningSceneTest::SetUp();
        sv = RecordingScrollView::create(Size(100, 100));
        sv->setPosition(50, 50);
        sv->setContentSize(Size(300, 200));
        sv->setDelegate(&delegate);
        scene->addChild(sv);
    }

    // These helpers use touch id 0; a second finger has to be injected directly with another id.
    void begin(Vec2 p) { view()->injectTouch(TouchPhase::Began, 0, p); }
    void move(Vec2 p) { view()->injectTouch(TouchPhase::Moved, 0, p); }
    void end(Vec2 p) { view()->injectTouch(TouchPhase::Ended, 0, p); }
    // One frame at 60 fps, so a duration of n / 60.f takes n frames.
    void frame() { eng::Director::instance()->runFrame(1 / 60.f); }
    void mark() { g_mark = eng::Director::instance()->getFrameCount(); }

    // Not an owning pointer: the scene keeps the view alive. A test that takes the view out of the
    // scene must hold a RefPtr or stop using this.
    RecordingScrollView* sv = nullptr;
    RecordingDelegate delegate;
};

TEST_F(ScrollViewTest, GeometryIsTheViewsAndTheContainersOwn) {
    EXPECT_EQ(sv->getViewSize(), Size(100, 100));
    EXPECT_EQ(sv->getContentSize(), Size(300, 200)) << "the container's size";
    // The result depends on the static type of the pointer: through ScrollView it is the content's
    // size, through Node the view's.
    EXPECT_EQ(static_cast<eng::Node*>(sv)->getContentSize(), Size(100, 100)) << "as a node, the view's";
    EXPECT_EQ(sv->getContainer()->getContentSize(), Size(300, 200));
    // View size minus content size: 100 - 300 and 100 - 200.
    EXPECT_EQ(sv->minContainerOffset(), Vec2(-200, -100));
    EXPECT_EQ(sv->maxContainerOffset(), Vec2(0, 0));
    EXPECT_EQ(sv->getViewRect(), eng::Rect(50, 50, 100, 100));
    EXPECT_TRUE(sv->isTouchEnabled());
    EXPECT_TRUE(sv->isClippingToBounds());

    // Children go into the container, whichever form adds them.
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    eng::Node* c = eng::Node::create();
    sv->addChild(a);
    sv->addChild(b, 3, 7);
    sv->addChild(c, 0, "c");
    EXPECT_EQ(a->getParent(), sv->getContainer());
    EXPECT_EQ(sv->getContainer()->getChildByTag(7), b);
    EXPECT_EQ(sv->getContainer()->getChildByName("c"), c);
    EXPECT_EQ(sv->getChildrenCount(), 1u) << "only the container";

    // Visibility is judged in the container's space, through the offset.
    c->setContentSize(Size(10, 10));
    // The node covers 150 to 160 in the container. At offset 0 the view shows 0 to 100, at -100 it
    // shows 100 to 200.
    c->setPosition(150, 150);
    EXPECT_FALSE(sv->isNodeVisible(c));
    sv->setContentOffset(Vec2(-100, -100));
    EXPECT_TRUE(sv->isNodeVisible(c));
    sv->setContentOffset(Vec2(0, 0));
    sv->removeChild(a);
    EXPECT_EQ(a->getParent(), nullptr);
    sv->removeAllChildren();
    // Only the content goes; the container itself must survive, because later children are added
    // to it.
    EXPECT_EQ(sv->getContainer()->getChildrenCount(), 0u);
    EXPECT_NE(sv->getContainer(), nullptr);
}

// A drag is held to the minimum and maximum offsets even though the view is still bounceable, a
// state in which setContentOffset() does not clamp.
TEST_F(ScrollViewTest, DragMovesTheContainerWithinTheOffsets) {
    // Rows start at offset (-100, -50). Moving from (100, 100) to (80, 90) adds (-20, -10) and
    // gives (-120, -60). scrolls counts one delegate call per move that changes the offset, so a
    // second move against an edge adds none.
    struct Case {
        const char* what;
        Direction direction;
        Vec2 start;
        std::vector<Vec2> moves;
        Vec2 offset;
        std::size_t scrolls; // delegate calls
    } cases[] = {
        {"both axes", Direction::Both, Vec2(100, 100), {Vec2(80, 90)}, Vec2(-120, -60), 1},
        {"horizontal ignores y", Direction::Horizontal, Vec2(100, 100), {Vec2(80, 90)}, Vec2(-120, -50), 1},
        {"vertical ignores x", Direction::Vertical, Vec2(100, 100), {Vec2(80, 90)}, Vec2(-100, -60), 1},
        {"none stays put", Direction::None, Vec2(100, 100), {Vec2(80, 90)}, Vec2(-100, -50), 0},
        {"moves add up", Direction::Both, Vec2(100, 100), {Vec2(90, 100), Vec2(70, 95)}, Vec2(-130, -55), 2},
        {"clamped at the minimum", Direction::Both, Vec2(100, 100), {Vec2(-400, -400)}, Vec2(-200, -100), 1},
        {"clamped at the maximum", Direction::Both, Vec2(100, 100), {Vec2(600, 600)}, Vec2(0, 0), 1},
        {"pinned at an edge, no scroll", Direction::Both, Vec2(100, 100), {Vec2(600, 600), Vec2(700, 700)},
         Vec2(0, 0), 1},
        {"a touch outside the view is not taken", Direction::Both, Vec2(20, 20), {Vec2(0, 0)}, Vec2(-100, -50),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sv->setDirection(c.direction);
        sv->setContentOffset(Vec2(-100, -50));
        // Comes after the offset is placed, so only calls caused by the drag are counted.
        delegate.scrolls.clear();
        begin(c.start);
        // Only a touch that begins inside the view's rectangle starts a drag; the later moves may
        // leave it.
        const bool claimed = eng::Rect(50, 50, 100, 100).containsPoint(c.start);
        EXPECT_EQ(sv->isDragging(), claimed);
        for (const Vec2& p : c.moves) move(p);
        EXPECT_EQ(sv->getContentOffset(), c.offset);
        EXPECT_EQ(delegate.scrolls.size(), c.scrolls);
        end(c.moves.back());
        EXPECT_FALSE(sv->isDragging());
        // No inertia: nothing moves after the finger lifts.
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_EQ(sv->getContentOffset(), c.offset);
    }
}

TEST_F(ScrollViewTest, ItsListenerSwallowsTheTouchesItTakes) {
    // A listener on a node behind the scroll view.
    eng::Node* behind = eng::Node::create();
    // z order -1 puts it behind the scroll view, which therefore gets the touch first.
    scene->addChild(behind, -1);
    std::vector<Vec2> seen;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Accepts any touch wherever it lands, so seen stays empty only if the scroll view swallowed
    // the touch.
    listener->onTouchBegan = [&](eng::Touch* t, eng::Event*) {
        seen.push_back(t->getLocation());
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, behind);

    struct Case {
        const char* what;
        bool touchEnabled;
        Vec2 at;
        bool behindSees;
    } cases[] = {
        {"inside the view: taken and swallowed", true, Vec2(100, 100), false},
        {"on the view's edge: taken", true, Vec2(150, 150), false},
        {"outside the view: passed on", true, Vec2(160, 100), true},
        {"touch disabled: passed on", false, Vec2(100, 100), true},
        {"enabled again: taken", true, Vec2(100, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sv->setTouchEnabled(c.touchEnabled);
        EXPECT_EQ(sv->isTouchEnabled(), c.touchEnabled);
        seen.clear();
        // Began and ended in pairs, so no finger is still held when the next row changes
        // touchEnabled.
        begin(c.at);
        end(c.at);
        EXPECT_EQ(seen.size(), c.behindSees ? 1u : 0u);
    }
}

TEST_F(ScrollViewTest, LeavingTheSceneMidDragForgetsTheTouch) {
    // Keeps the view alive while it has no parent; without this the scene's reference would be the
    // last lasting one.
    eng::RefPtr<RecordingScrollView> hold(sv);
    begin(Vec2(100, 100));
    ASSERT_TRUE(sv->isDragging());
    // Moved away mid-drag (as the board moves views between parents): no end arrives.
    sv->removeFromParentAndCleanup(false);
    EXPECT_FALSE(sv->isDragging());
    scene->addChild(sv);
    // A different id, since finger 0 was never lifted. The view must be free to take it.
    view()->injectTouch(TouchPhase::Began, 1, Vec2(120, 120));
    EXPECT_TRUE(sv->isDragging()) << "a new finger is taken";
    view()->injectTouch(TouchPhase::Moved, 1, Vec2(110, 120));
    // Only the new finger's 10 points of movement count; nothing is left over from where the first
    // one began.
    EXPECT_EQ(sv->getContentOffset(), Vec2(-10, 0));
    view()->injectTouch(TouchPhase::Ended, 1, Vec2(110, 120));
    // The first finger's end arrives late, after the view has already dropped that touch.
    end(Vec2(100, 100));

    // Cleaned up, its listener is gone for good.
    sv->removeFromParent();
    EXPECT_FALSE(sv->isTouchEnabled());
}

TEST_F(ScrollViewTest, ZoomIsClampedAndKeepsTheViewCentre) {
    sv->setContentOffset(Vec2(-100, -50));
    // Min and max both start at 1.
    sv->setZoomScale(2);
    // The request for 2 is clamped to 1, which is the current scale, so the delegate hears
    // nothing.
    EXPECT_FLOAT_EQ(sv->getZoomScale(), 1);
    EXPECT_TRUE(delegate.zooms.empty());

    sv->setMinScale(0.5f);
    sv->setMaxScale(2);
    // Requests are clamped to the range 0.5 to 2 set above.
    struct Case {
        float asked;
        float got;
    } cases[] = {{3, 2}, {0.1f, 0.5f}, {1.5f, 1.5f}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Scale first, then offset: changing the scale also shifts the offset to hold the centre,
        // so the other order would lose the starting position.
        sv->setZoomScale(1);
        sv->setContentOffset(Vec2(-100, -50));
        // The content under the view's centre, (150, 100).
        sv->setZoomScale(c.asked);
        EXPECT_FLOAT_EQ(sv->getZoomScale(), c.got);
        // Where that content point now lies in the view; it must still be (50, 50). At scale 2 the
        // offset becomes 50 - 300 = -250 and 50 - 200 = -150.
        const Vec2 centre = sv->getContentOffset() + Vec2(150, 100) * c.got;
        EXPECT_NEAR(centre.x, 50, 1e-3);
        EXPECT_NEAR(centre.y, 50, 1e-3);
        // The range follows the scaled content: at scale 2 the minimum is (-500, -300).
        EXPECT_EQ(sv->minContainerOffset(), Vec2(100 - 300 * c.got, 100 - 200 * c.got));
        ASSERT_FALSE(delegate.zooms.empty());
        EXPECT_FLOAT_EQ(delegate.zooms.back(), c.got);
    }
}

// Within a frame the performed hook runs before the action moves the container, so it logs the
// previous frame's offset. In the last frame the action then reaches -90 and the stopped hook
// follows, which gives two entries for that frame.
TEST_F(ScrollViewTest, ContentOffsetInDurationFollowsTheActionTiming) {
    // 3 frames long, from x 0 to -90.
    struct Case {
        const char* what;
        int startedFrom; // 0 between frames, 1 an update, 2 a CallFunc
        std::vector<HookCall> events;
    } cases[] = {
        {"between frames",
         0,
         {{"performed", 1, 0}, {"performed", 2, -30}, {"performed", 3, -60}, {"stopped", 3, -90}}},
        // The action steps in the same frame; the hook joins the scheduler from the next.
        {"from an update", 1, {{"performed", 2, -30}, {"performed", 3, -60}, {"stopped", 3, -90}}},
        // Both begin in the frame after the CallFunc.
        {"from a CallFunc",
         2,
         {{"performed", 2, 0}, {"performed", 3, -30}, {"performed", 4, -60}, {"stopped", 4, -90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sv->setContentOffset(Vec2(0, 0));
        sv->events.clear();
        delegate.scrolls.clear();
        // 90 points over 3 frames, so 30 per frame.
        auto start = [this] { sv->setContentOffsetInDuration(Vec2(-90, 0), 3 / 60.f); };
        mark();
        if (c.startedFrom == 0) {
            start();
        } else if (c.startedFrom == 1) {
            // With delay 0 this runs in the scheduler part of the next frame, so the scroll starts
            // in the middle of that frame.
            sv->scheduleOnce([start](float) { start(); }, 0, "start");
        } else {
            sv->runAction(eng::CallFunc::create(start));
        }
        // The latest row ends in frame 4; the extra frames show that no hook follows.
        for (int i = 0; i < 6; ++i) frame();
        EXPECT_EQ(sv->events, c.events);
        EXPECT_EQ(sv->getContentOffset(), Vec2(-90, 0));
        EXPECT_FALSE(sv->isAnimatingScroll());
        EXPECT_FALSE(sv->isScheduled(ScrollView::kAnimatedScrollKey));
        // The delegate hears every hook.
        EXPECT_EQ(delegate.scrolls.size(), c.events.size());
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetEndsExactlyOnTheTarget) {
    sv->setContentOffset(Vec2(-7, -3), true);
    EXPECT_TRUE(sv->isAnimatingScroll());
    // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when the product
    // falls just below a whole number.
    const int frames = static_cast<int>(ScrollView::kAnimatedDuration * 60 + 0.5f);
    for (int i = 0; i < frames - 1; ++i) frame();
    EXPECT_NE(sv->getContentOffset(), Vec2(-7, -3));
    frame();
    // Compared exactly, since the last step has to land on the target and not merely near it.
    EXPECT_EQ(sv->getContentOffset(), Vec2(-7, -3));
    ASSERT_FALSE(sv->events.empty());
    EXPECT_EQ(sv->events.back().what, "stopped");
}

TEST_F(ScrollViewTest, ADragOrAStopEndsAnAnimatedScrollWithoutStoppedAnimatedScroll) {
    // A 1 s scroll takes 60 frames, so the 70 frames run below go past its natural end.
    sv->setContentOffsetInDuration(Vec2(-90, 0), 1);
    frame();
    // Touching the view is enough to stop the scroll; no movement is needed.
    begin(Vec2(100, 100));
    EXPECT_FALSE(sv->isAnimatingScroll());
    const Vec2 held = sv->getContentOffset();
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_EQ(sv->getContentOffset(), held);
    end(Vec2(100, 100));

    sv->events.clear();
    sv->setContentOffsetInDuration(Vec2(-50, 0), 1);
    frame();
    sv->stopAnimatedContentOffset();
    for (int i = 0; i < 70; ++i) frame();
    // One performed from the single frame that ran, and no stopped, because the scroll was cut
    // short.
    ASSERT_EQ(sv->events.size(), 1u);
    EXPECT_EQ(sv->events[0].what, "performed");

    // A performed hook that sees a drag under way unhooks itself.
    sv->events.clear();
    sv->setContentOffsetInDuration(Vec2(0, 0), 1);
    // Sets the flag without a touch, so the animation is not stopped by a touch beginning. The
    // hook itself has to notice the drag, in its first call, and the second frame must log nothing
    // more.
    sv->setDragging(true);
    frame();
    frame();
    EXPECT_FALSE(sv->isScheduled(ScrollView::kAnimatedScrollKey));
    EXPECT_EQ(sv->events.size(), 1u);
    sv->setDragging(false);
}

TEST_F(ScrollViewTest, ContentOffsetClampsOnlyWhenNotBounceable) {
    sv->setContentOffset(Vec2(40, -500));
    EXPECT_EQ(sv->getContentOffset(), Vec2(40, -500)) << "callers may place small content freely";
    sv->setBounceable(false);
    sv->setContentOffset(Vec2(40, -500));
    // Each axis is clamped by itself: 40 comes down to the maximum 0, -500 up to the minimum -100.
    EXPECT_EQ(sv->getContentOffset(), Vec2(0, -100));

    // Content smaller than the view sits at the minimum: top-aligned.
    sv->setContentSize(Size(50, 60));
    sv->setContentOffset(Vec2(-10, -10));
    // The minimum is now 100 - 50 and 100 - 60, above 0 on both axes, and it wins over the
    // maximum.
    EXPECT_EQ(sv->getContentOffset(), Vec2(50, 40));
}

TEST_F(ScrollViewTest, ClippingToBoundsClipsTheContentToTheView) {
    eng::Sprite* tile = eng::Sprite::create();
    tile->setTextureRect(eng::Rect(0, 0, 10, 10));
    tile->setName("tile");
    sv->addChild(tile);

    frame();
    const eng::FrameRecord& f = eng::Director::instance()->getRenderer()->lastFrame();
    auto cmds = f.forNode(tile);
    ASSERT_EQ(cmds.size(), 1u);
    ASSERT_EQ(cmds[0]->clips.size(), 1u);
    // A draw command stores indices into the frame's clip list, not the shapes themselves.
    const eng::ClipShape& clip = f.clips.at(static_cast<std::size_t>(cmds[0]->clips[0]));
    EXPECT_EQ(clip.nodeId, sv->getId());
    // The corners of the view's rectangle in scene coordinates, from (50, 50) to (150, 150), not
    // those of the larger content.
    EXPECT_EQ(clip.polygons, (std::vector<std::vector<Vec2>>{{Vec2(50, 50), Vec2(150, 50), Vec2(150, 150),
                                                              Vec2(50, 150)}}));

    sv->setClippingToBounds(false);
    frame();
    // Read again after the new frame; with clipping off the tile is still drawn, but the frame
    // holds no clip shape at all.
    const eng::FrameRecord& g = eng::Director::instance()->getRenderer()->lastFrame();
    EXPECT_TRUE(g.clips.empty());
    ASSERT_EQ(g.forNode(tile).size(), 1u);
    EXPECT_TRUE(g.forNode(tile)[0]->clips.empty());
}

TEST_F(ScrollViewTest, AContainerThatOutlivesItsViewNeverCallsBack) {
    // This reference keeps the container, and the action running on it, alive after the view is
    // gone.
    eng::RefPtr<eng::Node> container(sv->getContainer());
    sv->setDelegate(nullptr);
    sv->setContentOffsetInDuration(Vec2(-90, 0), 0.5f);
    frame();
    // Without cleanup the container keeps its action; the view's end must stop it.
    sv->removeFromParentAndCleanup(false);
    // Cleared before the next frame, in which the object it points to is destroyed.
    sv = nullptr;
    frame(); // the view is released here
    EXPECT_EQ(container->getParent(), nullptr);
    // Back in a running scene, any action left on the container would be stepped again and could
    // reach the destroyed view. The 40 frames outlast the 0.5 s scroll, which is 30 frames.
    scene->addChild(container.get());
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(container->getNumberOfRunningActions(), 0u);
}

} // namespace
