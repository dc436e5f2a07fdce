#include "board/rules/DestructionPlanLogic.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/SpecialMatchLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileMissile.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Engine.h"
#include "eng/Random.h"
#include "eng/Ref.h"
#include "support/BoardFixture.h"
#include "support/ScriptedBoardView.h"

namespace {

using Action = GameBoardActionDataSet;
using Script = testsupport::ScriptedBoardView::Script;
using testsupport::at;

// The board view's frame on its own: the tiles it holds step, as the
// engine's scheduler would step them.
class SteppingView : public GameBoardView {
public:
    static SteppingView* make(GameBoardLogic* logic) {
        return eng::finishCreate(new SteppingView(), [&](SteppingView* v) { return v->initWithLogic(logic, nullptr); });
    }
    // Puts a piece view into a cell, for eraseTileSprite to hand out.
    void show(const IntCoord& c, TileConst kind) {
        // The colour is fixed and need not agree with the logic: on a plain board the cell at (1,
        // 1) holds colour 4, yet its view is made with AnimalColor1.
        TileSprite* tile = TileSprite::create(kind, AnimalColor1);
        addChild(tile);
        _shown[c] = tile;
    }
    // Hands a shown tile out once. The entry is erased from the map, so a second request for the
    // same cell gets nullptr, as does a request for another layer. The tile is not removed from
    // the view here; that is left to the caller.
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        auto it = _shown.find(c);
        if (layer != TileZOrderItem || it == _shown.end()) return nullptr;
        TileSprite* tile = it->second;
        _shown.erase(it);
        return tile;
    }
    void stepTiles(float dt) {
        // Works on a copy of the child list, because a tile's update may take the tile off the
        // view, and changing the list while walking it would break the loop.
        const std::vector<eng::Node*> children = getChildren();
        for (eng::Node* child : children)
            if (auto* tile = dynamic_cast<TileSprite*>(child)) tile->update(dt);
    }

private:
    // Plain pointers that do not keep the tiles alive.
    std::map<IntCoord, TileSprite*> _shown;
};

// Plans stepped frame by frame: the logic's plan step, then the stand-in view.
// Cells as testsupport::makeCell reads them (54, 55, 56 specials, 57 a colour
// bomb, 23 a butterfly; "+103" a gold floor under it).
class PlanTest : public testsupport::HandBoardTest {
protected:
    PlanTest() : HandBoardTest(5) {}

    void SetUp() override {
        HandBoardTest::SetUp();
        scripted = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
        scripted->playList(ActionListPlan);
    }

    void TearDown() override {
        scripted.reset();
        view.reset();
        HandBoardTest::TearDown();
    }

    // A board of plain pieces in five colours.
    void plainBoard(int rows, int columns) {
        std::vector<std::string> b;
        for (int r = 0; r < rows; ++r) {
            std::string row;
            // The colour steps by 2 along a row and by 1 down a column, modulo 5, so no two
            // neighbours are alike and the board starts without matches. Row 0 reads 1 3 5 2 4 and
            // row 1 reads 2 4 1 3 5.
            for (int c = 0; c < columns; ++c) row += "1:" + std::to_string(1 + (r + 2 * c) % 5) + " ";
            b.push_back(row);
        }
        board(b);
    }

    // One frame: the plan step, then the stand-in view (and a real view's tiles).
    bool frame() {
        // The answer is taken before the view steps, so it tells what the logic found at the start
        // of the frame. A frame that removes the last plan therefore still counts as busy.
        const bool busy = DestructionPlanLogic::update(logic.get());
        if (view) view->stepTiles(testsupport::kFrame);
        scripted->step();
        return busy;
    }

    // Counts cells that are in the hit state at this moment; empty slots in the item book are
    // skipped.
    int hits() const {
        int n = 0;
        for (const GameItemData* c : logic->itemBook.view.items)
            if (c && c->status == ItemStatusHit) ++n;
        return n;
    }

    std::unique_ptr<testsupport::ScriptedBoardView> scripted;
    eng::RefPtr<SteppingView> view;
};

TEST_F(PlanTest, APlanRunsOutItsBudgetAndGoesWithItsFollowUp) {
    plainBoard(2, 2);
    int followUps = 0;
    Action* plan = logic->actionArray.push(ActionListPlan, Action::create(BoardActionRowLine, 2.f, at(0, 0)));
    plan->callback = [&] { ++followUps; };
    // An idle script writes no word, which leaves the budget alone to end the plan.
    scripted->setScript(BoardActionRowLine, Script::idle());
    std::vector<int> budgets;
    std::vector<bool> busy;
    for (int i = 0; i < 7; ++i) {
        busy.push_back(frame());
        // -9 marks an empty list. It has to differ from -1, the budget a finished plan shows for
        // two frames before it is dropped.
        budgets.push_back(plans().empty() ? -9 : plans()[0]->budget);
    }
    // Started by the view in frame 1, counted down, finished below 0, gone the frame after.
    EXPECT_EQ(budgets, (std::vector<int>{2, 1, 0, -1, -1, -9, -9}));
    // The sixth frame removes the plan and still reports true; the seventh finds nothing to do. It
    // also shows that the follow-up does not run a second time.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_EQ(followUps, 1);
}

