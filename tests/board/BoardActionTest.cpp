/*
 * Plays queued board actions on a small board, frame by frame, and checks what they leave behind.
 * A test puts actions into the logic's action array, a scripted view starts them and writes their
 * phase words, and the runner counts budgets, runs handlers and removes what has ended. The rule
 * functions are swapped for recorders, so hits show up as text in calls, while cells and check
 * list are changed for real. View and runner share the action array, and a word written by the
 * view in one frame is acted on by the runner in the next.
 */
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "game/uiform/UIFormGame.h"
#include "support/ScriptedBoardView.h"

namespace {

using Action = GameBoardActionDataSet;
using Runner = GameBoardActionRunner;
using Script = testsupport::ScriptedBoardView::Script;

// Row first, then column, so the cell in row 2, column 4 reads "2,4". Two ints of up to 11
// characters each, the comma and the terminator need 24 bytes, which fits the buffer.
std::string at(const IntCoord& c) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", int(c.row), int(c.column));
    return text;
}

// Counts refreshes of the top UI, so a test can tell one refresh from one per frame.
class CountingScreen : public vesk::UIFormGame {
public:
    int refreshes = 0;
    void refreshTopUI() override { ++refreshes; }
};

// Records the calls a handler makes on the game mode: the move counts added, and the cells
// reported as stable, both in call order.
class CountingMode : public GameMode {
public:
    explicit CountingMode(GameBoardLogic* owner) : GameMode(owner) {}
    std::vector<int> added;
    std::vector<IntCoord> stable;
    void addSteps(int n) override { added.push_back(n); }
    void afterStable(const IntCoord& c) override { stable.push_back(c); }
};

// A 6 by 5 board of plain pieces, its logic, the scripted view and a record
// of the rule effects the handlers asked for.
class BoardActionTest : public ::testing::Test {
public:
    static constexpr int kRows = 5;
    static constexpr int kColumns = 6;

    // Some tests call this again for each table row, so it rebuilds the board, the view and the
    // recorders and empties both record lists. It leaves screen, stopAt and the two reaction flags
    // as they are.
    void SetUp() override {
        eng::resetForTests();
        Runner::resetRules();
        calls.clear();
        held.clear();
        logic = std::make_unique<GameBoardLogic>();
        GameItemBook::CellPage& page = logic->itemBook.page;
        page.size = IntSize(kColumns, kRows);
        for (int i = 0; i < kRows * kColumns; ++i) {
            GameItemData* cell = GameItemData::create();
            cell->coord = page.coord(i);
            cell->insert(Background);
            // Colours run from 1 to 5 and start over, as i % 5 is 0 to 4. Adding 1 keeps the value
            // 0 out of the board.
            cell->set(Animal).color = AnimalTypeConfig(1 + i % 5);
            page.items.push_back(cell);
        }
        logic->itemBook.view.size = IntSize(kColumns, kRows);
        logic->itemBook.make_view(IntCoord::ZERO);
        // Cleared last on the logic, so a test that later reads needCheck as true knows that an
        // action set it.
        logic->needCheck = false;
        // The view works on the array inside the logic, so the logic has to be built first.
        view = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
        recordRules();
    }

    // The view goes before the logic whose action array it refers to, and the rules are put back
    // because the recorders hold a pointer to this fixture. Running it twice in a row is fine for
    // the two pointers: resetting an empty one does nothing, which matters for tests that end each
    // table row with their own TearDown before gtest calls it once more.
    void TearDown() override {
        view.reset();
        logic.reset();
        Runner::resetRules();
        eng::resetForTests();
    }

    // Replaces the rule functions with recorders that append one line to calls. Tests compare
    // these lines as whole strings and in order, so changing the wording here breaks the
    // expectations further down. Strengths are cut to whole numbers before they are written.
    void recordRules() {
        Runner::Rules& r = Runner::rules();
        r.specialCoverLightUpAtPos = [this](GameBoardLogic*, GameItemData* c, float s, bool f) {
            calls.push_back("light " + at(c->coord) + " " + std::to_string(int(s)) + (f ? " t" : " f"));
        };
        // The completion function is kept in held instead of being run, so a test decides when the
        // hit's animation ends. An empty one is not kept, which means positions in held can differ
        // from positions in calls.
        r.specialCoverAtPos = [this](GameBoardLogic*, GameItemData* c, int32_t k, float s, bool gold,
                                     const Runner::Done& done) {
            calls.push_back("cover " + at(c->coord) + " k" + std::to_string(k) + " " + std::to_string(int(s)) +
                            (gold ? " gold" : ""));
            if (done) held.push_back(done);
            return coverReacts;
        };
        r.doEffectRafflesia = [this](GameBoardLogic*, GameItemData* c, const Runner::Done& done) {
            calls.push_back("rafflesia " + at(c->coord));
            if (done) held.push_back(done);
            return rafflesiaReacts;
        };
        r.tryCoverByBomb = [this](GameBoardLogic*, GameItemData* c, bool self, float s) {
            calls.push_back("bomb " + at(c->coord) + (self ? " self " : " ") + std::to_string(int(s)));
            // A result of 2 tells the gun shot to go no further in this direction; 0 lets it pass
            // on to the next cell.
            return c->coord == stopAt ? int32_t(2) : int32_t(0);
        };
        r.bombItemToChange = [this](GameBoardLogic*, GameItemData* c, TileConst k, float, bool gold) {
            calls.push_back("change " + at(c->coord) + " k" + std::to_string(int(k)) + (gold ? " gold" : ""));
        };
        r.swapItemSprite = [this](GameBoardLogic*, const IntCoord& a, const IntCoord& b, int32_t layer) {
            calls.push_back("sprites " + at(a) + " " + at(b) + " " + std::to_string(layer));
        };
    }

    GameItemData* cell(int row, int column) { return logic->getCell(IntCoord(row, column, 0)); }

    // The array takes ownership and the returned pointer is just a handle. It dangles once the
    // action has finished, so tests take lifetime() beforehand when they need to know whether the
    // action was deleted.
    Action* queue(std::unique_ptr<Action> a, int list = ActionListGeneral) {
        return logic->actionArray.push(list, std::move(a));
    }
    Action* queue(GameItemActionType type, float budget, const IntCoord& a = IntCoord::NPOS,
                  const IntCoord& b = IntCoord::NPOS) {
        return queue(Action::create(type, budget, a, b));
    }

