/*
 * Drives the in-level screen from its start to its removal: each test builds the "battleui" form
 * through startScreen, then calls the form, its board logic or its buttons, or dispatches a board
 * event, and reads the outcome from counters, child nodes, pop-ups and run data. Time moves only
 * when a test steps frames or sets the clock, so a check straight after a call sees its immediate
 * effect and a check after frames sees what was scheduled. The user, GameData, the pop-up layer
 * and the timed boosters are shared, so tests that loop over a table put back what a row changed.
 * Tests that need a board taking moves first call untilBoardWaits, which relies on a started
 * screen.
 */
#include "MetaFixture.h"

#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/LevelManager.h"
#include "boardview/GameBoardView.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormGoal.h"
#include "game/uiform/UIFormLevelShells.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/widgets/MoveOrTimeCounter.h"
#include "game/uiform/widgets/PropItemPanel.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/Touch.h"
#include "boardview/BombEffect.h"
#include "veskCore/component/shader/ShaderRenderTexture.h"
#include "eng/MotionStreak.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/animation/Spine.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "profile/GameData.h"
#include "veskCore/component/ui/UIManager.h"

namespace gametest {
namespace {

// Nearly every test starts this level with a top level of 40, so it runs as a level already
// passed. With a top level of 3 the same level has unlimited moves, as the HUD table shows.
constexpr int kLevel = 3;
// The owned and timed counts are looked up by item type, while the screen's own calls take
// PropsColorChange. The undo test needs both to speak of the same booster.
constexpr int kColourChangeItem = 5;

class LevelScreenTest : public MetaTest {
protected:
    // The timed boosters live in a singleton that would carry grants from one test into the next,
    // so it is dropped after the base set-up. The clock then gets the same starting time for every
    // test.
    void SetUp() override {
        MetaTest::SetUp();
        TimeLimitPropSystem::destroyInstance();
        at(0, 12);
    }
    // game is null when the test removed the form itself or the form could not be created. Pop-ups
    // go before the form, and one frame runs after both removals while the timed boosters still
    // exist.
    void TearDown() override {
        qk::UIManager::getInstance()->removeAllPopUpForm();
        if (game) game->removeFromParent();
        frames(1);
        TimeLimitPropSystem::destroyInstance();
        MetaTest::TearDown();
    }
    // The in-level screen of the level, started as the game scene starts it.
    vesk::UIFormGame* startScreen(int level, int top) {
        // Both level ids are set before the form is created and started. The pair decides the
        // rules of the run: level 3 with top level 3 has unlimited moves, level 3 with top level
        // 10 has not.
        user->setTopLevelId(top);
        GameData::getInstance()->curLevel = level;
        // The cast gives null both when no form was created and when the name yields another type.
        // Callers therefore assert on the result before they touch game.
        game = dynamic_cast<vesk::UIFormGame*>(qk::UIManager::getInstance()->createFormByName("battleui", false));
        if (!game) return nullptr;
        // The form joins the scene before the level starts. From here the scene keeps it alive and
        // game is a bare pointer, so a test that removes the form must also set game to null, or
        // TearDown would use a freed form.
        scene->addChild(game);
        game->startLevel();
        return game;
    }
    // Frames until the board waits for a move with touch on, at most n.
    bool untilBoardWaits(int n) {
        // The state is checked before a frame is run, so a board that already waits costs no time.
        // With n = 400 there are 400 checks, and the state after the last frame is not looked at.
        for (int i = 0; i < n; ++i) {
            GameBoardLogic* logic = game->getBoardLogic();
            // Three switches must agree: the logic waits for a move, the board view takes touch,
            // and the screen lets the user touch. The logic is fetched anew in each round because
            // it may be null or have been replaced by a replay.
            if (logic && logic->waiting && game->getBoardView()->isTouchEnabled() && game->getEnableUserTouch()) return true;
            frames(1);
        }
        return false;
    }
    vesk::UIFormGame* game = nullptr;
};

// Follows the hand-over from the goal form to the board: touch is off while the goals show, the
// logic is still held after 30 frames, and the board becomes playable within the next 400.
TEST_F(LevelScreenTest, TheBoardStartsOnceTheGoalFormHasGone) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    qk::UIManager* ui = qk::UIManager::getInstance();
    ASSERT_NE(game->getBoardLogic(), nullptr);
    auto* goal = dynamic_cast<vesk::UIFormGoal*>(ui->getPopUpFormBase("goal"));
    ASSERT_NE(goal, nullptr);
    // The goal form must show one icon for each entry of the target book, whatever the level's
    // number of targets.
    EXPECT_EQ(goal->getIcons().size(), game->getBoardLogic()->targetBook.size());
    ASSERT_NE(goal->getChildByName("or8"), nullptr);
    EXPECT_EQ(goal->getChildByName("or8")->getChildrenCount(), 1u) << "the dressed character";
    EXPECT_FALSE(game->getEnableUserTouch());
    frames(30);
    EXPECT_FALSE(game->getBoardLogic()->waiting) << "the board waits for the goal form";
    ASSERT_TRUE(untilBoardWaits(400));
    frames(30);
    EXPECT_EQ(ui->getPopUpFormBase("goal"), nullptr);
    // The continuation ran once: a second call opens nothing again.
    const int opacity = game->getBoardView()->getOpacity();
    game->onGoalClosed();
    EXPECT_EQ(game->getBoardView()->getOpacity(), opacity);
}

TEST_F(LevelScreenTest, HudShowsLevelLivesAndMovesAfterTheCutAndUnlimitedMovesOnReplay) {
    // The rows separate the two conditions for unlimited moves. Level 3 alone is not enough
    // (second row, top level 10), and neither is playing the current top level (third row, level
    // 5); both must hold, as in the first row.
    const struct {
        const char* name;
        int level, top;
        bool unlimited;
    } cases[] = {
        {"top level 3", 3, 3, true},
        {"level 3 passed", 3, 10, false},
        {"top level 5", 5, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(startScreen(c.level, c.top), nullptr);
        ASSERT_NE(game->getBoardLogic(), nullptr);
        EXPECT_EQ(game->getBoardLogic()->freeMoves, c.unlimited);
        EXPECT_EQ(text(game->getChildByName("tb12")), std::to_string(c.level));
        // The user's lives are not reset between rows, so the 5 in the second and third rows also
        // shows that the start and the replay of the row before left this number unchanged.
        EXPECT_EQ(text(game->getChildByName("tb13")), "5");
        ASSERT_NE(game->getMoveCounter(), nullptr);
        EXPECT_EQ(game->getMoveCounter()->getCount(), game->getBoardLogic()->movesLeft);
        ASSERT_TRUE(untilBoardWaits(400));
        frames(30);
        game->replayGame();
        // The logic is asked for again after the replay instead of being kept in a variable, since
        // a pointer taken before the replay may no longer belong to the running level.
        ASSERT_NE(game->getBoardLogic(), nullptr);
        EXPECT_EQ(game->getBoardLogic()->freeMoves, c.unlimited) << "kept by the replay";
        ASSERT_TRUE(untilBoardWaits(400)) << "the replayed level starts again";
        qk::UIManager::getInstance()->removeAllPopUpForm();
        // Each row needs a fresh screen. The old one is taken down here, and the pointer is
        // cleared because removal may free the form.
        game->removeFromParent();
        game = nullptr;
        frames(1);
    }
}

// The pause buttons and the back key open the pause form only over a board
// that takes touch and with no pop-up open.
TEST_F(LevelScreenTest, PauseOpensOnlyOverAPlayableBoard) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    qk::UIManager* ui = qk::UIManager::getInstance();
    // With no pop-up open the top form is null, which counts as not paused. Any other form on top,
    // such as "goal", also gives false.
    auto pauses = [ui] {
        const qk::UIBase* top = ui->getTopPopUpForm();
        return top && top->getFormName() == "pause";
    };
    ASSERT_TRUE(untilBoardWaits(400));
    frames(30);
    // The two guards are tested one at a time: first touch off with no pop-up, then touch on with
    // a pop-up. If both blocked at once, a missing guard would go unnoticed.
    game->setAllTouchEnable(false);
    game->canCallbackPauseBtn();
    EXPECT_FALSE(pauses()) << "the board takes no touch";
    game->setAllTouchEnable(true);
    // The goal form merely serves as some open pop-up here; the pause must stay shut because a
    // form is open, not because of which form it is.
    ui->popUpFormByName("goal", false);
    game->canCallbackPauseBtn();
    EXPECT_FALSE(pauses()) << "a pop-up is open";
    ui->removeAllPopUpForm();
    frames(1);
    qk::UIBase* button = game->getChildByName("bt1");
    ASSERT_TRUE(button && button->isVisible() && button->touchEndCallback());
    // The button's own callback is called with the button as sender, so this last step also checks
    // that the visible button is wired to the pause.
    button->touchEndCallback()(button);
    EXPECT_TRUE(pauses());
}

TEST_F(LevelScreenTest, BarUseOpensTheShopWhenShortAndTheConfirmOtherwise) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    ASSERT_TRUE(untilBoardWaits(400));
    const vesk::RDPropData* records = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPropData>();
    // The bar works with booster records, so the record is taken from the run data for the "Order"
    // mode. Its itemType is the key for the owned and timed counts below.
    const vesk::Prop* hammer = records->getProp("Order", PropsHammer);
    ASSERT_NE(hammer, nullptr);
    // The use type decides which stock is looked at. In the third row three owned boosters do not
    // help a timed use with no grant, so the shop opens; in the fourth a running grant is enough
    // with none owned.
    const struct {
        const char* name;
        UsePropsType use;
        int owned;
        bool timed;
        const char* opens;
    } cases[] = {
        {"owned, none", UsePropOwned, 0, false, "item_shop"},
        {"owned, one", UsePropOwned, 1, false, "item_use"},
        {"timed, none running", UsePropTimed, 3, false, "item_shop"},
        {"timed, one running", UsePropTimed, 0, true, "item_use"},
    };
    qk::UIManager* ui = qk::UIManager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeLimitPropSystem::destroyInstance();
        if (c.timed) TimeLimitPropSystem::getInstance()->addPropAtNow(600, hammer->itemType);
        // addUserPropNumber takes a change, not a total, so the wanted number minus the present
        // one is added. With 1 left over and 3 wanted, this adds 2; going from 3 to 0 adds -3.
        user->addUserPropNumber(hammer->itemType, c.owned - user->getUserPropNumber(hammer->itemType), false);
        game->useBarProp(hammer, c.use);
        ASSERT_NE(ui->getTopPopUpForm(), nullptr);
        EXPECT_EQ(ui->getTopPopUpForm()->getFormName(), c.opens);
        if (std::string(c.opens) == "item_use") {
            auto* confirm = dynamic_cast<vesk::UIFormPropUse*>(ui->getTopPopUpForm());
            ASSERT_NE(confirm, nullptr);
            EXPECT_FALSE(game->getChildByName("bt1")->isTouchEnable()) << "pause is off while aiming";
            // Opening the confirm form puts the screen into aiming, with the pause button off.
            // Cancelling and clearing the dark layer bring it back, so that the next row starts
            // from the normal state.
            confirm->cancel();
            game->clearBlackBottom();
        }
        ui->removeAllPopUpForm();
        frames(2);
    }
}

