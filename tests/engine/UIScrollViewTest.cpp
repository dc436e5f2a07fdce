/*
 * Drives the scroll view, the touch handling of plain widgets and the drawing of layouts with
 * injected touches and frames of 1/60 s. The scroll view tests put a 100 x 100 view over a 300 x
 * 400 container, so the container's x runs from -200 to 0 and its y from -300, which shows the
 * top, to 0, which shows the bottom. View events and button callbacks share one list, so their
 * relative order can be compared. Frames run between touches also age the drag samples, which
 * decides whether a release has inertia.
 */
#include <gtest/gtest.h>

#include "support/RunningSceneTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Renderer.h"
#include "eng/ui/Layout.h"
#include "eng/RenderView.h"
#include "eng/ui/UIScrollView.h"
#include "eng/ui/Widget.h"

using namespace eng;
using ui::ScrollView;
using ui::Widget;
using EventType = ui::ScrollView::EventType;

namespace {

// The enum value is used as the index, so the names must stay in the enum's order, with one entry
// for each value.
std::string eventName(EventType e) {
    static const char* names[] = {"ScrollToTop",  "ScrollToBottom", "ScrollToLeft", "ScrollToRight", "Scrolling",
                                  "BounceTop",    "BounceBottom",   "BounceLeft",   "BounceRight",   "ContainerMoved",
                                  "ScrollingBegan", "ScrollingEnded", "AutoscrollEnded"};
    return names[static_cast<int>(e)];
}

// A 100 x 100 vertical scroll view at the scene's origin over a 300 x 400 inner
// container, with every scroll event and every button callback logged in one list.
class UIScrollViewTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        // The base class goes first because it provides the scene the view is added to.
        RunningSceneTest::SetUp();
        sv = ScrollView::create();
        sv->setContentSize(Size(100, 100));
        sv->setInnerContainerSize(Size(300, 400));
        sv->addEventListener([this](Ref*, EventType e) { log.push_back(eventName(e)); });
        scene->addChild(sv);
    }

    // A button covering the top 100 points of the inner container.
    Widget* addButton() {
        Widget* button = Widget::create();
        button->setContentSize(Size(100, 100));
        // Spans y 300 to 400 of the container. With the container at -300 that is 0 to 100 in the
        // scene, so the button fills the height of the view and a touch at (50, 50) hits it.
        button->setPosition(Vec2(0, 300));
        button->setTouchEnabled(true);
        button->addTouchEventListener([this](Ref*, Widget::TouchEventType t) {
            static const char* names[] = {"button Began", "button Moved", "button Ended", "button Canceled"};
            log.push_back(names[static_cast<int>(t)]);
        });
        sv->addChild(button);
        return button;
    }

    void touch(TouchPhase phase, Vec2 p) { view()->injectTouch(phase, 0, p); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance()->runFrame(1 / 60.f);
    }
    Vec2 pos() const { return sv->getInnerContainerPosition(); }

    ScrollView* sv = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(UIScrollViewTest, PercentJumpsPlaceTheContainerByTheFormulaAndReadBack) {
    // The view starts showing the top-left corner.
    EXPECT_EQ(pos(), Vec2(0, -300));
    struct Case {
        const char* name;
        void (*jump)(ScrollView*);
        Vec2 expected;
        float vertical, horizontal;
    };
    // The cases run on one view without a reset, so each keeps the other axis from the case
    // before: "right" still has the y of "v25". Vertically y = -300 * (1 - v / 100), so 25 gives
    // -225; horizontally x = -200 * h / 100, so 30 gives -60. Values outside 0 to 100 are clamped
    // and NaN counts as 0.
    const Case cases[] = {
        {"bottom", [](ScrollView* s) { s->jumpToBottom(); }, Vec2(0, 0), 100, 0},
        {"top", [](ScrollView* s) { s->jumpToTop(); }, Vec2(0, -300), 0, 0},
        {"v25", [](ScrollView* s) { s->jumpToPercentVertical(25); }, Vec2(0, -225), 25, 0},
        {"right", [](ScrollView* s) { s->jumpToRight(); }, Vec2(-200, -225), 25, 100},
        {"h30", [](ScrollView* s) { s->jumpToPercentHorizontal(30); }, Vec2(-60, -225), 25, 30},
        {"left", [](ScrollView* s) { s->jumpToLeft(); }, Vec2(0, -225), 25, 0},
        {"both", [](ScrollView* s) { s->jumpToPercentBothDirection(Vec2(50, 80)); }, Vec2(-100, -60), 80, 50},
        {"over 100", [](ScrollView* s) { s->jumpToPercentVertical(150); }, Vec2(-100, 0), 100, 50},
        {"below 0", [](ScrollView* s) { s->jumpToPercentHorizontal(-20); }, Vec2(0, 0), 100, 0},
        {"nan", [](ScrollView* s) { s->jumpToPercentVertical(std::numeric_limits<float>::quiet_NaN()); },
         Vec2(0, -300), 0, 0},
    };
    for (const Case& c : cases) {
        c.jump(sv);
        EXPECT_NEAR(pos().x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(pos().y, c.expected.y, 1e-4) << c.name;
        EXPECT_NEAR(sv->getScrolledPercentVertical(), c.vertical, 1e-4) << c.name;
        EXPECT_NEAR(sv->getScrolledPercentHorizontal(), c.horizontal, 1e-4) << c.name;
    }
}

TEST_F(UIScrollViewTest, InnerContainerNeverSmallerThanTheViewAndKeepsItsTop) {
    sv->jumpToPercentVertical(50); // y = -150: the top 150 points are above the view
    // The container's top edge is at -150 + 400 = 250. To keep it there with a height of 600, y
    // has to become 250 - 600 = -350.
    sv->setInnerContainerSize(Size(300, 600));
    EXPECT_EQ(pos(), Vec2(0, -350)); // the same content still at the top edge
    // Smaller than the view on both axes, so both are raised to 100 and the container has no room
    // left to move.
    sv->setInnerContainerSize(Size(40, 30));
    EXPECT_EQ(sv->getInnerContainerSize(), Size(100, 100));
    EXPECT_EQ(pos(), Vec2(0, 0));
    // Nothing to scroll: 0 rather than a division by zero.
    EXPECT_EQ(sv->getScrolledPercentVertical(), 0.f);
    EXPECT_EQ(sv->getScrolledPercentHorizontal(), 0.f);
    // Growing the view pushes the container's minimum size up with it.
    sv->setContentSize(Size(150, 200));
    EXPECT_EQ(sv->getInnerContainerSize(), Size(150, 200));
}

TEST_F(UIScrollViewTest, AutoScrollFollowsItsCurveFrameByFrameAndEndsOnTarget) {
    struct Case {
        bool attenuated;
        int frame;
    };
    for (bool attenuated : {false, true}) {
        SCOPED_TRACE(attenuated ? "attenuated" : "linear");
        // Puts the second pass back at the start. The jump sends events of its own, so the log is
        // cleared after it and not before.
        sv->jumpToTop();
        log.clear();
        sv->scrollToBottom(1.0f, attenuated);
        for (int frame = 1; frame <= 60; ++frame) {
            frames(1);
            const double x = frame / 60.0;
            // The attenuated curve is a cubic ease-out. At frame 30 x is 0.5 and g is 0.875, so y
            // is -37.5, where the linear scroll is at -150.
            const double g = attenuated ? 1 - (1 - x) * (1 - x) * (1 - x) : x;
            if (frame < 60) {
                EXPECT_NEAR(pos().y, -300 + 300 * g, 1e-3) << "frame " << frame;
                EXPECT_TRUE(sv->isAutoScrolling()) << "frame " << frame;
            }
        }
        EXPECT_EQ(pos(), Vec2(0, 0)); // exactly, not within a rounding
        EXPECT_FALSE(sv->isAutoScrolling());
        // Fatal, because size() - 3 would wrap around on a shorter log.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log.back(), "AutoscrollEnded");
        EXPECT_EQ(log[log.size() - 2], "Scrolling");
        EXPECT_EQ(log[log.size() - 3], "ScrollToBottom");
        // One move for each frame, the final one onto the target included.
        EXPECT_EQ(std::count(log.begin(), log.end(), "ContainerMoved"), 60);
        frames(3);
        EXPECT_EQ(std::count(log.begin(), log.end(), "AutoscrollEnded"), 1);
    }
}

TEST_F(UIScrollViewTest, StoppedOrZeroLengthAutoScrolls) {
    sv->scrollToPercentVertical(50, 1.0f, true);
    frames(10);
    const Vec2 stopped = pos();
    sv->stopAutoScroll();
    // Cleared after the stop, so what is checked is that the following frames neither move the
    // container nor send a late AutoscrollEnded.
    log.clear();
    frames(5);
    EXPECT_EQ(pos(), stopped);
    EXPECT_TRUE(log.empty());
    // A zero duration still waits for the next frame, so a caller never sees the container move
    // during the call itself. The horizontal scroll leaves the y of the stopped one alone.
    sv->scrollToPercentHorizontal(100, 0.f, false);
    EXPECT_EQ(pos(), stopped); // never inside the call
    frames(1);
    EXPECT_EQ(pos(), Vec2(-200, stopped.y));
    EXPECT_EQ(log.back(), "AutoscrollEnded");
}

TEST_F(UIScrollViewTest, ContainerMovedFiresOnEveryChangeIncludingFromItsOwnHandler) {
    // A handler that clamps the position, as the chapter map does.
    int moved = 0;
    // Takes the place of the fixture's listener, so nothing is written to log in this test.
    sv->addEventListener([&](Ref*, EventType e) {
        if (e != EventType::ContainerMoved) return;
        ++moved;
        // Setting the position here sends ContainerMoved again from inside the handler. The
        // comparison is strict, so the nested call, which finds exactly -100, does not set it
        // again and the recursion ends.
        if (sv->getInnerContainerPosition().y > -100) sv->setInnerContainerPosition(Vec2(0, -100));
    });
    sv->setInnerContainerPosition(Vec2(0, -300)); // unchanged: nothing
    EXPECT_EQ(moved, 0);
    sv->setInnerContainerPosition(Vec2(0, -200));
    EXPECT_EQ(moved, 1);
    // Two events: one for the move to 0 and a nested one for the correction to -100, which takes
    // the count from 1 to 3.
    sv->jumpToBottom();                          // to 0, then clamped inside the handler
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(pos(), Vec2(0, -100));
    sv->jumpToTop();
    EXPECT_EQ(moved, 4);
    // Six frames with at least one move each bring the count from 4 to 10 or more; the late frames
    // go above -100 and are corrected, which adds further moves.
    sv->scrollToBottom(0.1f, false);
    frames(6);
    EXPECT_EQ(pos(), Vec2(0, -100));
    EXPECT_GE(moved, 10);
}

TEST_F(UIScrollViewTest, TapReachesAButtonInsideWithoutScrolling) {
    addButton();
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {52, 54}); // under the threshold
    touch(TouchPhase::Ended, {52, 54});
    EXPECT_EQ(log, (Log{"button Began", "button Moved", "button Ended"}));
    EXPECT_EQ(pos(), Vec2(0, -300));
}

