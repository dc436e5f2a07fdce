/*
 * Drives GameBoardLogic through the life of a board: creation from a level, the per-frame falling
 * pass, play status changes, the end of a turn, moves and undo, boosters, suggestions and combo.
 * The fixture's build() makes the board under test, and the view, mode, screen and states around
 * it add short strings to the shared `calls` log. A typical test brings the board into a state,
 * clears that log, acts, then compares flags and logged calls, so the order of calls is often
 * checked along with their number. The falling pass is stepped by hand with fallingMatchUpdate,
 * while delayed work is reached with runSeconds or by firing a timer held by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/runData/RDGameRecords.h"
#include "board/model/BoardConstants.h"
#include "board/logic/GameBoardEvent.h"
#include "board/rules/ScoreCountLogic.h"
#include "eng/Log.h"
#include "support/ScriptedBoardView.h"
#include "veskCore/component/teach/TeachManager.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::LevelBuilder;

namespace {

// Returns the log entries added after a remembered size. With 5 entries and from = 3 the last two
// come back. The min keeps the start inside the log, so a mark taken before the log was cleared
// gives an empty list and not an iterator past the end.
std::vector<std::string> since(const boardtest::CallLog& log, size_t from) {
    return std::vector<std::string>(log.begin() + long(std::min(from, log.size())), log.end());
}

} // namespace

// ---- creation and the current logic ----

TEST_F(BoardLogicTest, CreateBuildsTheBoardFromTheLevel) {
    // Each string is one row, read from the left, and cells are addressed row first: "1:2" lands
    // on (0, 0) with colour 2, "." leaves (0, 1) empty, and "1:5" starts row 1. ASSERT stops here
    // on a null board, because the checks below dereference it.
    ASSERT_NE(build(LevelBuilder(12).board({"1:2 . 6", "1:5 1 1:2"}).moves(17).seed(5).scores({100, 200, 300})),
              nullptr);
    EXPECT_EQ(GameBoardLogic::getCurrentLogic(), logic);
    EXPECT_EQ(logic->levelNumber, 12);
    EXPECT_EQ(logic->movesLeft, 17);
    EXPECT_EQ(logic->moveLimit, 17);
    EXPECT_EQ(logic->score, 0);
    EXPECT_EQ(logic->playStatus, GamePlayStatusNone);
    EXPECT_TRUE(logic->needCheck);
    EXPECT_EQ(logic->starScores, (std::vector<int32_t>{100, 200, 300}));
    EXPECT_EQ(logic->itemBook.page.size, IntSize(9, 9)) << "the level pads small maps to 9 by 9";
    EXPECT_TRUE(cell(8, 8)->none());
    // Room for one snapshot per allowed move is reserved up front. The check is "at least" because
    // a vector may hold more capacity than was asked for.
    EXPECT_GE(logic->snapshots.capacity(), 17u);
    EXPECT_EQ(cell(0, 0)->kind, Animal);
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor2);
    EXPECT_TRUE(cell(0, 1)->none());
    EXPECT_EQ(cell(1, 0)->item.color, AnimalColor5);
    // Pre-coloured pieces stay in play; the palette is filled up to the level's count.
    EXPECT_EQ(logic->mapColors.size(), 5u) << "the builder's default colour count";
    for (AnimalTypeConfig kept : {AnimalColor2, AnimalColor5})
        EXPECT_NE(std::find(logic->mapColors.begin(), logic->mapColors.end(), kept), logic->mapColors.end());
    ASSERT_NE(logic->stateMachine, nullptr);
    // The machine exists but has entered no state. Tests that expect calls from a state must first
    // use initState or changeState.
    EXPECT_EQ(logic->stateMachine->getCurrentState(), nullptr);
}

TEST_F(BoardLogicTest, CreateWithoutLevelGivesNull) {
    // The capture has to exist before create runs, or the message would be written before anything
    // listens.
    eng::test::LogCapture capture;
    EXPECT_EQ(GameBoardLogic::create(nullptr, 0), nullptr);
    EXPECT_TRUE(capture.contains("no level"));
}

TEST_F(BoardLogicTest, DestroyingAnOlderLogicKeepsTheNewerCurrent) {
    Level a = defaultLevel().load();
    Level b = defaultLevel().load();
    GameBoardLogic* older = GameBoardLogic::create(&a, 0);
    GameBoardLogic* newer = GameBoardLogic::create(&b, 0);
    ASSERT_EQ(GameBoardLogic::getCurrentLogic(), newer);
    // The current pointer already belongs to the newer board, so the destructor may clear it only
    // when it still points at the object being deleted.
    delete older;
    EXPECT_EQ(GameBoardLogic::getCurrentLogic(), newer);
    delete newer;
    EXPECT_EQ(GameBoardLogic::getCurrentLogic(), nullptr);
}

TEST_F(BoardLogicTest, SeedComesFromTheLevelOrFromTheClock) {
    Level seeded = defaultLevel().seed(4242).load();
    Level unseeded = defaultLevel().seed(0).load();
    std::unique_ptr<GameBoardLogic> a(GameBoardLogic::create(&seeded, 0));
    // Seed 0 means the clock supplies the seed. The clock is set to the other level's seed, 4242,
    // so one reference generator can check both boards.
    clock->set(4242.0);
    std::unique_ptr<GameBoardLogic> b(GameBoardLogic::create(&unseeded, 0));
    RandomObject expected;
    expected.randSeed(4242);
    for (int i = 0; i < 5; ++i) {
        // Drawn once per round and kept, because each rand() advances the generator. Calling it
        // inside both checks would compare the boards with two different draws.
        const int want = expected.rand();
        EXPECT_EQ(a->randomObject->rand(), want);
        EXPECT_EQ(b->randomObject->rand(), want);
    }
}

// ---- the per-frame pass and the stable moment ----

TEST_F(BoardLogicTest, StableMomentFiresOncePerStablePeriod) {
    build();
    // Without a current state the pass still settles the flags, marking the moment as handled, but
    // there is no state to tell.
    logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_TRUE(logic->stable);
    EXPECT_FALSE(logic->needCheck);
    EXPECT_TRUE(logic->handled);
    EXPECT_EQ(count("falling.stableBegan"), 0u) << "the machine has no current state yet";

    logic->stateMachine->initState();
    calls.clear();
    // The first pass marked this stable period as handled. Raising needCheck opens a new one, and
    // five passes over it must still report a single moment.
    logic->needCheck = true;
    for (int i = 0; i < 5; ++i) logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_EQ(count("falling.stableBegan"), 1u);

    // Something moved again: a new period, a new moment.
    logic->setNeedCheckFalling(false);
    // The wake above passes false, so it reopens the check without asking for a change of state.
    // The count goes from 1 to 2 over these five passes, not to 6.
    for (int i = 0; i < 5; ++i) logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_EQ(count("falling.stableBegan"), 2u);
}

TEST_F(BoardLogicTest, IngredientsInFlightHoldTheStableMomentBack) {
    build();
    logic->stateMachine->initState();
    // A nonzero counter delays the report but not the rest itself: stable becomes true while the
    // state hears nothing.
    logic->ingredientsInFlight = 1;
    for (int i = 0; i < 4; ++i) logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_TRUE(logic->stable);
    EXPECT_FALSE(called("falling.stableBegan"));
    logic->ingredientsInFlight = 0;
    // The held-back moment is still pending, so the first pass with the counter at 0 delivers it
    // without needCheck being raised again. The pass after that adds nothing.
    logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_EQ(count("falling.stableBegan"), 1u);
    logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_EQ(count("falling.stableBegan"), 1u);
}

TEST_F(BoardLogicTest, PausedFallingStillLetsTheBoardRest) {
    build();
    logic->stateMachine->initState();
    // Pausing must not keep the board unstable. If it did, code waiting for the stable moment
    // would never be reached while falling is paused.
    logic->fallingPaused = true;
    logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_TRUE(logic->stable);
    EXPECT_EQ(count("falling.stableBegan"), 1u);
}

TEST_F(BoardLogicTest, GeneralActionsRunBeforeThePassOfTheSameFrame) {
    build();
    logic->stateMachine->initState();
    // Brings the board to rest first and then empties the log, so that any later stable moment
    // must come from the action pushed below.
    logic->fallingMatchUpdate(1 / 60.f);
    ASSERT_FALSE(logic->needCheck);
    calls.clear();

    // A special made that the view finishes: the runner erases it, puts its
    // cell on the check list and wakes the pass, all in the next logic frame.
    testsupport::ScriptedBoardView scripted(logic->actionArray);
    logic->actionArray.push(ActionListGeneral,
                            GameBoardActionDataSet::create(BoardActionSpecialMade, 0.f, IntCoord(1, 1, 0)));
    // finish(0) lets a single step of the scripted view mark the action as finished. The action is
    // still in the list then, since removing it is left to the logic's own pass.
    scripted.setScript(BoardActionSpecialMade, testsupport::ScriptedBoardView::Script::finish(0));
    scripted.step();
    ASSERT_EQ(logic->actionArray.general().front()->state, ActionStateFinished);

    logic->fallingMatchUpdate(1 / 60.f);
    EXPECT_TRUE(logic->actionArray.general().empty());
    // The runner put the cell on the check list before the match pass of the
    // same frame, which used it up; then the board rested again and said so.
    EXPECT_TRUE(logic->checkList.empty());
    EXPECT_FALSE(logic->needCheck);
    EXPECT_EQ(count("falling.stableBegan"), 1u);
}

TEST_F(BoardLogicTest, UpdateGameRunsTheMachineThenTheMode) {
    build();
    logic->stateMachine->initState();
    calls.clear();
    logic->updateGame(1 / 60.f);
    // The exact list fixes the order: the mode is updated after the machine, so it sees what the
    // current state did in the same frame.
    EXPECT_EQ(calls, (boardtest::CallLog{"falling.update", "mode.update"}));
}

TEST_F(BoardLogicTest, NeedCheckWithSwitchEntersFallingOnlyWhenElsewhere) {
    build();
    logic->stateMachine->changeState(logic->stateMachine->getWaitingState());
    calls.clear();
    // Lowered by hand so that the next check proves setNeedCheckFalling raised it.
    logic->needCheck = false;
    logic->setNeedCheckFalling(true);
    EXPECT_TRUE(logic->needCheck);
    EXPECT_EQ(calls, (boardtest::CallLog{"waiting.exit", "falling.enter"}));
    // The machine is already in the falling state, so asking again must not leave and re-enter it.
    // With false no change of state is requested at all. The count therefore stays at 1.
    logic->setNeedCheckFalling(true);
    logic->setNeedCheckFalling(false);
    EXPECT_EQ(count("falling.enter"), 1u);
}

// ---- play status ----

TEST_F(BoardLogicTest, SameStatusDoesNothing) {
    build();
    logic->setGamePlayStatus(GamePlayStatusPassing);
    logic->setGamePlayStatus(GamePlayStatusPassing);
    // The number in the entry is the score passed along, still 0 here. A repeated request for the
    // same status must return early, or the level would be passed twice.
    EXPECT_EQ(count("passLevel 0"), 1u);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassing);
}

TEST_F(BoardLogicTest, CheckingALostLevelAsksTheMode) {
    build();
    // A goal with 5 still to collect makes the check come out as lost. Without this line the board
    // from build() has nothing left to reach, and the same request leads to a win.
    logic->targetBook.push_back(GameTarget("1_2", 5));
    logic->playStatus = GamePlayStatusPlaying;
    logic->waiting = true;
    logic->setGamePlayStatus(GamePlayStatusChecking);
    EXPECT_EQ(logic->playStatus, GamePlayStatusChecking);
    EXPECT_TRUE(called("touch 0"));
    EXPECT_TRUE(called("mode.afterFail"));
    EXPECT_FALSE(logic->waiting);
    // Longer than the wait before a win is shown, so the missing call means that no win was
    // scheduled, not that it is still to come.
    runSeconds(3.f);
    EXPECT_FALSE(called("showBonusTime"));
}

TEST_F(BoardLogicTest, FailedStatusAsksTheModeAndStopsWaiting) {
    build();
    logic->waiting = true;
    logic->setGamePlayStatus(GamePlayStatusFailed);
    EXPECT_EQ(logic->playStatus, GamePlayStatusFailed);
    EXPECT_EQ(count("mode.afterFail"), 1u);
    EXPECT_FALSE(logic->waiting);
    // Playing again keeps the waiting state as it is.
    logic->waiting = true;
    logic->setGamePlayStatus(GamePlayStatusPlaying);
    EXPECT_TRUE(logic->waiting);
}

TEST_F(BoardLogicTest, WonLevelWithoutSpecialsPassesOnceAfterTheWaits) {
    build();
    logic->playStatus = GamePlayStatusPlaying;
    logic->movesLeft = 4;
    logic->score = 321;
    logic->setGamePlayStatus(GamePlayStatusChecking);
    // The nested win request ran, but the outer call stores its own value.
    EXPECT_EQ(logic->playStatus, GamePlayStatusChecking);
    // The moves left are remembered at the moment of winning, so the number survives later changes
    // to movesLeft.
    EXPECT_EQ(logic->movesLeftAtWin, 4);
    EXPECT_FALSE(called("mode.afterFail"));

    // Two waits follow each other: 0.8 s until the bonus time is shown, then 1 s until the level
    // passes. At 0.7 s nothing has happened, at 0.9 s the first wait is over, and at 2.0 s the
    // second is too.
    runSeconds(0.7f);
    EXPECT_FALSE(called("showBonusTime"));
    runSeconds(0.2f);
    EXPECT_EQ(count("showBonusTime"), 1u);
    EXPECT_FALSE(called("passLevel 321"));
    runSeconds(1.1f);
    EXPECT_EQ(count("passLevel 321"), 1u);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
    // No bonus phase was opened, which is why the pass could be scheduled by time alone.
    EXPECT_FALSE(logic->bonusPhase);

    // A later skip of the bonus phase does not pass the level twice.
    logic->settle();
    EXPECT_EQ(count("passLevel 321"), 1u);
}

TEST_F(BoardLogicTest, WonLevelWithMovesLeftStartsTheBonusPhase) {
    build();
    // With this set, moves left at the win open the bonus phase, and the timed pass is not
    // scheduled.
    mode->movesToStripes = true;
    logic->movesLeft = 3;
    logic->combo = 6;
    GameData::getInstance()->canPause = true;
    logic->stateMachine->changeState(logic->stateMachine->getWaitingState());
    logic->setGamePlayStatus(GamePlayStatusChecking);
    // Marked after the status request, so the comparison below sees just what the delayed win does
    // and not the calls made while entering the waiting state or checking.
    const size_t mark = calls.size();
    runSeconds(0.9f);
    EXPECT_TRUE(logic->bonusPhase);
    EXPECT_EQ(logic->combo, 0);
    EXPECT_FALSE(GameData::getInstance()->canPause);
    EXPECT_EQ(since(calls, mark),
              (boardtest::CallLog{"showBonusTime", "waiting.exit", "falling.enter", "falling.stableBegan"}));
    // Well past the 1 s pass wait. While the bonus phase is open the level must not be passed by a
    // timer.
    runSeconds(2.f);
    EXPECT_FALSE(called("passLevel 0"));
}

TEST_F(BoardLogicTest, PassedStatusRunsPassingOnceAndStaysPassed) {
    build();
    logic->setGamePlayStatus(GamePlayStatusPassed);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
    // Asking straight for Passed still has to do the work of passing, and to do it once, although
    // two statuses are involved.
    EXPECT_EQ(count("passLevel 0"), 1u);
}

TEST_F(BoardLogicTest, WonLevelWithoutAScreenPassesOnTheEngineTimer) {
    struct Case {
        const char* name;
        bool withView;
    };
    // The board is built anew for each case, so the first case's passed status and missing screen
    // do not carry over.
    for (const Case& c : {Case{"no screen", true}, Case{"no screen and no view", false}}) {
        SCOPED_TRACE(c.name);
        build();
        logic->delegate = nullptr;
        if (!c.withView) {
            // The link between view and logic runs both ways, so both ends are cut to leave a
            // board with no view at all.
            view->forgetLogic();
            logic->boardView = nullptr;
        }
        logic->playStatus = GamePlayStatusPlaying;
        logic->setGamePlayStatus(GamePlayStatusChecking);
        // Stops 0.1 s before both waits have run out, then goes 0.1 s beyond. With waits of 0.8 s
        // and 1 s the two checks fall at 1.7 s and 1.9 s, around the pass at 1.8 s.
        runSeconds(GameBoardLogic::kWinDelay + GameBoardLogic::kPassDelay - 0.1f);
        EXPECT_EQ(logic->playStatus, GamePlayStatusChecking);
        runSeconds(0.2f);
        EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
        // There is no screen to show the bonus time on, yet the chain of waits must go on to the
        // pass.
        EXPECT_FALSE(called("showBonusTime"));
    }
}

namespace {

// Waits that run only when the test says so.
class HeldTimer : public BoardTimer {
public:
    // Stores the callback and returns without running it. A second request under the same key
    // replaces the first, so a key has at most one waiting callback.
    void scheduleOnce(const std::string& key, float seconds, const Callback& fn) override {
        // The wait is logged in tenths of a second. Adding 0.5 before the cast rounds to the
        // nearest whole number, so 0.8 s becomes 8 even if the float product lies slightly below
        // 8.
        log.push_back("wait " + key + " " + std::to_string(int(seconds * 10.f + 0.5f)));
        waits[key] = fn;
    }
    void cancel(const std::string& key) override {
        // Logged even when no callback waits under the key, so tests can see which keys the board
        // takes back.
        log.push_back("cancel " + key);
        waits.erase(key);
    }
    // Runs the callback waiting under the key, or returns false when there is none.
    bool fire(const std::string& key) {
        auto it = waits.find(key);
        if (it == waits.end()) return false;
        // The callback is copied and its entry erased before the call, because the callback may
        // schedule a new wait. Erasing afterwards could remove a new wait under the same key, and
        // running it from inside the map could destroy it while it runs.
        const Callback fn = it->second;
        waits.erase(it);
        fn();
        return true;
    }

    std::map<std::string, Callback> waits;
    std::vector<std::string> log;
};

} // namespace

TEST_F(BoardLogicTest, WinAndPassWaitOnTheTimerTheBoardIsGiven) {
    build();
    HeldTimer held;
    // The board now points at a local object and cancels its waits when it is destroyed. It must
    // therefore be deleted before this test returns, which happens further down.
    logic->timer = &held;
    logic->playStatus = GamePlayStatusPlaying;
    logic->score = 55;
    logic->setGamePlayStatus(GamePlayStatusChecking);
    runSeconds(3.f);
    EXPECT_FALSE(called("showBonusTime")) << "nothing waits on the engine";
    // Just the win wait is there, at 8 tenths. The pass wait is requested later, from inside the
    // win callback, so the two must be fired in this order.
    EXPECT_EQ(held.log, (std::vector<std::string>{"wait GameBoardLogic.win 8"}));

    ASSERT_TRUE(held.fire("GameBoardLogic.win"));
    EXPECT_EQ(count("showBonusTime"), 1u);
    EXPECT_EQ(held.log.back(), "wait GameBoardLogic.pass 10");
    ASSERT_TRUE(held.fire("GameBoardLogic.pass"));
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
    EXPECT_EQ(count("passLevel 55"), 1u);

    // A board closed while it waits takes its waits back.
    logic->playStatus = GamePlayStatusPlaying;
    logic->setGamePlayStatus(GamePlayStatusChecking);
    held.log.clear();
    delete logic;
    logic = nullptr;
    // Both keys are cancelled although only the win was waiting. The destructor need not know how
    // far the chain had come.
    EXPECT_EQ(held.log, (std::vector<std::string>{"cancel GameBoardLogic.win", "cancel GameBoardLogic.pass"}));
    EXPECT_TRUE(held.waits.empty());
}

TEST_F(BoardLogicTest, ClosingTheScreenBeforeTheWinWaitIsSafe) {
    build();
    logic->setGamePlayStatus(GamePlayStatusChecking);
    delete logic;
    // Cleared so that no later code uses or deletes the freed board through this pointer.
    logic = nullptr;
    // The logic took its waits with it; nothing reaches freed memory.
    runSeconds(3.f);
    EXPECT_FALSE(called("showBonusTime"));
}

// ---- end of a turn ----

struct RefreshCase {
    // Three inputs and the expected outcome. The turn ends the level when endCondition holds, or
    // when levelOver holds and no booster was used: {true, true, false} goes on, {false, true,
    // false} ends.
    bool propUsed;
    bool levelOver;
    bool endCondition;
    bool ends;
};

TEST_F(BoardLogicTest, RefreshCompleteEndsTheTurnOrTheLevel) {
    const RefreshCase cases[] = {
        {false, false, false, false},
        {false, true, false, true},
        {false, false, true, true},
        {true, true, false, false},  // a booster turn ignores the level-over flag
        {true, false, true, true},
    };
    build();
    for (const RefreshCase& c : cases) {
        // Names the failing row by its three inputs, for example "110" for the row with a booster
        // and a level that is over.
        SCOPED_TRACE(std::to_string(c.propUsed) + std::to_string(c.levelOver) + std::to_string(c.endCondition));
        logic->playStatus = GamePlayStatusPlaying;
        logic->targetBook.clear();
        // An open goal keeps the rows that end on the lost path. Otherwise checking would count as
        // a win and leave a win wait running into the next row.
        logic->targetBook.push_back(GameTarget("1_2", 5));
        // refreshComplete reports to the current state, so each row starts from falling whatever
        // the previous row did.
        logic->stateMachine->changeState(logic->stateMachine->getFallingMatchState());
        logic->propUsed = c.propUsed;
        mode->levelOver = c.levelOver;
        mode->endCondition = c.endCondition;
        logic->moveMade = true;
        logic->combo = 4;
        calls.clear();
        logic->refreshComplete();
        EXPECT_FALSE(logic->moveMade);
        EXPECT_EQ(called("falling.afterRefreshStable"), c.ends);
        EXPECT_EQ(called("falling.stableEnded"), !c.ends);
        EXPECT_EQ(logic->playStatus, c.ends ? GamePlayStatusChecking : GamePlayStatusPlaying);
        // The combo is dropped only if the status is still Playing. In the rows that end, it has
        // already become Checking, so the 4 remains.
        EXPECT_EQ(logic->combo, c.ends ? 4 : 0) << "the combo ends only while playing";
    }
}

TEST_F(BoardLogicTest, RefreshCompleteOutsidePlayOnlyClearsTheMoveFlag) {
    build();
    // Outside play the end of a refresh must not judge the level or notify a state, so the log
    // stays empty and the combo stays at 3.
    logic->playStatus = GamePlayStatusFailed;
    logic->stateMachine->initState();
    logic->moveMade = true;
    logic->combo = 3;
    calls.clear();
    logic->refreshComplete();
    EXPECT_FALSE(logic->moveMade);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(logic->combo, 3);
}

// ---- skipping the bonus phase ----

TEST_F(BoardLogicTest, SkippingTheBonusPhaseScoresTheMovesAndPieces) {
    build(LevelBuilder(3).board({"56:2 1:3 6"}).moves(9));
    // The skip pays for the moves left now, 3, and not for the 9 the level started with.
    logic->movesLeft = 3;
    logic->score = 1000;
    logic->bonusPhase = true;
    logic->playStatus = GamePlayStatusWinning;
    logic->stateMachine->changeState(logic->stateMachine->getWaitingState());
    std::vector<int32_t> values;
    std::vector<IntCoord> positions;
    // The handler writes to locals by reference, so it is cancelled below before they go out of
    // scope.
    GameBoardEvent::regist(GameBoardEvent::EVENT_BONUS_SKIP_SPECIAL_EFFECTS, [&](GameBoardEvent* e) {
        values = e->values;
        positions = e->positions;
    });
    calls.clear();
    logic->settle();
    GameBoardEvent::cancel(GameBoardEvent::EVENT_BONUS_SKIP_SPECIAL_EFFECTS);

    EXPECT_EQ(values, (std::vector<int32_t>{3}));
    // The special piece at (0, 0) is listed for the effect. The plain piece next to it adds to the
    // score but gets no entry.
    EXPECT_EQ(positions, (std::vector<IntCoord>{IntCoord(0, 0, 0)}));
    // 3 x 1700 + 200 for the wrap + 10 for the plain piece.
    EXPECT_EQ(logic->score, 1000 + 5310);
    EXPECT_EQ(logic->movesLeft, 0);
    EXPECT_FALSE(logic->bonusPhase);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassing);
    // The passed score is 1000 + 5310 = 6310, so the bonus has to be added before the level is
    // passed.
    EXPECT_EQ(count("passLevel 6310"), 1u);
    // The skip started from the waiting state and must leave it, since the end of the stable
    // period is reported to the falling state.
    EXPECT_EQ(logic->stateMachine->getCurrentState(), logic->stateMachine->getFallingMatchState());
    EXPECT_TRUE(called("falling.stableEnded"));
}

// ---- moves ----

TEST_F(BoardLogicTest, SwapTakesASnapshotAndUsesAMove) {
    build();
    const std::vector<IntCoord> pair = {IntCoord(0, 0, 0), IntCoord(0, 1, 0)};
    logic->swapedItemAndMatch(pair);
    EXPECT_EQ(logic->swapCoords, pair);
    ASSERT_EQ(logic->snapshots.size(), 1u);
    // The snapshot is taken before the move is counted. It holds 20 while the board goes on with
    // 19, which is what lets an undo give the move back.
    EXPECT_EQ(logic->snapshots[0].movesLeft, 20);
    EXPECT_EQ(logic->snapshots[0].propsType, PropsSwap);
    EXPECT_EQ(logic->movesLeft, 19);
    EXPECT_EQ(logic->movesUsed, 1);
    EXPECT_TRUE(logic->moveMade);

    // With free moves the use is still recorded in movesUsed, which goes to 2, but movesLeft stays
    // at 19.
    logic->freeMoves = true;
    logic->useMoves();
    EXPECT_EQ(logic->movesLeft, 19) << "free moves are not counted down";
    EXPECT_EQ(logic->movesUsed, 2);
    EXPECT_EQ(count("mode.useMove"), 1u);
}

TEST_F(BoardLogicTest, AddedMovesReachEveryStoredSnapshot) {
    build();
    // Counts 20 down to 17 and leaves snapshots holding 20, 19 and 18.
    for (int i = 0; i < 3; ++i) logic->swapedItemAndMatch({IntCoord(0, 0, 0), IntCoord(0, 1, 0)});
    logic->addMoves(5);
    EXPECT_EQ(logic->movesLeft, 22);
    EXPECT_EQ(logic->snapshots[0].movesLeft, 25);
    EXPECT_EQ(logic->snapshots[1].movesLeft, 24);
    EXPECT_EQ(logic->snapshots[2].movesLeft, 23);
    // Returns to the newest snapshot, 18 + 5 = 23, which is one more than the current 22. Had the
    // added moves gone to the board alone, the undo would fall back to 18.
    logic->useSnapshot();
    EXPECT_EQ(logic->movesLeft, 23) << "an undo keeps the added moves";
}

// ---- pre-level boosters and revive ----

TEST_F(BoardLogicTest, PrevPropsEnterFallingAndStartTheSettle) {
    build();
    logic->stateMachine->changeState(logic->stateMachine->getWaitingState());
    calls.clear();
    bool ran = false;
    logic->usePrevProps([&]() { ran = true; });
    // No falling pass is stepped here, so the stable moment comes from usePrevProps itself. The
    // falling state is entered before it is told about the boosters.
    EXPECT_EQ(calls, (boardtest::CallLog{"waiting.exit", "falling.enter", "falling.prevProps", "falling.stableBegan"}));
    EXPECT_TRUE(ran) << "nothing chosen: the booster state calls back at once";
}

TEST_F(BoardLogicTest, ResurrectResumesPlayOnlyWhenABoosterApplied) {
    build();
    logic->playStatus = GamePlayStatusFailed;
    logic->combo = 5;
    // No booster has been applied yet, so the call must leave the lost level as it is.
    logic->resurrect(5);
    EXPECT_EQ(logic->playStatus, GamePlayStatusFailed) << "no booster came: nothing resumes";
    EXPECT_EQ(GameData::getInstance()->reviveCount, 0);

    // Stands for a booster having taken effect. Now the same call resumes play, ends the old combo
    // and turns touches back on.
    logic->propUsed = true;
    logic->resurrect(5);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    EXPECT_EQ(logic->combo, 0);
    EXPECT_TRUE(called("touch 1"));
    EXPECT_EQ(GameData::getInstance()->reviveCount, 0) << "coin revives are counted by the revive form";
}

TEST_F(BoardLogicTest, FirstReviveIsRecordedOnce) {
    build();
    // A new player's start clears the stored flag.
    UserManager::getInstance()->getUserExtendRef()->setFirstRevive(false);
    // Called twice on purpose: the first call sets the flag and sends the event, and the second
    // finds the flag set and sends nothing.
    logic->resurrect(0);
    logic->resurrect(0);
    EXPECT_TRUE(UserManager::getInstance()->getUserExtendRef()->isFirstRevive());
    const auto& events = VelaSDK::sentEventsForTests();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "firstrevival_passlevels");
    EXPECT_EQ(events[0].second, "level_7");
}

TEST_F(BoardLogicTest, PrevPropsNeedPlainMovablePieces) {
    build(LevelBuilder(2).board({"1:1 1+7:2", "57 6"}));
    struct Case {
        int32_t kind;
        bool usable;
    } cases[] = {{10020, true}, {10021, true}, {10023, true}, {10070, false}, {311000, true},
                 {352213, true}, {352214, false}, {10024, false}, {10003, false}};
    // Neighbouring numbers differ in their answer, such as 352213 and 352214 or 10023 and 10024,
    // so kinds must be told apart one by one and not by range.
    for (const Case& c : cases)
        EXPECT_EQ(logic->canUsePrevProps(GamePropsType(c.kind)), c.usable) << c.kind;

    // One piece is chained: only one movable plain piece is left.
    cell(0, 0)->kind = None;
    // Emptying (0, 0) leaves too few pieces for 10021 while 10020 still fits: how many pieces are
    // needed depends on the kind.
    cell(0, 0)->item = GameItem();
    EXPECT_FALSE(logic->canUsePrevProps(GamePropsType(10021)));
    EXPECT_TRUE(logic->canUsePrevProps(GamePropsType(10020)));
}

TEST_F(BoardLogicTest, PrevPropsOfTheRunDataAskEachListedKind) {
    build(LevelBuilder(2).board({"1:1 1:2"}));
    GamePropBook& book = GameData::getInstance()->prevProps;
    // PropsSwap has the value 0 and here asks about the kinds listed in the run data. An empty
    // list has nothing usable.
    EXPECT_FALSE(logic->canUsePrevProps(PropsSwap));
    // A listed 0 must not ask the list again and again.
    book.produce(PropsSwap, GameProp::Normal);
    book.produce(GamePropsType(10024), GameProp::Normal);
    EXPECT_FALSE(logic->canUsePrevProps(PropsSwap));
    book.produce(GamePropsType(10070), GameProp::Teach);
    // One usable entry is enough, even behind two that are not. The search must go on after a
    // refusal.
    EXPECT_TRUE(logic->canUsePrevProps(PropsSwap));
}

// ---- waiting and suggestions ----

TEST_F(BoardLogicTest, WaitingRunsItsCallbacksOnceInOrder) {
    build();
    std::vector<int> order;
    // The second callback appends to the list it was started from. The logic must take the list
    // out before running it, or the append could invalidate the iteration and the new callback
    // might run in the same round.
    logic->waitingCallbacks.push_back([&]() { order.push_back(1); });
    logic->waitingCallbacks.push_back([&]() {
        order.push_back(2);
        // Queued while the list runs: waits for the next time.
        logic->waitingCallbacks.push_back([&]() { order.push_back(3); });
    });
    logic->propUsed = true;
    logic->startWaitingOperation();
    EXPECT_TRUE(logic->waiting);
    EXPECT_FALSE(logic->propUsed);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Callbacks run when waiting starts, so a new period is needed before the third one gets its
    // turn.
    logic->stopWaitingOperation();
    logic->startWaitingOperation();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(logic->waitingCallbacks.empty());
}

TEST_F(BoardLogicTest, SuggestionSequenceAsksInItsTimes) {
    build();
    logic->startWaitingOperation();
    // The sequence runs as a tagged action on the view, so the number of actions with that tag
    // tells whether it is still active.
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 1u);
    calls.clear();
    runSeconds(1.9f);
    EXPECT_TRUE(calls.empty()) << "the first step is switched off and the second comes at 2 s";
    runSeconds(0.2f);
    // An entry lists the suggestion kinds asked for, then the booster kinds. The view finds
    // nothing for the first request, so the second follows at the same step.
    EXPECT_EQ(calls, (boardtest::CallLog{"suggest 3 / 10004", "suggest 2 / 0"}));
    calls.clear();
    // At 3.6 s in all the last step has asked with the full list, after which the sequence is over
    // even though nothing was shown.
    runSeconds(1.5f);
    EXPECT_EQ(calls, (boardtest::CallLog{"suggest 0 / 10004 10009 10002 0"}));
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 0u);
}

TEST_F(BoardLogicTest, AShownSuggestionTellsTheScreenAndEndsTheSequence) {
    build();
    // One line booster and no hammer in stock makes 10005 the suggested booster, in place of the
    // 10004 used with an empty stock.
    UserManager::getInstance()->addItem(2, 1);
    view->suggestAnswer = PropsRowAndColumn;
    logic->startWaitingOperation();
    calls.clear();
    runSeconds(2.1f);
    // The first request succeeds, so the second of that step is not made and the screen is told
    // which booster was shown.
    EXPECT_EQ(calls, (boardtest::CallLog{"suggest 3 / 10005", "onShowSuggest 10005"}));
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 0u);
    runSeconds(3.f);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(BoardLogicTest, StopWaitingHidesAndCancelsSuggestions) {
    build();
    logic->startWaitingOperation();
    logic->stopWaitingOperation();
    EXPECT_FALSE(logic->waiting);
    EXPECT_TRUE(called("hideSuggest"));
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 0u);
    calls.clear();
    runSeconds(4.f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BoardLogicTest, SuggestionsNeedAWaitingBoardThatTakesTouches) {
    build();
    view->suggestAnswer = PropsHammer;
    EXPECT_FALSE(logic->showSuggest({SuggestBestSwap}, {PropsSwap})) << "not waiting";
    logic->waiting = true;
    view->touchEnable = false;
    EXPECT_FALSE(logic->showSuggest({SuggestBestSwap}, {PropsSwap}));
    view->touchEnable = true;
    view->inTouch = true;
    EXPECT_FALSE(logic->showSuggest({SuggestBestSwap}, {PropsSwap}));
    // The three refusals happen before the view is asked at all, so it cannot display anything
    // while the board is busy or being touched.
    EXPECT_FALSE(called("suggest 0 / 0"));
    view->inTouch = false;
    EXPECT_TRUE(logic->showSuggest({SuggestBestSwap}, {PropsSwap}));
    // An answer of 0 means that the view found nothing. The call then reports false and the screen
    // is not told, so its count stays at 1.
    view->suggestAnswer = PropsSwap;
    EXPECT_FALSE(logic->showSuggest({SuggestBestSwap}, {PropsSwap}));
    EXPECT_EQ(count("onShowSuggest 10004"), 1u);
}

TEST_F(BoardLogicTest, BestSuggestedBoosterFollowsThePlayersStock) {
    build();
    struct Case {
        int hammers;
        int lines;
        GamePropsType best;
    } cases[] = {{0, 0, PropsHammer}, {0, 2, PropsRowAndColumn}, {1, 2, PropsHammer}, {3, 0, PropsHammer}};
    for (const Case& c : cases) {
        // A fresh profile for each row keeps items from adding up. It must be connected to the
        // logic again before items are added.
        UserManager::destroyInstance();
        testsupport::connectProfile(logic);
        UserManager::getInstance()->addItem(1, c.hammers);
        UserManager::getInstance()->addItem(2, c.lines);
        EXPECT_EQ(logic->bestPropsTypeForSuggest(), c.best) << c.hammers << " " << c.lines;
    }
    EXPECT_FALSE(logic->hasTeacher());
    EXPECT_EQ(logic->hasPropTeacher(), PropsSwap) << "no tutorial table loaded";
}

TEST_F(BoardLogicTest, HintMovePointsTheOthersBack) {
    build();
    logic->hintMove.coords = {IntCoord(0, 0, 0), IntCoord(1, 0, 0), IntCoord(0, 1, 0)};
    // The last coordinate is the piece to move: it gets this direction and the arrow. The others
    // get the negated one, so (0, -1) turns into (0, 1) for them.
    logic->hintMove.direction = IntCoord(0, -1, 0);
    logic->showEliminateAdvise();
    EXPECT_EQ(calls, (boardtest::CallLog{"advise 0,0 dir 0,1", "advise 1,0 dir 0,1", "advise 0,1 dir 0,-1 arrow"}));
    calls.clear();
    logic->hintMove.direction = IntCoord(1, 0, 0);
    logic->showEliminateAdvise();
    EXPECT_EQ(calls.front(), "advise 0,0 dir -1,0");
    calls.clear();
    // The coordinates are still needed to stop the advice on each piece, so they are cleared after
    // those calls, together with the direction.
    logic->hideEliminateAdvise();
    EXPECT_EQ(calls, (boardtest::CallLog{"stopAdvise 0,0", "stopAdvise 1,0", "stopAdvise 0,1"}));
    EXPECT_TRUE(logic->hintMove.empty());
    EXPECT_TRUE(logic->hintMove.direction.isnpos());
}

// ---- combo ----

TEST(ComboLookupTest, PicksTheHighestThresholdReached) {
    // Thresholds 3, 5 and 8 in rising order. A combo takes the last entry it reaches: 7 has passed
    // 5 but not 8 and gives "great", 2 reaches none, and 40 stays with the top entry.
    std::vector<vesk::Combo> table(3);
    table[0].count = 3;
    table[0].sound = "good";
    table[1].count = 5;
    table[1].sound = "great";
    table[2].count = 8;
    table[2].sound = "super";
    struct Case {
        int combo;
        const char* sound;
    } cases[] = {{2, nullptr}, {3, "good"}, {4, "good"}, {5, "great"}, {7, "great"}, {8, "super"}, {40, "super"}};
    for (const Case& c : cases) {
        const vesk::Combo* found = ScoreCountLogic::findCombo(table, c.combo);
        if (!c.sound) {
            EXPECT_EQ(found, nullptr) << c.combo;
        } else {
            ASSERT_NE(found, nullptr) << c.combo;
            EXPECT_EQ(found->sound, c.sound) << c.combo;
        }
    }
    EXPECT_EQ(ScoreCountLogic::findCombo({}, 9), nullptr);
}

TEST_F(BoardLogicTest, ComboEndsOnlyWhilePlaying) {
    build();
    logic->combo = 9;
    // The status after build() is not Playing, so this call leaves the 9 alone. The same call
    // clears it once play has begun.
    ScoreCountLogic::endCombo(logic);
    EXPECT_EQ(logic->combo, 9);
    logic->playStatus = GamePlayStatusPlaying;
    ScoreCountLogic::endCombo(logic);
    EXPECT_EQ(logic->combo, 0);
}

// ---- reproducibility ----

namespace {

// Turns the board into text so that two runs can be compared with one string check. Cells, queued
// actions, score and moves are written by value, with no pointers, which would differ between
// runs.
std::string describe(const GameBoardLogic& logic) {
    std::string out;
    for (const GameItemData* c : logic.itemBook.page.items) {
        out += std::to_string(c->kind) + ":" + std::to_string(c->item.kind) + ":" + std::to_string(c->item.color);
        for (int32_t v : c->item.values) out += "," + std::to_string(v);
        // Marks a cell whose special has been hit. The reproducibility test looks for this sign.
        out += c->specialHit ? "!" : "";
        out += " ";
    }
    for (int i = 0; i < ActionListCount; ++i)
        for (const auto& a : logic.actionArray.list(i))
            out += "[" + std::to_string(i) + ":" + std::to_string(a->type) + "@" + boardtest::str(a->coord1) + "=" +
                   std::to_string(a->kind) + "]";
    return out + " score " + std::to_string(logic.score) + " moves " + std::to_string(logic.movesLeft);
}

} // namespace

TEST_F(BoardLogicTest, SameLevelSeedAndInputsGiveTheSameBoard) {
    const LevelBuilder builder = LevelBuilder(5)
                                     .board({"1 1 1 320", "1 1:2 1 320", "1 1 85:3 1"})
                                     .colours(4)
                                     .seed(31)
                                     .gameData("gunRotationFlag", "3")
                                     .gameData("chargeBombEnergy", "6");
    auto play = [&]() {
        // The engine's shared generator keeps its position between runs, so it is set back each
        // time. The level's seed 31 covers just the board's own generator.
        eng::random()->seedAllForTests(77);
        // Declared before the board, so that it is destroyed after it.
        Level l = builder.load();
        std::unique_ptr<GameBoardLogic> g(GameBoardLogic::create(&l, 0));
        g->mapColors = {AnimalColor1, AnimalColor2, AnimalColor4, AnimalColor5};
        for (GameItemData* c : g->itemBook.page.items)
            if (c->kind == Animal && c->item.color == AnimalColorNone) c->item.color = g->randomColor();
        // A swap, random special pieces and a score action each leave traces in the text, so a
        // random draw that is out of step would show up as a difference.
        g->swapedItemAndMatch({IntCoord(0, 0, 0), IntCoord(0, 1, 0)});
        g->usePropsChangeAnimal({Missile, Wrap}, 2);
        g->addScoreAction(g->getCell(IntCoord(1, 1, 0)), 60, 1.f);
        return describe(*g) + " exit " + std::to_string(g->getExitStyle());
    };
    const std::string first = play();
    EXPECT_EQ(play(), first);
    // Shows that at least one special was really hit, so the equality above does not merely
    // compare two untouched boards.
    EXPECT_NE(first.find("!"), std::string::npos);
}

TEST_F(BoardLogicTest, ARunningTutorialWithholdsSuggestionsAndBoosterAdvice) {
    build();
    view->suggestAnswer = PropsHammer;
    // An index of 0 already counts as a running tutorial.
    qk::TeachManager::getInstance()->teachIndex = 0;
    logic->startWaitingOperation();
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 0u);
    calls.clear();
    EXPECT_TRUE(logic->showSuggest({SuggestBestSwap}, {PropsSwap})) << "answers as if shown, so nothing else is tried";
    runSeconds(5.f);
    EXPECT_TRUE(calls.empty());
    qk::TeachManager::destroyInstance();
    // The sequence is started when waiting begins, so ending the tutorial alone does not bring it
    // back. The board has to stop and start waiting again.
    logic->stopWaitingOperation();
    logic->startWaitingOperation();
    EXPECT_EQ(view->getNumberOfRunningActionsByTag(GameBoardView::kSuggestActionTag), 1u) << "back after the tutorial";
}