// The undo gives back what the colour change took: an owned one, or the
// timed grant while it still runs; nothing for a free use.
TEST_F(LevelScreenTest, UndoOfTheColourChangeGivesBackWhatItsUseTook) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    // In the first row the owned count goes 2, 1, 2. In the others the timed grant pays and the
    // owned count stays at 2; the undo after 10 of the 600 seconds restores the grant, while after
    // 700 seconds it has expired and nothing comes back.
    const struct {
        const char* name;
        int owned;
        int timedSeconds;  // 0: none
        int waitSeconds;   // between the use and the undo
        int ownedAfterUse, timedAfterUse, ownedAfterUndo, timedAfterUndo;
    } cases[] = {
        {"owned", 2, 0, 0, 1, 0, 2, 0},
        {"timed, still running", 2, 600, 10, 2, 0, 2, 1},
        {"timed, run out by the undo", 2, 600, 700, 2, 0, 2, 0},
    };
    TimeLimitPropSystem* timed = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeLimitPropSystem::destroyInstance();
        // The instance destroyed on the line before must not be used again, so the pointer is
        // fetched anew in each row.
        timed = TimeLimitPropSystem::getInstance();
        // The row before may have moved the clock on by as much as 700 seconds. It goes back to
        // the start before the grant is added, so the grant's 600 seconds count from there.
        at(0, 12);
        if (c.timedSeconds) timed->addPropAtNow(c.timedSeconds, kColourChangeItem);
        user->addUserPropNumber(kColourChangeItem, c.owned - user->getUserPropNumber(kColourChangeItem), false);
        game->usePropCallBack(PropsColorChange);
        EXPECT_EQ(user->getUserPropNumber(kColourChangeItem), c.ownedAfterUse);
        EXPECT_EQ(timed->getPropCountWithType(kColourChangeItem), c.timedAfterUse);
        // The clock is set from the same base time plus the row's wait, so waitSeconds is exactly
        // the time between use and undo.
        at(0, 12, 0, c.waitSeconds);
        game->rollbackProps(PropsColorChange);
        // The second undo has nothing left to give back. If the screen did not forget the first
        // use, the owned row would end at 3 instead of 2.
        game->rollbackProps(PropsColorChange);
        EXPECT_EQ(user->getUserPropNumber(kColourChangeItem), c.ownedAfterUndo) << "given back once";
        EXPECT_EQ(timed->getPropCountWithType(kColourChangeItem), c.timedAfterUndo);
    }
    // Another booster's undo gives nothing back.
    user->addUserPropNumber(1, 3 - user->getUserPropNumber(1), false);
    // Three of item type 1 were set just before. The use takes one, and the count stays at 2 after
    // the undo call.
    game->usePropCallBack(PropsHammer);
    game->rollbackProps(PropsHammer);
    EXPECT_EQ(user->getUserPropNumber(1), 2);
}