TEST_F(UIScrollViewTest, DragPastFivePointsScrollsWithTheFingerAndReportsInOrder) {
    addButton();
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {50, 55}); // exactly 5: not yet
    EXPECT_EQ(pos(), Vec2(0, -300));
    // The container moves by the full 10 points from where the finger went down, not just by the 5
    // since the last move, so the content catches up with the finger when the drag starts.
    touch(TouchPhase::Moved, {58, 60}); // 10 up: the drag starts, x is ignored
    EXPECT_EQ(pos(), Vec2(0, -290));
    EXPECT_TRUE(sv->isDragging());
    // Ten frames are about 0.17 s, longer than the 0.1 s over which the release speed is measured.
    frames(10); // the sample ages out, so no inertia
    touch(TouchPhase::Ended, {58, 60});
    EXPECT_FALSE(sv->isDragging());
    // The scroll view hears the touch before the button, and the button still hears it all.
    EXPECT_EQ(log, (Log{"button Began", "button Moved", "ScrollingBegan", "ContainerMoved", "Scrolling",
                        "button Moved", "ScrollingEnded", "button Ended"}));
}

TEST_F(UIScrollViewTest, DragsAreClampedWithoutBounce) {
    touch(TouchPhase::Began, {50, 50});
    // The drag counts as begun although the container cannot go further, so ScrollingBegan comes
    // without ContainerMoved or Scrolling.
    touch(TouchPhase::Moved, {50, 40}); // down, past the top: nothing to show
    EXPECT_EQ(pos(), Vec2(0, -300));
    EXPECT_EQ(log, (Log{"ScrollingBegan"}));
    // 500 points up from -300 would end at 200, so the position is clamped to 0 and the edge is
    // reported before Scrolling.
    touch(TouchPhase::Moved, {50, 540});
    EXPECT_EQ(pos(), Vec2(0, 0));
    EXPECT_EQ(log, (Log{"ScrollingBegan", "ContainerMoved", "ScrollToBottom", "Scrolling"}));
    touch(TouchPhase::Cancelled, {50, 540});
    EXPECT_FALSE(sv->isDragging());
}

