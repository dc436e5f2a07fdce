/*
 * Drives the bag form and the icon-fly form with injected touches and stepped frames, then checks
 * what the nodes on screen show. The bag tests set the owned numbers before opening the form,
 * since its entries and cells are read straight after. The fly tests place tab nodes in the scene,
 * hand them to a controller, start a flight and step frames until the end callback has counted up.
 * Both fixtures remove every pop-up before the base tears down, and the unlock flag in
 * EventSystemManager is reset because it outlives a single flight.
 */
#include "MetaFormFixture.h"

#include <string>
#include <vector>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "eng/Scene.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/UIFormBag.h"
#include "game/uiform/UIFormIconFly.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace gametest {
namespace {

using vesk::UIFormBag;

class BagTest : public MetaFormTest {
protected:
    // The pop-ups go while the base fixture is still up, and one frame runs so that work left for
    // the next frame is done before MetaFormTest tears down.
    void TearDown() override {
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        MetaFormTest::TearDown();
    }
    // Reduces a cell to one word: "none" when the index has no cell, "-" when "or3" is hidden,
    // otherwise the number in "tb2". A cell showing 3 owned gives "3".
    static std::string cell(UIFormBag* bag, int i) {
        qk::UIBase* c = bag->getCell(i);
        if (!c) return "none";
        return shown(widgets::child(c, "or3")) ? text(widgets::child(c, "tb2")) : "-";
    }
    // Moves one finger in four equal steps with a frame after each, so the list sees a gradual
    // scroll and not a single jump. A drag of 120 units moves 30 at a time.
    static void drag(const eng::Vec2& from, const eng::Vec2& to) {
        eng::RenderView* view = eng::Director::instance()->getRenderView();
        view->injectTouch(eng::TouchPhase::Began, 0, from);
        for (int i = 1; i <= 4; ++i) {
            view->injectTouch(eng::TouchPhase::Moved, 0, from + (to - from) * (i / 4.f));
            frames(1);
        }
        view->injectTouch(eng::TouchPhase::Ended, 0, to);
        frames(1);
    }
};

TEST_F(BagTest, OwnedBoostersFillTheFirstCellsInListOrder) {
    // Item 6 is set before item 2, so the expected order 2, 6 can't come from the order of these
    // calls.
    user->setUserPropNumber(6, 1);
    user->setUserPropNumber(2, 3);
    user->setUserPropNumber(4, 9);  // not a bag kind
    auto* bag = open<UIFormBag>(UIFormBag::kFormName);
    ASSERT_NE(bag, nullptr);
    ASSERT_EQ(bag->getEntries().size(), 2u);
    EXPECT_EQ(bag->getEntries()[0].itemId, 2);
    EXPECT_EQ(bag->getEntries()[1].itemId, 6);
    std::string cells;
    // Runs one index past the last cell on purpose: 15 cells give two numbers and 13 dashes, and
    // index 15 must give "none".
    for (int i = 0; i < UIFormBag::kCells + 1; ++i) cells += cell(bag, i) + " ";
    EXPECT_EQ(cells, "3 1 - - - - - - - - - - - - - none ");
    // Five rows of three and the footer; the inner container holds all rows.
    auto* list = bag->getChildByName<qk::UIListView>("tb2");
    EXPECT_EQ(list->getListView()->getItems().size(), 6u);
    EXPECT_GE(list->getInnerContainer()->getContentSize().height, 5 * bag->getCell(0)->getContentSize().height);

    tap(bag, "bt2");
    EXPECT_FALSE(isOpen(UIFormBag::kFormName));
}

TEST_F(BagTest, TheTopBarsBagButtonOpensTheBagByItsDataAction) {
    // The button hangs directly in the scene and not in a form, so the test holds it by RefPtr and
    // must detach it itself; removing the pop-ups in TearDown would not take it.
    eng::RefPtr<qk::UIBase> button(widgets::createControl("top_ui", "bt9"));
    ASSERT_NE(button.get(), nullptr);
    scene->addChild(button.get(), 50);
    frames(1);
    tap(button.get());
    frames(1);
    EXPECT_TRUE(isOpen(UIFormBag::kFormName));
    EXPECT_NE(qk::UIManager::getInstance()->getPopUpForm<UIFormBag>(UIFormBag::kFormName), nullptr);
    button->removeFromParent();
}

TEST_F(BagTest, TheTooltipRestartsAtTheTappedCellAndAScrollHidesIt) {
    user->setUserPropNumber(2, 3);
    user->setUserPropNumber(6, 1);
    auto* bag = open<UIFormBag>(UIFormBag::kFormName);
    ASSERT_NE(bag, nullptr);
    auto icon = [bag](int i) { return widgets::child(bag->getCell(i), "tb1"); };
    // Where the tooltip should stand, in the bag's own space: the cell's origin raised by the
    // cell's height less 25. A cell 100 high puts it 75 above the origin.
    auto raisedAbove = [bag](int i) {
        qk::UIBase* c = bag->getCell(i);
        return bag->convertToNodeSpace(c->convertToWorldSpace(eng::Vec2(0, 0))) +
               eng::Vec2(0, c->getContentSize().height - 25);
    };

    tap(icon(0));
    qk::UIBase* tip = bag->getTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getParent(), bag);
    EXPECT_EQ(tip->getLocalZOrder(), UIFormBag::kTooltipZ);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(text(widgets::child(tip, "tb5")), "Clears a whole row and column");
    // This wait also separates the two taps. Had the second tap not restarted the timing, the 140
    // frames below would end about 180 frames after the first tap, when the tooltip is due to
    // vanish.
    frames(40);  // fully in by now
    EXPECT_EQ(tip->getOpacity(), 255);