// The revive's five moves come as a booster in the game's run data: the
// board must read it, or a revived level stays over with no moves.
TEST_F(LevelScreenTest, ARevivePlaysOnWithTheBoosterItWasGiven) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    ASSERT_TRUE(untilBoardWaits(400));
    GameBoardLogic* logic = game->getBoardLogic();
    // The end of the moves is set up by hand: no moves left and the logic in its checking state.
    // Playing out all the moves would make the test slow and tied to the level's layout.
    logic->movesLeft = 0;
    logic->playStatus = GamePlayStatusChecking;
    // The booster is put in the run data before resurrect is called, because the board takes its
    // moves from there when it resumes.
    GameData::getInstance()->prevProps.produce(static_cast<GamePropsType>(10003), GameProp::Normal);
    logic->resurrect(5);
    ASSERT_TRUE(untilBoardWaits(400));
    // Starting from zero, exactly 5 shows that the moves arrived once. A booster and an argument
    // that each added five would give 10.
    EXPECT_EQ(logic->movesLeft, 5);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    EXPECT_EQ(GameData::getInstance()->prevProps.size(), 0u) << "the booster is used up";
}

// The revive video's rule weighs what the running board still lacks; without
// a running board it sees nothing to count.
TEST_F(LevelScreenTest, TheTargetShortfallIsTheRunningBoards) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    GameBoardLogic* logic = game->getBoardLogic();
    ASSERT_NE(logic, nullptr);
    ASSERT_FALSE(logic->targetBook.empty());
    const int total = int(logic->targetBook.sum_total());
    // One unit is collected below, so a total above 1 keeps the remaining amount above zero and
    // apart from the value for no board.
    ASSERT_GT(total, 1);
    vesk::TargetShortfall shortfall = vesk::UIFormGame::getTargetShortfall();
    EXPECT_EQ(shortfall.total, total);
    EXPECT_EQ(shortfall.remaining, total);
    // count is the collected amount of a target. Raising it by one lowers what remains by one and
    // must leave the total alone.
    logic->targetBook[0].count += 1;
    shortfall = vesk::UIFormGame::getTargetShortfall();
    EXPECT_EQ(shortfall.remaining, total - 1);
    EXPECT_EQ(shortfall.total, total);
    // getTargetShortfall is static and finds the running screen by itself, so it can still be
    // called after the form has gone. It must then answer with zero and not reach for the old
    // board.
    game->removeFromParent();
    game = nullptr;
    frames(1);
    shortfall = vesk::UIFormGame::getTargetShortfall();
    EXPECT_EQ(shortfall.total, 0) << "the board has gone";
}