    // The real frame order: the logic's runner, then the view.
    void frames(int n) {
        view->runFrames(n, [this]() { Runner::runActionList(logic.get()); });
    }

    // find gives the number of the list that holds the action, or a negative value if none does.
    // Tests also ask about actions that have already ended, so the pointer may be compared but not
    // read through.
    bool queued(const Action* a) const { return logic->actionArray.find(a) >= 0; }
    std::size_t generalSize() const { return logic->actionArray.list(ActionListGeneral).size(); }

    std::unique_ptr<GameBoardLogic> logic;
    std::unique_ptr<testsupport::ScriptedBoardView> view;
    // One line per recorded rule call, in the order in which the handlers made them.
    std::vector<std::string> calls;
    // Completion functions that the handlers passed to the cover and rafflesia rules, waiting for
    // a test to run them.
    std::vector<Runner::Done> held;
    // Set by the one table row that needs a screen; the table's loop releases it after the logic
    // is gone.
    CountingScreen* screen = nullptr;
    bool coverReacts = false;
    bool rafflesiaReacts = false;
    // The cell at which the bomb recorder stops a shot. NPOS matches no cell of the board, so by
    // default a shot runs to the edge.
    IntCoord stopAt = IntCoord::NPOS;
};

// Covers the factory overloads: how a float budget is stored, how coordinate lists are read, and
// that a list of the wrong length gives null and a log line instead of an action.
TEST_F(BoardActionTest, CreateTakesBudgetsAndCoordinates) {
    struct Row {
        float budget;
        int32_t stored;
        bool finite;
    };
    // Fractions are cut off, so 12.9 is stored as 12. A negative budget means unlimited and is
    // stored as 100000. The limit lies between 99998, which is still finite, and 99999, which
    // keeps its value but already counts as unlimited.
    const Row rows[] = {
        {-1.f, 100000, false}, {-7.5f, 100000, false}, {0.f, 0, true},         {12.f, 12, true},
        {12.9f, 12, true},     {99998.f, 99998, true}, {99999.f, 99999, false}, {100000.f, 100000, false},
    };
    for (const Row& row : rows) {
        auto a = Action::create(BoardActionLift, row.budget);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->budget, row.stored) << row.budget;
        EXPECT_EQ(a->finiteBudget, row.finite) << row.budget;
        EXPECT_EQ(a->state, ActionStateWaiting);
    }

    // A default-constructed action is in state None, unlike the factory's, which start out Waiting
    // for the view.
    Action blank;
    EXPECT_EQ(int(blank.type), 0);
    EXPECT_EQ(blank.state, ActionStateNone);
    EXPECT_EQ(blank.budget, 0);
    EXPECT_EQ(blank.coord1, IntCoord::NPOS);
    EXPECT_EQ(blank.coord2, IntCoord::NPOS);
    EXPECT_TRUE(blank.phase.empty());
    EXPECT_FALSE(blank.callback);

    auto plain = Action::create(BoardActionUndo);
    EXPECT_EQ(plain->budget, 100000);
    EXPECT_EQ(plain->coord1, IntCoord::NPOS);

    // Plain integers are read in pairs of row and column: two fill the first coordinate and leave
    // the second at NPOS, four fill both.
    auto one = Action::create(BoardActionDyeFloor, 5.f, std::vector<int32_t>{2, 3});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->coord1, IntCoord(2, 3, 0));
    EXPECT_EQ(one->coord2, IntCoord::NPOS);
    auto two = Action::create(BoardActionWormHoleSwap, 5.f, std::vector<int32_t>{1, 2, 3, 4});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->coord1, IntCoord(1, 2, 0));
    EXPECT_EQ(two->coord2, IntCoord(3, 4, 0));

    auto listed = Action::create(BoardActionSpiderStep, std::vector<IntCoord>{IntCoord(4, 1, 0)});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->budget, 100000);
    EXPECT_EQ(listed->coord1, IntCoord(4, 1, 0));
    EXPECT_EQ(listed->coord2, IntCoord::NPOS);

    // The capture has to exist before the bad calls, as it counts their log lines. Three integers,
    // no integers, no coordinates and three coordinates are each refused, which makes the four
    // lines expected below.
    eng::test::LogCapture logs;
    EXPECT_FALSE(Action::create(BoardActionDyeFloor, 5.f, std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(Action::create(BoardActionDyeFloor, 5.f, std::vector<int32_t>{}));
    EXPECT_FALSE(Action::create(BoardActionDyeFloor, 5.f, std::vector<IntCoord>{}));
    EXPECT_FALSE(Action::create(BoardActionDyeFloor, 5.f,
                                std::vector<IntCoord>{IntCoord::ZERO, IntCoord::ZERO, IntCoord::ZERO}));
    EXPECT_EQ(logs.count("board action"), 4u);
}

// Ownership rules of the action array: what is pushed belongs to it, erase and replace delete the
// old action, and a pointer it doesn't hold is refused.
TEST_F(BoardActionTest, ArrayOwnsEraseReplaceAndFind) {
    GameBoardActionArray& array = logic->actionArray;
    Action* general = array.push(ActionListGeneral, Action::create(BoardActionLift));
    Action* booster = array.push(ActionListBooster, Action::create(BoardActionHammer, 60.f));
    // Pushing null gives null back and adds no entry, so the size stays at the two actions above.
    EXPECT_EQ(array.push(ActionListPlan, nullptr), nullptr);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.find(booster), ActionListBooster);

    // Not held: false, and the action lives on.
    auto loose = Action::create(BoardActionLift);
    const auto looseLife = loose->lifetime();
    EXPECT_FALSE(array.erase(loose.get()));
    EXPECT_FALSE(array.replace(loose.get(), Action::create(BoardActionLift)));
    EXPECT_FALSE(looseLife.expired());

    auto fresh = Action::create(BoardActionItemColor, 3.f);
    // Taken before the move below, which leaves fresh empty.
    Action* freshRaw = fresh.get();
    const auto boosterLife = booster->lifetime();
    // The new action takes over the old one's list, so it is found among the boosters although no
    // list was named here.
    EXPECT_TRUE(array.replace(booster, std::move(fresh)));
    EXPECT_TRUE(boosterLife.expired());
    EXPECT_EQ(array.find(freshRaw), ActionListBooster);

    const auto generalLife = general->lifetime();
    EXPECT_TRUE(array.erase(general));
    EXPECT_TRUE(generalLife.expired());
    // The pointer dangles by now. The array has to look it up by address alone and answer false.
    EXPECT_FALSE(array.erase(general));

    // The logic going away deletes what is still queued.
    const auto freshLife = freshRaw->lifetime();
    logic.reset();
    EXPECT_TRUE(freshLife.expired());
}

