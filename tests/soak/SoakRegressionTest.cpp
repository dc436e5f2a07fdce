// Faults the soak found, each on the smallest board that shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/DestructionPlanLogic.h"
#include "board/rules/FallingItemLogic.h"
#include "board/rules/SpecialMatchLogic.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileMissile.h"
#include "soak/SoakPlay.h"
#include "support/BoardFixture.h"
#include "support/LevelBuilder.h"
#include "eng/Engine.h"
#include "eng/Random.h"
#include "eng/Ref.h"

namespace {

using Action = GameBoardActionDataSet;
using testsupport::at;
using testsupport::kFrame;
using testsupport::planRequest;
using testsupport::runTile;

// Cells as testsupport::makeCell reads them (57 a colour bomb, 81 a magic
// lamp at its top grade, "+L" a layer; "+32" a grey furball).
class SoakRegressionTest : public testsupport::HandBoardTest {
protected:
    SoakRegressionTest() : HandBoardTest(7) {}
};

// A plain colour spread marks the pieces it cannot take at once as waiting;
// a piece whose cover took the hit instead must not wait for ever (it would
// hold up every piece above it and leave the cells below it empty).
TEST_F(SoakRegressionTest, AColourSpreadLeavesNoPieceWaitingUnderACoverThatTookTheHit) {
    struct Case {
        const char* name;
        const char* cell;
    };
    const Case cases[] = {
        {"furball", "1:3+31"},
        {"grey furball with its hit taken", "1:3+32"},
        {"magic lamp", "81:3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        // Apart from the other piece taken, so no neighbour hit reaches it.
        board({std::string("57 1:3 1:1 ") + k.cell, "1:3 1:2 1:4 1:5"});
        BombItemLogic::BombItem(logic.get(), at(0, 0), BombItemLogic::kModeUsedUp, 1.f);
        Action* plan = firstPlan();
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->type, BoardActionColorSpread);
        plan->state = ActionStateRunning;
        eng::RefPtr<TileBird> tile(TileBird::create(AnimalColorNone));
        tile->broken(planRequest(logic.get(), plan, plan->kind));
        runTile(tile.get(), 300);
        ASSERT_FALSE(tile->isPlaying());
        EXPECT_EQ(cell(0, 1)->status, ItemStatusRemoved);
        EXPECT_EQ(cell(0, 3)->status, ItemStatusIdle);
        TearDown();
    }
}

// On a board with collect floors a matched piece away from its floor takes
// back what it counted; a target already met must not fall below its total.
TEST_F(SoakRegressionTest, AMatchAwayFromACollectFloorNeverLowersATarget) {
    for (int32_t before : {0, 9, 15}) {
        SCOPED_TRACE(before);
        SetUp();
        board({"1:6+121 1:6 1:6"});
        logic->targetBook.push_back(GameTarget("1_6", 15));
        logic->targetBook[0].count = before;
        EXPECT_FALSE(logic->tryDoOrderList(at(0, 1), {Animal, AnimalColor6}, 1, false, ItemStatusMatched));
        EXPECT_EQ(logic->targetBook[0].count, before);
        TearDown();
    }
}

// In the bonus phase the last colour bombs go off together; like any bomb
// set off there, they must wake the pass, or they wait hit for ever.
TEST_F(SoakRegressionTest, BonusColourBombsSetOffWakeTheBoard) {
    board({"57 1:1 1:2", "1:3 57 1:4"});
    logic->needCheck = false;
    EXPECT_TRUE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
    EXPECT_EQ(cell(0, 0)->status, ItemStatusHit);
    EXPECT_EQ(cell(1, 1)->status, ItemStatusHit);
    EXPECT_TRUE(logic->needCheck);
}

// A colour bomb set off while it is still falling into a cell goes off
// there: its spread is bound to that cell, so the piece must not land and
// fall on as a spent bomb that nothing ever clears.
TEST_F(SoakRegressionTest, AColourBombSetOffOnItsWayDownStopsWhereItWasHit) {
    board({"57 1:2", "- 1:3", "- 1:4", "1:1 1:5"});
    for (GameItemData* c : logic->itemBook.page.items) c->insert(Background);
    FallingItemLogic::fall(logic.get(), at(0, 0), at(1, 0), false);
    ASSERT_EQ(cell(1, 0)->status, ItemStatusFalling);
    FallingItemLogic::run(logic.get());
    BombItemLogic::BombItem(logic.get(), at(1, 0), BombItemLogic::kModeUsedUp, 0.f);
    ASSERT_EQ(cell(1, 0)->status, ItemStatusBirdFired);
    for (int frame = 0; frame < 120; ++frame) {
        FallingItemLogic::update(logic.get());
        FallingItemLogic::run(logic.get());
    }
    EXPECT_EQ(cell(1, 0)->special, AnimalBird);
    EXPECT_EQ(cell(1, 0)->status, ItemStatusBirdFired);
    EXPECT_TRUE(cell(1, 0)->fallFrom.isnpos());
    EXPECT_NE(cell(2, 0)->special, AnimalBird);
    EXPECT_TRUE(logic->actionArray.falling().empty());
}

// Poison that spreads onto a piece blocks the cell: any fall already worked
// out through that cell must be worked out again, or the poison slides down
// and leaves its block behind on the piece that takes its place.
TEST_F(SoakRegressionTest, PoisonSpreadBlocksTheCellForTheFallsAlreadyWorkedOut) {
    board({"36 1:2", "1:3 1:4"});
    ASSERT_FALSE(FallingItemLogic::isolated(logic.get(), at(0, 1), at(1, 1)));
    auto spread = GameBoardActionDataSet::create(BoardActionPoisonSpread, -1.f, at(0, 0), at(0, 1));
    Action* action = logic->actionArray.push(ActionListGeneral, std::move(spread));
    ASSERT_TRUE(action);
    action->state = ActionStateRunning;
    action->phase = Action::PHASE_OVER;
    GameBoardActionRunner::runningGameItemAction(logic.get(), action);
    ASSERT_TRUE(cell(0, 1)->is(Poison));
    EXPECT_TRUE(cell(0, 1)->blocked);
    EXPECT_TRUE(FallingItemLogic::isolated(logic.get(), at(0, 1), at(1, 1)));
}

// A colour bomb used in a pair goes off once: a blast that reaches it while
// its spread runs must not start a second spread from its cell, which the
// spread's end would then empty of whatever has fallen in by then.
TEST_F(SoakRegressionTest, AColourBombInAPairIsNotSetOffAgainByABlast) {
    using Pairing = void (*)(GameBoardLogic*, const SpecialMatchLogic::Pair&);
    struct Case {
        const char* name;
        const char* partner;
        Pairing pairing;
    };
    const Case cases[] = {
        {"with a wrap", "56:2", &SpecialMatchLogic::birdAndWrap},
        {"with a line", "54:2", &SpecialMatchLogic::birdAndLine},
        {"with a piece", "1:2", &SpecialMatchLogic::birdAndColor},
        {"with a colour bomb", "57", &SpecialMatchLogic::birdAndBird},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board({std::string("57 ") + k.partner + " 1:2", "1:2 1:3 1:2"});
        k.pairing(logic.get(), {at(0, 0), at(0, 1)});
        const size_t plans = logic->actionArray.plan().size();
        ASSERT_EQ(plans, 1u);
        // The spread has begun: the bomb is marked as set off.
        cell(0, 0)->status = ItemStatusBirdFired;
        BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), true, 1.f, false, false);
        DestroyItemLogic::update(logic.get());
        EXPECT_EQ(logic->actionArray.plan().size(), plans);
        TearDown();
    }
}