TEST_F(LevelScreenTest, PreLevelBoostersAreChargedByTheirRecords) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    const vesk::RDPrevPropData* records = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPrevPropData>();
    // Each row starts with 3 owned. Use type 2 is charged: it takes an owned one (3 to 2) or, if a
    // grant runs, the grant instead. A grant not yet started leaves both counts standing, use type
    // 1 costs nothing, and booster 10024 is not charged through this event.
    const struct {
        const char* name;
        int booster, useType;
        int timedState;  // -1: none
        int ownedAfter;
        int timedAfter;
    } cases[] = {
        {"owned", 10020, 2, -1, 2, 0},
        {"timed running", 10020, 2, 0, 3, 0},
        {"timed not started", 10020, 2, 1, 3, 1},
        {"a free use", 10020, 1, -1, 3, 0},
        {"not charged here", 10024, 2, -1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vesk::Prop* prop = records->getPropById(c.booster);
        ASSERT_NE(prop, nullptr);
        TimeLimitPropSystem::destroyInstance();
        if (c.timedState >= 0) {
            TimeLimitPropBase grant;
            // The grant begins now and lasts 600 seconds, so it cannot run out within the row. The
            // state is set directly because addPropAtNow, used in other tests, offers no choice of
            // state.
            grant.start = int32_t(now());
            grant.duration = 600;
            grant.itemType = grant.propType = prop->itemType;
            grant.state = c.timedState;
            TimeLimitPropSystem::getInstance()->addProp(grant);
        }
        user->addUserPropNumber(prop->itemType, 3 - user->getUserPropNumber(prop->itemType), false);
        GameBoardEvent event(GameBoardEvent::EVENT_PREV_PROPS);
        // The values are read by position: first the booster's id, then its use type. Charging is
        // reached through this event alone, which is why the test calls nothing on the form
        // itself.
        event.values = {c.booster, c.useType};
        event.dispatch();
        EXPECT_EQ(user->getUserPropNumber(prop->itemType), c.ownedAfter);
        EXPECT_EQ(TimeLimitPropSystem::getInstance()->getPropCountWithType(prop->itemType), c.timedAfter);
    }
}

