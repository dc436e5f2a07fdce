#include <gtest/gtest.h>

#include "support/RunningSceneTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/ui/ListView.h"
#include "eng/ui/Widget.h"

using namespace eng;
using ui::ListView;
using ui::Widget;

namespace {

// A 100 x 100 list at the scene's origin.
class ListViewTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        list = ListView::create();
        list->setContentSize(Size(100, 100));
        list->addEventListener([this](Ref*, ui::ScrollView::EventType e) {
            if (e == ui::ScrollView::EventType::AutoscrollEnded) ++autoscrollEnded;
        });
        scene->addChild(list);
    }

    Widget* item(float w, float h) {
        Widget* widget = Widget::create();
        widget->setContentSize(Size(w, h));
        list->pushBackCustomItem(widget);
        return widget;
    }
    void items(int n, float w, float h) {
        for (int i = 0; i < n; ++i) item(w, h);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance()->runFrame(1 / 60.f);
    }
    void touch(TouchPhase phase, Vec2 p) { view()->injectTouch(phase, 0, p); }
    // A slow drag: the finger rests long enough that no inertia starts.
    void slowDrag(Vec2 from, Vec2 to) {
        touch(TouchPhase::Began, from);
        touch(TouchPhase::Moved, to);
        frames(10);
        touch(TouchPhase::Ended, to);
    }
    Vec2 pos() const { return list->getInnerContainerPosition(); }

    ListView* list = nullptr;
    int autoscrollEnded = 0;
};

TEST_F(ListViewTest, VerticalItemsGoFromTheTopOneMarginApartAlignedByGravity) {
    struct Case {
        ListView::Gravity gravity;
        float x0, x1, x2;
    };
    const Case cases[] = {
        {ListView::Gravity::Left, 0, 0, 0},
        {ListView::Gravity::CenterVertical, 0, 0, 0}, // not a vertical list's gravity
        {ListView::Gravity::Right, 60, 40, 80},
        {ListView::Gravity::CenterHorizontal, 30, 20, 40},
    };
    Widget* a = item(40, 30);
    Widget* b = item(60, 50);
    Widget* c = item(20, 40);
    c->setAnchorPoint(Vec2(0.5f, 0.5f)); // placed by its box, not its position
    list->setItemsMargin(5);
    for (const Case& k : cases) {
        list->setGravity(k.gravity);
        list->doLayout();
        EXPECT_EQ(list->getInnerContainerSize(), Size(100, 130));
        EXPECT_EQ(a->getBoundingBox().origin, Vec2(k.x0, 100)) << static_cast<int>(k.gravity);
        EXPECT_EQ(b->getBoundingBox().origin, Vec2(k.x1, 45)) << static_cast<int>(k.gravity);
        EXPECT_EQ(c->getBoundingBox().origin, Vec2(k.x2, 0)) << static_cast<int>(k.gravity);
    }
    // The top of the list shows first.
    EXPECT_EQ(pos(), Vec2(0, -30));
}

TEST_F(ListViewTest, ShortAndHorizontalListsAndRelayoutBeforeDrawing) {
    Widget* a = item(30, 20);
    frames(1); // laid out by the draw, without a call
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 100));
    EXPECT_EQ(a->getBoundingBox().origin, Vec2(0, 80));

    list->setDirection(ui::ScrollView::Direction::Horizontal);
    Widget* b = item(50, 40);
    Widget* c = item(50, 10);
    list->setItemsMargin(10);
    frames(1);
    EXPECT_EQ(list->getInnerContainerSize(), Size(150, 100));
    EXPECT_EQ(a->getBoundingBox().origin, Vec2(0, 40));
    EXPECT_EQ(b->getBoundingBox().origin, Vec2(40, 30));
    EXPECT_EQ(c->getBoundingBox().origin, Vec2(100, 45));

    list->removeItem(1);
    {
        test::LogCapture capture;
        list->removeItem(7);
        list->pushBackCustomItem(a); // already in the list
        EXPECT_EQ(capture.count("list view"), 2u);
    }
    frames(1);
    EXPECT_EQ(list->getItemCount(), 2u);
    EXPECT_EQ(list->getIndex(c), 1);
    EXPECT_EQ(c->getBoundingBox().origin, Vec2(40, 45));
    EXPECT_EQ(list->getIndex(b), -1);
    a->removeFromParent(); // behind the list's back
    frames(1);
    EXPECT_EQ(list->getItemCount(), 1u);
    EXPECT_EQ(c->getBoundingBox().origin, Vec2(0, 45));
    list->removeAllItems();
    EXPECT_EQ(list->getItem(0), nullptr);
}