    tap(icon(1));
    EXPECT_EQ(bag->getTooltip(), tip) << "one tooltip";
    EXPECT_EQ(text(widgets::child(tip, "tb5")), "Shuffles the pieces on the board");
    EXPECT_EQ(tip->getPosition(), raisedAbove(1));
    EXPECT_LT(tip->getOpacity(), 100) << "faded in again";
    frames(140);
    EXPECT_TRUE(tip->isVisible()) << "fading in, waiting and fading out take 3 s from the second tap";
    // 140 and 45 make 185 frames since the second tap, just past 3 s at 60 frames a second.
    frames(45);
    EXPECT_FALSE(tip->isVisible());

    // The tooltip has to be showing again before the drag, or its being hidden afterwards would
    // prove nothing.
    tap(icon(0));
    ASSERT_TRUE(tip->isVisible());
    const eng::Rect r = bag->getChildByName("tb2")->getTouchRectInWorldTransform();
    // Between the cells' icons, so the list has the touch.
    const eng::Vec2 mid(r.origin.x + 5, r.origin.y + r.size.height / 2);
    drag(mid, mid + eng::Vec2(0, 120));
    EXPECT_FALSE(tip->isVisible());
}

// The icon-fly form between two tab icons of a main screen controller.
class IconFlyTest : public MetaFormTest {
protected:
    void SetUp() override {
        MetaFormTest::SetUp();
        for (auto* node : {&mapTab, &dressTab, &eventTab}) {
            *node = eng::Node::create();
            scene->addChild(*node);
        }
        // The two targets stand 520 apart, so an icon landing on the wrong tab misses the
        // half-unit tolerance by far. The map tab stays where it was created.
        dressTab->setPosition(eng::Vec2(100, 120));
        eventTab->setPosition(eng::Vec2(620, 120));
        EventSystemManager::getInstance()->setEventSystemUnlock(false);
    }
    void TearDown() override {
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        MetaFormTest::TearDown();
    }
    // Builds an event row; without the flag its icon keeps the default value, which is the case
    // with nothing to fly. In the table below, order 0 goes to the dress-up tab and order 2 to the
    // event tab.
    static vesk::EventConfigInfo info(int order, bool icon) {
        vesk::EventConfigInfo row;
        row.name = "Stars";
        row.order = order;
        if (icon) row.icon = qk::AnimationID(4, 0);
        return row;
    }
    eng::Node* mapTab = nullptr;
    eng::Node* dressTab = nullptr;
    eng::Node* eventTab = nullptr;
};