// A line or wrap that goes off in a cell which meanwhile holds a colour
// bomb already set off must leave the bomb set off: idle, it would fall away
// from the cell its spread is bound to and stay on the board spent.
TEST_F(SoakRegressionTest, ALineOrWrapLeavesAColourBombSetOffInItsCellSetOff) {
    for (TileConst kind : {MissileColumn, Wrap}) {
        SCOPED_TRACE(kind);
        SetUp();
        board({"57 1:2 1:3", "1:4 1:5 1:6", "1:1 1:2 1:3"});
        cell(0, 0)->status = ItemStatusBirdFired;
        cell(0, 0)->specialHit = true;
        auto made = GameBoardActionDataSet::create(kind == Wrap ? BoardActionWrap : BoardActionColumnLine, -1.f,
                                                   at(0, 0));
        Action* plan = logic->actionArray.push(ActionListPlan, std::move(made));
        ASSERT_TRUE(plan);
        plan->state = ActionStateRunning;
        plan->noPiece = 1;
        plan->scoreScale = 1.f;
        if (kind == Wrap) {
            plan->phase = Action::PHASE_STEP;
            DestructionPlanLogic::runingGameItemSpecialBombWrapAction(logic.get(), plan);
        } else {
            eng::RefPtr<TileMissile> tile(TileMissile::create(MissileColumn, AnimalColor1));
            tile->broken(planRequest(logic.get(), plan, kind));
            for (int i = 0; i < 10 && tile->stepsDone() < 1; ++i) tile->onLogicUpdate(kFrame);
            ASSERT_GE(tile->stepsDone(), 1);
        }
        EXPECT_EQ(cell(0, 0)->status, ItemStatusBirdFired);
        TearDown();
    }
}