TEST_F(UIScrollViewTest, BounceGoesAFifthOfTheViewBeyondAndReturnsInPointThreeSeconds) {
    sv->setBounceEnabled(true);
    sv->jumpToBottom();
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {50, 60});
    // The finger is 150 points above its start, but the container stops at 20, a fifth of the
    // view's height of 100.
    touch(TouchPhase::Moved, {50, 200});
    EXPECT_EQ(pos(), Vec2(0, 20));
    log.clear();
    touch(TouchPhase::Ended, {50, 200});
    EXPECT_EQ(log, (Log{"BounceBottom"}));
    // 0.3 s is 18 frames: after 17 the container is still on its way, and the next one puts it
    // exactly on the edge.
    frames(17);
    EXPECT_GT(pos().y, 0.f);
    frames(1);
    EXPECT_EQ(pos(), Vec2(0, 0));
    EXPECT_EQ(log.back(), "AutoscrollEnded");
}

TEST_F(UIScrollViewTest, AMaximumOutOfBoundaryLetsADragPastTheEndAndTheReleaseReturns) {
    // Bounce stays disabled here. The overshoot and the return in 18 frames work without it, and
    // the bounce event is what is left out.
    sv->setMaxOutOfBoundaryLength(30);
    sv->jumpToBottom();
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {50, 60});
    touch(TouchPhase::Moved, {50, 200});
    EXPECT_EQ(pos(), Vec2(0, 30)) << "the set length, not a fifth of the view";
    log.clear();
    touch(TouchPhase::Ended, {50, 200});
    EXPECT_EQ(std::count(log.begin(), log.end(), "BounceBottom"), 0) << "bounce is off";
    frames(18);
    EXPECT_EQ(pos(), Vec2(0, 0));
    EXPECT_EQ(log.back(), "AutoscrollEnded");
}