TEST_F(PlanTest, AWrapBlastsOnItsBurstAndEndsOnOver) {
    plainBoard(5, 5);
    BombItemLogic::_BombItemWrap(logic.get(), at(2, 2), 0, 0.f, false, 0);
    // Script frames count from the plan's start, which takes up frame 1: word 2 is written in
    // frame 3 and word 4 in frame 5.
    scripted->setScript(BoardActionWrap, Script().word(2, Action::PHASE_STEP).word(4, Action::PHASE_OVER));
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        frame();
        // -1 means the plan has gone, which hides the hit count, so the count is checked once more
        // after the loop.
        seen.push_back(plans().empty() ? -1 : hits());
    }
    // The burst is written in frame 3 and acted on in frame 4; "over" in 5, gone in 6.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 9, 9, -1, -1, -1}));
    EXPECT_EQ(hits(), 9);
    // Scale 2 scores 20 a piece; the centre's own piece is taken without score.
    EXPECT_EQ(logic->score, 8 * 20);
}

TEST_F(PlanTest, TwoWrapsBlastTheirFiveByFiveSquareOnceOnThe19thFrame) {
    plainBoard(7, 7);
    cell(3, 3)->special = AnimalWrap;
    cell(3, 4)->special = AnimalWrap;
    // The first cell given is the centre: rows 1 to 5 and columns 1 to 5 around (3, 3). The second
    // wrap at (3, 4) lies inside that square and adds no column to it.
    SpecialMatchLogic::wrapAndWrap(logic.get(), {at(3, 3), at(3, 4)});
    ASSERT_EQ(plans().size(), 1u);
    scripted->setScript(BoardActionWrapWrap, Script::idle());
    frame();  // started
    int blastFrame = -1;
    // Counting begins after the starting frame. 25 steps go past the blast, so the loop also shows
    // that no second one follows and that the plan is gone by the end.
    for (int running = 1; running <= 25; ++running) {
        frame();
        if (blastFrame < 0 && hits() > 0) blastFrame = running;
    }
    EXPECT_EQ(blastFrame, 19);
    EXPECT_EQ(hits(), 25);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(cell(r, c)->status == ItemStatusHit, std::abs(r - 3) <= 2 && std::abs(c - 3) <= 2);
    EXPECT_TRUE(plans().empty());
    // 1500 for the pair; scale 4 gives 40 for each of the 23 plain pieces.
    EXPECT_EQ(logic->score, 1500 + 23 * 40);
}

TEST_F(PlanTest, AButterflyPairClearsBothThenSendsThreeButterfliesOfColoursInPlay) {
    // The second butterfly stands on a gold floor, and the flights it sends are expected to carry
    // goldFloorMode 1.
    board({"23:1 23:2+103 1:3", "1:4 1:5 1:1"});
    // Neither colour 1 nor 3 is in this list although both are on the board, so a flight coloured
    // from the cells instead of the list could fail the check below.
    logic->mapColors = {AnimalColor2, AnimalColor5};
    SpecialMatchLogic::butterflyAndButterfly(logic.get(), {at(0, 0), at(0, 1)});
    frame();  // logic-only: the plan step itself starts it
    frame();
    // This pointer is used again after the next frame. That holds because the plan stays listed
    // while it reads "Over" and is dropped one frame later.
    Action* plan = plans(BoardActionButterflyButterfly)[0];
    EXPECT_EQ(plan->phase, "start");
    EXPECT_EQ(logic->score, 5000);
    EXPECT_EQ(cell(0, 0)->kind, None);
    EXPECT_EQ(cell(0, 1)->kind, None);
    frame();
    EXPECT_EQ(plan->phase, "Over");
    const std::vector<Action*> flights = plans(BoardActionButterflyFlight);
    ASSERT_EQ(flights.size(), 3u);
    for (Action* f : flights) {
        EXPECT_TRUE(f->color == AnimalColor2 || f->color == AnimalColor5);
        EXPECT_EQ(f->param, Butterfly);
        EXPECT_TRUE(f->coord1.isnpos());
        EXPECT_EQ(f->goldFloorMode, 1);
        EXPECT_EQ(f->budget, 3000);
        EXPECT_FLOAT_EQ(f->scoreScale, 1.f);
    }
    frame();
    EXPECT_TRUE(plans(BoardActionButterflyButterfly).empty());
}

