/*
 * Drives the pause form, the recall switch with its notice, and the loading form by taps and
 * frames, then compares the widgets with the stored user state. RecallSystem is a singleton that
 * would outlive a test, so it is dropped around the tests here and again between passes of a loop
 * that needs a clean start. Tests that go through several cases remove open pop-ups before the
 * next pass. Loading is timed by stepping the director with a fixed time step, so results do not
 * depend on real time.
 */
#include "MetaFormFixture.h"

#include <cmath>

#include "game/meta/RecallSystem.h"
#include "game/meta/UIFormPause.h"
#include "game/meta/UIFormSwitch.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "profile/UserEnergyRecoverManager.h"

namespace gametest {
namespace {

class PauseAndSwitchTest : public MetaFormTest {
protected:
    // The singleton is dropped once the base fixture stands, so the first getInstance() in a test
    // builds a new RecallSystem. TearDown mirrors this and drops it while the fixture is still up.
    void SetUp() override {
        MetaFormTest::SetUp();
        RecallSystem::destroyInstance();
    }
    void TearDown() override {
        RecallSystem::destroyInstance();
        MetaFormTest::TearDown();
    }
    // Lives counted, or infinite for a while.
    void countLives(bool infinite) {
        // The time is added before the manager is dropped, so the new instance finds it. A failed
        // ASSERT leaves this helper but not its caller, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        if (infinite) user->addInfiniteEnergyTime(30);
        UserEnergyRecoverManager::destroyInstance();
        UserEnergyRecoverManager::getInstance()->updateUI();
        ASSERT_EQ(UserEnergyRecoverManager::getInstance()->getMode() == UserEnergyRecoverManager::Infinite, infinite);
    }
    static bool checked(qk::UIBase* form, const char* name) {
        // A child that is missing or is not a checkable gives false, so a false result alone does
        // not prove that the box exists.
        auto* box = dynamic_cast<qk::UICheckable*>(form->getChildByName(name));
        return box && box->isChecked();
    }
};

TEST_F(PauseAndSwitchTest, PauseSwitchesShowOffAsCheckedAndStoreTheirNewState) {
    UserExtendRef* extend = user->getUserExtendRef();
    // Set before the form opens, because the first four checks read what the form shows on
    // opening. A checked box means the feature is off.
    qk::SoundManager::getInstance()->setMusicCanPlay(false);
    extend->setOpenGameTips(true);
    extend->setRecallButtonState(false);
    auto* pause = open<vesk::UIFormPause>("pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(checked(pause, "bt3")) << "sound on";
    EXPECT_TRUE(checked(pause, "bt2")) << "music off";
    EXPECT_TRUE(checked(pause, "bt8")) << "notifications off";
    EXPECT_FALSE(checked(pause, "bt7")) << "tips on";

    tap(pause, "bt3");
    EXPECT_FALSE(qk::SoundManager::getInstance()->isSoundCanPlay());
    EXPECT_FALSE(user->isSoundCanPlay()) << "stored at once";
    tap(pause, "bt2");
    EXPECT_TRUE(user->isMusicCanPlay());
    tap(pause, "bt8");
    EXPECT_TRUE(extend->isRecallButtonOn());
    EXPECT_TRUE(RecallSystem::getInstance()->getRecallButtonState());
    tap(pause, "bt7");
    EXPECT_FALSE(extend->isOpenGameTips());
}

TEST_F(PauseAndSwitchTest, ContinueButtonFollowsTheLevelsSkinAndCloses) {
    auto* pause = open<vesk::UIFormPause>("pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(visible(pause, "or8"));
    EXPECT_FALSE(visible(pause, "or9"));
    EXPECT_TRUE(touchable(pause, "bt1"));
    EXPECT_FALSE(touchable(pause, "bt6"));
    tap(pause, "bt1");
    frames(1);
    EXPECT_FALSE(isOpen("pause"));
}

TEST_F(PauseAndSwitchTest, QuitClosesThePauseEitherWay) {
    // Counted lives must come first: the infinite time added in the second pass stays with the
    // same user and would spoil a later counted pass.
    for (bool infinite : {false, true}) {
        SCOPED_TRACE(infinite);
        ASSERT_NO_FATAL_FAILURE(countLives(infinite));
        auto* pause = open<vesk::UIFormPause>("pause");
        ASSERT_NE(pause, nullptr);
        tap(pause, "bt4");
        frames(1);
        EXPECT_FALSE(isOpen("pause"));
        EXPECT_EQ(isOpen("lose_life"), !infinite) << "counted lives are confirmed on the consume-life form";
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
}

TEST_F(PauseAndSwitchTest, RecallStoresEveryCallAndPushesOnlyOnAChange) {
    RecallSystem* recall = RecallSystem::getInstance();
    EXPECT_FALSE(recall->getRecallButtonState()) << "off in every run";
    recall->setRecallButtonState(true);
    recall->setRecallButtonState(true);
    // The first call goes from off to on and pushes; the second finds it on already and does not.
    // Switching off is a change again, which makes two.
    EXPECT_EQ(recall->pushesForTests, 1);
    EXPECT_TRUE(user->getUserExtendRef()->isRecallButtonOn());
    recall->setRecallButtonState(false);
    EXPECT_EQ(recall->pushesForTests, 2);
    EXPECT_EQ(raw("RecallButtonState"), "0");
}

TEST_F(PauseAndSwitchTest, EitherNoticeButtonOptsInAndStopsTheFormsTouches) {
    for (const char* button : {"bt1", "bt2"}) {
        SCOPED_TRACE(button);
        // Undoes the opt-in of the previous pass; otherwise bt2 would pass on what bt1 had stored.
        RecallSystem::destroyInstance();
        user->getUserExtendRef()->setRecallButtonState(false);
        auto* notice = open<vesk::UIFormRecallNotice>("notice");
        ASSERT_NE(notice, nullptr);
        tap(notice, button);
        EXPECT_TRUE(user->getUserExtendRef()->isRecallButtonOn());
        EXPECT_FALSE(notice->isTouchEnable());
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(PauseAndSwitchTest, LoadingStepsFollowTheirCurve) {
    struct Case {
        int curve, step, hundredths;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 50, 70}, Case{0, 99, 98}, Case{1, 0, 1}, Case{1, 50, 30},
                          Case{1, 99, 99}}) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " step " << c.step);
        EXPECT_EQ(vesk::UIFormSwitch::getDelayIndex(c.step, c.curve), c.hundredths);
    }
}

TEST_F(PauseAndSwitchTest, LoadingBarFillsOnTheManualClock) {
    auto* form = qk::UIManager::getInstance()->createFormByName("zhuanchang", false);
    auto* sw = dynamic_cast<vesk::UIFormSwitch*>(form);
    ASSERT_NE(sw, nullptr);
    scene->addChild(sw);
    auto* bar = dynamic_cast<vesk::LocalProgressBar*>(sw->getChildByName("or7"));
    ASSERT_NE(bar, nullptr);
    // One second is 100 frames, then the last step, 99, comes at 98 hundredths on curve 0 and at
    // 99 on curve 1: 100 + 98 = 198 or 100 + 99 = 199.
    const int last = sw->getCurve() == 0 ? 198 : 199;  // frames of 1/100 s to the last step
    for (int i = 0; i < 99; ++i) eng::Director::instance()->runFrame(0.01f);
    EXPECT_LT(bar->getPercent(), 1.0f) << "nothing before one second";
    // Goes on to last - 1 frames in all, one short of the last step. The three frames after it end
    // at last + 2, which leaves two frames for rounding.
    for (int i = 99; i < last - 1; ++i) eng::Director::instance()->runFrame(0.01f);
    EXPECT_LT(bar->getPercent(), 100.0f);
    for (int i = 0; i < 3; ++i) eng::Director::instance()->runFrame(0.01f);
    EXPECT_EQ(bar->getPercent(), 100.0f);
}

// Quitting with infinite lives ends an open streak at once; with counted
// lives the stage stays for the consume-life form to decide.
TEST_F(PauseAndSwitchTest, QuitEndsTheStreakOnlyWhenLivesAreInfinite) {
    for (bool infinite : {false, true}) {
        SCOPED_TRACE(infinite);
        ASSERT_NO_FATAL_FAILURE(countLives(infinite));
        openStreak(4);
        auto* pause = open<vesk::UIFormPause>("pause");
        ASSERT_NE(pause, nullptr);
        tap(pause, "bt4");
        frames(1);
        EXPECT_EQ(storedStage(), infinite ? 0 : 4);
        // The default is true, so reading false proves that the key was really written when the
        // streak ended.
        EXPECT_EQ(eng::UserStore::instance()->getBool(StreakManager::kInLevelKey, true), !infinite);
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
}

} // namespace
} // namespace gametest
