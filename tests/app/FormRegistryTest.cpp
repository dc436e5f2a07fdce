#include <gtest/gtest.h>

#include "app/CommonTools.h"
#include "app/RuntimeConfigManager.h"
#include "game/uiform/UIFormGame.h"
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
    EXPECT_EQ(ui()->popUpCount(), 2u);
    CommonTools::removePopUp("shop");
    CommonTools::removePopUp("shop");
    frames(1);
    EXPECT_FALSE(ui()->isPopUpFormExit());
    vesk::RuntimeConfigManager::destroyInstance();
}

} // namespace