// The runner counts a running action's budget down, runs its handler n + 1
// times and finishes it in the frame after; finishing runs the callback once,
// whether the budget, the view or a handler ended it.
TEST_F(BoardActionTest, BudgetsFinishOnceWithTheCallback) {
    struct Row {
        const char* what;
        GameItemActionType type;
        float budget;
        Script script;
        int finishFrame;  // frame (from 1) whose runner step finishes it; 0: still queued after 300
    };
    const Row rows[] = {
        // Started in frame 1: 13 handler runs in frames 2 to 14, finished in the 15th.
        {"budget 12", BoardActionBoardScroll, 12.f, Script::idle(), 15},
        {"budget 0", BoardActionLift, 0.f, Script::idle(), 3},
        {"view-only score popup", BoardActionScore, 3.f, Script::idle(), 6},
        {"view marks it finished", BoardActionScore, 50.f, Script::finish(4), 6},
        {"handler finishes on over", BoardActionLift, 50.f, Script::over(2), 4},
        {"over after the budget: expiry wins", BoardActionLift, 2.f, Script::over(5), 5},
        {"start delayed by the view", BoardActionLift, 2.f, Script::idle().delay(3), 8},
        {"unlimited budget waits for the view", BoardActionLift, -1.f, Script::idle(), 0},
        {"never started waits", BoardActionLift, 3.f, Script::never(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A script's numbers count from the start of the action. With finish(4) the view marks it
        // in frame 5 and the runner removes it in frame 6; with over(2) the word comes in frame 3
        // and the action ends in frame 4.
        view->setScript(row.type, row.script);
        int runs = 0;
        int finishedIn = 0;
        int frame = 0;
        Action* a = queue(row.type, row.budget, IntCoord(1, 1, 0));
        a->callback = [&]() {
            ++runs;
            finishedIn = frame;
        };
        const auto life = a->lifetime();
        // The counter lives outside the loop because the callback reads it to note the frame it
        // runs in. 300 frames are far more than the finite budgets here, so a row with 0 really
        // does wait for the view; the action that was never started shows that waiting uses up no
        // budget.
        for (frame = 1; frame <= 300; ++frame) frames(1);
        EXPECT_EQ(finishedIn, row.finishFrame);
        EXPECT_EQ(runs, row.finishFrame ? 1 : 0);
        EXPECT_EQ(life.expired(), row.finishFrame != 0);
        // The two rows that don't finish leave their action queued, so the array is emptied and
        // the view replaced to keep rows apart.
        logic->actionArray.clear();
        view = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
    }
}

// The budget of 12 isn't reached, as the view ends the action first. The view's mark in frame 2
// changes nothing on the board; the cell enters the check list when the runner completes the
// action in frame 3.
TEST_F(BoardActionTest, SpecialMadeChecksItsCellWhenFinished) {
    Action* made = queue(BoardActionSpecialMade, 12.f, IntCoord(2, 3, 0));
    made->noPiece = AnimalWrap;
    frames(2);  // the default view finishes it one frame in
    EXPECT_TRUE(logic->checkList.empty());
    EXPECT_TRUE(queued(made));
    frames(1);
    EXPECT_FALSE(queued(made));
    ASSERT_EQ(logic->checkList.size(), 1u);
    EXPECT_EQ(logic->checkList[0], IntCoord(2, 3, 0));
    EXPECT_TRUE(logic->needCheck);
    EXPECT_EQ(view->eventsOf(BoardActionSpecialMade), (std::vector<std::string>{"start", "finish"}));
}

TEST_F(BoardActionTest, OnlyTheGeneralListIsStepped) {
    Action* booster = queue(Action::create(BoardActionRefreshFlying, 1.f, IntCoord(0, 0, 0)), ActionListBooster);
    // Brought by hand into the state in which an action of the general list would finish at its
    // next step. Since it sits in the booster list, two runner calls leave it queued with its
    // budget uncounted.
    booster->state = ActionStateRunning;
    booster->phase = Action::PHASE_OVER;
    Runner::runActionList(logic.get());
    Runner::runActionList(logic.get());
    EXPECT_TRUE(queued(booster));
    EXPECT_EQ(booster->budget, 1);
}

// A completion callback may erase actions the walk has not reached yet and
// queue new ones; the erased ones are never touched again, the new ones wait
// for the next frame.
TEST_F(BoardActionTest, CallbackErasingAndQueueingDuringTheWalk) {
    // All four actions get the word "over" in frame 2, so all are ready to finish in the same walk
    // in frame 3. That is what makes the erasing in the first callback matter.
    view->setDefaultScript(Script::over(1));
    Action* first = queue(BoardActionLift, 20.f, IntCoord(0, 0, 0));
    Action* second = queue(BoardActionLift, 20.f, IntCoord(0, 1, 0));
    Action* third = queue(BoardActionLift, 20.f, IntCoord(0, 2, 0));
    Action* fourth = queue(BoardActionLift, 20.f, IntCoord(0, 3, 0));
    int secondRuns = 0;
    int thirdRuns = 0;
    int fourthRuns = 0;
    int lateRuns = 0;
    Action* late = nullptr;
    first->callback = [&]() {
        EXPECT_TRUE(logic->actionArray.erase(second));
        EXPECT_TRUE(logic->actionArray.erase(third));
        // Ready to finish at once, were it stepped in this walk.
        late = queue(BoardActionLift, 20.f, IntCoord(1, 0, 0));
        late->state = ActionStateRunning;
        late->phase = Action::PHASE_OVER;
        late->callback = [&]() { ++lateRuns; };
    };
    second->callback = [&]() { ++secondRuns; };
    third->callback = [&]() { ++thirdRuns; };
    // Erases itself from inside its own callback.
    fourth->callback = [&]() {
        ++fourthRuns;
        // The action is still in the array while its callback runs, so erase finds it and returns
        // true. The runner must then not finish or erase it a second time.
        EXPECT_TRUE(logic->actionArray.erase(fourth));
    };
    const auto fourthLife = fourth->lifetime();

    frames(3);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(thirdRuns, 0);
    EXPECT_EQ(fourthRuns, 1);
    EXPECT_TRUE(fourthLife.expired());
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(queued(late));
    EXPECT_EQ(lateRuns, 0);
    // The one entry left is the late action. It was ready to finish when it was queued, yet its
    // callback has to wait for the next frame.
    EXPECT_EQ(generalSize(), 1u);

    frames(1);
    EXPECT_EQ(lateRuns, 1);
    EXPECT_EQ(generalSize(), 0u);
}

TEST_F(BoardActionTest, CallbackClearingTheWholeListStopsTheWalk) {
    view->setDefaultScript(Script::over(1));
    int later = 0;
    Action* first = queue(BoardActionLift, 20.f);
    // These five are as ready to finish in frame 3 as the first one. Their callbacks staying
    // silent shows that the walk ended when the list was emptied under it.
    for (int i = 0; i < 5; ++i) queue(BoardActionLift, 20.f)->callback = [&]() { ++later; };
    first->callback = [&]() { logic->actionArray.general().clear(); };
    frames(3);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(generalSize(), 0u);
}

// Grey furball hits are never started by the view; left queued they would
// pile up for the whole level.
TEST_F(BoardActionTest, GreyFurballHitsDoNotPileUp) {
    // Both actions are gone after a single frame, although the view hasn't started them and their
    // budget is still whole. The callback runs all the same, once per turn, so work that hangs on
    // a hit isn't lost.
    int callbacks = 0;
    for (int turn = 0; turn < 50; ++turn) {
        queue(BoardActionGreyFurballBomb, 1.f, IntCoord(1, 1, 0));
        queue(BoardActionGreyFurballMatch, 1.f, IntCoord(1, 2, 0))->callback = [&]() { ++callbacks; };
        frames(1);
        EXPECT_EQ(generalSize(), 0u) << turn;
    }
    EXPECT_EQ(callbacks, 50);
    EXPECT_TRUE(view->eventsOf(BoardActionGreyFurballBomb).empty());
    EXPECT_TRUE(view->eventsOf(BoardActionGreyFurballMatch).empty());
}

TEST_F(BoardActionTest, CrystalChangeEndsWithoutTheView) {
    // The view starts the action but writes no ending, so the handler has to end it. Started in
    // frame 1, it gets 35 handler runs up to frame 36, writes "over" itself and finishes in frame
    // 37; running out the budget of 36 would take until frame 39.
    view->setScript(BoardActionCrystalChange, Script::idle());
    cell(2, 2)->set(Crystal).color = AnimalColor1;
    Action* a = queue(BoardActionCrystalChange, 36.f, IntCoord(2, 2, 0));
    a->param = AnimalColor4;
    int runs = 0;
    a->callback = [&]() { ++runs; };
    frames(36);
    EXPECT_EQ(a->phase, "over");  // written by the handler with one frame left
    // The colour stays the old one until the action completes, even though the phase word is
    // already there.
    EXPECT_EQ(cell(2, 2)->item.color, AnimalColor1);
    frames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cell(2, 2)->item.color, AnimalColor4);
    EXPECT_EQ(generalSize(), 0u);
}

// One row per handled type: what the cells, the lists and the rules show
// once the scripted view has played the action to its end.
TEST_F(BoardActionTest, HandlerTable) {
    // prepare changes the cells or the action after queueing and before the first frame, check
    // reads the result after the last one; either may be null. An empty viewEvents means the
    // view's events aren't compared. Three frames are one to start, one for the word "over" and
    // one to finish. Two are enough where the first handler run ends the action, and four are
    // needed where the view has a step in between.
    struct Row {
        const char* what;
        GameItemActionType type;
        std::function<void(BoardActionTest&, Action&)> prepare;
        std::function<void(BoardActionTest&)> check;
        std::vector<std::string> viewEvents = {};
        int frames = 3;
    };
    const IntCoord a(1, 1, 0);
    const IntCoord b(1, 2, 0);
    const std::vector<Row> rows = {
        {"reshuffle flight", BoardActionRefreshFlying, nullptr, nullptr, {"start", "over"}},
        {"crystal change", BoardActionCrystalChange, [](BoardActionTest&, Action& x) { x.param = AnimalColor6; },
         [](BoardActionTest& t) { EXPECT_EQ(t.cell(1, 1)->item.color, AnimalColor6); }},
        {"poison spread", BoardActionPoisonSpread, nullptr,
         [](BoardActionTest& t) {
             // The spread lands on the action's second cell. Cell kind and item kind both become
             // Poison, and the blocked flag is brought up to date with them.
             GameItemData* c = t.cell(1, 2);
             EXPECT_EQ(c->kind, Poison);
             EXPECT_EQ(c->item.kind, Poison);
             EXPECT_TRUE(c->blocked);
             EXPECT_EQ(c->special, AnimalColorNone);
         }},
        {"spider grows in place", BoardActionSpiderStep,
         [](BoardActionTest& t, Action& x) {
             // With no second coordinate the spider has nowhere to go, so it gains a level where
             // it stands. The loop has already set that coordinate, hence the NPOS here.
             t.cell(1, 1)->set(Spider).level = 0;
             x.coord2 = IntCoord::NPOS;
         },
         [](BoardActionTest& t) { EXPECT_EQ(t.cell(1, 1)->item.level, 1); }},
        {"spider walks", BoardActionSpiderStep,
         [](BoardActionTest& t, Action&) {
             t.cell(1, 1)->set(Spider).level = 1;
             // A special is planted on the target to show that the arriving spider wipes it.
             t.cell(1, 2)->special = AnimalWrap;
         },
         [](BoardActionTest& t) {
             EXPECT_EQ(t.cell(1, 2)->kind, Spider);
             EXPECT_EQ(t.cell(1, 2)->special, AnimalColorNone);
             EXPECT_EQ(t.cell(1, 1)->kind, None);
         }},
        {"area of the tarot", BoardActionDestroyArea,
         [](BoardActionTest&, Action& x) { x.coord2 = IntCoord(2, 2, 0); },
         [](BoardActionTest& t) {
             // The two coordinates are opposite corners and both belong to the area: rows 1 to 2
             // and columns 1 to 2, walked row by row. Each of the four cells gets a light, a bomb
             // and a cover call in this order, hence twelve lines.
             EXPECT_EQ(t.calls, (std::vector<std::string>{
                                    "light 1,1 1 t", "bomb 1,1 self 1", "cover 1,1 k3 1", "light 1,2 1 t",
                                    "bomb 1,2 self 1", "cover 1,2 k3 1", "light 2,1 1 t", "bomb 2,1 self 1",
                                    "cover 2,1 k3 1", "light 2,2 1 t", "bomb 2,2 self 1", "cover 2,2 k3 1"}));
         }},
        {"gold floor laid", BoardActionGoldFloor, nullptr, nullptr},
        {"dye floor by colour", BoardActionDyeFloor, [](BoardActionTest&, Action& x) { x.color = AnimalColor3; },
         [](BoardActionTest& t) {
             EXPECT_EQ(t.cell(1, 1)->item.color, AnimalColor3);
             EXPECT_EQ(t.logic->checkList, std::vector<IntCoord>{IntCoord(1, 1, 0)});
         }},
        {"dye floor by parameter", BoardActionDyeFloor, [](BoardActionTest&, Action& x) { x.param = AnimalColor5; },
         [](BoardActionTest& t) { EXPECT_EQ(t.cell(1, 1)->item.color, AnimalColor5); }},
        {"collect floor at once", BoardActionCollectFloor, nullptr, nullptr, {}, 2},
        {"conveyor", BoardActionConveyorFloor,
         [](BoardActionTest& t, Action& x) {
             GameItemData* from = t.cell(1, 1);
             from->special = AnimalRowLine;
             from->insert(Locker);
             // The action owns a copy of the cell as it was with its special and its Locker. The
             // copy has to be taken before the source is cleaned, or there would be nothing left
             // to put down.
             x.carried.reset(from->copy());
             from->cleanAnimalLikeData();
             t.logic->mode = std::make_unique<CountingMode>(t.logic.get());
         },
         [](BoardActionTest& t) {
             // The carried piece is put on the second cell with its special, its Locker and the
             // block that comes with it. The mode hears about the stable cell once.
             GameItemData* to = t.cell(1, 2);
             EXPECT_EQ(to->special, AnimalRowLine);
             EXPECT_TRUE(to->has(Locker));
             EXPECT_TRUE(to->blocked);
             EXPECT_EQ(t.logic->checkList, std::vector<IntCoord>{IntCoord(1, 2, 0)});
             auto* mode = static_cast<CountingMode*>(t.logic->mode.get());
             EXPECT_EQ(mode->stable, std::vector<IntCoord>{IntCoord(1, 2, 0)});
         }},
        {"flip floor", BoardActionFlipFloor, [](BoardActionTest& t, Action&) { t.cell(1, 1)->insert(Locker); },
         [](BoardActionTest& t) {
             // prepare inserts the Locker without calling checkBlock; after the flip the flag has
             // to agree with what lies on the cell.
             EXPECT_TRUE(t.cell(1, 1)->blocked);
             EXPECT_EQ(t.logic->checkList, std::vector<IntCoord>{IntCoord(1, 1, 0)});
         }},
        {"dandelion cells free again", BoardActionDandelionReplace,
         [](BoardActionTest& t, Action& x) {
             // The last coordinate lies outside the board. The handler has to pass over it and
             // still free the other two cells.
             x.coords1 = {IntCoord(3, 3, 0), IntCoord(3, 4, 0), IntCoord(40, 40, 0)};
             t.cell(3, 3)->claimedBy = {Dandelion, CrystalBottle};
             t.cell(3, 4)->claimedBy = {Dandelion};
         },
         [](BoardActionTest& t) {
             // Just the Dandelion claim goes. A claim by another kind on the same cell stays, as
             // that piece is still due to land there.
             EXPECT_EQ(t.cell(3, 3)->claimedBy, std::set<TileConst>{CrystalBottle});
             EXPECT_TRUE(t.cell(3, 4)->claimedBy.empty());
         }},
        {"crystal bottle cells free again", BoardActionCrystalBottleReplace,
         [](BoardActionTest& t, Action& x) {
             x.coords1 = {IntCoord(3, 3, 0)};
             t.cell(3, 3)->claimedBy = {Dandelion, CrystalBottle};
         },
         [](BoardActionTest& t) { EXPECT_EQ(t.cell(3, 3)->claimedBy, std::set<TileConst>{Dandelion}); }},
        {"crown break", BoardActionCrownBreak, nullptr,
         [](BoardActionTest& t) { EXPECT_EQ(t.cell(1, 1)->kind, None); }},
        {"moss invades", BoardActionMossInvade, nullptr,
         [](BoardActionTest& t) { EXPECT_TRUE(t.cell(1, 2)->has(Moss)); }},
        {"battery goes off once", BoardActionBatteryBomb,
         [](BoardActionTest& t, Action&) { t.cell(1, 1)->insert(GoldFloor); },
         [](BoardActionTest& t) { EXPECT_EQ(t.calls, std::vector<std::string>{"change 1,1 k56 gold"}); }},
        {"magic lamp", BoardActionMagicLampRelease,
         [](BoardActionTest& t, Action&) { t.cell(1, 1)->set(MagicLamp, TileConst(MagicLamp + 1)); },
         [](BoardActionTest& t) { EXPECT_EQ(t.calls, std::vector<std::string>{"change 1,1 k55"}); },
         {},
         2},
        {"magic lamp gone", BoardActionMagicLampRelease, nullptr,
         [](BoardActionTest& t) { EXPECT_TRUE(t.calls.empty()); }, {}, 2},
        {"add moves", BoardActionAddMoves,
         [](BoardActionTest& t, Action& x) {
             t.logic->mode = std::make_unique<CountingMode>(t.logic.get());
             // The amount comes from movesToAdd here; the next row leaves that field alone and
             // gives it through param.
             x.movesToAdd = 5;
         },
         [](BoardActionTest& t) {
             EXPECT_EQ(static_cast<CountingMode*>(t.logic->mode.get())->added, std::vector<int>{5});
         }},
        {"add moves by parameter", BoardActionAddMoves,
         [](BoardActionTest& t, Action& x) {
             t.logic->mode = std::make_unique<CountingMode>(t.logic.get());
             x.param = 3;
         },
         [](BoardActionTest& t) {
             EXPECT_EQ(static_cast<CountingMode*>(t.logic->mode.get())->added, std::vector<int>{3});
         }},
        {"item transform to a line", BoardActionItemTransform,
         [](BoardActionTest&, Action& x) { x.kind = Missile; },
         [](BoardActionTest& t) {
             // Missile doesn't become the cell's kind: the piece stays an Animal and receives the
             // row line special.
             EXPECT_EQ(t.cell(1, 1)->kind, Animal);
             EXPECT_EQ(t.cell(1, 1)->special, AnimalRowLine);
         },
         {"start", "step", "over"},
         4},
        {"item transform to a colour bomb", BoardActionItemTransform,
         [](BoardActionTest&, Action& x) { x.kind = Bird; },
         [](BoardActionTest& t) {
             // Bird likewise turns into a special on the piece, and the colour is taken away with
             // it.
             EXPECT_EQ(t.cell(1, 1)->special, AnimalBird);
             EXPECT_EQ(t.cell(1, 1)->item.color, AnimalColorNone);
         },
         {},
         4},
        {"item transform to a butterfly", BoardActionItemTransform,
         [](BoardActionTest&, Action& x) { x.kind = Butterfly; },
         [](BoardActionTest& t) {
             // Butterfly, by contrast, replaces the kind on the cell and on its item, and the two
             // have to agree.
             EXPECT_EQ(t.cell(1, 1)->kind, Butterfly);
             EXPECT_EQ(t.cell(1, 1)->item.kind, Butterfly);
         },
         {},
         4},
        {"item transform to an add-move piece", BoardActionItemTransform,
         [](BoardActionTest&, Action& x) { x.kind = TileConst(AddStep + 3); },
         [](BoardActionTest& t) {
             // The cell carries the base kind AddStep while the item keeps the exact value, so the
             // 3 isn't lost.
             EXPECT_EQ(t.cell(1, 1)->kind, AddStep);
             EXPECT_EQ(t.cell(1, 1)->item.kind, AddStep + 3);
         },
         {},
         4},
        {"item colour", BoardActionItemColor,
         [](BoardActionTest& t, Action& x) {
             x.color = AnimalColor6;
             // The loop below releases this object, once the logic that points to it has been
             // destroyed.
             t.screen = new CountingScreen();
             t.logic->delegate = t.screen;
         },
         [](BoardActionTest& t) {
             EXPECT_EQ(t.cell(1, 1)->item.color, AnimalColor6);
             // One refresh for the whole action, although it lasts several frames.
             EXPECT_EQ(t.screen->refreshes, 1);
             EXPECT_EQ(t.logic->checkList, std::vector<IntCoord>{IntCoord(1, 1, 0)});
             EXPECT_TRUE(t.logic->needCheck);
         },
         {"start", "step", "over"},
         4},
        {"banger burst", BoardActionBangerBurst,
         [](BoardActionTest& t, Action&) {
             t.cell(1, 1)->set(Banger);
             // Brings the blocked flag in line with the Banger before the burst, so that check
             // sees the state after the removal and not one that was never updated.
             t.cell(1, 1)->checkBlock();
         },
         [](BoardActionTest& t) {
             EXPECT_EQ(t.cell(1, 1)->kind, None);
             EXPECT_FALSE(t.cell(1, 1)->blocked);
         }},
        {"furball transfer", BoardActionFurballTransfer, nullptr, nullptr},
        {"board scroll", BoardActionBoardScroll, nullptr, nullptr},
        {"lift", BoardActionLift, nullptr, nullptr},
        {"streak bonus", BoardActionStreakBonus, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row gets its own board, view and records, since the handlers change cells and
        // lists for good.
        SetUp();
        int runs = 0;
        // The budget of 30 is far above the frames played, so an action that ends in time was
        // ended by the view or its handler and not by expiry.
        Action* x = queue(row.type, 30.f, a, b);
        x->callback = [&]() { ++runs; };
        if (row.prepare) row.prepare(*this, *x);
        frames(row.frames);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(generalSize(), 0u);
        if (row.check) row.check(*this);
        if (!row.viewEvents.empty()) {
            EXPECT_EQ(view->eventsOf(row.type), row.viewEvents);
        }
        // Three more frames show that the callback doesn't run again once the action is gone.
        frames(3);
        EXPECT_EQ(runs, 1);
        // The logic may still point to the screen as its delegate, so it's torn down before the
        // screen is released. Clearing the pointer keeps the next row from releasing it twice.
        TearDown();
        if (screen) screen->release();
        screen = nullptr;
    }
}

// A swap puts a cell on the check list if it may now form a match: two pieces of equal colour
// change nothing and give no entries, and a blocked cell is left out.
TEST_F(BoardActionTest, WormHoleSwapsAndChecksMatchableCells) {
    struct Row {
        const char* what;
        AnimalTypeConfig colorA;
        AnimalTypeConfig colorB;
        bool lockA;
        std::vector<IntCoord> checked;
    };
    const IntCoord a(0, 0, 0);
    const IntCoord b(3, 4, 0);
    const Row rows[] = {
        {"two colours", AnimalColor1, AnimalColor2, false, {a, b}},
        {"same colour", AnimalColor1, AnimalColor1, false, {}},
        {"one covered", AnimalColor1, AnimalColor2, true, {a}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        cell(0, 0)->item.color = row.colorA;
        cell(3, 4)->item.color = row.colorB;
        if (row.lockA) {
            // The chest does not travel through the hole; the piece under it does.
            cell(0, 0)->insert(Chest);
            cell(0, 0)->checkBlock();
        }
        // The budget is unlimited, so the swap has to be ended by the view's script.
        queue(BoardActionWormHoleSwap, -1.f, a, b);
        frames(3);
        EXPECT_EQ(cell(0, 0)->item.color, row.colorB);
        EXPECT_EQ(cell(3, 4)->item.color, row.colorA);
        EXPECT_EQ(logic->checkList, row.checked);
        // With the chest put on 0,0 it is 3,4 that is blocked after the swap, which is why that
        // row expects just the first cell in the check list.
        EXPECT_EQ(cell(3, 4)->blocked, row.lockA);
        EXPECT_EQ(generalSize(), 0u);
        TearDown();
    }
}

// Plays the step once for each word the view can write: "move" exchanges hero and piece and may
// repeat, "achieve" moves the hero on and leaves its old cell empty, "attack" hits the cell ahead,
// and "attack_move" hits first and exchanges later.
TEST_F(BoardActionTest, ExploreStepsByPhaseWord) {
    const IntCoord hero(2, 1, 0);
    const IntCoord ahead(2, 2, 0);
    auto start = [&](int steps) {
        cell(2, 1)->set(ExploreHero);
        cell(2, 2)->set(Animal).color = AnimalColor2;
        Action* x = queue(BoardActionExploreStep, -1.f, hero, ahead);
        x->param = steps;
        return x;
    };

    // Two moves: the first leaves it queued, the second ends it.
    view->setScript(BoardActionExploreStep, Script().word(1, "move").word(3, "move"));
    int runs = 0;
    Action* x = start(2);
    x->callback = [&]() { ++runs; };
    frames(3);
    EXPECT_TRUE(queued(x));
    // param counts the moves left: 2 becomes 1 and the action stays, then 1 becomes 0 and it ends.
    EXPECT_EQ(x->param, 1);
    EXPECT_TRUE(x->phase.empty());
    EXPECT_EQ(cell(2, 2)->kind, ExploreHero);
    EXPECT_EQ(cell(2, 1)->item.color, AnimalColor2);
    frames(2);
    EXPECT_EQ(runs, 1);
    // Both moves work on the same pair of cells, so the second brings the hero back to where it
    // started. The cell ahead is therefore on the check list twice.
    EXPECT_EQ(cell(2, 1)->kind, ExploreHero);
    EXPECT_EQ(logic->checkList, (std::vector<IntCoord>{ahead, ahead}));
    EXPECT_EQ(generalSize(), 0u);

    TearDown();
    SetUp();
    view->setScript(BoardActionExploreStep, Script().word(1, "achieve"));
    start(3);
    // Three steps were asked for, yet "achieve" ends the action at once, whatever is left in
    // param.
    frames(3);
    EXPECT_EQ(cell(2, 1)->kind, None);
    EXPECT_EQ(cell(2, 2)->kind, ExploreHero);
    EXPECT_EQ(cell(2, 2)->coveredKinds.count(ExploreHero), 1u);
    EXPECT_EQ(logic->checkList, std::vector<IntCoord>{ahead});
    EXPECT_EQ(generalSize(), 0u);

    TearDown();
    SetUp();
    view->setScript(BoardActionExploreStep, Script().word(1, "attack"));
    start(3);
    frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"rafflesia 2,2", "cover 2,2 k0 1"}));
    EXPECT_EQ(generalSize(), 0u);

    // The exchange runs when the hit's animation ends, after the action is gone.
    TearDown();
    SetUp();
    view->setScript(BoardActionExploreStep, Script().word(1, "attack_move"));
    start(3);
    frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"rafflesia 2,2", "cover 2,2 k0 1"}));
    EXPECT_EQ(generalSize(), 0u);
    ASSERT_EQ(held.size(), 2u);
    // Emptied so that the comparison below sees nothing but what the exchange itself records.
    calls.clear();
    // The second function held is the cover rule's, as the rafflesia rule was called first. The
    // action has been deleted by now, so the function must carry the coordinates itself instead of
    // reading them from the action.
    held[1]();
    EXPECT_EQ(cell(2, 2)->kind, ExploreHero);
    EXPECT_EQ(cell(2, 1)->item.color, AnimalColor2);
    EXPECT_EQ(logic->checkList, std::vector<IntCoord>{hero});
    EXPECT_EQ(calls, std::vector<std::string>{"sprites 2,1 2,2 18"});
}

