/*
 * Covers what happens when a level ends: storing a win, the small counting rules, the win form
 * with its flying coins, the revive prompt after a loss, and the gold title. A win is checked in
 * two layers, first storeLevelWin() alone against a table of profiles, then passLevel() on the
 * game form, which stores the result and brings up the win form. Forms and coins move with time,
 * so tests step frames before reading what is open or credited. The fixture's user, scene and
 * store are shared by the tests that use it, and steps that rebuild the singletons must take the
 * new user manager.
 */
#include "MetaFixture.h"

#include <cstdio>
#include <memory>

#include "board/logic/GameBoardLogic.h"
#include "board/model/LevelManager.h"
#include "game/uiform/LevelWin.h"
#include "game/meta/UIFormMore5.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormWin.h"
#include "game/uiform/widgets/GoldTitleNode.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "veskCore/component/ui/UIManager.h"

namespace gametest {
namespace {

constexpr int kLevel = 3;

class LevelWinTest : public MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        Level* record = LevelManager::getInstance()->get(kLevel);
        ASSERT_NE(record, nullptr);
        // The loop below reads three thresholds, so a shorter record has to stop the setup here.
        ASSERT_GE(record->getScores().size(), 3u);
        for (int i = 0; i < 3; ++i) star[i] = record->getScores()[size_t(i)];
        GameData::getInstance()->curLevel = kLevel;
    }
    // A new player on an empty store file.
    UserManager* freshProfile() {
        resetSingletons();
        eng::UserStore::instance()->close();
        for (const char* tail : {"", "-wal", "-shm"}) std::remove((file + tail).c_str());
        EXPECT_TRUE(eng::UserStore::instance()->open(file));
        return start();
    }
    int star[3] = {};
};

