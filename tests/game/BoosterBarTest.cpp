/*
 * Exercises the in-level booster bar and the pre-level booster panel against stored numbers, timed
 * grants and a test clock. A test changes the user's data or the clock, broadcasts the matching
 * refresh name, then reads the item's named parts. Taps on the bar come back through a callback
 * with a use type, while taps on the panel add to or remove from the shared book
 * GameData::prevProps. The last test swaps the UI data for a small hand-built set to see how both
 * cope with an absent slot.
 */
#include "WidgetFixture.h"

#include "app/runData/RDPropRecords.h"
#include "eng/RenderView.h"
#include "eng/Touch.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/widgets/PrevPropItemPanel.h"
#include "game/uiform/widgets/PropItemPanel.h"
#include "support/FormFixture.h"

namespace gametest {
namespace {

class BoosterBarTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Level 10 lies below the 12 that booster 10006 needs, so the bar has both open and locked
        // items.
        user->setTopLevelId(10);
    }
    // Sends a press and a release to the centre of the touch rectangle, so whatever lies on top
    // there gets the touch. The ASSERT leaves only this helper: after a null button the calling
    // test carries on.
    static void tap(qk::UIBase* button) {
        ASSERT_NE(button, nullptr);
        const eng::Rect r = button->getTouchRectInWorldTransform();
        const eng::Vec2 at(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Began, 0, at);
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Ended, 0, at);
        frames(1);
    }
    // Items are redrawn by name: "RefreshProp" is used for the bar and "RefreshPrevProp" for the
    // pre-level panel. Changes to numbers or the clock are followed by this call before the parts
    // are read.
    static void broadcast(const char* name) { qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(name, false); }
};

TEST_F(BoosterBarTest, ShowsTheModesFirstThreeLocksAndHandsTapsOnWithTheirUseType) {
    PropItemPanel* bar = PropItemPanel::create("Order");
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    ASSERT_EQ(bar->getItems().size(), 3u) << "four boosters of mode Order, three shown";
    std::vector<std::pair<int, UsePropsType>> uses;
    // Collects the uses in order, so a test can tell a tap that was refused (no new entry) from
    // one paid the wrong way (wrong type).
    bar->registerUsePropCallback([&](const vesk::Prop* p, UsePropsType t) { uses.push_back({p->id, t}); });
    PropItem* hammer = bar->getItems()[0].get();
    PropItem* colour = bar->getItems()[2].get();
    EXPECT_FALSE(bar->isLock(10004));
    EXPECT_TRUE(bar->isLock(10006)) << "unlocked from level 12";
    EXPECT_FALSE(bar->isLock(10007)) << "not on the bar";
    // Each item is drawn in its slot of the bar, where a finger finds it.
    for (const auto& item : bar->getItems()) {
        auto* slot = dynamic_cast<qk::UIBase*>(item->getParent());
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(item->part("button"), nullptr);
        const eng::Rect button = item->part("button")->getTouchRectInWorldTransform();
        EXPECT_TRUE(slot->getTouchRectInWorldTransform().containsPoint(
            eng::Vec2(button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2)));
    }

    EXPECT_TRUE(shown(hammer->part("plus"))) << "none owned, none timed";
    // A locked button swallows every touch while it is on the screen, as the kit's
    // disabled controls do; its own handler refuses too.
    colour->onTouch();
    EXPECT_TRUE(uses.empty()) << "a locked booster's tap does nothing";
    // The lock has to go first, because while it is up it would also swallow the tap on the other
    // item.
    colour->hideLock();
    frames(1);
    tap(hammer->part("button"));
    ASSERT_EQ(uses.size(), 1u);
    // Nothing is owned yet, but the tap is still reported as UsePropOwned: the bar passes it on
    // and leaves the number to the receiver.
    EXPECT_EQ(uses[0], std::make_pair(10004, UsePropOwned));

    // A running timed grant: the free sign and its time; a tap pays with it.
    const int item = hammer->getProp()->itemType;
    // A grant of 2 seconds. After one second the label reads 00:01, and after the second 2 - 1 - 1
    // = 0 counts as expired.
    TimeLimitPropSystem::getInstance()->addPropAtNow(2, item);
    broadcast("RefreshProp");
    EXPECT_TRUE(shown(hammer->part("free")));
    EXPECT_TRUE(shown(hammer->part("timed")));
    EXPECT_FALSE(shown(hammer->part("plus")));
    EXPECT_EQ(text(hammer->part("time")), "00:02");
    tap(hammer->part("button"));
    EXPECT_EQ(uses.back(), std::make_pair(10004, UsePropTimed));

    clock->advance(1);
    broadcast("RefreshProp");
    EXPECT_EQ(text(hammer->part("time")), "00:01");
    clock->advance(1);
    // Two are owned by the time the grant ends, so the item has to fall back to its count and not
    // to the plus sign.
    user->addUserPropNumber(item, 2, false);
    broadcast("RefreshProp");
    EXPECT_EQ(TimeLimitPropSystem::getInstance()->getPropCountWithType(item), 0) << "expired and removed";
    EXPECT_FALSE(shown(hammer->part("timed")));
    EXPECT_TRUE(shown(hammer->part("count")));
    EXPECT_EQ(text(hammer->part("countLabel")), "2");
    tap(hammer->part("button"));
    EXPECT_EQ(uses.back(), std::make_pair(10004, UsePropOwned));
}

