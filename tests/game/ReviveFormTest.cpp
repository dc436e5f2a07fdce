/*
 * Puts a board into a lost state, opens the revive form over it and checks each way out: coins,
 * video, paid pack or decline. A test calls lose() first, then openRevive(), which hands the logic
 * to the form. After a revive, settle() lets the given moves arrive and the board come to rest
 * before they are counted. A decline finishes later, in a delayed step about 0.7 s after the form
 * closes, so tests run frames up to and past that moment. Prices, payments and analytics live in
 * shared singletons, which carry over from one pass of a loop to the next.
 */
#include "MetaFormFixture.h"

#include <memory>

#include "board/logic/GameBoardActionRunner.h"
#include "board/model/LevelManager.h"
#include "game/meta/UIFormMore5.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/DcUtil.h"
#include "profile/pay/PaymentLogic.h"
#include "support/AutoPlayer.h"
#include "support/LevelBuilder.h"
#include "support/ProfileServices.h"
#include "support/ScriptedBoardView.h"

namespace gametest {
namespace {

using testsupport::LevelBuilder;

// A lost level on the real rules, with the revive form opened over it.
class ReviveFormTest : public MetaFormTest {
protected:
    // The rules and the analytics record are static, so they are reset both here and in TearDown
    // to keep tests apart.
    void SetUp() override {
        MetaFormTest::SetUp();
        GameBoardActionRunner::resetRules();
        DcUtil::clearForTests();
    }
    void TearDown() override {
        // Forms go first, with a frame for their removal, while the logic they were given still
        // exists. The player was built from the logic and the view, and the view from the logic's
        // action array, so they are taken down in reverse order.
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        player.reset();
        view.reset();
        delete logic;
        logic = nullptr;
        GameBoardActionRunner::resetRules();
        DcUtil::clearForTests();
        MetaFormTest::TearDown();
    }

    // Nine plain pieces; the target's shortfall is what is left of it.
    void lose(int shortfall, int movesLeft = 0) {
        delete logic;
        // The level is kept in a member because create() gets its address and the logic is used
        // long after this function returns.
        level = LevelBuilder(7)
                    .board({"1:1 1:2 1:1", "1:3 1:1 1:4", "1:2 1:3 1:4"})
                    .moves(20)
                    .seed(3)
                    .target("1_1", 50)
                    .load();
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        testsupport::connectProfile(logic);
        view = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
        player = std::make_unique<testsupport::AutoPlayer>(logic, *view);
        ASSERT_TRUE(player->start());
        // The loss is written straight into the running logic instead of being played out. With a
        // total of 50 and a shortfall of 10, the count becomes 40. It has to follow start(), so
        // that the start cannot overwrite it.
        for (GameTarget& target : logic->targetBook) target.count = target.total - shortfall;
        logic->movesLeft = movesLeft;
        logic->playStatus = GamePlayStatusFailed;
    }
    vesk::UIFormMore5* openRevive() {
        auto* form = open<vesk::UIFormMore5>("more_5");
        // The form learns its game only here, so a form that is merely opened is not ready for
        // checks. Null is passed on for the caller to assert.
        if (form) form->initWithRevive(logic);
        frames(1);
        return form;
    }
    // The posted resurrect and the moves it gives.
    void settle() {
        frames(2);
        // Stops as soon as the player waits for input. The limit of 2000 keeps a board that never
        // comes to rest from hanging the test.
        for (int i = 0; i < 2000 && !player->isWaiting(); ++i) player->frame();
    }
    static std::string label(qk::UIBase* form, const char* name) { return text(form->getChildByName(name)); }

