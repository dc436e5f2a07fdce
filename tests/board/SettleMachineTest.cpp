/*
 * Runs the chain of settle states that follows once a board has come to rest, together with the
 * falling and waiting turn states around it. Each test builds a small level, puts logging states
 * into the machine's lists and compares the shared call log, the current settle state and the turn
 * state due next. A state ends by setting its successor; the machine acts on that within the same
 * change, or at its next onEnter if the state had to wait. The later tests take the board boost
 * and the reshuffle check through the logic's action queue, whose callbacks carry the chain on.
 * buildSettle must run first, as it sets the pointers the other helpers use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/BoardBoostState.h"
#include "board/settle/NeedRefreshState.h"
#include "board/settle/StableStateMachine.h"
#include "boardview/tiles/TileProps.h"
#include "eng/Director.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::LevelBuilder;

namespace {

// A settle state that writes what it is asked to the shared log; it either
// finishes at once or waits, and may want to run alone.
class NoteState : public BaseStableState {
public:
    // With the defaults the state finishes inside onEnter and never asks to run alone, so a test
    // spells out only what differs. The log is borrowed and has to outlive the state.
    NoteState(const std::string& name, boardtest::CallLog* log, bool waits = false, bool matched = false)
        : _name(name), _log(log), _waits(waits), _matched(matched) {}

    // The entry is noted before nextState, so a state that finishes at once reads as enter, then
    // exit. Clearing next keeps a successor left from an earlier run from ending a waiting state
    // too soon.
    void onEnter() override {
        BaseStableState::onEnter();
        note("enter");
        next = nullptr;
        if (!_waits) nextState();
    }
    void onExit() override {
        BaseStableState::onExit();
        note("exit");
    }
    void onSleep() override { note("sleep"); }
    // The base call has to stay: a test reads the stopped flag, which this class never sets
    // itself.
    void stopUpdate() override {
        BaseStableState::stopUpdate();
        note("stop");
    }
    // The answer stays the same for the state's whole life, so a ready state is picked again each
    // time the machine is entered.
    bool isMatched() override { return _matched; }
    // Lets a waiting state finish.
    void finish() { nextState(); }

private:
    void note(const std::string& s) { _log->push_back(_name + "." + s); }
    std::string _name;
    boardtest::CallLog* _log;
    bool _waits;
    bool _matched;
};

class SettleMachineTest : public BoardLogicTest {
protected:
    // Row 0 lines up colour 1 with one swap.
    static LevelBuilder withMove() {
        // The swap is between the 1:2 in the middle of row 0 and the 1:1 in the middle of row 1;
        // row 0 then reads 1 1 1.
        return LevelBuilder(7).board({"1:1 1:2 1:1", "1:3 1:1 1:4", "1:2 1:3 1:4"}).seed(3);
    }

    // Real turn states, so that the end of a chain goes back to waiting.
    void buildSettle(const LevelBuilder& builder = withMove()) {
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(build(builder), nullptr);
        machine = logic->stateMachine.get();
        // Both turn states go in before falling is fetched, so the pointer names the state
        // installed here.
        ASSERT_TRUE(machine->installState(StateMachine::FallingMatch, std::make_unique<FallingMatchState>()));
        ASSERT_TRUE(machine->installState(StateMachine::Waiting, std::make_unique<WaitingState>()));
        falling = machine->getFallingMatchState();
        settle = falling->getStableStateMachine();
        ASSERT_NE(settle, nullptr);
        machine->changeState(falling);
        // Set by hand, so a later Failed or Checking can only come from the chain under test.
        logic->playStatus = GamePlayStatusPlaying;
        // Cleared last, so nothing noted during the setup counts in a test.
        calls.clear();
    }

    // The machine takes ownership and the caller keeps a plain pointer for comparing. A position
    // past the end is accepted: 99 puts the state last, just before the terminator. EXPECT is used
    // since ASSERT cannot stand in a function that returns a value.
    NoteState* add(int list, size_t at, const std::string& name, bool waits = false, bool matched = false) {
        auto* state = new NoteState(name, &calls, waits, matched);
        EXPECT_TRUE(settle->insertState(list, at, std::unique_ptr<BaseStableState>(state)));
        return state;
    }

    // Last of the after-move chain, before the terminator.
    BaseStableState* needRefresh() const {
        // The last entry is the null terminator, so the state wanted is at size minus 2. The list
        // must hold at least two entries, or the unsigned index wraps round.
        const StableStateMachine::StateList& list = *settle->getList(StableStateMachine::AfterMoveList);
        return list.at(list.size() - 2).get();
    }

    StateMachine* machine = nullptr;
    FallingMatchState* falling = nullptr;
    StableStateMachine* settle = nullptr;
};

} // namespace

// ---- the machine ----

TEST_F(SettleMachineTest, ListsEndWithTheirTerminatorAndNameTheirSuccessors) {
    buildSettle();
    for (int i = 0; i < StableStateMachine::ListCount; ++i) {
        const StableStateMachine::StateList* list = settle->getList(i);
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(list->empty());
        EXPECT_EQ(list->back(), nullptr);
    }
    // An index beyond the lists gives null, so callers can probe without knowing the count.
    EXPECT_EQ(settle->getList(3), nullptr);
    BaseStableState* boost = settle->getBoardBoostState();
    ASSERT_NE(boost, nullptr);
    EXPECT_NE(dynamic_cast<NeedRefreshState*>(needRefresh()), nullptr);
    EXPECT_EQ(boost->machine, settle);
    EXPECT_EQ(boost->logic, logic);
    EXPECT_EQ(boost->counted, -1);

    NoteState* bonus = add(StableStateMachine::BonusList, 99, "bonus");
    // Lives on the stack and is in no list, so the machine must find no successor for it.
    NoteState stray("stray", &calls);
    struct Row {
        BaseStableState* from;
        bool bonusPhase;
        BaseStableState* expected;
    };
    BaseStableState* firstAfterMove = settle->getList(StableStateMachine::AfterMoveList)->front().get();
    BaseStableState* firstBonus = settle->getList(StableStateMachine::BonusList)->front().get();
    // Starting from null gives the head of the list that bonusPhase selects; starting from a state
    // gives its neighbour. The last state before a terminator has null after it, which is how a
    // chain ends.
    const Row rows[] = {
        {nullptr, false, firstAfterMove}, {nullptr, true, firstBonus}, {boost, false, needRefresh()},
        {needRefresh(), false, nullptr}, {bonus, true, nullptr}, {&stray, false, nullptr},
    };
    for (const Row& r : rows) {
        logic->bonusPhase = r.bonusPhase;
        EXPECT_EQ(settle->getNextState(r.from), r.expected);
    }
}

TEST_F(SettleMachineTest, ChangePassesThroughFinishedStatesAndStopsAtAWaitingOne) {
    buildSettle();
    add(StableStateMachine::AfterMoveList, 0, "first");
    NoteState* second = add(StableStateMachine::AfterMoveList, 1, "second", true);
    // Changing to null is allowed: no state is entered, so the log stays empty.
    settle->change(nullptr);
    EXPECT_TRUE(calls.empty());

    // The head is first, which finishes in its own onEnter, so this one call also leaves it and
    // enters second. There it stops, because second waits.
    settle->change(settle->getNextState(nullptr));
    EXPECT_EQ(calls, (boardtest::CallLog{"first.enter", "first.exit", "second.enter"}));
    EXPECT_EQ(settle->getCurrentState(), second);

    // Its end sets its successor; the next stable moment goes on from there,
    // through the board boost, to the reshuffle check, which ends the chain.
    second->finish();
    // finish has only set the successor; second is left during the onEnter below, so its exit
    // still shows up in the cleared log.
    calls.clear();
    settle->onEnter();
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    EXPECT_EQ(machine->getWaitingState(), falling->nextState);
    EXPECT_EQ(calls, (boardtest::CallLog{"second.exit", "first.sleep", "second.sleep"}));
}

TEST_F(SettleMachineTest, ChainStartsAtTheBoostUnlessAMoveWasMadeOrTheBonusRuns) {
    struct Case {
        bool moveMade, bonusPhase;
        const char* firstEntered;
    };
    // A made move starts at the head of the after-move list, the bonus phase at the head of the
    // bonus list. With neither, the chain skips to the board boost. Both added states wait, so the
    // first log entry tells where it began.
    const Case cases[] = {{false, false, nullptr}, {true, false, "chain.enter"}, {false, true, "bonus.enter"}};
    for (const Case& c : cases) {
        buildSettle();
        add(StableStateMachine::AfterMoveList, 0, "chain", true);
        add(StableStateMachine::BonusList, 0, "bonus", true);
        logic->moveMade = c.moveMade;
        logic->bonusPhase = c.bonusPhase;
        falling->onBoardStableBegan();
        // Both added states still note their sleep when the chain ends, so the test looks for a
        // missing enter, not for an empty log.
        if (!c.firstEntered) {
            // Boost and reshuffle check only: the chain ended with the turn.
            EXPECT_TRUE(std::find(calls.begin(), calls.end(), "chain.enter") == calls.end());
            EXPECT_EQ(settle->getCurrentState(), nullptr);
            EXPECT_EQ(falling->nextState, machine->getWaitingState());
        } else {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front(), c.firstEntered);
        }
    }
}

TEST_F(SettleMachineTest, AReadyMatchedStateRunsAloneAndHoldsTheChain) {
    buildSettle();
    NoteState* waiter = add(StableStateMachine::AfterMoveList, 0, "chain", true);
    add(StableStateMachine::MatchedList, 0, "idle");
    add(StableStateMachine::MatchedList, 1, "ready", true, true);
    add(StableStateMachine::MatchedList, 2, "later", true, true);
    settle->change(waiter);
    ASSERT_EQ(settle->getCurrentState(), waiter);
    calls.clear();

    // idle is passed over since it is not matched, and later is not reached since ready comes
    // first. The waiting chain state is told to stop but stays current, so the chain can go on
    // from it.
    settle->onEnter();
    EXPECT_EQ(calls, (boardtest::CallLog{"ready.enter", "chain.stop"}));
    EXPECT_EQ(settle->getCurrentState(), waiter);
    EXPECT_TRUE(waiter->stopped);

    // With no chain running, a matched state still runs alone.
    settle->onExit();
    // Whatever waiter noted on leaving is dropped; below, no stop may appear since no chain state
    // is current.
    calls.clear();
    settle->onEnter();
    EXPECT_EQ(calls, (boardtest::CallLog{"ready.enter"}));
    EXPECT_EQ(settle->getCurrentState(), nullptr);
}

TEST_F(SettleMachineTest, EndOfChainSleepsEveryStateInListOrder) {
    buildSettle();
    NoteState* waiter = add(StableStateMachine::AfterMoveList, 0, "b", true);
    add(StableStateMachine::MatchedList, 0, "a");
    add(StableStateMachine::BonusList, 0, "c");
    settle->change(waiter);
    calls.clear();
    // The current state is left first, then the sleeps go through the matched, after-move and
    // bonus lists. The order in which states were added does not count: b was added before a.
    falling->afterRefreshStable();
    EXPECT_EQ(calls, (boardtest::CallLog{"b.exit", "a.sleep", "b.sleep", "c.sleep"}));
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    EXPECT_EQ(falling->nextState, nullptr) << "the level ends: no way back to waiting";
}

TEST_F(SettleMachineTest, ErasedStateLeavesTheListAndNobodyGoesOnToIt) {
    buildSettle();
    NoteState* first = add(StableStateMachine::AfterMoveList, 0, "first");
    NoteState* second = add(StableStateMachine::AfterMoveList, 1, "second", true);
    // Links the two by hand, as if first had already finished. Erasing second must clear this link
    // too, or first would go on to a state that has left the list.
    first->next = second;
    EXPECT_TRUE(settle->erase(second));
    EXPECT_FALSE(settle->erase(second));
    EXPECT_EQ(first->next, nullptr);
    // With second gone, index 1 holds the state that followed it, and the search gives that one.
    EXPECT_EQ(settle->getNextState(first), settle->getList(StableStateMachine::AfterMoveList)->at(1).get());
    EXPECT_FALSE(settle->insertState(7, 0, std::make_unique<NoteState>("bad", &calls)));
}

TEST_F(SettleMachineTest, BaseStateCountsCompletionsDownToZero) {
    buildSettle();
    NoteState state("s", &calls);
    state.pending = 2;
    // Three completions against two pending: the count goes 2, 1, 0 and stays at 0 instead of
    // turning negative.
    state.onComplete();
    state.onComplete();
    state.onComplete();
    EXPECT_EQ(state.pending, 0);
    EXPECT_FALSE(state.isMatched());
    state.next = needRefresh();
    EXPECT_EQ(state.BaseStableState::getNextState(), needRefresh());
}

// ---- board boost ----

namespace {

// Twelve rows of three under a nine-row view; some rows given.
LevelBuilder tallBoard(const std::map<int, std::string>& given = {}) {
    std::vector<std::string> rows(12, "1 1 1");
    // The keys must lie between 0 and 11, as the index is not checked.
    for (const auto& row : given) rows[size_t(row.first)] = row.second;
    return LevelBuilder(3).board(rows).seed(5);
}

} // namespace

TEST_F(SettleMachineTest, BoardBoostScrollsToTheNextRowSign) {
    struct Case {
        const char* name;
        LevelBuilder level;
        int rows;  // 0: no scroll
        bool targetsMet;
    };
    // Twelve rows under a view of nine leave 3 to scroll. A scroll of n shows rows n to n + 8, so
    // a sign in row 10 stops it at 2. A scroll of 3 drops rows 0 to 2: an ingredient or uncleared
    // ice in row 1 blocks it, while an ingredient in row 5 does not.
    const Case cases[] = {
        {"to the board's end", tallBoard(), 3, false},
        {"to the row sign", tallBoard({{10, "1 1+10 1"}}), 2, false},
        {"short board", withMove(), 0, false},
        {"piece target never holds", tallBoard().target("1_1", 50), 3, false},
        {"ingredient would leave", tallBoard({{1, "1 8 1"}}).target("4_9", 1), 0, false},
        {"ingredient stays in view", tallBoard({{5, "1 8 1"}}).target("4_9", 1), 3, false},
        {"ice left to clear", tallBoard({{1, "1 1+90 1"}}).target("4_10", 2), 0, false},
        {"ice target met", tallBoard({{1, "1 1+90 1"}}).target("4_10", 2), 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSettle(c.level);
        if (c.targetsMet)
            for (GameTarget& t : logic->targetBook) t.count = t.total;
        auto* boost = settle->getBoardBoostState();
        ASSERT_NE(boost, nullptr);
        EXPECT_EQ(boost->play(), c.rows > 0 ? 1 : 0);
        if (c.rows > 0) {
            ASSERT_EQ(logic->actionArray.general().size(), 1u);
            const auto& action = logic->actionArray.general().front();
            EXPECT_EQ(action->type, BoardActionBoardScroll);
            EXPECT_EQ(action->param, c.rows);
            EXPECT_EQ(action->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
        } else {
            EXPECT_TRUE(logic->actionArray.general().empty());
        }
    }
}

TEST_F(SettleMachineTest, BoardBoostGoesOnWhenItsScrollEnds) {
    buildSettle(tallBoard());
    settle->change(settle->getBoardBoostState());
    EXPECT_EQ(settle->getCurrentState(), settle->getBoardBoostState());
    ASSERT_EQ(logic->actionArray.general().size(), 1u);
    // Lowered first, so finding it raised at the end proves that the scroll's callback ran.
    logic->needCheck = false;

    // The view ends the scroll; the runner calls back.
    testsupport::ScriptedBoardView view(logic->actionArray);
    // Bounded, so a scroll that never ends fails the check below instead of hanging the test.
    for (int i = 0; i < 4 && !logic->actionArray.general().empty(); ++i) {
        view.step();
        GameBoardActionRunner::runActionList(logic);
    }
    EXPECT_TRUE(logic->actionArray.general().empty());
    // The callback only names the successor and asks for another check; the machine takes the step
    // when it is next entered.
    EXPECT_EQ(settle->getBoardBoostState()->next, needRefresh());
    EXPECT_TRUE(logic->needCheck);
}

// ---- reshuffle check ----

TEST_F(SettleMachineTest, ReshuffleCheckEndsTheTurnWhenAMoveExists) {
    buildSettle();
    logic->moveMade = true;
    falling->onBoardStableBegan();
    // The flag is used up by the chain, so the next stable moment does not start at the head of
    // the after-move list again.
    EXPECT_FALSE(logic->moveMade);
    EXPECT_EQ(falling->nextState, machine->getWaitingState());
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    EXPECT_TRUE(logic->actionArray.general().empty()) << "no reshuffle";
}

TEST_F(SettleMachineTest, BoardWithoutMovesAndNoReshuffleFailsUnlessTheTargetsAreMet) {
    // Two movable pieces of different colours: no move, no reshuffle.
    const LevelBuilder level = LevelBuilder(7).board({"1:1 1:2 6"}).seed(3);
    // The target goes on a copy, so level itself stays without targets for the second half.
    buildSettle(LevelBuilder(level).target("1_1", 5));
    falling->onBoardStableBegan();
    EXPECT_EQ(logic->playStatus, GamePlayStatusFailed);
    EXPECT_EQ(falling->nextState, nullptr);

    // No targets: all met, so the level ends as won.
    buildSettle(level);
    ASSERT_TRUE(logic->targetBook.finished(logic->score));
    falling->onBoardStableBegan();
    EXPECT_TRUE(logic->mode->levelOver);
    EXPECT_EQ(logic->playStatus, GamePlayStatusChecking);
    EXPECT_FALSE(called("mode.afterFail"));
    EXPECT_EQ(falling->nextState, nullptr);
}

TEST_F(SettleMachineTest, ReshuffleFliesThePiecesAndEndsTheTurnAfterTheLastFlight) {
    // Nine pieces of three colours in a Latin square: no swap lines three up.
    buildSettle(LevelBuilder(7).board({"1:1 1:2 1:3", "1:2 1:3 1:1", "1:3 1:1 1:2"}).colours(3).seed(3));
    // Fixes the random draws, so the reshuffle comes out the same on each run.
    eng::random()->seedAllForTests(42);
    falling->onBoardStableBegan();
    ASSERT_EQ(logic->playStatus, GamePlayStatusPlaying);

    // The notice plays over the screen first; the pieces fly when it says so.
    TileSprite* notice = nullptr;
    for (eng::Node* child : screen->getChildren())
        if (auto* tile = dynamic_cast<TilePropsItemShuffle*>(child)) notice = tile;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getLocalZOrder(), vesk::UIFormGame::kRefreshNoticeZOrder);
    EXPECT_TRUE(logic->actionArray.general().empty()) << "the pieces flew before the notice";
    // At most 30 frames, half a second, and it stops as soon as the first flight is queued.
    for (int i = 0; i < 30 && logic->actionArray.general().empty(); ++i) eng::Director::instance()->runFrame(1 / 60.f);
    const size_t flights = logic->actionArray.general().size();
    ASSERT_GE(flights, 2u);
    for (const auto& a : logic->actionArray.general()) EXPECT_EQ(a->type, BoardActionRefreshFlying);
    EXPECT_EQ(settle->getCurrentState(), needRefresh());

    // Every flight but the last leaves the turn where it is.
    auto* check = static_cast<NeedRefreshState*>(needRefresh());
    // The pointers are gathered first, so the queue is not walked while callbacks run.
    std::vector<GameBoardActionDataSet*> queued;
    for (const auto& a : logic->actionArray.general()) queued.push_back(a.get());
    for (size_t i = 0; i + 1 < flights; ++i) queued[i]->runCallback();
    EXPECT_EQ(falling->nextState, nullptr);
    // Only this callback brings the number of finished flights up to the number started, and that
    // ends the turn.
    queued.back()->runCallback();
    EXPECT_EQ(falling->nextState, machine->getWaitingState());
    EXPECT_EQ(check->completed, 0) << "the chain ended and the state was left";
}
