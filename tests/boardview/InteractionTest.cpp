/*
 * Plays touches, booster calls and hint requests against a board view and checks what reaches the
 * logic's action queues, the booster form and the view. buildBoard() sets up the chain the tests
 * rely on: a level built from text rows feeds GameBoardLogic, the view is made from that logic,
 * and an InteractionController set on the view turns touches into queued actions. A check on an
 * action reads the queue straight after the input, before a frame runs; settle() then steps until
 * the board waits again. Charges, tips and uses are collected in one list on the form, so their
 * order is checked too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "boardview/interaction/PropInteractions.h"
#include "boardview/tiles/TileSprite.h"
#include "veskCore/component/animation/Spine.h"
#include "eng/Create.h"
#include "game/uiform/UIFormGame.h"
#include "support/LevelBuilder.h"
#include "support/TileKit.h"

namespace {

using testsupport::LevelBuilder;

// The in-level screen's booster calls, in order.
class BoosterForm : public vesk::UIFormGame {
public:
    static BoosterForm* create() {
        return eng::finishCreate(new BoosterForm(), [](BoosterForm* f) { return f->init(); });
    }
    void usePropCallBack(GamePropsType type) override { calls.push_back("charge " + std::to_string(int(type))); }
    void clearBlackBottom() override { calls.push_back("clear"); }
    void showPropTip(GamePropsType type) override { calls.push_back("tip " + std::to_string(int(type))); }
    void stopPropTip(GamePropsType type) override { calls.push_back("stop tip " + std::to_string(int(type))); }
    // buildBoard() also has the controller's usedCallback write "used" lines here, so the order of
    // charge, use and clear can be compared in a single list. The numbers are the booster types,
    // as in "tip 10004" for the hammer.
    std::vector<std::string> calls;
};

class InteractionView : public GameBoardView {
public:
    static InteractionView* create(GameBoardLogic* logic, vesk::UIFormGame* form) {
        return eng::finishCreate(new InteractionView(), [&](InteractionView* v) { return v->initWith(logic, form); });
    }
};

// Fixed colours, no match standing: (0,1)-(1,1) makes the top row with a
// line piece that could have gone with the colour bomb at (1,2) instead,
// (1,3) has a wall on its right, (2,1) is locked, and
// (3,0)-(4,0) matches nothing.
const std::vector<std::string> kBoard = {
    "1:1 1:2 1:1 1:3 1:4",   //
    "1:2 54:1 57 1+28:4 1:2", //
    "1:3 1+7:4 1:2 1:1 1:3", //
    "1:4 1:3 1:4 1:2 1:1",   //
    "1:1 1:2 1:1 1:3 1:4",
};

// (0,2) turned to colour 1 would line up five.
const std::vector<std::string> kColourBoard = {
    "1:1 1:1 1:2 1:1 1:1", //
    "1:2 1:3 1:4 1:3 1:2", //
    "1:3 1:4 1:3 1:4 1:3", //
    "1:4 1:2 1:1 1:2 1:4", //
    "1:2 1:3 1:4 1:3 1:2",
};

// Holds one board at a time. Table tests call rebuild() for each row so that no queue, hint or
// charge carries over from the row before, and TearDown() drops the board before the base fixture
// goes.
class InteractionTest : public testsupport::TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        buildBoard();
    }
    void TearDown() override {
        dropBoard();
        TileTest::TearDown();
    }
    // A fresh board for each row of a table.
    void rebuild(const std::vector<std::string>& rows = kBoard) {
        // The old board goes first, since buildBoard() overwrites the level that the old logic was
        // created from.
        dropBoard();
        boardRows = rows;
        buildBoard();
    }
    // A board whose only target is its ice.
    void rebuildWithIce(const std::vector<std::string>& rows, int moves) {
        // These settings stay in the fixture, so a later rebuild() in the same test keeps the ice
        // target and the move count.
        targetKey = "4_10";
        targetTotal = 1;
        movesCount = moves;
        rebuild(rows);
    }
    void buildBoard() {
        GameBoardView::GameBoardView_ScaleX = GameBoardView::GameBoardView_ScaleY = 1.f;
        level = LevelBuilder(1).board(boardRows).colours(4).moves(movesCount).seed(5).target(targetKey, targetTotal).load();
        ASSERT_EQ(level.error, "");
        logic.reset(GameBoardLogic::create(&level, 0));
        ASSERT_TRUE(logic);
        form = BoosterForm::create();
        scene->addChild(form);
        view = InteractionView::create(logic.get(), form);
        ASSERT_NE(view, nullptr);
        scene->addChild(view);
        controller = InteractionController::create(view);
        view->setInteraction(controller);
        controller->usedCallback = [this](GamePropsType t) { form->calls.push_back("used " + std::to_string(int(t))); };
        logic->onGameInit();
        // onGameInit() may already have entered a state or set the status; both are filled in only
        // when it has not. The status has to be playing here, because settle() takes any other
        // status as finished and would return at once.
        if (!logic->stateMachine->getCurrentState()) logic->stateMachine->initState();
        if (logic->playStatus == GamePlayStatusNone) logic->playStatus = GamePlayStatusPlaying;
        view->showOpening(0, nullptr);
        ASSERT_TRUE(settle());
    }
    // The view gives up the controller and leaves the scene while the logic it was made from still
    // exists; the logic goes last. Clearing view lets TearDown() call this again after a test has
    // dropped the board itself. The form is left in the scene, and buildBoard() makes a new one.
    void dropBoard() {
        if (view) {
            view->setInteraction(nullptr);
            view->removeFromParent();
        }
        controller.reset();
        view = nullptr;
        logic.reset();
    }

    bool waiting() const {
        StateMachine* m = logic->stateMachine.get();
        return logic->waiting && m->getCurrentState() == m->getWaitingState();
    }
    // Returns true when the board waits or the level is no longer being played, and false only
    // after cap frames. The check comes before the step, so a board already at rest costs no
    // frame.
    bool settle(int cap = 3000) {
        for (int i = 0; i < cap; ++i) {
            if (waiting() || logic->playStatus != GamePlayStatusPlaying) return true;
            step();
        }
        return false;
    }
    eng::Vec2 at(const IntCoord& c) const { return view->toWorldPosition(c); }
    // Counts from the default of 10 moves, so it does not fit a board built by rebuildWithIce()
    // with another number.
    int32_t used() const { return 10 - logic->movesLeft; }
    // Copies out the types without removing anything. A step may run the queued actions, so
    // callers read a list before the next step.
    std::vector<int> queued(int list) const {
        std::vector<int> out;
        for (const auto& a : logic->actionArray.list(list)) out.push_back(int(a->type));
        return out;
    }
    BaseInteraction* swapInteraction() const { return controller->getInteraction(PropsSwap); }

    std::vector<std::string> boardRows = kBoard;
    std::string targetKey = "1_1";
    int targetTotal = 90;
    int movesCount = 10;
    // The logic is created from the address of this member, which is declared before logic and so
    // is destroyed after it.
    Level level;
    std::unique_ptr<GameBoardLogic> logic;
    BoosterForm* form = nullptr;
    InteractionView* view = nullptr;
    std::shared_ptr<InteractionController> controller;
};

// A swap is queued as soon as the finger reaches a side neighbour, before the touch ends. It costs
// a move only if it matches: (3,0)-(4,0) is queued like the others but leaves all 10 moves. A wall
// gets a refused swap in the queue, a locked cell gets nothing.
TEST_F(InteractionTest, DragsSwapOnReachingASideNeighbour) {
    const IntCoord none = IntCoord::NPOS;
    struct Case {
        const char* name;
        IntCoord from, via, to;
        std::vector<int> swapList;  // right after the drag
        int32_t movesUsed;          // once the board waits again
    } cases[] = {
        {"neighbour", IntCoord{0, 1}, none, IntCoord{1, 1}, {BoardActionSwap}, 1},
        {"diagonal first", IntCoord{0, 0}, IntCoord{1, 1}, IntCoord{0, 1}, {BoardActionSwap}, 0},
        {"across a wall", IntCoord{1, 3}, none, IntCoord{1, 4}, {BoardActionSwapRefused}, 0},
        {"onto a locked cell", IntCoord{2, 2}, none, IntCoord{2, 1}, {}, 0},
        {"no match", IntCoord{3, 0}, none, IntCoord{4, 0}, {BoardActionSwap}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        EXPECT_TRUE(view->handleTouchBegin(at(c.from)));
        if (c.via != none) {
            view->handleTouchMove(at(c.via));
            EXPECT_TRUE(queued(ActionListSwap).empty()) << "a diagonal cell is passed over";
        }
        view->handleTouchMove(at(c.to));
        EXPECT_EQ(queued(ActionListSwap), c.swapList);
        if (c.swapList.empty()) {
            EXPECT_EQ(swapInteraction()->property.cells, std::vector<IntCoord>{c.from});
        }
        view->handleTouchEnd(at(c.to));
        ASSERT_TRUE(settle());
        EXPECT_EQ(used(), c.movesUsed);
    }
}

TEST_F(InteractionTest, ANoMatchSwapPlaysTheSwapBack) {
    view->handleTouchBegin(at(IntCoord{3, 0}));
    view->handleTouchMove(at(IntCoord{4, 0}));
    std::vector<int> seen;
    // Frames run until two different types have been seen, for at most 60 frames. An action can
    // stay queued for several frames, so a type equal to the last one seen is not added again.
    for (int i = 0; i < 60 && !(seen.size() >= 2); ++i) {
        for (int t : queued(ActionListSwap))
            if (seen.empty() || seen.back() != t) seen.push_back(t);
        step();
    }
    EXPECT_EQ(seen, (std::vector<int>{BoardActionSwap, BoardActionSwapBack}));
}

TEST_F(InteractionTest, BoostersQueueTheirActionAndChargeOnlyWhenApplied) {
    // Cells go straight to onUsePropsEnded() without a touch, so a row can offer none, a piece the
    // booster refuses, or a pair that is not side by side: (3,0) and (4,1) are diagonal. The
    // colour change is queued in the general list, the other boosters in the booster list.
    struct Case {
        GamePropsType type;
        std::vector<IntCoord> cells;
        int list;
        int action;  // -1: refused, nothing queued or charged
    } cases[] = {
        {PropsHammer, {IntCoord{2, 2}}, ActionListBooster, BoardActionHammer},
        {PropsRowAndColumn, {IntCoord{2, 2}}, ActionListBooster, BoardActionRowAndColumn},
        {PropsColorBlast, {IntCoord{2, 2}}, ActionListBooster, BoardActionBirdBomb},
        {PropsAreaBlast, {IntCoord{2, 2}}, ActionListBooster, BoardActionWrapBomb},
        {PropsForceSwap, {IntCoord{3, 0}, IntCoord{4, 0}}, ActionListBooster, BoardActionPropSwap},
        {GamePropsType(10094), {IntCoord{2, 2}}, ActionListBooster, BoardActionCrossHammer},
        {GamePropsType(10100), {IntCoord{2, 2}}, ActionListBooster, BoardActionBigHammer},
        {PropsColorChange, {IntCoord{2, 2}}, ActionListGeneral, BoardActionItemColor},
        // No cell, or cells the booster cannot take.
        {PropsHammer, {}, ActionListBooster, -1},
        {PropsColorBlast, {IntCoord{1, 2}}, ActionListBooster, -1},
        {PropsForceSwap, {IntCoord{3, 0}, IntCoord{4, 1}}, ActionListBooster, -1},
        {PropsColorChange, {IntCoord{2, 1}}, ActionListGeneral, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        rebuild();
        ASSERT_TRUE(view->showUseProp(c.type));
        EXPECT_EQ(controller->getCurrentInteraction(), controller->getInteraction(c.type));
        controller->onUsePropsEnded(c.type, c.cells);
        EXPECT_EQ(controller->getCurrentInteraction(), swapInteraction());
        const std::string t = std::to_string(int(c.type));
        if (c.action < 0) {
            EXPECT_TRUE(queued(c.list).empty());
            EXPECT_EQ(form->calls, std::vector<std::string>{"clear"});
            EXPECT_FALSE(logic->propUsed);
        } else {
            EXPECT_EQ(queued(c.list), std::vector<int>{c.action});
            EXPECT_EQ(form->calls, (std::vector<std::string>{"charge " + t, "used " + t, "clear"}));
            EXPECT_TRUE(logic->propUsed);
            EXPECT_TRUE(settle());
        }
    }
}

TEST_F(InteractionTest, RefusedAndUnknownBoostersChargeNothing) {
    // No move yet: no undo to aim.
    EXPECT_FALSE(view->showUseProp(PropsUndo));
    EXPECT_FALSE(view->showUseProp(GamePropsType(12345)));
    EXPECT_TRUE(form->calls.empty());
    EXPECT_EQ(controller->getCurrentInteraction(), swapInteraction());
    // An unregistered key leaves the ordinary swap taking touches.
    controller->setInteraction(GamePropsType(12345));
    EXPECT_EQ(controller->getCurrentInteraction(), swapInteraction());
    // A touch on a cell the colour booster cannot take shows why and keeps aiming.
    ASSERT_TRUE(view->showUseProp(PropsColorBlast));
    EXPECT_TRUE(view->handleTouchBegin(at(IntCoord{1, 2})));
    EXPECT_EQ(view->lastRefusal(), "Can't use it here");
    EXPECT_EQ(controller->getCurrentInteraction(), controller->getInteraction(PropsColorBlast));
    // Complete-on-touch off: a good cell only moves the preview; confirm applies.
    EXPECT_TRUE(view->handleTouchBegin(at(IntCoord{2, 2})));
    ASSERT_NE(view->getPropsSelect(), nullptr);
    EXPECT_EQ(view->getPropsSelect()->cells, std::vector<IntCoord>{IntCoord({2, 2})});
    EXPECT_TRUE(queued(ActionListBooster).empty());
    controller->onCompleted();
    EXPECT_EQ(queued(ActionListBooster), std::vector<int>{BoardActionBirdBomb});
}

TEST_F(InteractionTest, TheUndoBlocksTouchesAtOnceAndIsChargedWhenQueued) {
    // Without a snapshot showUseProp() refuses the undo, as the test above shows, so one is taken
    // by hand in place of a first move.
    logic->takeSnapshot();
    ASSERT_TRUE(view->showUseProp(PropsUndo));
    controller->onCompleted();
    // The charge is recorded inside onCompleted(), before the undo itself has to be in the queue.
    EXPECT_EQ(form->calls.front(), "charge 10010");
    // The notice's end queues the undo; until then touches stay off.
    bool sawUndo = !queued(ActionListGeneral).empty();
    // Up to 120 frames, with touches off on each one until the undo is queued. An undo queued and
    // run within a single step would not be seen in the list, which is why propUsed is accepted as
    // proof afterwards.
    for (int i = 0; i < 120 && !sawUndo; ++i) {
        EXPECT_FALSE(view->isTouchEnabled());
        step();
        sawUndo = !queued(ActionListGeneral).empty();
    }
    EXPECT_TRUE(sawUndo || logic->propUsed);
    EXPECT_TRUE(settle());
    EXPECT_TRUE(view->isTouchEnabled());
}

TEST_F(InteractionTest, TheReshuffleQueuesItsFlightsWhileItsNoticePlays) {
    ASSERT_TRUE(view->showUseProp(PropsRefresh));
    controller->onCompleted();
    // Both are read without a step in between: the flights are already in the booster list while
    // the notice, a tile of kind 10025 in the view's container, is showing.
    EXPECT_FALSE(queued(ActionListBooster).empty());
    bool notice = false;
    for (eng::Node* child : view->getContainer()->getChildren())
        if (auto* tile = dynamic_cast<TileSprite*>(child)) notice = notice || tile->getKind() == TileConst(10025);
    EXPECT_TRUE(notice);
    EXPECT_TRUE(settle());
}

TEST_F(InteractionTest, TheUndoOfferActsOnItsFirstAnswerOnly) {
    BaseInteraction* retreat = controller->getInteraction(PropsUndo);
    retreat->suggestEnabled = true;
    const std::vector<IntCoord> cells{IntCoord{0, 1}, IntCoord{1, 1}};
    std::vector<bool> answers;
    // The argument tells the waiting swap what to do: true lets it go on, false means the player
    // took the undo.
    auto done = [&](bool proceed) { answers.push_back(proceed); };
    // A level's first move has no snapshot: no offer.
    EXPECT_FALSE(controller->onSwaped(SwapResultMatch, cells, done));
    logic->takeSnapshot();
    for (GamePropsType choice : {PropsSwap, PropsUndo}) {
        SCOPED_TRACE(int(choice));
        answers.clear();
        form->calls.clear();
        ASSERT_TRUE(controller->onSwaped(SwapResultMatch, cells, done));
        EXPECT_TRUE(view->isPropsLayerShown());
        EXPECT_FALSE(view->isTouchEnabled());
        EXPECT_TRUE(view->answerPropsLayer(choice));
        // The layer takes one answer: the second is refused, and answers still holds a single
        // entry.
        EXPECT_FALSE(view->answerPropsLayer(PropsUndo));
        EXPECT_EQ(answers, std::vector<bool>{choice == PropsSwap});
        EXPECT_TRUE(view->isTouchEnabled());
        EXPECT_FALSE(view->isPropsLayerShown());
        EXPECT_EQ(form->calls, choice == PropsSwap ? std::vector<std::string>{} : std::vector<std::string>{"used 10010"});
    }
    // Results outside 2 to 12 are not offered.
    EXPECT_FALSE(controller->onSwaped(SwapResultNoMatch, cells, done));
}

// Counts its hint shows.
class CountingInteraction : public BaseInteraction {
public:
    // Replaces the base display and restarts the countdown itself, so update() can come due again
    // one interval later.
    void showSuggest() override {
        ++shows;
        repeatCountdown = repeatInterval;
    }
    int shows = 0;
};

// A plain TEST, since the timing of a hint needs neither board nor view. The allowance is the
// number of shows: 0 gives none and 2 stops after two. -1 sets no limit, so ten seconds at an
// interval of one second give 10.
TEST(InteractionHintTest, TheRepeatAllowanceCountsRepeats) {
    struct Case {
        int32_t allowance;
        int shows;
    } cases[] = {{0, 0}, {2, 2}, {-1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowance);
        CountingInteraction hint;
        hint.suggestEnabled = true;
        hint.repeatAllowance = c.allowance;
        hint.repeatInterval = 1.f;
        hint.addSuggest(IntCoord{0, 0});
        // Ten seconds of frames.
        for (int i = 0; i < 600; ++i) hint.update(1.f / 60.f);
        EXPECT_EQ(hint.shows, c.shows);
    }
}

TEST_F(InteractionTest, TheBestSwapHintShowsAndHidesOnTouch) {
    EXPECT_EQ(view->showSuggest({SuggestBestSwap}, {PropsSwap}), PropsSwap);
    // PropsSwap is also what showSuggest() answers when it finds no hint, so the interaction now
    // showing has to be checked as well.
    ASSERT_EQ(controller->getSuggestingInteraction(), swapInteraction());
    EXPECT_FALSE(logic->hintMove.empty());
    const IntCoord moving = logic->hintMove.coords.back();
    EXPECT_TRUE(view->isAdvised(moving));
    // A second request while it shows changes nothing.
    EXPECT_EQ(view->showSuggest({SuggestBestSwap}, {}), PropsSwap);
    view->handleTouchBegin(at(IntCoord{4, 4}));
    EXPECT_EQ(controller->getSuggestingInteraction(), nullptr);
    EXPECT_FALSE(view->isAdvised(moving));
}

TEST_F(InteractionTest, TheCurtainFadesInAndOutOnTheClock) {
    view->showCurtain(0.5f);
    // Times are picked off the ends of the fade: 0.25 s is midway through 0.5, 0.55 s is past it,
    // and the 0.6 s after hideCurtain() leave room for the last frame, so the final opacity is
    // exactly 0.
    stepSeconds(0.25f);
    const int half = view->curtainOpacity();
    EXPECT_GT(half, 0);
    stepSeconds(0.3f);
    EXPECT_GT(view->curtainOpacity(), half);
    view->hideCurtain(0.5f);
    stepSeconds(0.6f);
    EXPECT_EQ(view->curtainOpacity(), 0);
}

// One (kind, colour) target on a streak event.
void dispatchStreak(const char* name, const std::vector<GameTargetKind>& items) {
    GameBoardEvent event(name);
    for (const GameTargetKind& item : items) event.addItem(item.first).color = item.second;
    event.dispatch();
}

// A streak's end lists its target as unreachable; a streak's beginning takes that entry away and
// lists its own target for swap hints. Events with two items or none leave both lists as they
// were.
TEST_F(InteractionTest, StreakEventsListTheTargetsOfTheirHints) {
    const GameTargetKind red(Animal, AnimalColor1);
    const GameTargetKind lock(Locker, AnimalColorNone);
    auto& targets = controller->suggestGrouper.targets;
    dispatchStreak(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED, {red});
    EXPECT_EQ(targets[SuggestUnreachableTarget], std::vector<GameTargetKind>{red});
    dispatchStreak(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, {lock});
    EXPECT_TRUE(targets[SuggestUnreachableTarget].empty());
    EXPECT_EQ(targets[SuggestSwapForTarget], std::vector<GameTargetKind>{lock});
    // Only events of exactly one item count.
    dispatchStreak(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED, {red, lock});
    dispatchStreak(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, {});
    EXPECT_TRUE(targets[SuggestUnreachableTarget].empty());
    EXPECT_EQ(targets[SuggestSwapForTarget], std::vector<GameTargetKind>{lock});
    // A controller that is gone hears nothing.
    dropBoard();
    // No check follows: the event only has to pass without reaching the controller that is gone.
    dispatchStreak(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, {red});
}

// The idle advice asks for its hints 0.5, 2 and 3.5 s after the board
// settles: a listed target no swap reaches gets the hammer's tip at 2 s, a
// listed target a swap reaches gets that swap at 2 s, otherwise the
// colour change (when its hints are on) or the best swap shows at 3.5 s.
// Booster hints are not repeated.
TEST_F(InteractionTest, TheIdleAdviceGivesItsHintsInOrder) {
    const GameTargetKind red(Animal, AnimalColor1);
    const GameTargetKind lock(Locker, AnimalColorNone);
    struct Case {
        const char* name;
        const std::vector<std::string>& board;
        const char* event;
        GameTargetKind target;
        bool colourChangeHints;
        GamePropsType shown;
        float at; // seconds
    } cases[] = {
        {"nothing listed", kColourBoard, nullptr, {}, false, PropsSwap, 3.5f},
        {"colour change hints on", kColourBoard, nullptr, {}, true, PropsColorChange, 3.5f},
        {"a target a swap reaches", kBoard, GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, red, false, PropsSwap, 2.f},
        {"a target no swap reaches", kBoard, GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED, lock, false, PropsHammer,
         2.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild(c.board);
        // The hammer's hints are on in every case and the colour change's only where the case
        // asks, which decides whether it or the best swap shows at 3.5 s.
        for (GamePropsType type : {PropsHammer, PropsColorChange})
            controller->getInteraction(type)->suggestEnabled = type == PropsHammer || c.colourChangeHints;
        if (c.event) dispatchStreak(c.event, {c.target});
        ASSERT_TRUE(logic->waiting);
        logic->startAIPropAdvise();
        // The time in frames, rounded: 3.5 s is 210 and 2 s is 120. The steps below look three
        // frames before and three after, at 207 and 213 for 3.5 s, so small rounding in the timers
        // does not matter.
        const int due = int(c.at * 60.f + 0.5f);
        step(due - 3);
        EXPECT_EQ(controller->getSuggestingInteraction(), nullptr) << "not before " << c.at << " s";
        step(6);
        ASSERT_EQ(controller->getSuggestingInteraction(), controller->getInteraction(c.shown));
        const BaseInteraction* shown = controller->getSuggestingInteraction();
        if (c.event == GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN) {
            // The swap lines up a listed target.
            ASSERT_FALSE(shown->suggestions.empty());
            const std::vector<IntCoord>& pair = shown->suggestions.front().cells;
            ASSERT_EQ(pair.size(), 2u);
            // The hinted swap is tried on the logic to learn which cells it would match. The cells
            // of both sides are gathered in one set, and a single cell of colour 1, the listed
            // target, is enough.
            SwapItemInfo info(pair[0], pair[1], true);
            EXPECT_GE(SwapItemLogic::trySwap(logic.get(), info, true), SwapResultMatch);
            std::set<GameItemData*> matched;
            if (info.matched()) {
                info.actors(0, matched);
                info.actors(1, matched);
            }
            // A special pair counts by its own cells.
            for (const IntCoord& c : pair) matched.insert(logic->getCell(c));
            bool onTarget = false;
            for (const GameItemData* cell : matched) onTarget = onTarget || cell->item.color == AnimalColor1;
            EXPECT_TRUE(onTarget);
        }
        if (c.shown == PropsHammer) {
            const auto* hammer = static_cast<const HammerInteraction*>(shown);
            ASSERT_NE(hammer->getHintTile(), nullptr);
            EXPECT_EQ(hammer->getHintTile()->getKind(), TileConst(10035));
            // The tile's position is in its parent's space, so it goes through world space back to
            // a cell. (2,1) is the locked one, which fits the Locker target.
            EXPECT_EQ(view->toCoord(hammer->getHintTile()->getParent()->convertToWorldSpace(
                          hammer->getHintTile()->getPosition())),
                      (IntCoord{2, 1}));
            stepSeconds(20.f);
            EXPECT_EQ(form->calls, std::vector<std::string>{"tip 10004"}) << "shown once, not repeated";
            view->handleTouchBegin(at(IntCoord{4, 4}));
            EXPECT_EQ(hammer->getHintTile(), nullptr);
            EXPECT_EQ(form->calls.back(), "stop tip 10004");
        }
    }
}

// The colour-change hint flies the pieces that would match onto the hinted
// piece and back under the curtain, then hides itself.
TEST_F(InteractionTest, TheColourChangeHintFliesAndHidesItself) {
    rebuild(kColourBoard);
    auto* powerful = static_cast<PowerfulInteraction*>(controller->getInteraction(PropsColorChange));
    powerful->suggestEnabled = true;
    ASSERT_EQ(controller->showSuggest({SuggestBestSwap}, {PropsColorChange}), PropsColorChange);
    ASSERT_EQ(powerful->suggestions.size(), 1u);
    const BaseInteraction::Property hint = powerful->suggestions.front();
    ASSERT_EQ(hint.cells.size(), 1u);
    // Copied, because the interaction empties its own list when the hint hides and the last loop
    // still needs the cells.
    const std::vector<IntCoord> hidden = powerful->getHiddenCells();
    EXPECT_EQ(hint.cells.front(), (IntCoord{0, 2}));
    EXPECT_EQ(hint.preview, TileConst(57)) << "five in a line";
    EXPECT_EQ(hint.parameter, int32_t(AnimalColor1));
    // The changed cell comes first; the four pieces that fly to it may follow in whatever order,
    // so they are compared as a set.
    EXPECT_EQ(hidden.front(), (IntCoord{0, 2}));
    EXPECT_EQ(std::set<IntCoord>(hidden.begin() + 1, hidden.end()),
              (std::set<IntCoord>{{0, 0}, {0, 1}, {0, 3}, {0, 4}}));
    for (size_t i = 1; i < hidden.size(); ++i) {
        SCOPED_TRACE(i);
        // Each flying piece is a copy on layer 37 while its original is hidden; the changed piece
        // is on layer 38.
        EXPECT_FALSE(view->getTileSprite(hidden[i], TileZOrderItem)->isVisible());
        EXPECT_NE(view->getTileSprite(hidden[i], 37), nullptr) << "its flying copy";
    }
    ASSERT_NE(view->getTileSprite(hint.cells.front(), 38), nullptr);
    EXPECT_EQ(view->getTileSprite(hint.cells.front(), 38)->getKind(), hint.preview);
    EXPECT_GT(view->curtainOpacity(), 0);
    stepSeconds(0.45f);
    EXPECT_TRUE(view->getTileSprite(hint.cells.front(), 38)->isVisible()) << "the changed piece shows";
    EXPECT_FALSE(view->getTileSprite(hint.cells.front(), TileZOrderItem)->isVisible());
    // 1.05 s after the start the hint has ended on its own, with no touch. Each hidden cell must
    // then show its item again, with nothing left on layers 37 and 38.
    stepSeconds(0.6f);
    EXPECT_EQ(controller->getSuggestingInteraction(), nullptr);
    EXPECT_TRUE(powerful->getHiddenCells().empty());
    for (const IntCoord& c : hidden) {
        EXPECT_TRUE(view->getTileSprite(c, TileZOrderItem)->isVisible());
        EXPECT_EQ(view->getTileSprite(c, 37), nullptr);
        EXPECT_EQ(view->getTileSprite(c, 38), nullptr);
    }
    EXPECT_EQ(view->curtainOpacity(), 0);
}

// The area blast's use animation runs towards the side of the screen its
// cell lies on.
TEST_F(InteractionTest, TheAreaBlastPlaysTowardsItsSide) {
    // The skeleton is built in memory with all three animations, so a tile that ignored its side
    // could play the plain item_03_use and fail the comparison instead of finding nothing to play.
    datapack::SkeletonWriter writer;
    writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
    for (const char* name : {"item_03_use", "item_03_use01", "item_03_use02"}) writer.animation(name, 0.5f);
    addSkeleton(writer, "item_teach");
    struct Case {
        IntCoord cell;
        const char* animation;
    } cases[] = {{IntCoord{2, 0}, "item_03_use01"}, {IntCoord{2, 4}, "item_03_use02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        TileSprite* wrap = TileSprite::create(TileConst(10022), AnimalColorNone);
        ASSERT_NE(wrap, nullptr);
        // Placed before active(), since the animation is already chosen when that call returns.
        // Columns 0 and 4 are the outer columns of the five.
        wrap->setPosition(view->toPosition(c.cell));
        view->addChild(wrap, 36);
        wrap->active(TileSprite::Animation().setLogic(logic.get()).setCoord(std::vector<IntCoord>{c.cell}));
        ASSERT_NE(wrap->getSpine(), nullptr);
        EXPECT_EQ(wrap->getSpine()->getAnimationName(0), c.animation);
        wrap->removeFromParent();
    }
}

// Ice at (2,2); (4,0) a row line piece no swap lines up, its row ending
// in more ice.
const std::vector<std::string> kIceBoard = {
    "1:1 1:1 1:2 1:1 1:1", //
    "1:2 1:3 1:4 1:3 1:2", //
    "1:3 1:4 1+90:3 1:4 1:3", //
    "1:4 1:2 1:1 1:2 1:4", //
    "54:2 1:3 1:4 1:3 1+90:2",
};

// The hammer family's target hints: kind 4 in the last moves aims at a cell
// whose use finishes the targets, kind 1 at a special whose blast reaches
// them; each is given once.
TEST_F(InteractionTest, TheHammerFamilysTargetHints) {
    // Leaves a single ice, at (2,2), so that one hammer hit is enough; kIceBoard has a second one
    // at (4,4).
    std::vector<std::string> oneIce = kIceBoard;
    oneIce[4] = "54:2 1:3 1:4 1:3 1:2";
    struct Case {
        const char* name;
        const std::vector<std::string>& board;
        InteractionSuggestType kind;
        GamePropsType booster;
        int moves;
        // Several cells can be equally good, so a hint may land on any one listed. A cross at
        // (4,2) takes column 2 through (2,2) and row 4 through (4,4); one at (2,4) reaches the
        // same two by row 2 and column 4.
        std::vector<IntCoord> allowed; // empty: no hint
    } cases[] = {
        {"last moves, hammer on the one ice", oneIce, SuggestLastBlood, PropsHammer, 4, {{2, 2}}},
        {"last moves, hammer with two ices", kIceBoard, SuggestLastBlood, PropsHammer, 4, {}},
        // (2,0)'s column sets off the line piece, whose row holds the second ice.
        {"last moves, a cross through both", kIceBoard, SuggestLastBlood, PropsRowAndColumn, 3,
         {{4, 2}, {2, 4}, {2, 0}}},
        {"more moves left", kIceBoard, SuggestLastBlood, PropsRowAndColumn, 5, {}},
        {"a special reaches the target", kIceBoard, SuggestSpecialForTarget, PropsHammer, 10, {{4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also brings a new controller, so the rule that a hint is given once starts afresh
        // in each case.
        rebuildWithIce(c.board, c.moves);
        BaseInteraction* booster = controller->getInteraction(c.booster);
        booster->suggestEnabled = true;
        const GamePropsType shown = controller->showSuggest({c.kind}, {c.booster});
        if (c.allowed.empty()) {
            EXPECT_EQ(shown, PropsSwap);
            continue;
        }
        ASSERT_EQ(shown, c.booster);
        ASSERT_EQ(booster->suggestions.size(), 1u);
        const IntCoord hinted = booster->suggestions.front().cells.front();
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), hinted), c.allowed.end())
            << hinted.row << "," << hinted.column;
        EXPECT_EQ(form->calls, std::vector<std::string>{"tip " + std::to_string(int(c.booster))});
        controller->hideSuggest();
        EXPECT_EQ(controller->showSuggest({c.kind}, {c.booster}), PropsSwap) << "given once";
    }
}

} // namespace
