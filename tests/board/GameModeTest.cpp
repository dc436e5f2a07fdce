/*
 * Runs the order mode and the keep-an-element-supplied condition against a real board logic and
 * checks moves, endings, ingredients, the start of play and spawn answers. The recording screen
 * and view append short strings to the fixture's shared call log, so a test can compare both which
 * calls were made and in what order. Most mode tests first go through playOrder, which builds a
 * board, swaps in a fresh mode and empties the log; tests of start-up placement call build
 * directly, because the placement happens while the board is built. Table tests reuse one logic or
 * rebuild it per case, and a reused one needs its status, targets and log reset each time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/hooks/GoalFormHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/logic/GenerateCondition.h"
#include "board/model/GamePlayConfig.h"
#include "eng/Random.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"
#include "support/FormFixture.h"
#include "veskCore/component/ui/UICustomBase.h"

using boardtest::CallLog;
using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// The screen calls the modes make.
class ModeScreen : public vesk::UIFormGame {
public:
    static ModeScreen* create(CallLog* log) {
        return eng::finishCreate(new ModeScreen(log), [](ModeScreen* s) { return s->init(); });
    }
    void setAllTouchEnable(bool enable) override { note("touch " + std::to_string(enable)); }
    void setMoveOrTimeCountCallback(int32_t moves) override { note("moves " + std::to_string(moves)); }
    void playRemainFiveMoveEffect() override { note("five"); }
    void popupFormRevive() override { note("revive"); }
    void popupFormFail() override { note("fail"); }
    // The callback runs at once with a null panel instead of after an animation, so whatever the
    // logic does after the panel finishes within the same onGameInit call. That null is also what
    // the goal form receives later on.
    void playLevelTargetPanelAnim(const std::function<void(eng::Node*)>& callback) override {
        note("panel");
        callback(nullptr);
    }
    void initWithPanel() override { note("initWithPanel"); }

private:
    explicit ModeScreen(CallLog* log) : _log(log) {}
    void note(const std::string& s) { _log->push_back(s); }
    CallLog* _log;
};

// Adds the view's time-scale start to the same log as the screen, so calls made to two different
// objects can be checked as one sequence.
class ModeView : public GameBoardView {
public:
    static ModeView* create(GameBoardLogic* logic, CallLog* log) {
        return eng::finishCreate(new ModeView(log), [&](ModeView* v) { return v->initWithLogic(logic, nullptr); });
    }
    void animalStartTimeScale() override { _log->push_back("animalStart"); }

private:
    explicit ModeView(CallLog* log) : _log(log) {}
    CallLog* _log;
};

class GameModeTest : public boardtest::BoardLogicTest {
protected:
    // The auto-play settings and the top-level source are static and would carry over into the
    // next test. They are put back before the base fixture tears down.
    void TearDown() override {
        GamePlayConfig::attack = GamePlayConfig::Attack();
        OrderMode::topLevelSource = nullptr;
        BoardLogicTest::TearDown();
    }

    // The real mode and a screen that records the mode's calls.
    OrderMode* playOrder(const LevelBuilder& builder = defaultLevel()) {
        if (!build(builder)) return nullptr;
        // The logic's mode holder takes ownership in the reset below. The raw pointer kept here is
        // only for calling the mode and is valid until that holder is given another one.
        order = new OrderMode(logic);
        logic->mode.reset(order);
        mode = nullptr;
        modeScreen = ModeScreen::create(&calls);
        scene->addChild(modeScreen);
        logic->delegate = modeScreen;
        // Drops what building the board and attaching the screen logged, so that a test sees only
        // the calls it causes itself.
        calls.clear();
        return order;
    }

    OrderMode* order = nullptr;
    ModeScreen* modeScreen = nullptr;
};

} // namespace

TEST_F(GameModeTest, CreateAlwaysBuildsTheOrderMode) {
    build();
    std::unique_ptr<GameMode> made = GameMode::create(logic, "Dropdown");
    EXPECT_NE(dynamic_cast<OrderMode*>(made.get()), nullptr);
    EXPECT_EQ(made->name, "Dropdown");
    EXPECT_EQ(made->logic, logic);
    EXPECT_TRUE(made->canChangeMoveToStripe());
    // The plain base mode never ends a level by itself here, which makes the end rules the order
    // mode's own work.
    GameMode base(logic);
    EXPECT_FALSE(base.reachEndCondition());
}

// One useMove call: the moves before it, whether auto-play is on, the moves after it and the exact
// screen calls expected.
struct UseMoveCase {
    int before;
    bool autoPlay;
    int after;
    CallLog shown;
};

TEST_F(GameModeTest, UseMoveCountsDownAndShows) {
    // The five-move effect belongs to landing on exactly 5, so 6 to 5 plays it and 7 to 6 does
    // not. With auto-play on, a count that drops to exactly 0 is refilled to attack.count, so 1
    // becomes 15. Starting from 0 the count goes to -1, which misses that refill.
    const UseMoveCase cases[] = {
        {6, false, 5, {"moves 5", "five"}},
        {7, false, 6, {"moves 6"}},
        {1, false, 0, {"moves 0"}},
        {1, true, 15, {"moves 15"}},
        {0, true, -1, {"moves -1"}},
    };
    playOrder();
    for (const UseMoveCase& c : cases) {
        SCOPED_TRACE(c.before);
        GamePlayConfig::attack.enabled = c.autoPlay;
        GamePlayConfig::attack.count = 15;
        logic->movesLeft = c.before;
        calls.clear();
        order->useMove();
        EXPECT_EQ(logic->movesLeft, c.after);
        EXPECT_EQ(calls, c.shown);
    }
    // Without a screen the count must still change. The last case left -1, useMove makes it -2 and
    // addSteps(3) brings it to 1.
    logic->delegate = nullptr;
    order->useMove();
    order->addSteps(3);
    EXPECT_EQ(logic->movesLeft, 1);
    logic->delegate = modeScreen;
    calls.clear();
    // Going from 1 to 5 by adding steps shows the new count but does not play the five-move
    // effect; that is tied to using a move.
    order->addSteps(4);
    EXPECT_EQ(calls, CallLog{"moves 5"});
}

TEST_F(GameModeTest, FailOffersAReviveOnlyWithoutMovesLeft) {
    playOrder();
    logic->playStatus = GamePlayStatusPlaying;
    logic->movesLeft = 0;
    // Goes through the status change, which leads to the mode's afterFail with no moves left and
    // so to the revive pop-up. The second failure below calls afterFail directly with 3 moves and
    // gets the fail pop-up.
    logic->setGamePlayStatus(GamePlayStatusFailed);
    logic->movesLeft = 3;
    logic->playStatus = GamePlayStatusPlaying;
    order->afterFail();
    EXPECT_EQ(count("revive"), 1u);
    EXPECT_EQ(count("fail"), 1u);
    EXPECT_LT(std::find(calls.begin(), calls.end(), "revive"), std::find(calls.begin(), calls.end(), "fail"));

    GameMode base(logic);
    // The base mode offers no pop-up of its own and simply settles the status as failed, so the
    // status has to start from playing for the change to show.
    logic->playStatus = GamePlayStatusPlaying;
    base.afterFail();
    EXPECT_EQ(logic->playStatus, GamePlayStatusFailed);
}

// One state of the level and whether it should end. The ice target always needs 5, so iceCount 3
// leaves it open and 5 meets it. A topLevel of 7 makes this the player's top level, while 9 makes
// it a replay.
struct EndCase {
    const char* name;
    int iceCount;
    int scoreTarget;  // 0: none
    int score;
    int topLevel;
    int movesLeft;
    bool ends;
};

TEST_F(GameModeTest, EndOfLevelByTargetsScoreAndMoves) {
    // Running out of moves ends the level whatever the targets say. With moves left, the level
    // ends once the targets are met, but a score target counts towards that early end only on the
    // top level. That is why 6000 of 5000 ends it with top level 7 and not with 9.
    const EndCase cases[] = {
        {"targets open", 3, 0, 0, 7, 4, false},
        {"targets open, no moves", 3, 0, 0, 7, 0, true},
        {"targets met", 5, 0, 0, 7, 4, true},
        {"score target reached on the top level", 5, 5000, 6000, 7, 4, true},
        {"score target short on the top level", 5, 5000, 4000, 7, 4, false},
        {"score target reached on a replayed level", 5, 5000, 6000, 9, 4, false},
        {"replayed level, no moves", 5, 5000, 6000, 9, 0, true},
    };
    playOrder();
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        logic->targetBook.clear();
        GameTarget ice("4_10", 5);
        ice.count = c.iceCount;
        logic->targetBook.push_back(ice);
        // The key "10000" makes this a score target. It is judged by logic->score, not by the
        // target's own count, so no count is set on it.
        if (c.scoreTarget != 0) logic->targetBook.push_back(GameTarget("10000", c.scoreTarget));
        logic->score = c.score;
        logic->movesLeft = c.movesLeft;
        const int top = c.topLevel;
        // The source is a function the mode asks when it needs the top level, so it can be
        // replaced for each case without building a new mode.
        OrderMode::topLevelSource = [top]() { return top; };
        EXPECT_EQ(order->reachEndCondition(), c.ends);
    }
    // Without a known top level a replay is assumed.
    OrderMode::topLevelSource = nullptr;
    // The book and score still hold the last case, ice 5 of 5 and 6000 of 5000. With moves back at
    // 4, only the assumed replay keeps the level open.
    logic->movesLeft = 4;
    EXPECT_FALSE(order->reachEndCondition());
}

TEST_F(GameModeTest, ScoreTargetLevelIsWonOnceTheScoreReachesIt) {
    struct Case {
        const char* name;
        int score;
        int topLevel;
        int movesLeft;
        bool ends;
        bool wins;
    };
    // On a replay the score target delays the end until the moves run out, but it still decides
    // between winning and failing: 6000 of 5000 wins at 0 moves, and 4999 fails. The case with
    // 20000 shows that going far past the target changes nothing.
    const Case cases[] = {
        {"top level, score reached: ends early and wins", 5000, 7, 4, true, true},
        {"replayed level, score reached: plays on", 6000, 9, 4, false, false},
        {"replayed level, moves out: wins", 6000, 9, 0, true, true},
        {"four times the score, moves out: wins", 20000, 9, 0, true, true},
        {"score short, moves out: fails", 4999, 7, 0, true, false},
    };
    playOrder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic->targetBook.clear();
        GameTarget ice("4_10", 5);
        // The ice is already complete, so the score alone decides each case.
        ice.count = 5;
        logic->targetBook.push_back(ice);
        logic->targetBook.push_back(GameTarget("10000", 5000));
        logic->score = c.score;
        logic->movesLeft = c.movesLeft;
        const int top = c.topLevel;
        OrderMode::topLevelSource = [top]() { return top; };
        // The logic is shared by all cases. An ended status or a bonus phase left over from the
        // previous case would be mistaken for this case's result.
        logic->playStatus = GamePlayStatusPlaying;
        logic->bonusPhase = false;
        calls.clear();

        logic->refreshComplete();
        // Lets both the win delay and the pass delay run out, with 0.2 seconds to spare, because
        // the outcome is not settled at the moment refreshComplete returns.
        runSeconds(GameBoardLogic::kWinDelay + GameBoardLogic::kPassDelay + 0.2f);
        // The revive pop-up is enough as a sign of failure here: the failing case has 0 moves
        // left, and the plain fail pop-up needs moves remaining.
        const bool failed = std::find(calls.begin(), calls.end(), "revive") != calls.end();
        // Moves left become the bonus phase; without them the level passes.
        const bool won = logic->bonusPhase || logic->playStatus == GamePlayStatusPassed;
        EXPECT_EQ(logic->playStatus != GamePlayStatusPlaying, c.ends);
        EXPECT_EQ(won, c.wins);
        EXPECT_EQ(failed, c.ends && !c.wins);
        // The score meets the target; its own count is not raised.
        EXPECT_EQ(logic->targetBook.get(ScoreTarget)->count, 0);
        EXPECT_EQ(logic->targetBook.sum_count(), 5);
    }
}

TEST_F(GameModeTest, StartPlacesIngredientsOnTheirSpawners) {
    // The first three cells of the top row are ingredient spawners. Three ingredients are wanted
    // in total but only two may be on screen at once, so the start must place two. The fixed seed
    // makes the choice of spawners repeatable.
    const LevelBuilder builder = LevelBuilder(7)
                                     .board({"1+39 1+39 1+39 1", "1 1 1 1", "1 1 1 1"})
                                     .mode("Dropdown")
                                     .target("4_9", 3)
                                     .gameData("ingredients", "3")
                                     .gameData("numIngredientsOnScreen", "2")
                                     .gameData("ingredientSpawnDensity", "4")
                                     .seed(11);
    // The mode ran while the board was built.
    ASSERT_NE(build(builder), nullptr);
    auto placed = [this]() {
        std::vector<std::string> out;
        for (const GameItemData* c : logic->itemBook.view.items)
            if (c && c->kind == Rabbit) out.push_back(boardtest::str(c->coord));
        return out;
    };
    const std::vector<std::string> first = placed();
    ASSERT_EQ(first.size(), 2u);
    for (const std::string& c : first) EXPECT_EQ(c.substr(0, 2), "0,") << "only on ingredient spawners";
    EXPECT_EQ(logic->ingredientsTotal, 3);
    EXPECT_EQ(logic->ingredientInterval, 4);
    ASSERT_EQ(logic->targetBook.size(), 1u);
    // Looks the key up with count rather than operator[], which would insert a missing entry and
    // hide that the target was never registered.
    EXPECT_EQ(logic->elemCounts.count(std::make_pair(2, int(Rabbit))), 1u) << "targets registered";

    // The same seed places them the same way; enough on screen places no more.
    ASSERT_NE(build(builder), nullptr);
    EXPECT_EQ(placed(), first);
    logic->ingredientPending = false;
    OrderMode again(logic);
    // Runs the start step a second time on a board that already holds its limit of two, so it must
    // neither place another ingredient nor ask for one.
    again.initModeSpecial(&level);
    EXPECT_EQ(placed(), first);
    EXPECT_FALSE(logic->ingredientPending);
}

TEST_F(GameModeTest, StartWithoutIngredientSpawnersAsksForAnIngredient) {
    const LevelBuilder builder = LevelBuilder(7)
                                     .board({"1 1 1", "1 1 1"})
                                     .mode("Dropdown")
                                     .target("4_9", 2)
                                     .gameData("ingredients", "2")
                                     .gameData("numIngredientsOnScreen", "2");
    ASSERT_NE(build(builder), nullptr);
    // Building has already run the start step once. Clearing the flag makes sure that the explicit
    // run below is what sets it.
    logic->ingredientPending = false;
    OrderMode mode(logic);
    // With no spawner to place on, the start cannot put the two ingredients down. It leaves the
    // board alone and raises ingredientPending instead.
    mode.initModeSpecial(&level);
    EXPECT_EQ(logic->getIngredientsOnScreen(), 0);
    EXPECT_TRUE(logic->ingredientPending);

    // A level without ingredients asks for none.
    ASSERT_NE(build(LevelBuilder(7).board({"1 1 1"})), nullptr);
    logic->ingredientPending = false;
    OrderMode plain(logic);
    plain.initModeSpecial(&level);
    EXPECT_FALSE(logic->ingredientPending);
}

TEST_F(GameModeTest, IngredientOnTheHatIsCollectedOnce) {
    // In the top row, "8+9" is an ingredient on a hat, "1+9" a plain piece on a hat and "8" an
    // ingredient without one. Only the first has both halves needed for collecting.
    playOrder(LevelBuilder(7).board({"8+9 1+9 8", "1 1 1"}));
    // A value other than 0, so that the reset done by collecting can be seen.
    logic->stepsSinceIngredient = 6;
    logic->ingredientPending = false;
    const int score = logic->score;

    // Collecting marks the piece as removed, adds 1000 points, asks for the next ingredient and
    // restarts the step count. It also queues one action for the piece in the destroy list and one
    // for the score in the general list.
    order->afterSwap(at(0, 0));
    EXPECT_EQ(logic->ingredientsCollected, 1);
    EXPECT_EQ(cell(0, 0)->status, ItemStatusRemoved);
    EXPECT_EQ(logic->score, score + 1000);
    EXPECT_TRUE(logic->ingredientPending);
    EXPECT_EQ(logic->stepsSinceIngredient, 0);
    ASSERT_EQ(logic->actionArray.list(ActionListDestroy).size(), 1u);
    EXPECT_EQ(logic->actionArray.list(ActionListDestroy).front()->type, BoardActionIngredientCollected);
    EXPECT_EQ(logic->actionArray.list(ActionListDestroy).front()->coord1, at(0, 0));
    ASSERT_EQ(logic->actionArray.general().size(), 1u);
    EXPECT_EQ(logic->actionArray.general().front()->type, BoardActionScore);

    // Leaving already, a plain piece on the hat, no hat, off the board.
    order->afterStable(at(0, 0));
    EXPECT_FALSE(order->tryCollectIngredient(at(0, 1)));
    EXPECT_FALSE(order->tryCollectIngredient(at(0, 2)));
    EXPECT_FALSE(order->tryCollectIngredient(at(-1, 40)));
    EXPECT_EQ(logic->ingredientsCollected, 1);
    EXPECT_EQ(logic->actionArray.list(ActionListDestroy).size(), 1u);
}

TEST_F(GameModeTest, GameInitStartsPlayAndTheTurns) {
    playOrder();
    ModeView* modeView = ModeView::create(logic, &calls);
    scene->addChild(modeView);
    logic->waiting = true;
    logic->onGameInit();
    EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    EXPECT_FALSE(logic->waiting);
    const CallLog start{"panel", "falling.enter", "initWithPanel", "touch 1", "animalStart"};
    // Only the opening calls are compared; whatever the falling state logs after them is left
    // open. The size check keeps the range below inside the log.
    ASSERT_GE(calls.size(), start.size());
    EXPECT_EQ(CallLog(calls.begin(), calls.begin() + long(start.size())), start);
    // The fixture's view takes the logic back before it goes.
    logic->boardView = view;
    // The view lets go of the logic before it leaves the scene, so neither side is left holding
    // the other once it is gone.
    modeView->forgetLogic();
    modeView->removeFromParent();

    // With no screen to answer, play still starts.
    playOrder();
    logic->delegate = nullptr;
    logic->onGameInit();
    EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    // With no screen there is no "panel" entry, so entering the falling state becomes the first
    // call.
    EXPECT_EQ(calls.front(), "falling.enter");
}

namespace {

// A goal form: it takes the panel and the screen.
class GoalForm : public qk::CreateSimpleT<GoalForm, qk::UICustomBase>, public GoalFormHooks {
public:
    explicit GoalForm(const qk::CustomControlCreateFuncParameters& p) : CreateSimpleT(p) {}
    void initWithPanel(eng::Node* panel, GameBoardDelegate* screen) override {
        panels.push_back(panel);
        screens.push_back(screen);
    }
    // Lists rather than single values, so that comparing with a one-element vector also proves the
    // form was initialised exactly once.
    std::vector<eng::Node*> panels;
    std::vector<GameBoardDelegate*> screens;
};

} // namespace

TEST_F(GameModeTest, GameInitOpensTheGoalPopUpOverABlurredBackdrop) {
    // Starts from a new UI manager, so forms or registrations from earlier tests cannot answer
    // here. The layout must be loaded, the form class registered and the manager attached to the
    // scene before onGameInit opens the form.
    qk::UIManager::destroyInstance();
    testsupport::FormFixture layouts;
    layouts.form("goal");
    layouts.element("tb1", "", 100, 100, 200, 40);
    layouts.load();
    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->registUIFormCreate<GoalForm>("goal");
    ui->initUISystem(scene);

    playOrder();
    logic->onGameInit();
    auto* goal = ui->getPopUpForm<GoalForm>("goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->screens, std::vector<GameBoardDelegate*>{modeScreen});
    EXPECT_EQ(goal->panels, std::vector<eng::Node*>{nullptr});
    EXPECT_NE(goal->getChildByName("tb1"), nullptr);
    // The form is there as soon as onGameInit returns, but the backdrop is checked only after one
    // frame has run.
    eng::Director::instance()->runFrame(1 / 60.f);
    ASSERT_NE(ui->getBlurBackdrop(), nullptr);
    EXPECT_TRUE(ui->getBlurBackdrop()->isVisible());
    // The manager was attached to this test's scene, so it is destroyed here rather than left for
    // the next test to find.
    qk::UIManager::destroyInstance();
    qk::VelaActionDataManager::destroyInstance();
}

// ---- keeping an element supplied ----

namespace {

// One question to the keep condition. prepare changes the common starting state, ok is the
// expected answer, and check looks at side effects and may be null.
struct KeepCase {
    const char* name;
    std::function<void(GameBoardLogic&, GenerateConditionKeep&)> prepare;
    bool ok;
    std::function<void(GameBoardLogic&, GenerateConditionKeep&)> check;
};

} // namespace

TEST_F(GameModeTest, KeepConditionAnswersInOrder) {
    // Pieces of colour 3 (value 2^3), a target of 10 with 2 met, 20 of 20 moves.
    const std::pair<int32_t, int32_t> piece3{1, 8};
    auto onBoard = [piece3](GameBoardLogic& l, int n) { l.elemCounts[piece3] = n; };
    // The cases follow the order in which the condition decides, and several set up a later rule
    // to say the opposite so that the earlier one is seen to win. The common state has none of the
    // pieces on the board, 8 still to collect, and limits of 1 to 5 on the board.
    const KeepCase cases[] = {
        {"done never answers", [](GameBoardLogic&, GenerateConditionKeep& k) { k.done = true; }, false, nullptr},
        {"reaching the expected moves frees the colour and goes on",
         [](GameBoardLogic& l, GenerateConditionKeep& k) {
             // Setting expects to the current moves triggers the "reached" step. The colour list
             // is emptied first, so colour 3 can only be there afterwards because this step put it
             // back. The answer is still yes, because the empty board is below its minimum.
             k.expects = l.movesLeft;
             l.mapColors.clear();
         },
         true,
         [](GameBoardLogic& l, GenerateConditionKeep& k) {
             EXPECT_TRUE(k.done);
             EXPECT_EQ(l.mapColors, std::vector<AnimalTypeConfig>{AnimalColor3});
         }},
        {"an element of no target never answers, even at full chance",
         [](GameBoardLogic&, GenerateConditionKeep& k) {
             // The element changes after setup has found a target, and the check expects a null
             // target. The condition therefore looks the target up again on each ask rather than
             // trusting the one from setup.
             k.element = {1, 32};
             k.probabilityStep = 100;
         },
         false, [](GameBoardLogic&, GenerateConditionKeep& k) { EXPECT_EQ(k.target, nullptr); }},
        {"nor one of another group",
         [](GameBoardLogic&, GenerateConditionKeep& k) {
             k.element = {2, 999};
             // An empty board is far below a minimum of 5 and would normally get a yes, so the
             // refusal comes from the missing target.
             k.minOnBoard = 5;
         },
         false, nullptr},
        {"full chance answers before the need is asked",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep& k) {
             k.probabilityStep = 100;
             // Eight on the board cover the 8 still to collect, which alone would mean no. The
             // full chance is decided before that.
             onBoard(l, 8);
         },
         true, [](GameBoardLogic&, GenerateConditionKeep& k) { EXPECT_EQ(k.probability, 100); }},
        {"nothing more needed", [onBoard](GameBoardLogic& l, GenerateConditionKeep&) { onBoard(l, 8); }, false,
         nullptr},
        {"a kept spawn makes the next ask wait",
         [](GameBoardLogic& l, GenerateConditionKeep&) { l.keptElemCounts[{1, 8}] = 2; }, false,
         [](GameBoardLogic& l, GenerateConditionKeep&) { EXPECT_EQ((l.keptElemCounts[{1, 8}]), 0); }},
        {"too few on the board", [](GameBoardLogic&, GenerateConditionKeep&) {}, true, nullptr},
        {"enough on the board", [onBoard](GameBoardLogic& l, GenerateConditionKeep&) { onBoard(l, 5); }, false,
         nullptr},
        {"before the next spawn step",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep&) {
             onBoard(l, 2);
             l.spawnCount = 1;
         },
         false, nullptr},
        {"behind the schedule",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep&) {
             // Still needed is 10 - 2 met - 2 on the board = 6. The amount due is the target times
             // (moves left - expects) over (move limit - expects), with expects 0 here. More
             // needed than due means the supply lags: 6 against 5 answers yes, while 6 against 10
             // in the next case answers no.
             onBoard(l, 2);
             l.spawnCount = 2;
             l.movesLeft = 10;  // 10 x 10 / 20 = 5 due, 6 still needed
         },
         true, nullptr},
        {"on the schedule",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep&) {
             onBoard(l, 2);
             l.spawnCount = 2;  // 10 x 20 / 20 = 10 due
         },
         false, nullptr},
        {"no moves between limit and expects",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep& k) {
             onBoard(l, 2);
             l.spawnCount = 2;
             // Move limit and expects are both 20, so the gap to divide by is zero. The product 10
             // x (19 - 20) is negative and the amount due becomes 1, which 6 needed exceeds.
             k.expects = 20;
             l.movesLeft = 19;  // negative product: 1 due
         },
         true, nullptr},
        {"one move short of the expects",
         [onBoard](GameBoardLogic& l, GenerateConditionKeep& k) {
             onBoard(l, 2);
             l.spawnCount = 2;
             k.expects = 21;  // -(10 x -1) = 10 due
         },
         false, nullptr},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new board, because the condition changes the logic itself, such as its
        // colour list and kept counts.
        ASSERT_NE(build(LevelBuilder(7).board({"1 1 1"}).moves(20).target("1_3", 10)), nullptr);
        logic->targetBook[0].count = 2;
        // Overrides whatever the built board counted for this piece, so random colours cannot
        // affect the minimum and maximum checks.
        onBoard(*logic, 0);
        Level::KP record;
        record.minOnBoard = 1;
        record.maxOnBoard = 5;
        record.startSpawn = 2;
        record.k = {1, 8};
        GenerateConditionKeep keep(logic, record);
        keep.setup(logic);
        ASSERT_NE(keep.target, nullptr);
        EXPECT_EQ(keep.nextStep, 2);
        // Runs after setup, so the values a case sets are not overwritten by it.
        c.prepare(*logic, keep);
        EXPECT_EQ(keep.isConditionOK(logic), c.ok);
        if (c.check) c.check(*logic, keep);
    }
}

TEST_F(GameModeTest, KeepConditionSpawnResetsItsChance) {
    ASSERT_NE(build(LevelBuilder(7).board({"1 1 1"}).target("5_3", 6)), nullptr);
    Level::KP record;
    record.startSpawn = 3;
    record.probability = 40;
    // The first two numbers form the element, and the extra 99 is ignored.
    record.k = {2, int32_t(HoneyJar), 99};
    // One of the usable entries is picked; the text and the empty entry are skipped, so either 4
    // or 9 is right.
    record.expects = "4,x,,9";
    GenerateConditionKeep keep(logic, record);
    EXPECT_TRUE(keep.expects == 4 || keep.expects == 9) << keep.expects;
    keep.setup(logic);
    // Honey jars serve the honey target, puddles on the board count with them.
    ASSERT_NE(keep.target, nullptr);
    EXPECT_EQ(keep.target->kind, HoneyPuddle);
    logic->spawnCount = 5;
    logic->elemCounts[{2, HoneyJar}] = 1;
    logic->elemCounts[{2, HoneyPuddle}] = 1;
    // Keeps the growing chance out of the way, so the answers below depend on the board counts
    // alone.
    keep.probabilityStep = 0;
    keep.minOnBoard = 2;
    keep.maxOnBoard = 5;
    EXPECT_FALSE(keep.isConditionOK(logic)) << "a jar and a puddle are two on the board";
    // Now only the jar is left, one against a minimum of 2, so the condition asks for more.
    logic->elemCounts[{2, HoneyPuddle}] = 0;
    EXPECT_TRUE(keep.isConditionOK(logic));
    keep.probability = 55;

    // Spawning clears the chance built up so far and moves the next step to spawnCount +
    // startSpawn, 5 + 3 = 8. It raises the board count from 1 to 2 at once and notes one kept
    // spawn, the kind of note that makes a later ask wait.
    EXPECT_EQ(keep.generateElement(logic), std::make_pair(2, int32_t(HoneyJar)));
    EXPECT_EQ(keep.probability, 0);
    EXPECT_EQ(keep.nextStep, 8);
    EXPECT_EQ((logic->keptElemCounts[{2, HoneyJar}]), 1);
    EXPECT_EQ((logic->elemCounts[{2, HoneyJar}]), 2);

    Level::KP empty;
    // A record with no values must still construct, giving 0 for expects and a zero pair for the
    // element.
    GenerateConditionKeep none(logic, empty);
    EXPECT_EQ(none.expects, 0);
    EXPECT_EQ(none.element, std::make_pair(0, 0));
}