// The gun shoots on "bomb" cell by cell until a hit stops the shot, and ends
// on "over".
TEST_F(BoardActionTest, GunShotHitsOutwardUntilStopped) {
    GameItemData* gun = cell(2, 1);
    gun->set(Gun, TileConst(Gun + 4));  // right and left
    cell(2, 4)->insert(GoldFloor);
    cell(2, 3)->set(Rock, Rock);
    // The cell that stops the shot is still hit. To the right that leaves 2,5 untouched, while the
    // shot to the left goes on to 2,0 as if nothing had happened.
    stopAt = IntCoord(2, 4, 0);
    view->setScript(BoardActionGunShot, Script().word(1, "bomb").word(3, "over"));
    Action* x = queue(BoardActionGunShot, -1.f, IntCoord(2, 1, 0));
    x->scoreScale = 2.f;
    int runs = 0;
    x->callback = [&]() { ++runs; };
    frames(3);
    ASSERT_TRUE(queued(x));
    EXPECT_TRUE(x->phase.empty());
    // The gold cell at 2,4 lies to the right, which counts as 2. The shot to the left met no gold
    // and adds nothing.
    EXPECT_EQ(x->goldFloorMode, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "light 2,2 2 f", "bomb 2,2 2", "cover 2,2 k0 2", "rafflesia 2,2",
                         "light 2,3 2 f", "bomb 2,3 2", "cover 2,3 k0 2", "rafflesia 2,3",
                         "light 2,4 2 f", "bomb 2,4 2", "cover 2,4 k0 2 gold", "rafflesia 2,4",
                         "light 2,0 2 f", "bomb 2,0 2", "cover 2,0 k0 2", "rafflesia 2,0"}));
    // The rock lost a level and its break joined the destroy list.
    EXPECT_EQ(cell(2, 3)->item.kind, Rock - 1);
    EXPECT_EQ(cell(2, 3)->status, ItemStatusRemoved);
    // Just the general list is stepped, so the break entry is still here to be looked at. It names
    // the kind the rock had before the hit, whereas the cell already shows the lower one.
    const GameBoardActionList& destroy = logic->actionArray.list(ActionListDestroy);
    ASSERT_EQ(destroy.size(), 1u);
    EXPECT_EQ(destroy.front()->type, BoardActionElementBreak);
    EXPECT_EQ(destroy.front()->kind, Rock);
    EXPECT_TRUE(destroy.front()->removed);
    EXPECT_EQ(destroy.front()->coord1, IntCoord(2, 3, 0));
    // The word "over" is written in frame 4 and ends the shot in frame 5.
    frames(2);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(queued(x));
}