TEST_F(PlanTest, AButterflyWithALineFliesOffCarryingIt) {
    board({"23:4 55:2", "1:1 1:3"});
    SpecialMatchLogic::lineAndButterfly(logic.get(), {at(0, 0), at(0, 1)}, MissileColumn);
    for (int i = 0; i < 3; ++i) frame();
    const std::vector<Action*> flights = plans(BoardActionButterflyFlight);
    ASSERT_EQ(flights.size(), 1u);
    // What is carried comes from the kind passed in the call. The butterfly's own colour 4 goes
    // into color, and the line's colour 2 into color2, for the line to use on arrival.
    EXPECT_EQ(flights[0]->param, MissileColumn);
    EXPECT_EQ(flights[0]->color, AnimalColor4);
    EXPECT_EQ(flights[0]->color2, AnimalColor2);
    EXPECT_FLOAT_EQ(flights[0]->scoreScale, 4.f);
    frame();
    EXPECT_TRUE(plans(BoardActionLineButterfly).empty());
}

TEST_F(PlanTest, AnArrivingButterflyStartsTheSpecialItCarriesOnAnIdleTarget) {
    struct Case {
        int32_t carried;
        GameItemStatusType targetStatus;
        // 0 means that no new plan is expected.
        int32_t plan;
        bool hitItself;
    };
    const Case cases[] = {
        {Wrap, ItemStatusIdle, BoardActionWrap, false},
        {MissileColumn, ItemStatusLanded, BoardActionColumnLine, false},
        {Missile, ItemStatusIdle, BoardActionRowLine, false},
        {Butterfly, ItemStatusIdle, 0, true},
        // A target taken meanwhile is left alone.
        {Missile, ItemStatusFalling, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.carried);
        // Each case needs its own logic, or a plan started by one case would still be listed in
        // the next.
        SetUp();
        plainBoard(3, 3);
        cell(1, 1)->status = k.targetStatus;
        // Stands for the claim the flight has on its target. Arrival must give it back even when
        // the target is falling and nothing is started there.
        cell(1, 1)->aimCount = 1;
        // A budget of 3000 cannot run out in three frames, so the flight ends by the view's word:
        // started in frame 1, over in frame 2, acted on in frame 3.
        Action* flight = logic->actionArray.push(ActionListPlan, Action::create(BoardActionButterflyFlight, 3000.f));
        flight->param = k.carried;
        flight->color2 = AnimalColor3;
        flight->goldFloorMode = 1;
        flight->coord2 = at(1, 1);
        scripted->setScript(BoardActionButterflyFlight, Script::over(1));
        frame();
        frame();
        frame();
        EXPECT_TRUE(plans(BoardActionButterflyFlight).empty());
        EXPECT_EQ(cell(1, 1)->aimCount, 0);
        const std::vector<Action*> started = plans();
        ASSERT_EQ(started.size(), k.plan ? 1u : 0u);
        if (k.plan) {
            EXPECT_EQ(started[0]->type, k.plan);
            EXPECT_EQ(started[0]->coord1, at(1, 1));
            EXPECT_EQ(started[0]->color, AnimalColor3);
            EXPECT_EQ(started[0]->goldFloorMode, 1);
            EXPECT_FLOAT_EQ(started[0]->scoreScale, 1.f);
        }
        EXPECT_EQ(cell(1, 1)->status == ItemStatusHit, k.hitItself);
    }
}

TEST_F(PlanTest, AButterflyLeavingItsCellCountsTheSpecialItStarts) {
    plainBoard(2, 2);
    logic->targetBook.push_back(GameTarget("56", 5));
    // The last argument decides the counting: with true the started wrap is added to the "56"
    // target, with false the count stays at 1. Both calls queue a wrap plan.
    DestructionPlanLogic::butterflyArrived(logic.get(), at(1, 1), Wrap, AnimalColor1, 0, true);
    EXPECT_EQ(logic->targetBook.get(Wrap)->count, 1);
    DestructionPlanLogic::butterflyArrived(logic.get(), at(0, 0), Wrap, AnimalColor1, 0, false);
    EXPECT_EQ(logic->targetBook.get(Wrap)->count, 1);
    EXPECT_EQ(plans(BoardActionWrap).size(), 2u);
}

TEST_F(PlanTest, ACollisionRunsItsFollowUpOnceWhenItHasPlayed) {
    board({"54:1 56:2"});
    int followUps = 0;
    SpecialMatchLogic::specialSwapBombWithCollide(logic.get(), {at(0, 0), at(0, 1)}, [&] { ++followUps; });
    // Over is written in frame 3 and acted on in frame 4, so three frames pass with no follow-up
    // and the next one runs it.
    scripted->setScript(BoardActionSpecialCollision, Script::over(2));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(followUps, 0);
    frame();
    EXPECT_EQ(followUps, 1);
    EXPECT_TRUE(plans().empty());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(followUps, 1);
}