TEST_F(ListViewTest, JumpToItemAndClosestItems) {
    items(10, 100, 30); // inner 300 high, item i spans 270 - 30i .. 300 - 30i
    list->doLayout();
    list->jumpToItem(5, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // Item 5's centre (y 135) at the view's centre (50).
    EXPECT_EQ(pos(), Vec2(0, -85));
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(5));
    EXPECT_EQ(list->getClosestItemToPosition(Vec2(50, 99), Vec2(0.5f, 1)), list->getItem(4));
    // Clamped at the ends without bounce.
    list->jumpToItem(9, Vec2(0.5f, 1), Vec2(0.5f, 1));
    EXPECT_EQ(pos(), Vec2(0, 0));
    list->jumpToItem(42, Vec2(0, 0), Vec2(0, 0)); // no such item: nothing
    EXPECT_EQ(pos(), Vec2(0, 0));

    list->scrollToItem(0, Vec2(0, 1), Vec2(0, 1), 0.5f);
    frames(30);
    EXPECT_EQ(pos(), Vec2(0, -200));
    EXPECT_EQ(autoscrollEnded, 1);
}

TEST_F(ListViewTest, MagneticTypesSnapTheNearestItemAfterADrag) {
    struct Case {
        const char* name;
        ListView::MagneticType type;
        float drag;      // finger movement up
        float expectedY; // inner y after the snap
    };
    // Ten 30-point items (inner 300, the top shows at y = -200); a slow drag
    // of 42 leaves y = -158. Item i spans 270 - 30i .. 300 - 30i inside.
    const Case cases[] = {
        // Centre 50: item 3 at 37 beats item 2 at 67; it moves up 13.
        {"center", ListView::MagneticType::Center, 42, -145},
        // Top 100: item 1's top at 112 beats item 2's at 82; it moves down 12.
        {"top", ListView::MagneticType::Top, 42, -170},
        // Bottom 0: item 4's bottom at -8 beats item 3's at 22; it moves up 8.
        {"bottom", ListView::MagneticType::Bottom, 42, -150},
        // Both: the shorter of the top's 12 and the bottom's 8.
        {"both", ListView::MagneticType::Both, 42, -150},
        {"none", ListView::MagneticType::None, 42, -158},
    };
    items(10, 100, 30);
    list->setScrollDuration(0.2f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->jumpToTop();
        autoscrollEnded = 0;
        list->setMagneticType(c.type);
        slowDrag(Vec2(50, 20), Vec2(50, 20 + c.drag));
        EXPECT_FLOAT_EQ(pos().y, -158);
        frames(11);
        if (c.type != ListView::MagneticType::None) {
            EXPECT_TRUE(list->isAutoScrolling());
        }
        frames(1);
        EXPECT_FLOAT_EQ(pos().y, c.expectedY);
        EXPECT_EQ(autoscrollEnded, c.type == ListView::MagneticType::None ? 0 : 1);
        // Snapped: the next settle finds nothing to do.
        frames(20);
        EXPECT_FALSE(list->isAutoScrolling());
        EXPECT_EQ(autoscrollEnded, c.type == ListView::MagneticType::None ? 0 : 1);
    }
}

TEST_F(ListViewTest, MagneticSnapFollowsAnInertiaScrollAndMayBeKeptInBounds) {
    items(10, 100, 30);
    list->setScrollDuration(0.2f);
    list->setMagneticType(ListView::MagneticType::Center);
    // Fast flick from the top: 10 + 30 up in two frames, 80 more over 0.5 s.
    touch(TouchPhase::Began, Vec2(50, 20));
    touch(TouchPhase::Moved, Vec2(50, 30));
    frames(1);
    touch(TouchPhase::Moved, Vec2(50, 60));
    touch(TouchPhase::Ended, Vec2(50, 60));
    frames(30);
    EXPECT_FLOAT_EQ(pos().y, -80);
    EXPECT_EQ(autoscrollEnded, 1);
    frames(12);
    // Item 5's centre at 55 is the closest to 50.
    EXPECT_FLOAT_EQ(pos().y, -85);
    EXPECT_EQ(autoscrollEnded, 2);

    // At the top, centring item 1 (at 55) would leave a gap above; kept in bounds, nothing moves.
    list->setMagneticAllowedOutOfBoundary(false);
    list->jumpToTop();
    list->scrollToItem(0, Vec2(0.5f, 1), Vec2(0.5f, 1), 0.1f);
    frames(30);
    EXPECT_FLOAT_EQ(pos().y, -200);
    list->setMagneticAllowedOutOfBoundary(true);
    list->scrollToItem(0, Vec2(0.5f, 1), Vec2(0.5f, 1), 0.1f);
    frames(30);
    EXPECT_FLOAT_EQ(pos().y, -205);
}

} // namespace
