/*
 * Drives the forms around a level, namely leaving it, the daily first win, the ad boost before a
 * replay and two simple notices, by opening them by name and tapping their buttons. Requests for
 * scenes end in counting factories, so a test can tell that a form asked for the game (state 4) or
 * the map (state 5) without building either. LevelFormsTest supplies those counters and the lives
 * setup, and the first-win and ad-boost fixtures build on it. Many tests press a button twice,
 * since one request must cost one life, give one reward and ask for one scene. A last group checks
 * that the demo data holds the children, action and event the forms use.
 */
#include "MetaFormFixture.h"

#include <map>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "app/scenes/BaseScene.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormLevelForms.h"
#include "game/uiform/mainmap/UIFormStandby.h"
#include "profile/UserEnergyRecoverManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace gametest {
namespace {

class LevelFormsTest : public MetaFormTest {
protected:
    void SetUp() override {
        MetaFormTest::SetUp();
        // Each scene asked for is counted; none is built.
        for (int state : {4, 5, 6})
            qk::GameStateManager::getInstance()->regiterGameState(state, [this, state]() -> eng::Scene* {
                ++scenesAsked[state];
                return nullptr;
            });
    }
    void TearDown() override {
        // Forms are removed first and given a frame to go, while the managers they may use still
        // exist. The base teardown comes last.
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        qk::GameStateManager::destroyInstance();
        MetaFormTest::TearDown();
    }
    // Lives as the recovery manager counts them (infinite when minutes > 0).
    void setLives(int lives, int infiniteMinutes = 0) {
        user->setEnergy(lives);
        // Setting the update time to now means no recovery time has passed, so the lives stay at
        // the number asked for.
        user->getUserRef()->setEnergyUpdateTime(static_cast<int32_t>(clock->wallSeconds()));
        if (infiniteMinutes > 0) user->addInfiniteEnergyTime(infiniteMinutes);
        // The manager is rebuilt so that it counts from the values just written and not from those
        // it held before.
        UserEnergyRecoverManager::destroyInstance();
        UserEnergyRecoverManager::getInstance()->updateUI();
    }
    static void closeAll() {
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
    std::map<int, int> scenesAsked;
};

// ---- consume life

TEST_F(LevelFormsTest, LeavingWithNoLifeWarnsFirstAndNeverTakesAnotherLife) {
    struct Case {
        int lives;
        int tapsToLeave;
    };
    // With 0 lives the first tap only shows the notice and the second leaves; with 3 lives the
    // first tap leaves. The inner loop therefore runs once for the first case and not at all for
    // the second.
    for (const Case c : {Case{0, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.lives);
        setLives(c.lives);
        scenesAsked.clear();
        auto* form = open<vesk::UIFormConsumeLife>("lose_life");
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(visible(form, "or5"));
        for (int i = 1; i < c.tapsToLeave; ++i) {
            tap(form, "bt3");
            EXPECT_TRUE(visible(form, "or5")) << "the notice";
            EXPECT_EQ(scenesAsked[5], 0) << "still in the level";
        }
        tap(form, "bt3");
        EXPECT_EQ(scenesAsked[5], 1) << "to the map through the loading scene";
        // A further tap on the leaving form must not ask for the map again.
        tap(form, "bt3");
        EXPECT_EQ(scenesAsked[5], 1) << "once";
        // Leaving costs nothing here, because the life was already taken when the level started.
        EXPECT_EQ(user->getEnergy(), c.lives) << "the life went at play";
        closeAll();
    }
}

TEST_F(LevelFormsTest, StayingClosesTheFormThroughItsClickAction) {
    setLives(2);
    auto* form = open<vesk::UIFormConsumeLife>("lose_life");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(touchable(form, "bt1"));
    EXPECT_FALSE(touchable(form, "bt4")) << "the hard board's button";
    tap(form, "bt1");
    // The form closes at the end of the button's click action, so it needs frames before it is
    // gone.
    frames(30);
    EXPECT_FALSE(isOpen("lose_life"));
    EXPECT_EQ(scenesAsked[5], 0);
    EXPECT_EQ(user->getEnergy(), 2);
}

// ---- first win

class FirstWinTest : public LevelFormsTest {
protected:
    void SetUp() override {
        LevelFormsTest::SetUp();
        user->setTopLevelId(10);  // the first win is open from level 5
        user->setTeachList(vesk::UIFormFirstWin::kTeachId);
    }
    // Writes the record as "count,day" and loads it at once, since the manager would otherwise
    // keep the record it already has.
    void record(int count, int day) {
        eng::UserStore::instance()->setString(DailyEventManager::kFirstWinKey,
                                              std::to_string(count) + "," + std::to_string(day));
        DailyEventManager::getInstance()->load();
    }
    static int sealsShown(qk::UIBase* form) {
        int n = 0;
        // The six seals are the children or4 to or9, and each visible one adds 1.
        for (int i = 4; i <= 9; ++i) n += visible(form, qk::Tools::format("or%d", i).c_str());
        return n;
    }
};

TEST_F(FirstWinTest, SealsCountTheWinsAndTheDayOfTheGiftLightsThemAll) {
    const int today = DailyEventManager::getDays();
    struct Case {
        int count, day, seals;
        bool claim;
    };
    // Two wins up to yesterday light two seals. A count of 0 dated today means the gift was taken
    // today, so all six stay lit. Six wins up to yesterday light all six and offer the claim
    // button.
    for (const Case c : {Case{2, today - 1, 2, false}, Case{0, today, 6, false}, Case{6, today - 1, 6, true}}) {
        SCOPED_TRACE(testing::Message() << c.count << " wins, last on day " << c.day);
        record(c.count, c.day);
        // The callback holds a reference to this counter, so the form has to be closed before the
        // pass ends, which closeAll() does.
        int closed = 0;
        auto* form = open<vesk::UIFormFirstWin>("daily_win");
        ASSERT_NE(form, nullptr);
        form->setCloseCallback([&closed] { ++closed; });
        EXPECT_EQ(sealsShown(form), c.seals);
        EXPECT_EQ(visible(form, "bt2"), c.claim);
        EXPECT_EQ(visible(form, "or11"), !c.claim);
        EXPECT_EQ(visible(form, "tb5"), c.count == 0) << "taken today";
        // The out action is only run on forms without a gift to claim; running it twice must still
        // call back once.
        if (!c.claim) {
            form->runOutAction();
            form->runOutAction();
            EXPECT_EQ(closed, 1) << "the out action closes once";
        }
        closeAll();
    }
}

TEST_F(FirstWinTest, OneClaimUnderDoubleTapsGrantsOneGiftWithTheCountReset) {
    record(6, DailyEventManager::getDays() - 1);
    const int gold = user->getGolds();
    int closed = 0;
    auto* form = open<vesk::UIFormFirstWin>("daily_win");
    ASSERT_NE(form, nullptr);
    form->setCloseCallback([&closed] { ++closed; });
    frames(31);  // touchable after half a second
    qk::UIBase* claim = form->getChildByName("bt2");
    ASSERT_NE(claim, nullptr);
    // Two direct calls and one tap imitate hurried pressing, and the 3000 gold must still arrive
    // once.
    claim->touchEndCallback()(claim);
    claim->touchEndCallback()(claim);
    tap(claim);
    EXPECT_EQ(user->getGolds(), gold + 3000);
    // The claim sets the count from 6 to 0 and leaves the day of the last win unchanged.
    EXPECT_EQ(raw(DailyEventManager::kFirstWinKey), "0," + std::to_string(DailyEventManager::getDays() - 1) + ",");
    EXPECT_EQ(sent("daily_win_reward"), 1);
    EXPECT_TRUE(isOpen("tips_2"));
    EXPECT_EQ(closed, 0) << "until the award form closes";
    // The close callback waits for the award form, so whoever opened the first-win form goes on
    // only after the player has closed the award.
    CommonTools::removePopUp("tips_2");
    frames(2);
    EXPECT_EQ(closed, 1);
}

// ---- ad boost

class AdBoostTest : public LevelFormsTest {
protected:
    // The reward of a watched pre-level video, as the ad logic sends it.
    static void videoWatched() {
        broadcast(vesk::UIFormADBost_1::kVideoRefresh);
        frames(1);
    }
    static int line10021() {
        // A booster that was never given has no entry and reads as 0, which lets tests compare
        // counts before and after a video.
        const GameProp* p = GameData::getInstance()->prevProps.get(GamePropsType(10021), GameProp::Teach);
        return p ? p->count : 0;
    }
};

TEST_F(AdBoostTest, PlayTakesOneLifeOnlyWhileLivesAreCountedAndClosesTheForm) {
    struct Case {
        int lives, infiniteMinutes, livesAfter;  // infinite time fills the lives first
        bool starts;
    };
    // Three counted lives become 2. With infinite time the 0 lives are filled to 5 and playing
    // takes none. With 0 lives and no infinite time the level does not start and the life shop
    // opens over the form.
    for (const Case c : {Case{3, 0, 2, true}, Case{0, 30, 5, true}, Case{0, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, " << c.infiniteMinutes << " infinite minutes");
        setLives(c.lives, c.infiniteMinutes);
        scenesAsked.clear();
        auto* form = open<vesk::UIFormADBost_1>("ad_bost_1");
        ASSERT_NE(form, nullptr);
        qk::UIBase* play = form->getChildByName("bt1");
        ASSERT_NE(play, nullptr);
        // Both presses come before a frame runs, so the form itself must ignore the second one.
        play->touchEndCallback()(play);
        play->touchEndCallback()(play);
        frames(1);
        EXPECT_EQ(user->getEnergy(), c.livesAfter);
        EXPECT_EQ(scenesAsked[4], c.starts ? 1 : 0) << "the level starts once";
        EXPECT_EQ(isOpen("ad_bost_1"), !c.starts);
        EXPECT_EQ(isOpen("life_shop"), !c.starts);
        if (!c.starts) {
            EXPECT_TRUE(form->isTouchEnable()) << "the player may buy lives and play";
        }
        closeAll();
        // Infinite time would carry over into the next case, where 0 lives must really mean none.
        user->getUserExtendRef()->setInfiniteEnergyOverTime(0);
    }
}

TEST_F(AdBoostTest, AWatchedVideoGivesAFreeLineBoosterAndReplaysTheLevelInTheGameScene) {
    setLives(3);
    GameData::getInstance()->curLevel = 3;
    qk::UIManager::getInstance()->runWithFormByName("battleui", 0);
    auto* game = qk::UIManager::getInstance()->getFormByName<vesk::UIFormGame>("battleui");
    ASSERT_NE(game, nullptr);
    game->startLevel();
    // Kept only to compare addresses later; it must not be read after the replay, which puts a new
    // logic in its place.
    const GameBoardLogic* before = game->getBoardLogic();
    ASSERT_NE(before, nullptr);
    open<qk::UIBase>("retry");
    auto* form = open<vesk::UIFormADBost_1>("ad_bost_1");
    ASSERT_NE(form, nullptr);
    // The broadcast comes before the button is tapped, so the form has no request open and must
    // give nothing.
    videoWatched();
    EXPECT_EQ(line10021(), 0) << "no form asked for this video";
    tap(form, "bt2");
    tap(form, "bt2");
    // Two taps and two broadcasts still make one request: one booster, one replay, and lives going
    // from 3 to 2.
    videoWatched();
    videoWatched();
    EXPECT_EQ(line10021(), 1);
    EXPECT_NE(game->getBoardLogic(), nullptr);
    EXPECT_NE(game->getBoardLogic(), before) << "the level replays on a new logic";
    EXPECT_EQ(scenesAsked[4], 0) << "the same scene replays";
    EXPECT_EQ(user->getEnergy(), 2);
    frames(30);
    EXPECT_FALSE(isOpen("ad_bost_1"));
    // The retry form was opened underneath beforehand to show that the replay clears it too.
    EXPECT_FALSE(isOpen("retry"));
    EXPECT_EQ(sent("standbyvideo", "action,success"), 1);
}

TEST_F(AdBoostTest, OnlyTheFormWhoseButtonAskedTakesTheVideosReward) {
    setLives(3);
    user->setTopLevelId(3);
    // Both forms can start the level, so if both took the reward the player would lose two lives
    // and get two boosters. The tap on the boost form decides which one acts.
    auto* standby = open<vesk::UIFormStandby>("standby");
    ASSERT_NE(standby, nullptr);
    standby->initUIWithLevelId(3, true);
    auto* boost = open<vesk::UIFormADBost_1>("ad_bost_1");
    ASSERT_NE(boost, nullptr);
    tap(boost, "bt2");
    videoWatched();
    EXPECT_EQ(user->getEnergy(), 2) << "one level, one life";
    EXPECT_EQ(scenesAsked[4], 1);
    EXPECT_EQ(line10021(), 1);
    EXPECT_TRUE(isOpen("standby")) << "the pre-level form did not ask";
}

// ---- the demo holds what the forms name

TEST_F(LevelFormsTest, TheDemoHoldsEveryChildActionAndRowTheFormsName) {
    const std::map<std::string, std::vector<std::string>> children = {
        {"lose_life", {"or1", "or3", "or4", "or5", "bt1", "bt3", "bt4"}},
        {"daily_win", {"or1", "tb3", "tb5", "or4", "or5", "or6", "or7", "or8", "or9", "or11", "bt1", "bt2", "bt3"}},
        {"ad_bost_1", {"or1", "bt1", "bt2"}},
        {"give_up", {"or1", "bt1"}},
        {"new_teach", {"or1", "bt1"}},
    };
    for (const auto& [name, names] : children) {
        // The form is never added to a scene, so this reference alone keeps it alive and lets it
        // go after each pass.
        eng::RefPtr<qk::UIBase> form(qk::UIManager::getInstance()->createFormByName(name, false));
        ASSERT_NE(form.get(), nullptr) << name;
        for (const std::string& child : names) EXPECT_NE(form->getChildByName(child), nullptr) << name << " " << child;
    }
    // The events have to be loaded before one can be looked up by type.
    EventSystemManager::getInstance()->load();
    qk::VelaActionDataManager* actions = qk::VelaActionDataManager::getInstance();
    EXPECT_NE(actions->getGameActionBy(vesk::UIFormFirstWin::kSealAction), nullptr);
    const vesk::EventConfigInfo* firstWin = EventSystemManager::getInstance()->getEventInfo(vesk::EventType_DailyFirstWin);
    ASSERT_NE(firstWin, nullptr);
    EXPECT_EQ(firstWin->formName, "daily_win");
    EXPECT_EQ(LevelManager::getInstance()->get(3) != nullptr, true) << "the ad boost's replayed demo level";
}

TEST_F(LevelFormsTest, GiveUpAndNewTeachCloseOnlyByTheirButtonsClickActions) {
    for (const char* name : {"give_up", "new_teach"}) {
        SCOPED_TRACE(name);
        qk::UIBase* form = open<qk::UIBase>(name);
        ASSERT_NE(form, nullptr);
        // Half a second without a touch shows that the form does not close by itself.
        frames(30);
        EXPECT_TRUE(isOpen(name));
        tap(form, "bt1");
        frames(30);
        EXPECT_FALSE(isOpen(name));
    }
}

} // namespace
} // namespace gametest
