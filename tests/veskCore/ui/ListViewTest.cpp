/*
 * Drives the list view and the flow panel through a real scene and reads the outcome back from
 * node positions, visibility and pool counters. The pooled tests share one scheme: a factory
 * counts the nodes it makes, a refresher writes the shown index into the node's tag, and the test
 * compares those tags with the index range the list reports. Scrolling and deferred work advance
 * by frames, so a jump or a job is followed by frames() before it is checked. The last test builds
 * the same controls from layout data rather than by hand.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/ui/Layout.h"
#include "support/FormFixture.h"
#include "veskCore/component/ui/ListAndTextControls.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace {

using qk::UIListView;

// The two counters are shared by the callbacks below: made grows when the pool needs a new node,
// refreshed each time a node is given an index. Comparing them tells reuse from creation.
class ListViewTest : public testsupport::FormTest {
protected:
    // The scene takes the list as a child, so callers may hold the raw pointer as long as the list
    // stays there.
    UIListView* makeList(const eng::Size& size) {
        UIListView* list = UIListView::create();
        list->setContentSize(size);
        scene->addChild(list);
        return list;
    }
    // The size is captured by value because the list calls the factory in later frames, after the
    // caller's argument is gone.
    UIListView::ItemFactory factory(const eng::Size& size) {
        return [this, size] {
            ++made;
            eng::Node* node = eng::Node::create();
            node->setContentSize(size);
            return node;
        };
    }
    // The tag is the only record of which index a reused node currently shows, and the scrolling
    // test relies on it.
    UIListView::ItemRefresher refresher() {
        return [this](eng::Node* node, int index) {
            node->setTag(index);
            ++refreshed;
        };
    }
    int made = 0;
    int refreshed = 0;
};

TEST_F(ListViewTest, APooledListOfAThousandKeepsFewNodesAndShowsEveryVisibleIndexInPlace) {
    UIListView* list = makeList({100, 100});
    list->setUseItemPoolMode(true, true, 2, 1000, factory({100, 20}), refresher());
    // 1000 items of 20 give an inner height of 20000.
    EXPECT_EQ(list->getLengthOfListview(), 20000);
    EXPECT_EQ(list->getListView()->getInnerContainerSize(), eng::Size(100, 20000));
    // A view 100 high over items of 20 shows five of them, indexes 0 to 4.
    EXPECT_EQ(list->getCurMinAndMaxIndex(), std::make_pair(0, 4)) << "starts at the top";

    int nodes = list->getPoolNodeCountForTests();
    EXPECT_EQ(nodes, 2);
    for (int frame = 0; frame < 400; ++frame) {
        // A quarter of a percent is about 50 units, or two and a half items, so each frame brings
        // in new indexes. The small extra term varies the offset within an item.
        list->jumpToPercent(frame * 0.25f + (frame % 3) * 0.013f);
        frames(1);
        const int now = list->getPoolNodeCountForTests();
        ASSERT_LE(now, nodes + 1) << "at most one more a frame, frame " << frame;
        // At an offset that is no multiple of 20, the view cuts an item at both ends: 10 + 4 * 20
        // + 10 fills 100 with six items.
        ASSERT_LE(now, 6) << "never more than can be seen at once";
        nodes = now;
        // Equality shows that no pooled node was thrown away and made again.
        EXPECT_EQ(made, now);
        // Starting from 2 and gaining at most one a frame, the pool needs four frames to reach 6,
        // so until then visible indexes may lack a node.
        if (frame < 5) continue; // the pool is still growing
        const auto range = list->getCurMinAndMaxIndex();
        std::set<int> shown;
        for (const auto& child : list->getInnerContainer()->getChildren()) {
            if (!child->isVisible()) continue;
            // The pool wraps the factory's node in a holder: the holder carries position and
            // visibility, its first child the tag.
            const eng::Node* item = child->getChildren().at(0);
            shown.insert(item->getTag());
            // The y axis points up, so index 0 has its bottom edge at 20000 - 20 = 19980 and index
            // 999 at 0.
            ASSERT_EQ(child->getPosition(), eng::Vec2(0, 20000 - 20.f * (item->getTag() + 1)));
        }
        std::set<int> expected;
        for (int i = range.first; i <= range.second; ++i) expected.insert(i);
        ASSERT_EQ(shown, expected) << "frame " << frame;
    }
    EXPECT_GT(refreshed, 400) << "items were reused while scrolling";
}

// With no items the inner container falls back to the view's own 100x80 instead of a height of 0,
// and the lookup of an item type gives -1.
TEST_F(ListViewTest, APooledListOfNothingHasTheViewsSizeAndNeverRefreshes) {
    UIListView* list = makeList({100, 80});
    list->setUseItemPoolMode(true, true, 3, 0, factory({100, 20}), refresher());
    frames(3);
    EXPECT_EQ(list->getListView()->getInnerContainerSize(), eng::Size(100, 80));
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(list->getItemTypeByPosIndex(0), -1);
}

TEST_F(ListViewTest, ChangingTheCountKeepsTheScrollProportionAndDropsIndexesPastTheEnd) {
    UIListView* list = makeList({100, 100});
    list->setUseItemPoolMode(true, true, 6, 100, factory({100, 20}), refresher());
    list->jumpToPercent(50);
    frames(1);
    // The inner height drops from 2000 to 200, leaving 100 to scroll. Half of that puts the view
    // 50 to 150 below the top, which touches items 2 (40 to 60) to 7 (140 to 160).
    list->setItemPoolAllShowCount(10);
    frames(1);
    EXPECT_FLOAT_EQ(list->getCurrentScrollPercent(), 50);
    EXPECT_EQ(list->getCurMinAndMaxIndex(), std::make_pair(2, 7));
    // Nodes that showed indexes around 50 must have let go of them, or they would refer to items
    // that no longer exist.
    for (int index : list->getPoolIndexesForTests()) EXPECT_LT(index, 10);
    // The position is 45 below the top, and 45 / 20 falls in item 2. The next one lies above the
    // container's top edge, so it has no item.
    EXPECT_EQ(list->getItemIndexByContainerPos(eng::Vec2(5, 200 - 45)), 2);
    EXPECT_EQ(list->getItemIndexByContainerPos(eng::Vec2(5, 201)), -1);
}

TEST_F(ListViewTest, DeferredItemJobsRunAFewAFrameThenTheCompletion) {
    UIListView* list = makeList({100, 100});
    std::vector<int> ran;
    bool done = false;
    std::vector<std::function<void()>> jobs;
    for (int i = 0; i < 5; ++i) jobs.push_back([&ran, i] { ran.push_back(i); });
    // Five jobs at two a frame run as 2, 2 and 1, so the completion is due in the third frame.
    list->addDeferredItemJobs(std::move(jobs), 2, [&] { done = true; });
    frames(1);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_FALSE(list->isLoadingAllItemComplete());
    frames(2);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(done);
}

TEST_F(ListViewTest, TheScrollingListIsReleasedOnCancelAndExit) {
    // Five items of 40 make 200 of content in a view of 100, so there is something to scroll.
    // Moving the touch by 20 makes this list the scrolling one, which is a single static pointer
    // for all lists.
    auto drag = [this](UIListView* list) {
        list->setPosition(eng::Vec2(50, 50)); // its view spans 0..100
        for (int i = 0; i < 5; ++i) {
            eng::Node* item = eng::Node::create();
            item->setContentSize({100, 40});
            list->pushBackCustomItem(item);
        }
        list->forceDoLayout();
        view()->injectTouch(eng::TouchPhase::Began, 0, {50, 50});
        view()->injectTouch(eng::TouchPhase::Moved, 0, {50, 70});
        EXPECT_EQ(UIListView::getScrollingList(), list);
    };
    UIListView* list = makeList({100, 100});
    drag(list);
    view()->injectTouch(eng::TouchPhase::Cancelled, 0, {50, 70});
    EXPECT_EQ(UIListView::getScrollingList(), nullptr) << "touch cancel";

    drag(list);
    // The list leaves in the middle of a drag. The static pointer must be cleared then, or it
    // would outlive the list; the touch end that follows arrives with the list gone.
    list->removeFromParentAndCleanup(true);
    EXPECT_EQ(UIListView::getScrollingList(), nullptr) << "exit";
    view()->injectTouch(eng::TouchPhase::Ended, 0, {50, 70});
}

TEST_F(ListViewTest, FlowPanelRowsAndAlignments) {
    struct Case {
        const char* name;
        float width;
        // As the cases show, rowAlign 0, 1, 2 is left, centre, right; itemAlign places an item in
        // its row at top, centre or bottom; blockAlign does the same for all rows within the
        // panel.
        int rowAlign, itemAlign, blockAlign;
        // Measured from the panel's centre. In the 80 wide case two items take 30 + 10 + 30 = 70
        // and the third wraps. The rows are 20 and 10 high with 5 between them, so at the bottom
        // they span -35 to -15 and -50 to -40, and the first item, 10 high, is centred at -30.
        std::vector<eng::Vec2> centres;
    };
    // Items of 30x10, 30x20 and 30x10 with spacing 10 and 5, in a panel 100 high.
    const Case cases[] = {
        {"one row, left and top", 120, 0, 0, 0, {{-45, 45}, {-5, 40}, {35, 45}}},
        {"centred row, centred items", 120, 1, 1, 0, {{-40, 40}, {0, 40}, {40, 40}}},
        {"two rows, right, bottom items, bottom block", 80, 2, 2, 2, {{-15, -30}, {25, -25}, {25, -45}}},
        {"narrower than one item: a row each, block centred", 20, 0, 0, 1, {{5, 20}, {5, 0}, {5, -20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qk::UIFlowLayoutPanel* panel = qk::UIFlowLayoutPanel::create();
        panel->setContentSize({c.width, 100});
        panel->setSpacing(10, 5);
        panel->setAlignments(c.rowAlign, c.itemAlign, c.blockAlign);
        for (float h : {10.f, 20.f, 10.f}) {
            qk::UIBase* item = qk::UIBase::create();
            item->setContentSize({30, h});
            panel->pushBack(item);
        }
        panel->doLayout();
        std::vector<eng::Vec2> centres;
        for (const auto& item : panel->getItems()) centres.push_back(item->getPosition());
        EXPECT_EQ(centres, c.centres);
        EXPECT_EQ(panel->getItems()[1]->getBasePosition(), c.centres[1]);
        // Removal has to shrink the item list and the element list together.
        panel->remove(0);
        EXPECT_EQ(panel->getItems().size(), 2u);
        EXPECT_EQ(panel->getElements().size(), 2u);
    }
}

} // namespace

namespace {

// Checks the path from layout data to live controls: the types and the form are described first,
// then loaded, and the control classes registered before the form is created. The children are
// listed as c, a, b with z-orders 3, 1, 2, so the expected order a, b, c can only come from
// sorting.
TEST_F(ListViewTest, LayoutChildrenMoveIntoTheListByZOrderAndTheRichTextReadsItsValues) {
    using V = datapack::UiControlValue;
    // Every type index gets a plain entry first, then 8 and 12 are replaced by the two types under
    // test.
    fixture.controls.types.resize(13, {"plain", {3, 3, 3}});
    fixture.controls.types[8] = {"list", {2, 2, 2, 2, 2, 2, 5, 2, 2, 2, 2, 2}};
    fixture.controls.types[12] = {"rich", {2, 2, 2, 1, 2, 1, 4, 5, 5, 2}};
    fixture.form("f");
    fixture.element("list", "", 0, 0, 100, 100);
    auto& list = fixture.controls.forms.back().elements.back();
    list.type = 8;
    // The fourth value, 5, comes back below as the margin between items.
    for (double v : {1.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0}) list.values.push_back(V{false, "", v});
    const std::pair<const char*, int> children[] = {{"c", 3}, {"a", 1}, {"b", 2}};
    for (const auto& child : children) fixture.element(child.first, "list", 0, 0, 100, 30).values[1] = child.second;
    fixture.element("text", "", 0, 200, 40, 100);
    auto& text = fixture.controls.forms.back().elements.back();
    text.type = 12;
    text.values.push_back(V{true, "Hello <font color=#0f0>world</font>", 0});
    text.values.push_back(V{false, "", 0});
    text.values.push_back(V{true, "", 0});
    text.values.push_back(V{false, "", static_cast<double>(0xff0000)});
    text.values.push_back(V{false, "", 12});
    text.values.push_back(V{false, "", 0});
    text.values.push_back(V{false, "", 0});
    fixture.load();
    qk::registerListAndTextControls();

    eng::RefPtr<qk::UIBase> form(ui()->createFormByName("f", false));
    ASSERT_TRUE(form);
    auto* view = form->getChildByName<UIListView>("list");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> order;
    // The list puts each child in a holder widget, so the control itself is the holder's first
    // child.
    for (eng::ui::Widget* holder : view->getListView()->getItems())
        order.push_back(static_cast<qk::UIBase*>(holder->getChildren().at(0))->getElementName());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FLOAT_EQ(view->getListView()->getItemsMargin(), 5);

    auto* rich = form->getChildByName<qk::UIRichTextSimple>("text");
    ASSERT_NE(rich, nullptr);
    // At 40 wide, "Hello" and "world" of 30 each do not fit on one row.
    EXPECT_EQ(rich->getRenderElementsRowCount(), 2);
    const auto& elements = rich->getRichText()->getElements();
    ASSERT_EQ(elements.size(), 2u);
    // The first run takes the colour from the element's values, the second from its own font tag.
    EXPECT_EQ(elements[0]->getColor(), eng::Color3B(255, 0, 0));
    EXPECT_EQ(elements[1]->getColor(), eng::Color3B(0, 255, 0));
}

} // namespace