TEST_F(UIScrollViewTest, InertiaUsesTheLastTenthOfASecond) {
    struct Case {
        const char* name;
        int gapFrames;        // between the two moves
        float moveTwo;        // points up in the second move
        bool timeFunction;    // 0.25 s instead of the default 0.5 s
        bool inertia;
        float expectedTarget; // inner y when it comes to rest
        int framesToRest;
    };
    // Speed is the distance of the last 0.1 s divided by 0.1, and inertia needs more than 100
    // pt/s. In "fast" the drag covers 40 points and the release adds 80, so the container rests at
    // -180. A shorter time function changes the number of frames, not the distance. For cases
    // without inertia framesToRest is not read.
    const Case cases[] = {
        // 10 + 30 points within 0.1 s: 400 pt/s, 80 points further.
        {"fast", 1, 30, false, true, -300 + 40 + 80, 30},
        {"fast with time function", 1, 30, true, true, -300 + 40 + 80, 15},
        // Only the last 4 points count: 40 pt/s.
        {"slow", 10, 4, false, false, -300 + 14, 0},
        // Exactly 100 pt/s is not enough.
        {"at the limit", 10, 10, false, false, -300 + 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv->jumpToTop();
        // An empty function brings back the default duration, so the setting of one case does not
        // carry over into the next.
        sv->setAutoScrollTimeFunction(c.timeFunction ? ScrollView::TimeFunction([](float) { return 0.25f; })
                                                     : ScrollView::TimeFunction());
        touch(TouchPhase::Began, {50, 20});
        touch(TouchPhase::Moved, {50, 30});
        frames(c.gapFrames);
        // A move of 4 points scrolls here although it is below the threshold, because the first
        // move already started the drag.
        touch(TouchPhase::Moved, {50, 30 + c.moveTwo});
        log.clear();
        touch(TouchPhase::Ended, {50, 30 + c.moveTwo});
        if (!c.inertia) {
            EXPECT_EQ(log, (Log{"ScrollingEnded"}));
            EXPECT_FALSE(sv->isAutoScrolling());
            EXPECT_FLOAT_EQ(pos().y, c.expectedTarget);
            continue;
        }
        // With inertia the release itself reports nothing, and ScrollingEnded is not sent later
        // either: AutoscrollEnded marks the end instead.
        EXPECT_TRUE(log.empty());
        frames(c.framesToRest - 1);
        EXPECT_TRUE(sv->isAutoScrolling());
        frames(1);
        EXPECT_FALSE(sv->isAutoScrolling());
        EXPECT_FLOAT_EQ(pos().y, c.expectedTarget);
        EXPECT_EQ(log.back(), "AutoscrollEnded");
        EXPECT_EQ(std::count(log.begin(), log.end(), "ScrollingEnded"), 0);
    }
}

TEST_F(UIScrollViewTest, TouchOutsideTheViewOrWhileDisabledIsIgnored) {
    touch(TouchPhase::Began, {150, 50});
    touch(TouchPhase::Moved, {150, 90});
    touch(TouchPhase::Ended, {150, 90});
    sv->setTouchEnabled(false);
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {50, 90});
    touch(TouchPhase::Ended, {50, 90});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pos(), Vec2(0, -300));
}

