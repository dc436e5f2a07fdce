/*
 * Tests the main map form "top_ui" and the pre-level form that opens above it. Each case first
 * writes the player's level, lives and entry flags into shared managers, because the forms read
 * them while they are built, then opens a form and steps frames. At its centre is a static queue
 * of pop-up names: entering the map fills it, frames work it off from the end, and an open pop-up
 * holds it. Tutorials and opened pop-ups are written to one log, so their order can be compared,
 * and pop-ups are closed to let the queue go on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "app/CommonTools.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "game/node/LevelButton.h"
#include "game/node/ScrollMap.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/EventSystemManager.h"
#include "game/meta/RecallSystem.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/UIFormEvent.h"
#include "game/uiform/mainmap/TitleNodes.h"
#include "game/uiform/widgets/GoldTitleNode.h"
#include "game/uiform/mainmap/UIFormMainUI.h"
#include "game/uiform/mainmap/UIFormStandby.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

using vesk::UIFormMainUI;
using vesk::UIFormStandby;

// The main map on the demo data; event tutorials and story runs are recorded.
class MainMapTest : public gametest::WidgetTest {
protected:
    // The queue is static and the dialogue and recall systems are singletons, so without this a
    // test would begin with what an earlier one left behind.
    void SetUp() override {
        WidgetTest::SetUp();
        UIFormMainUI::mainMenuPopupFormVec.clear();
        DialogueSystem::destroyInstance();
        RecallSystem::destroyInstance();
        GameData::getInstance()->maxLevel = 25;
        EventSystemManager::getInstance()->setTeachRunner([this](int index, std::function<void()> done) {
            log.push_back("teach " + std::to_string(index));
            if (done) done();
            return true;
        });
    }
    void TearDown() override {
        UIFormMainUI::mainMenuPopupFormVec.clear();
        DialogueSystem::destroyInstance();
        RecallSystem::destroyInstance();
        WidgetTest::TearDown();
    }

    // Lives with their recovery period just begun.
    static void setLives(int lives, bool infinite) {
        UserManager* user = UserManager::getInstance();
        user->getUserRef()->setEnergy(lives);
        user->getUserRef()->setEnergyUpdateTime(static_cast<int>(profiletest::kMidday));
        // Infinite lives are stored as the time at which they end: one hour past midday here, or 0
        // for none.
        user->setInfiniteEnergyOverTime(infinite ? static_cast<int>(profiletest::kMidday) + 3600 : 0);
        // The recovery manager is rebuilt after the user's values are set, so that it works from
        // them and not from a countdown it kept. The timer check then brings it up to date at
        // once.
        UserEnergyRecoverManager::destroyInstance();
        UserEnergyRecoverManager::getInstance()->checkEnergyIsFullTimer();
    }

    static void setTop(int level) {
        // The level goes into the store and is read back by load, so the user manager takes it up
        // as it would at start-up. Call this before opening the form, which looks at the level
        // while it is built.
        eng::UserStore::instance()->setInt("UserDefault_TopLevelId", level);
        UserManager::getInstance()->load();
    }

    // As the main scene's root form, or built alone.
    UIFormMainUI* openMain(bool root = true) {
        qk::UIManager* ui = qk::UIManager::getInstance();
        // As root the form is run by the UI manager and has to be looked up afterwards. Built
        // alone, it is added to the scene by hand; the start-up test uses that way and runs no
        // frame, so the queue can be read before anything works it off.
        if (root) {
            ui->runWithFormByName("top_ui", 0);
            return ui->getFormByName<UIFormMainUI>("top_ui", 0);
        }
        auto* main = dynamic_cast<UIFormMainUI*>(ui->createFormByName("top_ui", false));
        if (main) scene->addChild(main);
        return main;
    }

    // Returns copies of the names in the order of the layer's children. Children that are not
    // forms are passed over.
    static std::vector<std::string> popUps() {
        std::vector<std::string> names;
        for (const eng::Node* child : qk::UIManager::getInstance()->getPopUpLayer()->getChildren())
            if (const auto* f = dynamic_cast<const qk::UIBase*>(child)) names.push_back(f->getFormName());
        return names;
    }

    // Runs the queue: each opened pop-up is logged and closed after a few frames.
    void runQueue(int ticks) {
        // One tick stands for six frames, so runQueue(12) runs 72. The number only has to be large
        // enough for the whole queue.
        for (int i = 0; i < ticks * 6; ++i) {
            frames(1);
            // popUps returns its own list, so removing a form inside the loop does not disturb the
            // iteration. Removing it is also what lets the queue move to its next entry.
            for (const std::string& name : popUps()) {
                log.push_back("form " + name);
                qk::UIManager::getInstance()->removePopUpFormByName(name);
            }
        }
    }

    // Tutorials and pop-ups share this list, so one comparison checks both what ran and in which
    // order.
    std::vector<std::string> log;
};

TEST_F(MainMapTest, StartUpQueueByConditions) {
    // The lists are in storage order and are worked off from the end: after a win "perform" runs
    // first and "standby" last. Coming back from a level leaves out "standby", even with a new
    // level unlocked.
    struct Case {
        const char* name;
        bool newLevel, backFromGame;
        int top;
        std::vector<std::string> queued;
    } cases[] = {
        // Levels without a conversation: the story adds nothing.
        {"plain entry", false, false, 3, {}},
        {"won top level", true, false, 3, {"standby", "icon_fly", "perform"}},
        {"left a level", true, true, 3, {"icon_fly", "perform"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIFormMainUI::mainMenuPopupFormVec.clear();
        setTop(c.top);
        GameData* data = GameData::getInstance();
        // Both flags are set in every row, so nothing depends on what the row before left in
        // GameData.
        data->isUnlockNewLevel = c.newLevel;
        data->backFromGame = c.backFromGame;
        UIFormMainUI* main = openMain(false);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(UIFormMainUI::mainMenuPopupFormVec, c.queued);
        EXPECT_FALSE(data->backFromGame) << "read and cleared at every entry";
        main->removeFromParent();
    }
}

TEST_F(MainMapTest, QueueRunsFromItsEndAndWaitsForOpenPopUps) {
    setTop(3);
    // Five names are pushed and four stay, since the second "perform" is already in the queue.
    for (const char* name : {"standby", "gift_1", "icon_fly", "perform", "perform"})
        UIFormMainUI::pushMainMenuPopupFormVec(name);
    EXPECT_EQ(UIFormMainUI::mainMenuPopupFormVec.size(), 4u) << "each name once";
    // An open pop-up holds the queue.
    qk::UIManager::getInstance()->popUpFormByName("life_shop", true);
    UIFormMainUI* main = openMain();
    ASSERT_NE(main, nullptr);

    frames(30);
    EXPECT_EQ(UIFormMainUI::mainMenuPopupFormVec.size(), 4u);
    qk::UIManager::getInstance()->removePopUpFormByName("life_shop");

    runQueue(12);
    // "perform" ran the story, "icon_fly" level 3's event tutorials (none).
    EXPECT_EQ(log, (std::vector<std::string>{"form gift_1", "form standby"}));
    EXPECT_TRUE(UIFormMainUI::mainMenuPopupFormVec.empty());
    // Showing the gift also marks it as shown for this user. The map must have its touch back once
    // the queue is empty.
    EXPECT_TRUE(UserManager::getInstance()->getUserExtendRef()->isFirstPopForm(UIFormMainUI::kFirstPopGift1));
    EXPECT_TRUE(main->isTouchEnable());
    EXPECT_EQ(GameData::getInstance()->curLevel, 3);
}

TEST_F(MainMapTest, StandbyBeyondTheHighestPlayableLevelIsDropped) {
    // One level above the highest playable one, 26 against 25. The entry must leave the queue
    // without opening a form, or it would hold up whatever is queued before it; the current level
    // still becomes 26.
    setTop(26);
    GameData::getInstance()->maxLevel = 25;
    UIFormMainUI::pushMainMenuPopupFormVec("standby");
    ASSERT_NE(openMain(), nullptr);
    runQueue(10);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(UIFormMainUI::mainMenuPopupFormVec.empty());
    EXPECT_EQ(GameData::getInstance()->curLevel, 26);
}

// Taps on a pop-up that opens over the map, at the open level buttons below
// it, stay on the pop-up.
TEST_F(MainMapTest, PopUpsOverTheMapKeepTapsFromItsLevelButtons) {
    setTop(10);
    UIFormMainUI* main = openMain();
    ASSERT_NE(main, nullptr);
    // The start-up queue is run dry first, so that a pop-up of its own cannot be mistaken for one
    // opened by a tap.
    runQueue(10);
    log.clear();
    std::vector<eng::Vec2> points;
    for (int level = 1; level <= 10; ++level) {
        LevelButton* button = main->getController()->getScrollMap()->getButtonWithLevel(level);
        ASSERT_TRUE(button && button->getControl());
        const eng::Size size = button->getControl()->getContentSize();
        // The middle of each button is turned into world coordinates, which is what injected
        // touches use. The points are taken once, with no pop-up open, and used again for every
        // form.
        points.push_back(button->getControl()->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2)));
    }
    eng::RenderView* view = eng::Director::instance()->getRenderView();
    // Real touches are injected instead of calling callbacks, because the test is about which node
    // receives them. Two frames after each tap let a form that it opened appear.
    auto tapAll = [&] {
        for (const eng::Vec2& at : points) {
            view->injectTouch(eng::TouchPhase::Began, 0, at);
            view->injectTouch(eng::TouchPhase::Ended, 0, at);
            frames(2);
        }
    };
    qk::UIManager* ui = qk::UIManager::getInstance();
    for (const char* form : {"perform", "sign_in", "standby", "daily_win", "ad_bost_1"}) {
        SCOPED_TRACE(form);
        ASSERT_NE(CommonTools::popUp<qk::UIBase>(form), nullptr);
        frames(2);
        tapAll();
        // The list must hold exactly the form under test: a tap that got through would add another
        // form, and one that closed the pop-up would leave the list empty.
        EXPECT_EQ(popUps(), (std::vector<std::string>{form}));
        ui->removeAllPopUpForm();
        frames(2);
    }
    // The same taps with nothing above the map must open a form. Without this check the loop would
    // also pass if the points missed the buttons.
    tapAll();
    EXPECT_FALSE(popUps().empty()) << "the points are on the level buttons";
}

TEST_F(MainMapTest, EnteredFromTheCoverTheQueueWaitsForTheCloudOrRunsWithoutIt) {
    setTop(3);
    GameData* data = GameData::getInstance();
    // The same unlock that queues three entries in the start-up table is combined with an entry
    // from the cover. The queue is then put off: it is empty right after opening and holds the
    // three entries 60 frames later.
    data->isUnlockNewLevel = true;
    data->mainScreenFlag = true;
    UIFormMainUI* main = openMain();
    ASSERT_NE(main, nullptr);
    // The flag is used up by this entry, so that the next one does not wait for a cloud again.
    EXPECT_FALSE(data->mainScreenFlag);
    EXPECT_TRUE(UIFormMainUI::mainMenuPopupFormVec.empty()) << "built once the cloud has gone";
    frames(60);
    EXPECT_EQ(UIFormMainUI::mainMenuPopupFormVec.size(), 3u) << "queued once the cloud has gone, run after the unlock";
    // One recall push shows that the delayed start ran a single time.
    EXPECT_EQ(RecallSystem::getInstance()->pushesForTests, 1);
}

TEST_F(MainMapTest, ControllerReplacedInAFadeKeepsTheNewOne) {
    // During a fade the new controller is built before the old one is destroyed. The old
    // destructor may clear the shared pointer only if it still points to itself; otherwise the map
    // would lose its new controller.
    auto first = std::make_unique<MainUIController>();
    auto second = std::make_unique<MainUIController>();
    first.reset();
    EXPECT_EQ(MainUIController::getMainUIController(), second.get());
    // The base class has an access of its own to the current controller, which has to follow the
    // same rule.
    EXPECT_EQ(MapUIController::get(), second.get());
    second.reset();
    EXPECT_EQ(MainUIController::getMainUIController(), nullptr);
    EXPECT_EQ(MapUIController::get(), nullptr);

    // A next-frame job of a controller gone does nothing.
    auto gone = std::make_unique<MainUIController>();
    // Both calls leave work for the next frame, and the controller is destroyed before that frame
    // comes. There is no value to compare: the test passes if the late jobs do not touch the freed
    // controller.
    gone->startIncreaseMapRoad();
    gone->initJumpBtn();
    gone.reset();
    frames(2);
}

TEST_F(MainMapTest, TabsMovePagesAndHighlights) {
    setTop(3);
    UIFormMainUI* main = openMain();
    ASSERT_NE(main, nullptr);
    MainUIController* controller = main->getController();
    auto* events = dynamic_cast<vesk::UIFormEvent*>(controller->getPage(MainUIController::Events));
    ASSERT_NE(events, nullptr);
    ASSERT_NE(controller->getPage(MainUIController::Map), nullptr);
    ASSERT_NE(controller->getPage(MainUIController::DressUp), nullptr);
    // Pages are moved aside, not removed: the shown page is at 0, the map and events pages wait at
    // 10000 and the dress-up page at -10000. The rows go from the map to page 1, then 2, then back
    // to 0, so every page is both entered and left.
    struct Case {
        int page;
        eng::Vec2 map, events, dress;
    } cases[] = {
        {1, {10000, 0}, {0, 0}, {-10000, 0}},
        {2, {10000, 0}, {10000, 0}, {0, 0}},
        {0, {0, 0}, {10000, 0}, {-10000, 0}},
    };
    // Both arrays are indexed by page number, which is not the order of the widget names: page 0,
    // the map, belongs to "or4" and "bt2".
    const char* highlights[] = {"or4", "or5", "or3"};
    const char* buttons[] = {"bt2", "bt3", "bt1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The count is taken before the tap, so the row sees only its own change: opening the
        // events page refreshes it once and the other pages leave it alone.
        const int refreshes = events->refreshes;
        // Tab taps through the buttons' own callbacks.
        main->getChildByName(buttons[c.page])->touchEndCallback()(nullptr);
        EXPECT_EQ(controller->getCurrentMapType(), c.page);
        EXPECT_EQ(events->refreshes, refreshes + (c.page == 1 ? 1 : 0));
        EXPECT_EQ(controller->getPage(0)->getPosition(), c.map);
        EXPECT_EQ(controller->getPage(1)->getPosition(), c.events);
        EXPECT_EQ(controller->getPage(2)->getPosition(), c.dress);
        // For the current page the highlight replaces the button, so exactly one of the two is
        // visible for each tab.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(main->getChildByName(highlights[i])->isVisible(), i == c.page) << highlights[i];
            EXPECT_EQ(main->getChildByName(buttons[i])->isVisible(), i != c.page) << buttons[i];
        }
    }
}

TEST_F(MainMapTest, MissingHighlightsAreReportedAndTheSwitchGoesOn) {
    // A controller built alone has no form and so no highlights to find. It must still record the
    // new page, as the caller goes on with it.
    MainUIController controller;
    eng::test::LogCapture capture;
    controller.changeUIHighLight(2);
    EXPECT_EQ(controller.getCurrentMapType(), 2);
    // The comparison is with the literal log text, including the path and the numbers in it. A
    // change to those messages has to be made here as well.
    EXPECT_TRUE(capture.contains("Classes/game/uiform/Control/MainUIController function:changeUIHighLight line:122"));
    EXPECT_TRUE(capture.contains("line:123"));
}

TEST_F(MainMapTest, JumpButtonShowsAndHidesOnceAndScrollsToTheTopLevel) {
    setTop(3);
    UIFormMainUI* main = openMain();
    ASSERT_NE(main, nullptr);
    frames(2);
    MainUIController* controller = main->getController();
    EXPECT_FALSE(controller->isJumpBtnShown());
    // Hiding a button that is already hidden must change nothing; the map starts in this state.
    controller->hideJumpBtn();
    EXPECT_FALSE(controller->isJumpBtnShown());
    qk::UIManager* ui = qk::UIManager::getInstance();
    // Show and hide are reached by name through the UI manager, so this also checks that the
    // controller is registered under these names.
    ui->callUIRefreshFunctionsWithName("ShowJumpBtn", false);
    EXPECT_TRUE(controller->isJumpBtnShown());
    eng::Node* jump = controller->getPage(MainUIController::Map)->getChildByName("or3");
    ASSERT_NE(jump, nullptr);
    // The number of running actions stands for the animation. If a second show started it again on
    // top of the first, the number would grow.
    const std::size_t running = jump->getNumberOfRunningActions();
    EXPECT_GT(running, 0u);
    controller->showJumpBtn();
    EXPECT_EQ(jump->getNumberOfRunningActions(), running) << "shown once";
    ui->callUIRefreshFunctionsWithName("HideJumpBtn", false);
    EXPECT_FALSE(controller->isJumpBtnShown());

    // The current level is moved away from the top level, so that the change back to 3 can only
    // come from the jump. The 20 frames let the hide animation pass first.
    GameData::getInstance()->curLevel = 1;
    frames(20);
    controller->getPage(MainUIController::Map)->getChildByName("bt1")->touchEndCallback()(nullptr);
    // Touch is locked while the map scrolls, so that no level can be tapped on the way, and is
    // back within 12 frames.
    EXPECT_FALSE(main->isTouchEnable());
    EXPECT_EQ(GameData::getInstance()->curLevel, 3);
    frames(12);
    EXPECT_TRUE(main->isTouchEnable()) << "the start-up schedule gives the touch back";
}

TEST(GoldTitleFormat, ThousandsFromOneHundredThousand) {
    // Up to 99999 the digits are shown in full; from 100000 the number is given in thousands
    // without decimals. 123456 becomes 123k, and 2000000 stays 2000k as there is no larger unit.
    struct Case {
        long long gold;
        const char* shown;
    } cases[] = {{0, "0"}, {99999, "99999"}, {100000, "100k"}, {123456, "123k"}, {2000000, "2000k"}};
    for (const Case& c : cases) EXPECT_EQ(GoldTitleNode::goldText(c.gold), c.shown) << c.gold;
}

TEST_F(MainMapTest, LivesBarModesOnTheClock) {
    setLives(3, false);
    EnergyTitleNode* bar = EnergyTitleNode::create();
    ASSERT_NE(bar, nullptr);
    // The bar is not added to a scene, so this reference is what keeps it alive to the end of the
    // test.
    eng::RefPtr<EnergyTitleNode> hold(bar);
    qk::UIBase* control = bar->getControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(text(control->getChildByName("tb9")), "3");
    EXPECT_TRUE(shown(control->getChildByName("bt4")));
    EXPECT_TRUE(shown(control->getChildByName("tb7")));
    EXPECT_FALSE(shown(control->getChildByName("tb8")));
    // Outside the scene no frame reaches the bar, so the test makes the per-frame call itself
    // whenever the text should follow the clock.
    bar->perFrameCheckEnergyChange();
    EXPECT_EQ(text(control->getChildByName("tb7")), "30:00");
    // A recovery period is 30 minutes, or 1800 seconds. After 61 seconds 1739 are left, which is
    // 28 minutes and 59 seconds. The manager is updated before the bar because the bar shows the
    // manager's value.
    clock->advance(61);
    UserEnergyRecoverManager::getInstance()->checkEnergyIsFullTimer();
    bar->perFrameCheckEnergyChange();
    EXPECT_EQ(text(control->getChildByName("tb7")), "28:59");
    // With no seconds left the countdown gives way to the other label; the two are not shown
    // together.
    bar->setLeftSecondToRecover(0);
    EXPECT_FALSE(shown(control->getChildByName("tb7")));
    EXPECT_TRUE(shown(control->getChildByName("tb8")));

    // Infinite lives: the symbol replaces the count.
    setLives(3, true);
    bar->perFrameCheckEnergyChange();
    EXPECT_FALSE(shown(control->getChildByName("tb9")));
    EXPECT_TRUE(shown(control->getChildByName("or11")));
}

// The pre-level form over demo levels rewritten for the case.
class StandbyTest : public MainMapTest {
protected:
    void SetUp() override {
        MainMapTest::SetUp();
        GameData::getInstance()->maxLevel = 25;
    }

    // Level n as level 1 of the demo with these targets and difficulty.
    static void rewriteLevel(int n, const std::vector<std::string>& targets, int difficulty) {
        // Each target becomes one JSON object with a fixed amount of 5, joined by commas: "1_1"
        // and "1_2" give {"k":"1_1","v":5},{"k":"1_2","v":5}. An empty list gives an empty
        // orderList.
        std::string orders;
        for (const std::string& t : targets) orders += (orders.empty() ? "" : ",") + ("{\"k\":\"" + t + "\",\"v\":5}");
        const std::string text = "{\"totalLevel\":" + std::to_string(n) +
                                 ",\"gameData\":{\"gameModeName\":\"Order\",\"moveLimit\":20,\"numberOfColours\":5,"
                                 "\"levelDiff\":" + std::to_string(difficulty) + ",\"orderList\":[" + orders +
                                 "],\"scoreTargets\":[100,200,300],\"tileMap\":[[\"1\",\"1\",\"1\"],[\"1\",\"1\",\"1\"],"
                                 "[\"1\",\"1\",\"1\"]]}}";
        // ASSERT needs a function without a return value and leaves just this helper, so the
        // calling test goes on after a failure here.
        ASSERT_TRUE(LevelManager::getInstance()->replaceLevel("1.0", text));
    }
    UIFormStandby* open(int level, bool replay) {
        // The form is opened first and told its level afterwards, then gets 40 frames to settle.
        // For a level without a record the form is closed again in that time, so the returned
        // pointer shows only that it was created and must not be used further.
        auto* form = CommonTools::popUp<UIFormStandby>(UIFormStandby::kFormName);
        if (form) form->initUIWithLevelId(level, replay);
        frames(40);
        return form;
    }
    static void tap(qk::UIBase* form, const char* name) {
        qk::UIBase* button = form->getChildByName(name);
        ASSERT_NE(button, nullptr) << name;
        // The callback is called directly, past any touch lock. That is intended for double taps:
        // the handler itself has to refuse the second one.
        button->touchEndCallback()(button);
    }
};

TEST_F(StandbyTest, PlayInBothLivesModes) {
    // A life is taken in normal mode only: 1 becomes 0, while with infinite lives both 0 and 1
    // stay as they are. With no life in normal mode the play button leads to the life shop.
    struct Case {
        const char* name;
        int lives;
        bool infinite;
        int livesAfter;
        bool plays;
    } cases[] = {
        {"normal, one life", 1, false, 0, true},
        {"normal, no life", 0, false, 0, false},
        {"infinite, no life", 0, true, 0, true},
        {"infinite, one life", 1, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLives(c.lives, c.infinite);
        // Set to a level that no row plays, so that 2 afterwards proves the start and 0 proves
        // that nothing started.
        GameData::getInstance()->curLevel = 0;
        UIFormStandby* form = open(2, false);
        ASSERT_NE(form, nullptr);
        tap(form, "bt2");
        tap(form, "bt2");  // a second tap takes nothing more
        EXPECT_EQ(UserManager::getInstance()->getEnergy(), c.livesAfter);
        EXPECT_EQ(GameData::getInstance()->curLevel, c.plays ? 2 : 0);
        // Going by its use here, isPopUpFormExit is true while the named form is open.
        EXPECT_EQ(qk::UIManager::getInstance()->isPopUpFormExit("life_shop"), !c.plays);
        if (!c.plays) {
            EXPECT_TRUE(form->isTouchEnable()) << "the form stays usable";
        }
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
}

TEST_F(StandbyTest, PlayAndCloseExcludeEachOtherAndAVideoRewardAfterATapTakesNoSecondLife) {
    setLives(5, false);
    UIFormStandby* form = open(2, false);
    ASSERT_NE(form, nullptr);
    tap(form, "bt2");
    // This refresh is what a finished video sends to the form. Coming after the play tap, it must
    // not start the level again, so of the 5 lives one is taken and 4 remain.
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(UIFormStandby::kVideoRefresh, false);
    tap(form, "bt1");
    EXPECT_EQ(UserManager::getInstance()->getEnergy(), 4);

    qk::UIManager::getInstance()->removeAllPopUpForm();
    frames(2);
    form = open(3, false);
    ASSERT_NE(form, nullptr);
    // The second half turns the order round: once close has been tapped, neither play nor a video
    // reward may start the level or take a life, so the lives stay at 4 and the level at 0.
    GameData::getInstance()->curLevel = 0;
    tap(form, "bt1");
    tap(form, "bt2");
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(UIFormStandby::kVideoRefresh, false);
    EXPECT_EQ(UserManager::getInstance()->getEnergy(), 4);
    EXPECT_EQ(GameData::getInstance()->curLevel, 0);
}

TEST_F(StandbyTest, CloseInRetryModeLeavesForTheMap) {
    UIFormStandby* form = open(2, true);
    ASSERT_NE(form, nullptr);
    // Retry mode swaps one label for another. Both are checked, since showing the new one without
    // hiding the old would leave them on top of each other.
    EXPECT_FALSE(shown(form->getChildByName("tb26")));
    EXPECT_TRUE(shown(form->getChildByName("tb29")));
    tap(form, "bt1");
    frames(2);
    EXPECT_TRUE(qk::UIManager::getInstance()->isPopUpFormExit(UIFormStandby::kFormName)) << "no out action in retry";
}

TEST_F(StandbyTest, DifficultySkinsTargetPanelsAndTexts) {
    // The number of targets picks the panel, from "or32" for one to "or41" for four, and five have
    // none. Difficulty 1 uses its own title, text and close button, while 0 and 2 share the usual
    // ones. The text depends on the targets: the lists with "4_9" and "4_7" have their own, the
    // others the general one.
    struct Case {
        int difficulty;
        std::vector<std::string> targets;
        const char* title;
        const char* close;
        const char* panel;
        const char* text;
    } cases[] = {
        {0, {"1_1"}, "tb1", "bt1", "or32", "Collect all the targets!"},
        {1, {"4_9", "1_2"}, "tb4", "bt5", "or34", "Bring all the ingredients down!"},
        {2, {"4_7", "1_2", "1_3"}, "tb1", "bt1", "or37", "Clear every jelly!"},
        {0, {"1_1", "1_2", "1_3", "1_4"}, "tb1", "bt1", "or41", "Collect all the targets!"},
        {0, {"1_1", "1_2", "1_3", "1_4", "1_5"}, "tb1", "bt1", nullptr, "Collect all the targets!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " with " + std::to_string(c.targets.size()) + " targets");
        rewriteLevel(4, c.targets, c.difficulty);
        // The capture starts before the form is opened, because the message about a missing panel
        // is written while the form is being filled.
        eng::test::LogCapture capture;
        UIFormStandby* form = open(4, false);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(text(form->getChildByName(c.title)), "Level 4");
        const bool hard = c.difficulty == 1;
        EXPECT_EQ(text(form->getChildByName(hard ? "tb5" : "tb2")), c.text);
        EXPECT_FALSE(shown(form->getChildByName(hard ? "bt1" : "bt5")));
        EXPECT_NE(form->getChildByName(c.close)->touchEndCallback(), nullptr);
        eng::Node* holder = form->getChildByName("or8");
        ASSERT_NE(holder, nullptr);
        if (c.panel) {
            // The holder must have exactly one child, so a panel left beside the right one would
            // fail too. The panel is then told by its element name.
            ASSERT_EQ(holder->getChildrenCount(), 1u);
            auto* panel = dynamic_cast<qk::UIBase*>(holder->getChildren()[0]);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->getElementName(), c.panel);
        } else {
            // Five targets are reported in the log and leave the holder empty; the rest of the
            // form is still filled, as the checks above show.
            EXPECT_EQ(holder->getChildrenCount(), 0u);
            EXPECT_TRUE(capture.contains("no target panel"));
        }
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
}

TEST_F(StandbyTest, ALevelWithoutARecordOpensNoForm) {
    eng::test::LogCapture capture;
    // The form object is created before its level is looked up, so the pointer is not null
    // although no form stays open.
    EXPECT_NE(open(999, false), nullptr);
    EXPECT_FALSE(qk::UIManager::getInstance()->isPopUpFormExit(UIFormStandby::kFormName));
    EXPECT_TRUE(capture.contains("level 999 has no record"));
}

TEST_F(StandbyTest, LevelThirteenTutorialOnceInBoosterTutorialMode) {
    // The top level is set to 13 as well, so the form opens for a level the player has just
    // reached.
    setTop(13);
    UIFormStandby* form = open(13, false);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isTeach());
    // The first opening stores the mark with the user. The second opening finds it and must not
    // teach again, even though the level and the top level are unchanged.
    EXPECT_TRUE(UserManager::getInstance()->isTeached(UIFormStandby::kTeachId));
    qk::UIManager::getInstance()->removeAllPopUpForm();
    frames(2);
    form = open(13, false);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isTeach());
}

TEST_F(StandbyTest, NoLifeVideoButtonOpensTheLifeShop) {
    setLives(0, false);
    UIFormStandby* form = open(2, false);
    ASSERT_NE(form, nullptr);
    // With no lives the video button leads to the shop and gives nothing by itself, so the lives
    // are still 0.
    tap(form, "bt8");
    EXPECT_TRUE(qk::UIManager::getInstance()->isPopUpFormExit("life_shop"));
    EXPECT_EQ(UserManager::getInstance()->getEnergy(), 0);
}

} // namespace