TEST_F(PlanTest, ACoverPlanFinishedAsATakenPieceClearsIt) {
    for (const char* phase : {"kAnimal", ""}) {
        SCOPED_TRACE(phase);
        SetUp();
        plainBoard(1, 2);
        Action* plan = logic->actionArray.push(ActionListPlan,
                                               Action::create(BoardActionCoverBySpecial, 3.f, at(0, 1)));
        // The phase is set before the plan is played, and it decides what finishing does: with
        // "kAnimal" the piece at (0, 1) is cleared and a new check of the board is asked for.
        plan->phase = phase;
        scripted->setScript(BoardActionCoverBySpecial, Script::finish(1));
        // Cleared first, so that a true value afterwards can be put down to the plan and not to
        // the building of the board.
        logic->needCheck = false;
        for (int i = 0; i < 4; ++i) frame();
        EXPECT_TRUE(plans().empty());
        EXPECT_EQ(cell(0, 1)->kind == None, std::string(phase) == "kAnimal");
        EXPECT_EQ(logic->needCheck, std::string(phase) == "kAnimal");
    }
}

// ---- through a board view and its tiles ----

TEST_F(PlanTest, TheViewPlaysALineWithItsMissileTileAndTheTileEndsThePlan) {
    plainBoard(3, 5);
    cell(1, 2)->special = AnimalRowLine;
    view = SteppingView::make(logic.get());
    scripted.reset(new testsupport::ScriptedBoardView(logic->actionArray));
    BombItemLogic::BombItem(logic.get(), at(1, 2), 1, 0.f);
    int frames = 0;
    // The limit turns a plan that never ends into a failed check instead of an endless loop.
    while (!plans().empty() && frames < 120) {
        frame();
        ++frames;
    }
    EXPECT_TRUE(plans().empty());
    // More than five frames shows that the plan waited for the tile's flight.
    EXPECT_GT(frames, 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(1, c)->status, ItemStatusHit) << c;
    EXPECT_EQ(cell(0, 2)->status, ItemStatusIdle);
    // The tile has left the view with its plan.
    EXPECT_EQ(view->getChildrenCount(), 0u);
}

TEST_F(PlanTest, ALinePlacedOverAPlainPieceDropsThatPiecesViewAndStillFires) {
    plainBoard(3, 4);
    view = SteppingView::make(logic.get());
    scripted.reset(new testsupport::ScriptedBoardView(logic->actionArray));
    view->show(at(1, 1), Animal);
    // show() has to come first, because placing the line takes the old piece's view through
    // takeTile. The plan has its own tile as soon as this call returns, before any frame is
    // stepped.
    BombItemLogic::bombItemToChange(logic.get(), at(1, 1), Missile, BombItemLogic::kModePlaced, 3.5f, true, 0);
    ASSERT_NE(plans()[0]->tileView, nullptr);
    frame();
    // Only the missile is left on the view; the piece's view had no line to play.
    ASSERT_EQ(view->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<TileMissile*>(view->getChildren()[0]), nullptr);
    for (int i = 0; i < 120 && !plans().empty(); ++i) frame();
    EXPECT_TRUE(plans().empty());
    // No own piece: the placed line leaves its cell's piece to the rules.
    EXPECT_EQ(cell(1, 1)->status, ItemStatusIdle);
    for (int c : {0, 2, 3}) EXPECT_EQ(cell(1, c)->status, ItemStatusHit) << c;
}

TEST_F(PlanTest, TheViewPlaysAWrapAndAColourBombWithoutAScriptedStandIn) {
    plainBoard(3, 3);
    cell(1, 1)->special = AnimalWrap;
    view = SteppingView::make(logic.get());
    scripted.reset(new testsupport::ScriptedBoardView(logic->actionArray));
    BombItemLogic::BombItem(logic.get(), at(1, 1), 1, 0.f);
    for (int i = 0; i < 60 && !plans().empty(); ++i) frame();
    EXPECT_TRUE(plans().empty());
    EXPECT_EQ(hits(), 9);

    SetUp();
    board({"57 1:2 1:3", "1:2 1:4 1:2"});
    view = SteppingView::make(logic.get());
    scripted.reset(new testsupport::ScriptedBoardView(logic->actionArray));
    // The bomb goes off without a partner. Colour 2 has three pieces on this board against one
    // each of 3 and 4, and those three are the ones expected to go.
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    for (int i = 0; i < 200 && !plans().empty(); ++i) frame();
    EXPECT_TRUE(plans().empty());
    EXPECT_EQ(cell(0, 0)->kind, None);
    // These pieces end as removed, not as hit, so hits() would not count them.
    for (IntCoord c : {at(0, 1), at(1, 0), at(1, 2)}) EXPECT_EQ(logic->getCell(c)->status, ItemStatusRemoved);
}

} // namespace