// A cell with no piece under a cover (a crystal bottle, a lock, a chest)
// takes no falling piece; a fall or a slide worked out into it would never
// be made, and the piece would wait "falling" on for good.
TEST_F(SoakRegressionTest, NoPieceFallsIntoACoveredCellWithoutAPiece) {
    for (int cover : {CrystalBottle, Locker, Chest}) {
        SCOPED_TRACE(cover);
        SetUp();
        board({"1:1 1:2", std::string("-+") + std::to_string(cover) + " 1:3", "1:4 1:5"});
        ASSERT_FALSE(cell(1, 0)->empty());
        EXPECT_FALSE(FallingItemLogic::will(logic.get(), at(0, 0), at(1, 0)));
        for (int frame = 0; frame < 30; ++frame) {
            FallingItemLogic::update(logic.get());
            FallingItemLogic::run(logic.get());
        }
        EXPECT_EQ(cell(0, 0)->status, ItemStatusIdle);
        EXPECT_TRUE(cell(1, 0)->reservedFor.isnpos());
        TearDown();
    }
}

// The turn machine end to end: one scripted swap, then the standing checks.
class SoakRegressionPlayTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }

    static soak::PlayResult playSwap(const Level& level, const IntCoord& a, const IntCoord& b) {
        soak::PlayOptions options;
        options.boosterPercent = 0;
        options.randomSwapPercent = 0;
        options.script = {{a, b}};
        return soak::play(level, "regression", 5, options);
    }
};

// A wrap swapped with a line sets off six lines around the first cell; both
// pieces of the pair are used up and neither may stay on the board.
TEST_F(SoakRegressionPlayTest, AWrapAndLinePairLeavesNeitherSpecialBehind) {
    const Level level = testsupport::LevelBuilder(950)
                            .board({"1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 56:4 54:5 1", "1 1 1 1 1"})
                            .spawnersOnTop()
                            .colours(4)
                            .moves(2)
                            .seed(3)
                            .target("1_1", 50)
                            .load();
    ASSERT_EQ(level.error, "");
    for (bool fromWrap : {true, false}) {
        SCOPED_TRACE(fromWrap ? "wrap dragged" : "line dragged");
        const soak::PlayResult r = fromWrap ? playSwap(level, at(3, 2), at(3, 3)) : playSwap(level, at(3, 3), at(3, 2));
        EXPECT_TRUE(r.ok) << r.failure;
    }
    // The lines break the fences under the pair first: the other piece must
    // not slip down the opened way before a line reaches it.
    const Level fenced = testsupport::LevelBuilder(952)
                             .board({"1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 56+180:2 55+180:3 1",
                                     "1 1 37+200 37+201 1+190", "1 1 1 1 1"})
                             .spawnersOnTop()
                             .colours(4)
                             .moves(2)
                             .seed(3)
                             .target("1_1", 50)
                             .load();
    ASSERT_EQ(fenced.error, "");
    for (bool fromWrap : {true, false}) {
        SCOPED_TRACE(fromWrap ? "fenced, wrap dragged" : "fenced, line dragged");
        const soak::PlayResult r =
            fromWrap ? playSwap(fenced, at(3, 2), at(3, 3)) : playSwap(fenced, at(3, 3), at(3, 2));
        EXPECT_TRUE(r.ok) << r.failure;
    }
}

// A line across the view's lower edge is not a match while half of it is out
// of view; once the board scrolls it into view it must go like any other.
TEST_F(SoakRegressionPlayTest, ABoardScrollMatchesTheLinesItBringsIntoView) {
    std::vector<std::string> rows(12, "1 1 1 1 1 1 1 1 1");
    rows[7] = "1:1 1 1 1 1 1 1 1 1";
    rows[8] = "1:1 1 1 1 1 1 1 1 1";
    rows[9] = "1+10:1 1+10 1+10 1+10 1+10 1+10 1+10 1+10 1+10";
    const Level level = testsupport::LevelBuilder(951)
                            .board(rows)
                            .spawnersOnTop()
                            .colours(4)
                            .moves(2)
                            .seed(3)
                            .target("1_2", 50)
                            .load();
    ASSERT_EQ(level.error, "");
    soak::PlayOptions options;
    options.boosterPercent = 0;
    options.randomSwapPercent = 0;
    const soak::PlayResult r = soak::play(level, "scroll", 5, options);
    EXPECT_TRUE(r.ok) << r.failure;
}

} // namespace