TEST_F(BoosterBarTest, PreLevelSelectDeselectTeachAndTheShop) {
    // Raised from the fixture's 10 before the panel is created.
    user->setTopLevelId(30);
    PrevPropItemPanel* panel = PrevPropItemPanel::create();
    ASSERT_NE(panel, nullptr);
    scene->addChild(panel);
    ASSERT_EQ(panel->getItems().size(), 3u);
    PrevPropItem* bomb = panel->getItems()[0].get();   // 10020, with an "order" row
    PrevPropItem* rocket = panel->getItems()[1].get(); // 10021, with an "order" row
    PrevPropItem* colour = panel->getItems()[2].get(); // 10022, without one
    EXPECT_EQ(bomb->getProp()->id, 10020);
    EXPECT_EQ(colour->getProp()->id, 10022);
    // A reference to the live book, so every check below sees what the last tap did to it.
    GamePropBook& chosen = GameData::getInstance()->prevProps;

    // Owning two lets the first tap select the booster. The selected mark then takes the place of
    // the count, and a second tap empties the book again.
    user->addUserPropNumber(bomb->getProp()->itemType, 2, false);
    broadcast("RefreshPrevProp");
    EXPECT_EQ(text(bomb->part("countLabel")), "2");
    tap(bomb->part("button"));
    EXPECT_TRUE(bomb->isSelected());
    EXPECT_TRUE(shown(bomb->part("selected")));
    EXPECT_FALSE(shown(bomb->part("count")));
    // The book is searched by id and kind together, so this also proves that the choice was stored
    // as Normal and not as Teach.
    ASSERT_NE(chosen.get(GamePropsType(10020), GameProp::Normal), nullptr);
    tap(bomb->part("button"));
    EXPECT_FALSE(bomb->isSelected());
    EXPECT_TRUE(chosen.empty());

    // None owned: the shop on the "order" booster of the same id, or nothing without that row.
    eng::test::LogCapture log;
    tap(rocket->part("button"));
    EXPECT_FALSE(rocket->isSelected());
    EXPECT_FALSE(log.contains("no booster 10021")) << "its row is found";
    tap(colour->part("button"));
    EXPECT_TRUE(log.contains("no booster 10022 of mode order"));
    EXPECT_FALSE(colour->isSelected());
    EXPECT_TRUE(chosen.empty());

    // Teach: free, chosen as a teach booster.
    panel->setIsTeach();
    // The rocket is still not owned, and the same tap that failed to select it before now does,
    // because teach mode asks for no stock.
    tap(rocket->part("button"));
    EXPECT_TRUE(rocket->isSelected());
    ASSERT_NE(chosen.get(GamePropsType(10021), GameProp::Teach), nullptr);
    tap(rocket->part("button"));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(BoosterBarTest, AChosenTimedBoosterThatRunsOutIsTakenBack) {
    user->setTopLevelId(30);
    PrevPropItemPanel* panel = PrevPropItemPanel::create();
    ASSERT_NE(panel, nullptr);
    scene->addChild(panel);
    PrevPropItem* bomb = panel->getItems()[0].get();
    // Only a timed grant of 3 seconds and no owned number, so once it ends there is nothing else
    // to keep the choice alive.
    TimeLimitPropSystem::getInstance()->addPropAtNow(3, bomb->getProp()->itemType);
    broadcast("RefreshPrevProp");
    EXPECT_TRUE(shown(bomb->part("time")));
    EXPECT_EQ(text(bomb->part("time")), "00:03");
    tap(bomb->part("button"));
    ASSERT_TRUE(bomb->isSelected());
    GamePropBook& chosen = GameData::getInstance()->prevProps;
    EXPECT_EQ(chosen.size(), 1u);
    // Moves exactly to the end, 3 - 3 = 0 seconds left. The refresh that follows must both clear
    // the selection and take the entry out of the book, or a level could start with a booster
    // nobody paid for.
    clock->advance(3);
    broadcast("RefreshPrevProp");
    EXPECT_FALSE(bomb->isSelected()) << "nothing left to pay with";
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(shown(bomb->part("plus")));
}

TEST_F(BoosterBarTest, ItemsWithoutTheirSlotAreNotKept) {
    // The manager holding the usual forms is dropped first. The new data is then loaded and the
    // local controls registered before initUISystem runs and the panels are created.
    qk::UIManager::destroyInstance();
    testsupport::FormFixture fixture;
    fixture.form("battleui");
    for (const char* name : {"or39", "or62", "or26"}) fixture.element(name, "", 0, 0, 100, 100);
    // Slots or40 and or42 exist but the middle one, or41, does not; "standby" below likewise has
    // or17 and or19 without or18.
    for (const char* name : {"or40", "or42"}) fixture.element(name, "or62", 0, 0, 100, 100);
    for (const char* name : {"or37", "bt3", "or66", "or27"}) fixture.element(name, "or26", 0, 0, 100, 100);
    fixture.form("standby");
    for (const char* name : {"or16", "or21"}) fixture.element(name, "", 0, 0, 100, 100);
    for (const char* name : {"or17", "or19"}) fixture.element(name, "or16", 0, 0, 100, 100);
    fixture.element("bt3", "or21", 0, 0, 100, 100);
    fixture.load();
    vesk::registerLocalControls();
    qk::UIManager::getInstance()->initUISystem(scene);

    PropItemPanel* bar = PropItemPanel::create("Order");
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    ASSERT_EQ(bar->getItems().size(), 2u) << "no or41";
    // The item without a slot is dropped and the list closes up, so 10006 is found at index 1.
    // Code using an index as a slot number would go wrong here.
    EXPECT_EQ(bar->getItems()[1]->getProp()->id, 10006);
    PrevPropItemPanel* prev = PrevPropItemPanel::create();
    ASSERT_NE(prev, nullptr);
    scene->addChild(prev);
    ASSERT_EQ(prev->getItems().size(), 2u) << "no or18";
    // No expectations follow: hiding, both refreshes and two frames just have to run through with
    // a slot absent and no dropped item left to be called.
    bar->hideAll();
    broadcast("RefreshProp");
    broadcast("RefreshPrevProp");
    frames(2);
}

} // namespace
} // namespace gametest