TEST_F(IconFlyTest, TheIconFliesToItsTabAndTheFormEndsOnce) {
    const struct {
        const char* name;
        int order;
        bool icon;
        bool actions;
        int removeAtFrame;  // 0: left to end
        bool toEvents;
        bool unlocked;
        // Upper end of a window six frames wide, counted in frames run when the callback is
        // noticed: 85 accepts 79 to 85, and 52 accepts 46 to 52.
        int endsByFrame;
    } cases[] = {
        {"dress-up icon", 0, true, true, 0, false, false, 85},
        {"event icon", 2, true, true, 0, true, true, 85},
        {"without data actions", 2, true, false, 0, true, true, 52},
        {"no icon to fly", 2, false, true, 0, false, false, 2},
        {"form removed mid-flight", 2, true, true, 30, true, true, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts locked, since an earlier one may have left the flag set.
        EventSystemManager::getInstance()->setEventSystemUnlock(false);
        if (!c.actions) qk::VelaActionDataManager::destroyInstance();
        MainUIController controller;
        controller.initAllHighLight(mapTab, dressTab, eventTab);
        int ended = 0;
        EventSystemManager::getInstance()->showIconFly(info(c.order, c.icon), [&ended] { ++ended; });
        auto* fly = qk::UIManager::getInstance()->getPopUpForm<UIFormIconFly>(UIFormIconFly::kFormName);
        ASSERT_NE(fly, nullptr);
        EXPECT_EQ(text(fly->getChildByName("tb1")), "Stars");
        qk::UIBase* holder = fly->getChildByName("or2");
        ASSERT_NE(holder, nullptr);
        // Holding a reference keeps the icon valid after the form has let go of it, so the loop
        // can still ask for its parent.
        eng::RefPtr<eng::Node> icon(holder->getChildren().empty() ? nullptr : holder->getChildren().front());
        EXPECT_EQ(icon.get() != nullptr, c.icon);
        eng::Vec2 landed;
        int frame = 0;
        for (; frame < 120 && ended == 0; ++frame) {
            // The first test is needed because 0 means no removal; without it frame 0 would match
            // and close the form at once. Removal at frame 30 must still fire the callback, which
            // gives a count of 31.
            if (c.removeAtFrame && frame == c.removeAtFrame) CommonTools::removePopUp(UIFormIconFly::kFormName);
            frames(1);
            // Recorded only while the icon is attached and the form open, so the last value kept
            // is the final position before the form went away.
            if (icon && icon->getParent() && isOpen(UIFormIconFly::kFormName))
                landed = icon->getParent()->convertToWorldSpace(icon->getPosition());
        }
        EXPECT_EQ(ended, 1);
        EXPECT_LE(frame, c.endsByFrame);
        EXPECT_GE(frame, c.endsByFrame - 6);
        // Ten more frames give a second callback time to show itself.
        frames(10);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(isOpen(UIFormIconFly::kFormName));
        EXPECT_EQ(EventSystemManager::getInstance()->getEventSystemUnlock(), c.unlocked);
        if (c.icon && !c.removeAtFrame) {
            const eng::Vec2 target = (c.toEvents ? eventTab : dressTab)->convertToWorldSpace(eng::Vec2(0, 0));
            EXPECT_NEAR(landed.x, target.x, 0.5f);
            EXPECT_NEAR(landed.y, target.y, 0.5f);
        }
        if (!c.actions) {
            // Puts the data actions back for the cases that follow, which expect the longer,
            // animated timing.
            ASSERT_TRUE(qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin"));
        }
    }
}

// With no controller there is no tab to fly to: the callback still comes once, within two frames,
// but the event system stays locked even for order 2, which unlocks it in the flights above.
TEST_F(IconFlyTest, WithoutAMainScreenTheFlightEndsAtOnce) {
    ASSERT_EQ(MainUIController::getMainUIController(), nullptr);
    int ended = 0;
    EventSystemManager::getInstance()->showIconFly(info(2, true), [&ended] { ++ended; });
    frames(2);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(EventSystemManager::getInstance()->getEventSystemUnlock());
}

} // namespace
} // namespace gametest