// Kinds Gun to Gun + 3 shoot one way each, Gun + 4 and Gun + 5 two opposite ways, one after the
// other and nearest cell first. Gold met on the way to higher columns or lower rows counts 2, gold
// on the opposite way counts 1, and a gun shooting both ways adds them up to 3.
TEST_F(BoardActionTest, GunShotsGoTheWaysOfTheGunsKind) {
    struct Case {
        int kind;
        std::vector<std::string> lit;
        int32_t gold;
    };
    // A gun in the middle of the 6 by 5 board, gold under every cell it can reach.
    const Case cases[] = {
        {Gun, {"2,3", "2,4", "2,5"}, 2},
        {Gun + 1, {"1,2", "0,2"}, 2},
        {Gun + 2, {"2,1", "2,0"}, 1},
        {Gun + 3, {"3,2", "4,2"}, 1},
        {Gun + 4, {"2,3", "2,4", "2,5", "2,1", "2,0"}, 3},
        {Gun + 5, {"1,2", "0,2", "3,2", "4,2"}, 3},
    };
    for (GameItemData* each : logic->itemBook.page.items) each->insert(GoldFloor);
    view->setScript(BoardActionGunShot, Script().word(1, "bomb").word(3, "over"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        // The same board serves all cases: the recorders do no damage to the cells, and the
        // previous action has left the list before the gun is changed.
        cell(2, 2)->set(Gun, TileConst(c.kind));
        Action* x = queue(BoardActionGunShot, -1.f, IntCoord(2, 2, 0));
        frames(3);
        std::vector<std::string> lit;
        // The prefix "light " is six characters long and a coordinate on this board three, as rows
        // and columns have one digit.
        for (const std::string& call : calls)
            if (call.rfind("light ", 0) == 0) lit.push_back(call.substr(6, 3));
        EXPECT_EQ(lit, c.lit);
        ASSERT_TRUE(queued(x));
        EXPECT_EQ(x->goldFloorMode, c.gold);
        frames(2);
        EXPECT_FALSE(queued(x));
    }
}

// A cell that isn't resting ends the shot before it is hit, so 0,4 gets no call at all and 0,5
// behind it isn't reached. This differs from a stop reported by the bomb rule, where the stopping
// cell is still hit.
TEST_F(BoardActionTest, GunShotStopsAtARestlessCell) {
    cell(0, 2)->set(Gun, Gun);  // right
    cell(0, 4)->resting = false;
    // "bomb" is written in frame 2 and "over" in frame 3, right after the runner has handled the
    // shot, so the action is finished in frame 4.
    view->setScript(BoardActionGunShot, Script().word(1, "bomb").word(2, "over"));
    queue(BoardActionGunShot, -1.f, IntCoord(0, 2, 0))->scoreScale = 1.f;
    frames(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"light 0,3 1 f", "bomb 0,3 1", "cover 0,3 k0 1", "rafflesia 0,3"}));
    EXPECT_EQ(generalSize(), 0u);
}

