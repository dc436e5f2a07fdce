/*
 * Checks that registerUI ties form names to their classes, and that the pop-up and award helpers
 * behave. Each test lays out its forms in the fixture, loads them, registers the classes and only
 * then starts the UI system, because forms are created by name from that data.
 */
#include <gtest/gtest.h>

#include "app/CommonTools.h"
#include "app/RuntimeConfigManager.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormShowAward.h"
#include "support/FormFixture.h"

namespace {

using FormRegistryTest = testsupport::FormTest;

TEST_F(FormRegistryTest, BattleuiBuildsTheInLevelScreenAndPopUpsAreTyped) {
    fixture.form("battleui");
    fixture.element("bt6", "", 0, 0, 100, 100);
    fixture.form("shop");
    fixture.load();
    vesk::RuntimeConfigManager::getInstance()->registerUI();
    ui()->initUISystem(scene);

    ui()->runWithFormByName("battleui", 0);
    auto* screen = ui()->getFormByName<vesk::UIFormGame>("battleui", 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->getChildByName("bt6"), nullptr);

    EXPECT_EQ(CommonTools::popUp<vesk::UIFormGame>("shop"), nullptr) << "a plain form, not the screen";
    ASSERT_NE(CommonTools::popUp<qk::UIBase>("shop"), nullptr);
    frames(1);
    ASSERT_NE(ui()->getBlurBackdrop(), nullptr) << "with blur";
    EXPECT_TRUE(ui()->getBlurBackdrop()->isVisible());
    // The failed cast above still opened its form, so two pop-ups are counted and two removals are
    // needed.
    EXPECT_EQ(ui()->popUpCount(), 2u);
    CommonTools::removePopUp("shop");
    CommonTools::removePopUp("shop");
    frames(1);
    EXPECT_FALSE(ui()->isPopUpFormExit());
    // The manager is a singleton, so it is destroyed to keep it from carrying over into the next
    // test.
    vesk::RuntimeConfigManager::destroyInstance();
}

TEST_F(FormRegistryTest, ShowAwardMergesOpensTipsTwoAndCallsBackWhenItLeaves) {
    using List = CommonTools::GoodsList;
    // Amounts with the same id are summed across the lists: 50 and 20 of id 0 become 70.
    EXPECT_EQ(CommonTools::mergeGoods({List{{10003, 1}, {0, 50}}, List{{0, 20}}}), (List{{10003, 1}, {0, 70}}));

    int calls = 0;
    EXPECT_EQ(CommonTools::showAward(List{{0, 5}}, 0, "shop", [&] { ++calls; }), nullptr) << "no layout yet";
    EXPECT_EQ(calls, 1) << "a failed pop-up calls back at once";

    fixture.form("tips_2");
    fixture.load();
    vesk::RuntimeConfigManager::getInstance()->registerUI();
    ui()->initUISystem(scene);
    auto* form = CommonTools::showAward({List{{1, 2}}, List{{1, 3}, {0, 9}}}, 2, "teach", [&] { ++calls; });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getData().type, "teach");
    EXPECT_EQ(form->getData().skin, 2);
    EXPECT_EQ(form->getData().goods, (List{{1, 5}, {0, 9}}));
    // The counter still stands at 1 from the failed call, so the second callback must wait for the
    // removal.
    frames(1);
    EXPECT_EQ(calls, 1) << "not while the form is shown";
    CommonTools::removePopUp("tips_2");
    frames(2);
    EXPECT_EQ(calls, 2);
    vesk::RuntimeConfigManager::destroyInstance();
}

} // namespace