// A coin still flying to the gold panel when the win form opens is counted;
// a replay in mid-flight leaves nothing that calls the old logic.
TEST_F(LevelScreenTest, CoinsInFlightCountAndAReplayMidFlightIsSafe) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    ASSERT_TRUE(untilBoardWaits(400));
    // An event with two positions adds its golds to the panel at once, while the event with one
    // position sends a coin flying. That makes start + 2 on the panel and start + 3 with the
    // flight counted; after 90 frames the coin has landed and the panel catches up.
    GameBoardEvent many(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    many.positions = {IntCoord(1, 1, 0), IntCoord(2, 2, 0)};
    many.dispatch();
    GameBoardEvent one(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    one.positions = {IntCoord(3, 3, 0)};
    one.dispatch();
    ASSERT_NE(game->getGoldPanel(), nullptr);
    EXPECT_EQ(game->getGoldPanel()->getGolds(), LevelGoldPanel::kStartGolds + 2);
    EXPECT_EQ(game->levelGoldsWithFlights(), LevelGoldPanel::kStartGolds + 3);
    frames(90);
    EXPECT_EQ(game->getGoldPanel()->getGolds(), LevelGoldPanel::kStartGolds + 3);

    frames(30);
    // The same event object is dispatched a second time to put a coin in the air just before the
    // replay. No frame runs in between, so the flight is surely unfinished.
    one.dispatch();
    qk::UIBase* skip = game->getChildByName("bt2");
    ASSERT_TRUE(skip && skip->touchEnterCallback());
    skip->touchEnterCallback()(skip);
    game->replayGame();
    // Longer than the 90 frames in which the earlier coin landed, so a callback left over from the
    // old level would have fired by now. Both gold counts being equal means no flight is still
    // recorded.
    frames(120);
    EXPECT_EQ(game->levelGoldsWithFlights(), game->getGoldPanel()->getGolds());
    ASSERT_TRUE(untilBoardWaits(400));
}

// Each flight calls back once, when it lands (or at once where nothing
// flies); flights still under way when the form goes call nothing.
TEST_F(LevelScreenTest, FlightsCallBackOnceWhenTheyLand) {
    using Start = std::function<void(vesk::UIFormGame*, const std::function<void()>&)>;
    const eng::Vec2 target(360, 900);
    // Every way of starting a flight is reduced to one call that takes the form and a callback, so
    // the same checks fit them all. atOnce marks the rows where nothing can fly, because a view, a
    // frame or a place on the bar is missing; the callback must then come before the call returns.
    const struct {
        const char* name;
        Start start;
        bool atOnce;
    } cases[] = {
        {"rise from a slot", [&](vesk::UIFormGame* g, auto done) { g->propFlyTo(1, 3, eng::Sprite::create(), target, done); }, false},
        {"from a point", [&](vesk::UIFormGame* g, auto done) { g->propFlyTo(eng::Vec2(100, 100), eng::Sprite::create(), target, done, false); }, false},
        {"plain fly", [&](vesk::UIFormGame* g, auto done) {
             // fly moves a node that is already in the tree, so the node is added to the form
             // before it is started.
             eng::Node* n = eng::Node::create();
             g->addChild(n);
             g->fly(n, target, done);
         }, false},
        {"moves won", [](vesk::UIFormGame* g, auto done) { g->playAddMoveFlyEffect(std::vector<int32_t>{0, 1}, 3, done); }, false},
        {"moves won, no frame", [](vesk::UIFormGame* g, auto done) { g->playAddMoveFlyEffect(std::vector<int32_t>{0, 1}, 99, done); }, true},
        {"new look", [&](vesk::UIFormGame* g, auto done) { g->playItemChangeFlyEffect({0, 2}, target, eng::Sprite::create(), done); }, false},
        {"new look, no view", [&](vesk::UIFormGame* g, auto done) { g->playItemChangeFlyEffect({0, 2}, target, nullptr, done); }, true},
        // The demo bar holds no colour change.
        {"colour-change hint, not on the bar", [&](vesk::UIFormGame* g, auto done) { g->playPowerfulSuggestFlyEffect(eng::Sprite::create(), target, done); }, true},
        {"bonus step", [](vesk::UIFormGame* g, auto done) { g->playBonusStepAnimation(IntCoord(2, 2, 0), done); }, false},
    };
    eng::SpriteFrame* frame = eng::SpriteFrame::create("img/move_motion.png", eng::Rect(0, 0, 16, 16));
    ASSERT_NE(frame, nullptr);
    // The row for 3 moves won needs a picture under this name, so one is registered before any row
    // runs. The row for 99 moves gets none and takes the path without a flight.
    eng::SpriteFrameCache::instance()->addSpriteFrame(frame, "img/3move.png");
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    ASSERT_TRUE(untilBoardWaits(400));
    ASSERT_NE(game->getPropPanel(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        c.start(game, [&calls] { ++calls; });
        // Checking before a frame has run tells the two kinds apart: a flight must not report at
        // its start, and a row with nothing to fly must not wait. The count after 180 frames then
        // rules out a second call.
        EXPECT_EQ(calls, c.atOnce ? 1 : 0);
        frames(180);
        EXPECT_EQ(calls, 1);
    }
    // The bonus step leaves a trail behind it.
    int calls = 0;
    // This flight is left in the air on purpose. It is still under way when the form is removed
    // below, so its own counter must stay at 0 as well.
    game->playBonusStepAnimation(IntCoord(2, 2, 0), [&calls] { ++calls; });
    bool trail = false;
    for (eng::Node* node : game->getChildren()) trail = trail || dynamic_cast<eng::MotionStreak*>(node);
    EXPECT_TRUE(trail);
    int afterFree = 0;
    // The flying rows are started together and given five frames, so they are all in progress when
    // the form goes. The counters outlive the form, and the 180 frames afterwards give a stray
    // callback time to show itself.
    for (const auto& c : cases)
        if (!c.atOnce) c.start(game, [&afterFree] { ++afterFree; });
    frames(5);
    game->removeFromParent();
    game = nullptr;
    frames(180);
    EXPECT_EQ(afterFree, 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(LevelScreenTest, CounterEffectsPlayAtTheMoveCounterAndGo) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    // Pointers to the member functions let both effects run through the same checks of place,
    // number and lifetime.
    const struct {
        const char* name;
        void (vesk::UIFormGame::*play)();
    } cases[] = {{"moves added", &vesk::UIFormGame::playAddMoveEffect}, {"five moves left", &vesk::UIFormGame::playRemainFiveMoveEffect}};
    // Looks at the form's direct children only. The number before the call is taken as a base,
    // because the form may already hold other animations.
    auto effects = [this] {
        std::vector<qk::Spine*> found;
        for (eng::Node* node : game->getChildren())
            if (auto* spine = dynamic_cast<qk::Spine*>(node)) found.push_back(spine);
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = effects().size();
        (game->*c.play)();
        const auto shown = effects();
        ASSERT_EQ(shown.size(), before + 1);
        // The effect's position is in the form's own space and the counter's in world space, so
        // one is converted before they are compared. The last animation among the children is
        // taken as the new one.
        const eng::Vec2 at = game->convertToWorldSpace(shown.back()->getPosition());
        EXPECT_NEAR(at.x, game->getMoveCounterWorldPosition().x, 0.5f);
        EXPECT_NEAR(at.y, game->getMoveCounterWorldPosition().y, 0.5f);
        frames(90);
        EXPECT_EQ(effects().size(), before);
    }
}

// A revive video watched in one level does not block it in the next.
TEST_F(LevelScreenTest, TheReviveVideoIsOfferedAgainInTheNextLevel) {
    // The flag is set before the start, as if a video had been watched in an earlier level;
    // starting the level is what must clear it.
    VideoManager::getInstance()->reviveVideoUsed = true;
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    EXPECT_FALSE(VideoManager::getInstance()->reviveVideoUsed);
}

// The layout's widget templates stay off the live form; the undo booster's
// hint shows only for that booster.
TEST_F(LevelScreenTest, TemplatesStayHiddenAndTheUndoHintShowsForTheUndoOnly) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    for (const char* name : {"or19", "tb5", "or4", "or103", "or26"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(game->getChildByName(name), nullptr);
        EXPECT_FALSE(game->getChildByName(name)->isVisible());
    }
    ASSERT_NE(game->getMoveCounter(), nullptr);
    EXPECT_TRUE(game->getMoveCounter()->isVisible()) << "copies in the holders still show";
    qk::UIBase* hint = game->getChildByName("or58");
    ASSERT_NE(hint, nullptr);
    // The other booster comes first, while the hint is still hidden. After the undo has shown it,
    // a hidden hint could no longer be told from one that had merely been switched off.
    game->onShowSuggestTip(PropsHammer);
    EXPECT_FALSE(hint->isVisible());
    game->onShowSuggestTip(PropsUndo);
    EXPECT_TRUE(hint->isVisible());
}

// With the shader flag the board sits in the ripple's stage, which plays line
// and wrap bursts only; a replay mid-ripple is safe.
TEST_F(LevelScreenTest, TheOfferLayerShowsTheBarWithOnlyItsBoosterAndATapOnItAnswers) {
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    ASSERT_TRUE(untilBoardWaits(400));
    GameBoardView* view = game->getBoardView();
    PropItemPanel* bar = game->getPropPanel();
    ASSERT_NE(bar, nullptr);
    std::vector<GamePropsType> answers;
    view->showPropsLayer(PropsHammer, [&](GamePropsType chosen) { answers.push_back(chosen); },
                         {IntCoord{0, 0}, IntCoord{0, 1}});
    PropItemPanel* offer = nullptr;
    // The offer layer has no getter here. It is found among the board view's siblings by its tag,
    // which equals the booster's id, and its panel is the child of type PropItemPanel.
    for (eng::Node* layer : view->getParent()->getChildren())
        if (layer->getTag() == int(PropsHammer))
            for (eng::Node* child : layer->getChildren())
                if (auto* panel = dynamic_cast<PropItemPanel*>(child)) offer = panel;
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->convertToWorldSpace(eng::Vec2()), bar->convertToWorldSpace(eng::Vec2())) << "where the bar is";
    // The offer keeps as many items as the bar and hides the others instead of leaving them out,
    // so the offered booster stays at its usual place.
    ASSERT_EQ(offer->getItems().size(), bar->getItems().size());
    PropItem* hammer = nullptr;
    for (const auto& item : offer->getItems()) {
        const bool isHammer = item->getProp()->id == PropsHammer;
        EXPECT_EQ(item->isVisible(), isHammer) << item->getProp()->id;
        if (isHammer) hammer = item.get();
    }
    ASSERT_NE(hammer, nullptr);

    // A tap on the offered booster answers with it, not as a decline.
    frames(1);
    // The tap goes to the middle of the button's touch area in world space: with an origin of 100
    // and a width of 80, x is 140. It is injected as a real touch, so whatever lies above the
    // button would catch it.
    const eng::Rect r = hammer->part("button")->getTouchRectInWorldTransform();
    const eng::Vec2 at(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Began, 0, at);
    eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Ended, 0, at);
    frames(1);
    // Comparing the whole list checks the number of answers too: one tap gives one answer.
    EXPECT_EQ(answers, std::vector<GamePropsType>{PropsHammer});
    view->hidePropsLayer();
}

TEST_F(LevelScreenTest, TheShaderStageHoldsTheBoardAndPlaysLineAndWrapBursts) {
    // A failed ASSERT leaves the test at once. The destructor still runs then and switches the
    // flag off in GameData, which outlives this test and would otherwise pass the flag on to the
    // next one.
    struct FlagOff {
        ~FlagOff() { GameData::getInstance()->shaderFlag = false; }
    } off;
    // The flag must be on before the screen starts, since that is when the board is placed either
    // under the stage's render texture or directly on the form.
    GameData::getInstance()->shaderFlag = true;
    ASSERT_NE(startScreen(kLevel, 40), nullptr);
    BombEffect* stage = game->getShaderEffect();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(game->getBoardView()->getParent(), static_cast<eng::Node*>(stage->getRenderTexture()));
    ASSERT_TRUE(untilBoardWaits(400));
    // A kind that does not play returns false and drops its callback, so for Bird the caller must
    // carry on by itself. The kinds that play return true and call back once, after some frames.
    const struct {
        TileConst kind;
        bool plays;
    } cases[] = {{Missile, true}, {MissileColumn, true}, {Wrap, true}, {ComboWrapWrap, true}, {Bird, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        int calls = 0;
        EXPECT_EQ(game->playShaderEffect(eng::Vec2(360, 640), c.kind, [&calls] { ++calls; }), c.plays);
        EXPECT_EQ(calls, 0);
        frames(120);
        EXPECT_EQ(calls, c.plays ? 1 : 0);
    }
    // The replay replaces the stage while a ripple runs. The callback may come once or be lost,
    // but it must not come twice, and the new stage must again hold the board.
    int calls = 0;
    game->playShaderEffect(eng::Vec2(360, 640), Wrap, [&calls] { ++calls; });
    game->replayGame();
    ASSERT_NE(game->getShaderEffect(), nullptr);
    EXPECT_EQ(game->getBoardView()->getParent(), static_cast<eng::Node*>(game->getShaderEffect()->getRenderTexture()));
    ASSERT_TRUE(untilBoardWaits(400));
    EXPECT_LE(calls, 1);
    GameData::getInstance()->shaderFlag = false;
    EXPECT_FALSE(game->playShaderEffect(eng::Vec2(360, 640), Wrap, [] {})) << "the flag is read at each burst";
}

} // namespace
} // namespace gametest