TEST_F(UIScrollViewTest, HandlerMayRemoveTheViewMidDrag) {
    addButton();
    // Replaces the fixture's listener, so each event is still logged once.
    sv->addEventListener([this](Ref*, EventType e) {
        log.push_back(eventName(e));
        // The view is taken out of the scene in the middle of its own move. It has to stay alive
        // until that move has sent Scrolling, while the button no longer gets its Moved.
        if (e == EventType::ContainerMoved) sv->removeFromParent();
    });
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {50, 70});
    touch(TouchPhase::Moved, {50, 90}); // the view is gone; nothing answers
    touch(TouchPhase::Ended, {50, 90});
    frames(2);
    // The move under way finishes; nothing after it reaches the removed view.
    EXPECT_EQ(log, (Log{"button Began", "ScrollingBegan", "ContainerMoved", "Scrolling"}));
    EXPECT_EQ(scene->getChildren().size(), 0u);
    // The scene no longer holds the view, so the fixture's pointer must not be used again.
    sv = nullptr;
}

TEST_F(UIScrollViewTest, ClippedButtonOutsideTheViewDoesNotAnswer) {
    Widget* button = addButton();
    button->setPosition(Vec2(0, 0)); // at the bottom of the inner container, below the view
    // The button lies at y -300 to -200 in the scene, so this point is inside its rectangle and is
    // refused just because it is outside the view.
    touch(TouchPhase::Began, {50, -250});
    touch(TouchPhase::Ended, {50, -250});
    EXPECT_TRUE(log.empty());
}

// Two overlapping widgets, the front one added last.
class WidgetTouchTest : public testsupport::RunningSceneTest {
protected:
    // The callback keeps the bare name pointer, so the name must outlive the widget; the callers
    // pass literals.
    Widget* add(const char* name, const Rect& rect) {
        Widget* w = Widget::create();
        w->setPosition(rect.origin);
        w->setContentSize(rect.size);
        w->setTouchEnabled(true);
        w->addTouchEventListener([this, name](Ref*, Widget::TouchEventType t) {
            static const char* names[] = {" Began", " Moved", " Ended", " Canceled"};
            log.push_back(name + std::string(names[static_cast<int>(t)]));
        });
        scene->addChild(w);
        return w;
    }
    void tap(Vec2 down, Vec2 up) {
        view()->injectTouch(TouchPhase::Began, 0, down);
        view()->injectTouch(TouchPhase::Ended, 0, up);
    }
    std::vector<std::string> log;
};