TEST_F(LevelWinTest, AWinStoresScoreStarsLifeAndTopLevelByTheRules) {
    enum Kind { Ordinary, EventTop, EventOther };
    const struct {
        const char* name;
        int top, storedScore, storedStars, lives;
        Kind kind;
        int score;  // index into the star thresholds
        // wantScoreFrom is a threshold index like score, not a score. In "1 to 3 stars" the stored
        // score is star[0] + 1 and the won one star[2] + 1, so the stored score becomes star[2] +
        // 1 and the stars go from 1 to 3. The top level stays, because level 3 was already passed.
        int wantScoreFrom, wantStars, wantLives, wantTop, wantEventTop;
        bool starsChanged, unlock, firstWin;
    } cases[] = {
        // top, stored score (threshold index, -1 none), stored stars, lives, kind, won score (threshold index),
        // then the stored score, stars, lives, top level and event top level, and the flags.
        {"lower score", kLevel + 1, 2, 3, 5, Ordinary, 0, 2, 3, 5, kLevel + 1, 0, false, false, false},
        {"1 to 3 stars", kLevel + 1, 0, 1, 5, Ordinary, 2, 2, 3, 5, kLevel + 1, 0, true, false, false},
        {"top with 4 lives", kLevel, -1, 0, 4, Ordinary, 0, 0, 1, 5, kLevel + 1, 0, true, true, false},
        {"top with 5 lives", kLevel, -1, 0, 5, Ordinary, 1, 1, 2, 5, kLevel + 1, 0, true, true, false},
        {"event top", kLevel, -1, 0, 5, EventTop, 0, 0, 1, 5, kLevel, kLevel + 1, true, true, false},
        {"event other", kLevel, -1, 0, 5, EventOther, 0, 0, 1, 5, kLevel, kLevel + 4, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user = freshProfile();
        GameData* data = GameData::getInstance();
        // Set again because freshProfile() has just reset the singletons, which undoes the value
        // from SetUp().
        data->curLevel = kLevel;
        user->setTopLevelId(c.top);
        // One point above a threshold is enough to earn its star. An index of -1 leaves the level
        // without a stored score.
        if (c.storedScore >= 0) user->setUserScore(kLevel, star[c.storedScore] + 1);
        if (c.storedStars) user->setUserStar(kLevel, c.storedStars);
        user->setEnergy(c.lives);
        data->isEventLevel = c.kind != Ordinary;
        data->eventId = 2;
        // An event win moves the event's own top level and leaves the ordinary one alone. It moves
        // only if the won level is that top: 3 becomes 4 in "event top", while 7 stays 7 in "event
        // other".
        user->getUserRef()->setEventTopLevelId(2, c.kind == EventTop ? kLevel : kLevel + 4);

        const int score = star[c.score] + 1;
        const vesk::LevelWinResult result = vesk::storeLevelWin(kLevel, score);
        EXPECT_EQ(result.firstWinToday, c.firstWin);
        EXPECT_EQ(data->starsChanged, c.starsChanged);
        EXPECT_EQ(data->isUnlockNewLevel, c.unlock);
        // The earlier star count is only checked when the stars changed.
        if (c.starsChanged) {
            EXPECT_EQ(data->previousStars, c.storedStars);
        }

        // Reading through restarted managers shows that the values reached the store and not just
        // memory.
        user = restart();  // what was stored
        UserRef* ref = user->getUserRef();
        EXPECT_EQ(ref->getUserScore(kLevel), star[c.wantScoreFrom] + 1);
        EXPECT_EQ(ref->getUserStar(kLevel), c.wantStars);
        EXPECT_EQ(user->getEnergy(), c.wantLives);
        EXPECT_EQ(user->getTopLevelId(), c.wantTop);
        if (c.kind != Ordinary) {
            EXPECT_EQ(ref->getEventTopLevelId(2), c.wantEventTop);
        }
    }
}

TEST_F(LevelWinTest, OnlyTheDaysFirstTopLevelWinIsTheFirstWin) {
    // The rows above play below the first-win unlock; the fixture's top level 40 is past it.
    EXPECT_FALSE(vesk::storeLevelWin(39, 100).firstWinToday) << "a passed level";
    // Level 40 is the top level, so this win counts and moves the top to 41. The next win moves it
    // to 42 but falls on the same day.
    EXPECT_TRUE(vesk::storeLevelWin(40, 100).firstWinToday);
    EXPECT_FALSE(vesk::storeLevelWin(41, 100).firstWinToday) << "the same day";
    EXPECT_EQ(user->getTopLevelId(), 42);
}

TEST(LevelRules, LivesLabelMoveCutBoosterUseAndCoinSplit) {
    // The label shows one life more than the player has, kept within 1 and 5: 3 gives 4, while 9
    // stays at 5 and -3 at 1.
    for (auto [lives, shown] : {std::pair{-3, 1}, {0, 1}, {1, 2}, {3, 4}, {4, 5}, {9, 5}})
        EXPECT_EQ(vesk::livesLabelCount(lives), shown) << lives;
    // Each row is the wanted cut, the moves and the result. A cut always leaves one move, so 30 of
    // 25 gives 24, and it never goes below 0, even with no moves at all.
    const int cuts[][3] = {{5, 25, 5}, {30, 25, 24}, {-2, 25, 0}, {3, 0, 0}, {3, 1, 0}};
    for (const auto& c : cuts) EXPECT_EQ(vesk::clampMoveCut(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
    // Each row is a kind, two counts and the answer. Kind 1 needs neither count, kind 2 looks at
    // the first and kind 3 at the second; 0 and 4 are refused however large the counts are.
    const int uses[][4] = {{1, 0, 0, 1}, {2, 0, 3, 0}, {2, 1, 0, 1}, {3, 5, 0, 0}, {3, 0, 1, 1}, {0, 9, 9, 0}, {4, 9, 9, 0}};
    for (const auto& u : uses) EXPECT_EQ(vesk::checkPropEnough(u[0], u[1], u[2]), u[3] != 0) << u[0];
    EXPECT_EQ(vesk::splitWinCoins(5), std::vector<int32_t>(5, 1));
    std::vector<int32_t> twentyThree(9, 1);
    // Coins fly in at most ten parts. The first nine carry 1 each and the last takes the rest, so
    // 23 splits into nine ones and 14.
    twentyThree.push_back(14);
    EXPECT_EQ(vesk::splitWinCoins(23), twentyThree);
    EXPECT_EQ(vesk::splitWinCoins(10), std::vector<int32_t>(10, 1));
    EXPECT_TRUE(vesk::splitWinCoins(0).empty());
    EXPECT_TRUE(vesk::splitWinCoins(-4).empty());
}

TEST_F(LevelWinTest, CollectCreditsEveryFlyingCoinAndLeaveCreditsNone) {
    for (bool collect : {true, false}) {
        SCOPED_TRACE(collect ? "collect" : "leave");
        user->setGolds(100);
        auto* win = qk::UIManager::getInstance()->popUpFormByNameTo<vesk::UIFormWin>(vesk::UIFormWin::kFormName, false);
        ASSERT_NE(win, nullptr);
        win->initWithScore(star[0] + 1, kLevel, 23);
        EXPECT_EQ(text(win->getChildByName("tb11")), "x23");
        win->playAction();
        // The demo form has no "win_role" and no action 132: the buttons open at once.
        qk::UIBase* collectButton = win->getChildByName("bt2");
        qk::UIBase* leaveButton = win->getChildByName("bt1");
        ASSERT_TRUE(collectButton && leaveButton);
        EXPECT_TRUE(collectButton->isVisible() && collectButton->getEnableUserTouch());
        EXPECT_TRUE(leaveButton->getEnableUserTouch());

        (collect ? collectButton : leaveButton)->touchEndCallback()(collectButton);
        EXPECT_FALSE(collectButton->getEnableUserTouch());
        EXPECT_FALSE(leaveButton->getEnableUserTouch());
        EXPECT_EQ(win->coinsInFlight(), collect ? 10 : 0);
        frames(30);
        // Halfway through, some coins have landed and others are still flying, which shows that
        // gold is credited on landing and not at the tap.
        if (collect) {
            EXPECT_GT(user->getGolds(), 100);
            EXPECT_GT(win->coinsInFlight(), 0);
        }
        frames(60);
        EXPECT_EQ(win->coinsInFlight(), 0);
        // All ten parts have landed by now, and 100 + 23 makes 123. Leaving credits nothing and
        // sets backFromGame instead.
        EXPECT_EQ(user->getGolds(), collect ? 123 : 100);
        EXPECT_EQ(GameData::getInstance()->backFromGame, !collect);
        // The flag lives in a singleton, so it is cleared here to keep it out of later checks.
        GameData::getInstance()->backFromGame = false;
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(LevelWinTest, PassLevelOpensTheWinFormOnceWithFiveCoinsWithoutBonusGold) {
    user->setTopLevelId(kLevel);
    auto* game = dynamic_cast<vesk::UIFormGame*>(qk::UIManager::getInstance()->createFormByName("battleui", false));
    ASSERT_NE(game, nullptr);
    scene->addChild(game);
    game->passLevel(star[2] + 1);
    // The second call must not open another win form, which the count of one pop-up below
    // confirms.
    game->passLevel(star[2] + 1);
    EXPECT_EQ(user->getTopLevelId(), kLevel + 1);
    frames(12);
    EXPECT_EQ(qk::UIManager::getInstance()->popUpCount(), 1u);
    auto* win = dynamic_cast<vesk::UIFormWin*>(qk::UIManager::getInstance()->getTopPopUpForm());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getCoins(), vesk::UIFormGame::kWinCoinsWithoutGold);
    EXPECT_EQ(user->getUserRef()->getUserStar(kLevel), 3);
}

TEST_F(LevelWinTest, BothLossesOpenOneRevivePromptAndNoneAfterAWin) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    for (bool withMoves : {false, true}) {
        SCOPED_TRACE(withMoves ? "failed with moves" : "no moves");
        auto* game = dynamic_cast<vesk::UIFormGame*>(ui->createFormByName("battleui", false));
        ASSERT_NE(game, nullptr);
        scene->addChild(game);
        // The test owns the logic and the form gets a plain pointer, so the form is taken off the
        // scene at the end of the pass, before the logic is deleted.
        std::unique_ptr<GameBoardLogic> owned(GameBoardLogic::create(LevelManager::getInstance()->get(kLevel), 0));
        GameBoardLogic* logic = owned.get();
        ASSERT_NE(logic, nullptr);
        game->setBoardLogic(logic);
        // The counter is static and carries over between passes, so the test compares with its
        // value before the loss.
        const int prompts = DcUtil::levelInfo.revivePrompts;
        // The second call comes while the loss effect plays.
        for (int i = 0; i < 2; ++i) withMoves ? game->popupFormFail() : game->popupFormRevive();
        frames(60);
        EXPECT_EQ(ui->popUpCount(), 1u) << "no second prompt over the coming one";
        auto* prompt = dynamic_cast<vesk::UIFormMore5*>(ui->getTopPopUpForm());
        ASSERT_NE(prompt, nullptr);
        // Only running out of moves counts as a revive prompt; failing with moves left opens the
        // same form but leaves the counter alone.
        EXPECT_EQ(DcUtil::levelInfo.revivePrompts, prompts + (withMoves ? 0 : 1));
        if (!withMoves) {
            EXPECT_EQ(DcUtil::levelInfo.targetsLeftAtRevive, logic->targetBook.sum_short());
        }
        ui->removeAllPopUpForm();
        frames(1);

        game->passLevel(1);
        frames(12);
        // The win form is closed here so that the final count of 0 can only be broken by a new
        // prompt.
        ui->removeAllPopUpForm();
        frames(1);
        withMoves ? game->popupFormFail() : game->popupFormRevive();
        frames(60);
        EXPECT_EQ(ui->popUpCount(), 0u) << "no prompt after the win";
        game->removeFromParent();
    }
}

TEST_F(LevelWinTest, GoldTitleShowsThousandsAndFollowsRefreshGolds) {
    // Up to 99999 the number is shown in full. From 100000 it is cut to whole thousands without
    // rounding up, so 123456 reads 123k.
    const std::pair<int, const char*> texts[] = {{0, "0"}, {99999, "99999"}, {100000, "100k"}, {123456, "123k"}};
    for (auto [golds, shown] : texts) EXPECT_EQ(GoldTitleNode::goldText(golds), shown);
    user->setGolds(40);
    GoldTitleNode* gold = GoldTitleNode::create();
    ASSERT_NE(gold, nullptr);
    scene->addChild(gold);
    EXPECT_EQ(text(gold->getLabel()), "40");
    user->addGolds(7);
    // The label follows the change of gold without a call on the title itself, once frames have
    // run.
    frames(2);
    EXPECT_EQ(text(gold->getLabel()), "47");
    gold->getAddButton()->touchEndCallback()(gold->getAddButton());
    EXPECT_NE(dynamic_cast<vesk::UIFormGoldShop*>(qk::UIManager::getInstance()->getTopPopUpForm()), nullptr);
    gold->setAddBtnVisible(false);
    EXPECT_FALSE(gold->getAddButton()->isVisible());
    // Hiding the button must also switch off its touch, or a tap on the empty spot could still
    // open the shop.
    EXPECT_FALSE(gold->getAddButton()->getEnableUserTouch());
}

} // namespace
} // namespace gametest