TEST_F(BoardActionTest, GunRotationTurnsByTheRule) {
    struct Row {
        int32_t rule;
        int32_t from;
        int32_t to;
    };
    // Rule 2 goes one kind up and rule 1 one kind down within the four single guns, wrapping at
    // the ends: Gun + 3 goes to Gun under rule 2, and Gun goes to Gun + 3 under rule 1. The two
    // double guns change places under either rule, and rule 0 turns nothing.
    const Row rows[] = {
        {2, Gun, Gun + 1},     {2, Gun + 3, Gun},     {1, Gun, Gun + 3}, {1, Gun + 2, Gun + 1},
        {2, Gun + 4, Gun + 5}, {1, Gun + 5, Gun + 4}, {0, Gun + 1, Gun + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.rule) + " " + std::to_string(row.from));
        SetUp();
        logic->gunRotation = row.rule;
        cell(1, 1)->set(Gun, TileConst(row.from));
        queue(BoardActionGunRotation, -1.f, IntCoord(1, 1, 0));
        frames(3);
        EXPECT_EQ(cell(1, 1)->item.kind, row.to);
        EXPECT_EQ(generalSize(), 0u);
        TearDown();
    }
}

// An undo goes back to the last snapshot and uses it up, unless targetResult is set, in which case
// score and snapshot stay as they are. In both cases the action ends, the callback runs once and a
// new check is asked for.
TEST_F(BoardActionTest, UndoRestoresUnlessTheViewSaysNot) {
    for (bool noUndo : {false, true}) {
        SCOPED_TRACE(noUndo);
        SetUp();
        logic->score = 100;
        logic->takeSnapshot();
        // The score differs from the snapshot's, so 100 afterwards can only come from the restore.
        logic->score = 900;
        Action* x = queue(Action::create(BoardActionUndo));
        x->targetResult = noUndo;
        int runs = 0;
        x->callback = [&]() { ++runs; };
        frames(3);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(logic->score, noUndo ? 900 : 100);
        EXPECT_EQ(logic->snapshots.size(), noUndo ? 1u : 0u);
        EXPECT_TRUE(logic->needCheck);
        EXPECT_EQ(generalSize(), 0u);
        // The view's events end at "step" with no "over" or "finish", so it's the handler that
        // ends this action.
        EXPECT_EQ(view->eventsOf(BoardActionUndo), (std::vector<std::string>{"start", "step"}));
        TearDown();
    }
}

}  // namespace