    Level level;
    GameBoardLogic* logic = nullptr;
    std::unique_ptr<testsupport::ScriptedBoardView> view;
    std::unique_ptr<testsupport::AutoPlayer> player;
};

TEST_F(ReviveFormTest, CoinRevivesCost900Then1350Then1800AndOtherRevivesDoNotRaiseThePrice) {
    user->setGolds(10000);
    int spent = 0;
    struct Step {
        const char* how;
        int price;  // 0: not a coin revive
    };
    // reviveCount rises with coin revives alone: 0 gives 900, 1 gives 1350, and 2 and 3 both give
    // 1800. The video and the pack leave it as it was, so the price shown after them is the one
    // still due.
    for (const Step& s : {Step{"coins", 900}, Step{"video", 0}, Step{"coins", 1350}, Step{"pack", 0},
                          Step{"coins", 1800}, Step{"coins", 1800}}) {
        SCOPED_TRACE(s.how);
        lose(10);
        vesk::UIFormMore5* form = openRevive();
        ASSERT_NE(form, nullptr);
        const int next = vesk::UIFormMore5::revivePrice(GameData::getInstance()->reviveCount);
        EXPECT_EQ(label(form, "tb10"), std::to_string(next));
        if (s.price) {
            EXPECT_EQ(next, s.price);
            tap(form, "bt4");
            spent += s.price;
        } else if (std::string(s.how) == "video") {
            // Stands in for the ad's reward event, which the open form listens for.
            broadcast("RewardAD_FreeReviveVideo");
        } else {
            PaymentLogic::onPayResult(0, PaymentLogic::kRevivePack);
            frames(1);
            auto* award = qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormShowAward>("tips_2");
            ASSERT_NE(award, nullptr) << "the pack's goods are shown";
            EXPECT_TRUE(award->getData().granted);
            EXPECT_EQ(award->getData().type, "shop");
            // Settling here, with the award form still open, shows that the moves really wait. The
            // common settle() below then brings the five moves once that form is gone.
            settle();
            EXPECT_EQ(logic->movesLeft, 0) << "the moves come when the award form closes";
            qk::UIManager::getInstance()->removePopUpFormByName("tips_2");
        }
        EXPECT_FALSE(isOpen("more_5"));
        settle();
        EXPECT_EQ(logic->movesLeft, 5);
        EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    }
    // Spent is 900 + 1350 + 1800 + 1800 = 5850, so 10000 - 5850 + 1000 leaves 5150.
    EXPECT_EQ(user->getGolds(), 10000 - spent + 1000) << "the pack's 1000 gold granted by the payment";
    EXPECT_EQ(GameData::getInstance()->reviveCount, 4);
    EXPECT_EQ(DcUtil::levelInfo.videoRevives, 1);
    EXPECT_EQ(user->getUserAnalysisRef()->getDailyRevivalTimes(), 6);
    EXPECT_TRUE(user->getUserExtendRef()->getTodayRevive());
}

TEST_F(ReviveFormTest, ShortOfCoinsOpensTheShopAndChargesNothing) {
    // One earlier coin revive makes the price 1350, so 1349 gold is exactly one short.
    GameData::getInstance()->reviveCount = 1;
    user->setGolds(1349);
    lose(10);
    vesk::UIFormMore5* form = openRevive();
    ASSERT_NE(form, nullptr);
    tap(form, "bt4");
    EXPECT_TRUE(isOpen("shop"));
    EXPECT_TRUE(isOpen("more_5"));
    EXPECT_EQ(user->getGolds(), 1349);
    settle();
    EXPECT_EQ(logic->movesLeft, 0);
    EXPECT_EQ(GameData::getInstance()->reviveCount, 1);
}

TEST_F(ReviveFormTest, CloseWarnsOnceWhenAtMostThreeAreMissingAndDeclinesAfterSevenTenths) {
    struct Case {
        int shortfall;
        bool warns;
        const char* label;
    };
    // The two cases sit on either side of the limit: with 3 missing the first tap shows the
    // warning and the second declines, with 4 missing one tap is enough.
    for (const Case& c : {Case{3, true, "tb2"}, Case{4, false, "tb15"}}) {
        SCOPED_TRACE(c.shortfall);
        // The first pass leaves a failFigure of 3, which would break the check for 0 in the
        // second.
        DcUtil::clearForTests();
        lose(c.shortfall);
        vesk::UIFormMore5* form = openRevive();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->getLargestShortfall(), c.shortfall);
        EXPECT_TRUE(visible(form, c.label));
        EXPECT_FALSE(visible(form, "or20"));
        tap(form, "bt2");
        if (c.warns) {
            EXPECT_TRUE(isOpen("more_5"));
            EXPECT_TRUE(visible(form, "or20"));
            frames(30);  // past the button's double-tap window
            tap(form, "bt2");
        }
        EXPECT_FALSE(isOpen("more_5"));
        // 40 frames of 0.016 s make 0.64 s, just short of the delay; ten more make 0.8 s, just
        // past it.
        for (int i = 0; i < 40; ++i) eng::Director::instance()->runFrame(0.016f);
        EXPECT_EQ(DcUtil::levelInfo.failFigure, 0) << "not before 0.7 s";
        for (int i = 0; i < 10; ++i) eng::Director::instance()->runFrame(0.016f);
        EXPECT_EQ(DcUtil::levelInfo.endKind, LevelInfo::Failed);
        EXPECT_EQ(DcUtil::levelInfo.failFigure, c.shortfall);
        EXPECT_EQ(logic->movesLeft, 0);
    }
}

TEST_F(ReviveFormTest, ThePackIsOfferedUntilBoughtToday) {
    for (bool bought : {false, true}) {
        SCOPED_TRACE(bought);
        user->getUserExtendRef()->setTodayRevive(bought);
        lose(10);
        vesk::UIFormMore5* form = openRevive();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(visible(form, "or23"), !bought);
        EXPECT_EQ(touchable(form, "bt9"), !bought);
        EXPECT_FALSE(visible(form, "or24"));
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(ReviveFormTest, APackPaidAfterTheFormWentIsGrantedButGivesNoMoves) {
    user->setGolds(0);
    lose(10);
    vesk::UIFormMore5* form = openRevive();
    ASSERT_NE(form, nullptr);
    // With 10 missing there is no warning, so a single tap closes the form. The frames after it
    // let the delayed step finish before the payment arrives.
    tap(form, "bt2");  // declined
    frames(60);
    PaymentLogic::onPayResult(0, PaymentLogic::kRevivePack);
    frames(2);
    EXPECT_EQ(user->getGolds(), 1000);
    EXPECT_TRUE(user->getUserExtendRef()->getTodayRevive());
    EXPECT_FALSE(qk::UIManager::getInstance()->isPopUpFormExit("tips_2")) << "no form listens any more";
    settle();
    EXPECT_EQ(logic->movesLeft, 0);
    PaymentLogic::onPayResult(0, PaymentLogic::kRevivePack);
    EXPECT_EQ(user->getGolds(), 2000) << "each verified payment is granted";
}

TEST_F(ReviveFormTest, TheDeclinesDelayedStepSkipsALogicThatWent) {
    lose(10);
    vesk::UIFormMore5* form = openRevive();
    ASSERT_NE(form, nullptr);
    tap(form, "bt2");
    // The logic goes between the tap and the delayed step. The player is dropped first because it
    // works on the logic, and the null pointer keeps TearDown from deleting it twice.
    player.reset();
    delete logic;
    logic = nullptr;
    // 0.96 s in all, well past the delay, so a failFigure still at 0 means the step did nothing.
    for (int i = 0; i < 60; ++i) eng::Director::instance()->runFrame(0.016f);
    EXPECT_EQ(DcUtil::levelInfo.failFigure, 0);
}

TEST_F(ReviveFormTest, WithMovesLeftOnlyTheDeclineIsOffered) {
    // More than the highest price, so a lack of gold cannot be what hides the groups.
    user->setGolds(5000);
    lose(10, 3);
    vesk::UIFormMore5* form = openRevive();
    ASSERT_NE(form, nullptr);
    for (const char* group : {"or9", "or22", "or23", "or24", "or15"}) EXPECT_FALSE(visible(form, group)) << group;
    EXPECT_TRUE(touchable(form, "bt2"));
    tap(form, "bt2");
    EXPECT_FALSE(isOpen("more_5"));
}

TEST_F(ReviveFormTest, SkinsByLevelDifficulty) {
    struct Case {
        int difficulty, skin;
        const char* close;
        const char* other;
    };
    for (const Case& c : {Case{0, 1, "bt2", "bt6"}, Case{1, 2, "bt6", "bt2"}, Case{2, 1, "bt2", "bt6"}}) {
        SCOPED_TRACE(c.difficulty);
        lose(10);
        // The difficulty is set on the manager's record, not on the level built here, and before
        // the form opens, because the skin follows that record.
        Level* record = LevelManager::getInstance()->get(level.number);
        ASSERT_NE(record, nullptr) << "the demo level of that number";
        record->difficulty = c.difficulty;
        vesk::UIFormMore5* form = openRevive();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->getSkin(), c.skin);
        EXPECT_TRUE(visible(form, c.close));
        EXPECT_FALSE(visible(form, c.other));
        tap(form, c.close);
        EXPECT_FALSE(isOpen("more_5")) << "the close button always declines";
        // Lets the delayed step run out before the next lose() deletes the logic it belongs to.
        frames(60);
    }
}

// Declining ends an open streak, then the pre-level form comes back.
TEST_F(ReviveFormTest, DeclineEndsTheStreakThenOpensThePreLevelForm) {
    openStreak(3);
    ASSERT_TRUE(StreakManager::getInstance()->isStreaking());
    lose(10);
    vesk::UIFormMore5* form = openRevive();
    ASSERT_NE(form, nullptr);
    tap(form, "bt2");
    EXPECT_EQ(storedStage(), 3) << "not before the decline's step";
    int frame = 0;
    // 0.7 s takes 44 frames of 0.016 s, so the lower bound of 40 leaves a little slack. The cap of
    // 60 ends the loop if the form never comes.
    while (frame < 60 && !isOpen("standby")) {
        eng::Director::instance()->runFrame(0.016f);
        ++frame;
    }
    ASSERT_TRUE(isOpen("standby"));
    EXPECT_GE(frame, 40) << "after 0.7 s";
    EXPECT_EQ(storedStage(), 0);
    EXPECT_FALSE(eng::UserStore::instance()->getBool(StreakManager::kInLevelKey, true));
}

} // namespace
} // namespace gametest