TEST_F(WidgetTouchTest, ClaimsInsideItsRectangleSwallowsByDefaultAndCancelsOutside) {
    Widget* back = add("back", Rect(0, 0, 100, 100));
    Widget* front = add("front", Rect(50, 50, 100, 100));
    struct Case {
        const char* name;
        bool frontSwallows;
        bool frontVisible;
        Vec2 down, up;
        Log expected;
    };
    // The rectangles overlap from 50 to 100 on both axes, so (60, 60) hits both widgets and (20,
    // 20) just the back one. The widget that took the press also gets the release: at (200, 200),
    // outside its rectangle, that becomes Canceled. Without swallowing, both hear each phase,
    // front first.
    const Case cases[] = {
        {"front swallows", true, true, {60, 60}, {61, 61}, {"front Began", "front Ended"}},
        {"only back inside", true, true, {20, 20}, {20, 20}, {"back Began", "back Ended"}},
        {"released outside", true, true, {60, 60}, {200, 200}, {"front Began", "front Canceled"}},
        {"not swallowing", false, true, {60, 60}, {60, 60}, {"front Began", "back Began", "front Ended", "back Ended"}},
        {"hidden front", true, false, {60, 60}, {60, 60}, {"back Began", "back Ended"}},
        {"outside both", true, true, {300, 300}, {300, 300}, {}},
    };
    for (const Case& c : cases) {
        // Both flags are set anew for each case, so no case depends on the one before.
        front->setSwallowTouches(c.frontSwallows);
        front->setVisible(c.frontVisible);
        log.clear();
        tap(c.down, c.up);
        EXPECT_EQ(log, c.expected) << c.name;
    }
    front->setVisible(true);
    // A widget with touch disabled is passed over like a hidden one, so the press reaches the one
    // behind it.
    front->setTouchEnabled(false);
    log.clear();
    tap({60, 60}, {60, 60});
    EXPECT_EQ(log, (Log{"back Began", "back Ended"}));
    EXPECT_TRUE(back->isSwallowTouches());
}

TEST_F(WidgetTouchTest, LayoutDrawsItsBackgroundAndClipsItsChildren) {
    ui::Layout* outer = ui::Layout::create();
    outer->setContentSize(Size(100, 50));
    outer->setPosition(Vec2(10, 20));
    outer->setBackGroundColorType(ui::Layout::BackGroundColorType::Solid);
    outer->setBackGroundColor(Color3B::Red);
    outer->setBackGroundColorOpacity(128);
    outer->setClippingEnabled(true);
    ui::Layout* inner = ui::Layout::create();
    inner->setContentSize(Size(10, 10));
    inner->setBackGroundColorType(ui::Layout::BackGroundColorType::Solid);
    outer->addChild(inner);
    ui::Layout* plain = ui::Layout::create(); // no background: draws nothing
    outer->addChild(plain);
    scene->addChild(outer);
    Director::instance()->runFrame(1 / 60.f);

    const FrameRecord& frame = Director::instance()->getRenderer()->lastFrame();
    ASSERT_EQ(frame.forNode(outer).size(), 1u);
    ASSERT_EQ(frame.forNode(inner).size(), 1u);
    EXPECT_TRUE(frame.forNode(plain).empty());
    const DrawCommand& bg = *frame.forNode(outer)[0];
    EXPECT_EQ(bg.kind, DrawCommand::Kind::Rect);
    EXPECT_EQ(bg.color, Color3B::Red);
    EXPECT_EQ(bg.opacity, 128);
    // The outer clip covers both: the layout's own background and its children.
    ASSERT_EQ(frame.clips.size(), 1u);
    // Points 0 and 2 are opposite corners: (10, 20) plus the size of 100 x 50 gives (110, 70).
    EXPECT_EQ(frame.clips[0].polygons[0][0], Vec2(10, 20));
    EXPECT_EQ(frame.clips[0].polygons[0][2], Vec2(110, 70));
    // Commands refer to clips by their index in the frame's list; the inner layout adds none of
    // its own.
    EXPECT_EQ(frame.forNode(inner)[0]->clips, std::vector<int>{0});
}

} // namespace
