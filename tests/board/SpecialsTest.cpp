/*
 * Covers how special pieces go off, alone, in pairs and in the bonus, by laying out small boards
 * by hand and reading back cell statuses, score, target counts and queued actions. Setting off a
 * piece queues a plan; a tile then plays that plan frame by frame and moves its phase on. Where no
 * tile is used, the test plays its part by setting state and phase itself and calling
 * DestructionPlanLogic. A plan whose phase is over leaves the queue only at a further call into
 * that logic, so many tests end with one. Tests that loop over cases call SetUp again to give each
 * case a fresh board.
 */
#include "board/rules/BombItemLogic.h"
#include "board/rules/SpecialMatchLogic.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/DestructionPlanLogic.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileButterfly.h"
#include "boardview/tiles/TileMissile.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "eng/Ref.h"
#include "support/BoardFixture.h"

namespace {

using Action = GameBoardActionDataSet;
using testsupport::at;
using testsupport::kFrame;
using testsupport::planRequest;
using testsupport::runTile;

// A hand-made board, so the pieces are exactly the ones a case names (cells
// as testsupport::makeCell reads them: 54, 55, 56 line, column and wrap, 57 a
// colour bomb, 23 a butterfly, 14 a coin block of level 2, "+7" a lock, "+31"
// a furball, "+103" a gold floor, "+107" a dandelion).
class SpecialsTest : public testsupport::HandBoardTest {
protected:
    SpecialsTest() : HandBoardTest(77) {}

    // The total of 100 is far above what a case here counts, so no target is met by accident.
    // Names are added to the book, not replaced.
    void targets(std::initializer_list<const char*> names) {
        for (const char* n : names) logic->targetBook.push_back(GameTarget(n, 100));
    }
    // Gives -1 for a target that is not in the book, to tell it from one that is there but has
    // counted nothing.
    int counted(const char* name) {
        const GameTarget* t = logic->targetBook.get(GameTargetBook::lookup(name));
        return t ? t->count : -1;
    }

    // The statuses of the board as rows of digits ('.' for no cell).
    std::vector<std::string> statuses() const {
        // Each digit is the number of the status, which works only while those numbers stay below
        // ten. In the expected strings 0 is idle, 2 is hit and 7 is removed.
        std::vector<std::string> out;
        const GameItemBook::CellPage& page = logic->itemBook.page;
        for (int r = 0; r < page.height(); ++r) {
            std::string row;
            for (int c = 0; c < page.width(); ++c) {
                const GameItemData* x = cell(r, c);
                // none() marks a place without a cell. A cell whose piece is gone has kind None
                // but still prints its status, so a spent colour bomb shows as 0 and not as a dot.
                row += x->none() ? '.' : char('0' + int(x->status));
            }
            out.push_back(row);
        }
        return out;
    }
};

// ---- setting off ----

TEST_F(SpecialsTest, SettingOffACellQueuesThePlanOfItsKind) {
    struct Case {
        const char* cell;
        int32_t result;
        int32_t plan;
        float scale;
        int32_t budget;
        const char* counted;
    };
    // A plan of 0 means that nothing may be queued, and the rest of the row is then ignored. The
    // battery answers with its kind but queues no plan; the plain piece answers 0. A column line
    // counts towards target 54 just like a row line. A null target only means that no count is
    // checked.
    const Case cases[] = {
        {"54:2", Missile, BoardActionRowLine, 1.5f, Action::UNLIMITED_BUDGET, "54"},
        {"55:2", MissileColumn, BoardActionColumnLine, 1.5f, Action::UNLIMITED_BUDGET, "54"},
        {"56:2", Wrap, BoardActionWrap, 2.0f, Action::UNLIMITED_BUDGET, "56"},
        {"57", Bird, BoardActionColorSpread, 2.5f, Action::UNLIMITED_BUDGET, "57"},
        {"23:3", Butterfly, BoardActionButterflyFlight, 2.5f, 3000, nullptr},
        {"85", Battery, 0, 0.f, 0, nullptr},
        {"1:2", 0, 0, 0.f, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cell);
        // The framework has called this once already; calling it again keeps plans and counts of
        // one case out of the next.
        SetUp();
        board({k.cell});
        targets({"54", "56", "57"});
        // A scale of 0 asks for the kind's own value: 1.5 for a line, 2 for a wrap, 2.5 for a
        // colour bomb or butterfly.
        EXPECT_EQ(BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f), k.result);
        const std::vector<Action*> queued = plans();
        ASSERT_EQ(queued.size(), k.plan ? 1u : 0u);
        if (!k.plan) continue;
        EXPECT_EQ(queued[0]->type, k.plan);
        EXPECT_FLOAT_EQ(queued[0]->scoreScale, k.scale);
        EXPECT_EQ(queued[0]->budget, k.budget);
        if (k.counted) {
            EXPECT_EQ(counted(k.counted), 1);
        }
        // This mark is what stops a second firing: the repeated call below answers 0 and the queue
        // still holds one plan.
        EXPECT_TRUE(cell(0, 0)->specialHit);
        // Set off once: a second time does nothing.
        EXPECT_EQ(BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f), 0);
        EXPECT_EQ(plans().size(), 1u);
    }
}

TEST_F(SpecialsTest, AUsedUpSpecialScoresOnceAndAPlacedOneLeavesTheCellAlone) {
    board({"54:2 56:3 1:4"});
    // In this mode the piece itself is spent: it scores 200 for a line and is marked as removed.
    BombItemLogic::bombItemToChange(logic.get(), at(0, 0), Missile, BombItemLogic::kModeUsedUp, 0.f, false, 0);
    EXPECT_EQ(logic->score, 200);
    EXPECT_TRUE(cell(0, 0)->specialRemoved);
    // A placed line over a plain piece: no score, the cell keeps its state.
    BombItemLogic::bombItemToChange(logic.get(), at(0, 2), Missile, BombItemLogic::kModePlaced, 3.5f, true, 3);
    EXPECT_EQ(logic->score, 200);
    EXPECT_FALSE(cell(0, 2)->specialHit);
    // Plans are added at the end, so the newest is at the back. It carries the values passed in:
    // the scale of 3.5 as given, and 3 as the gold floor mode. noPiece is set since the line has
    // no piece of its own on the board.
    Action* placed = plans().back();
    EXPECT_EQ(placed->noPiece, 1);
    EXPECT_EQ(placed->goldFloorMode, 3);
    EXPECT_FLOAT_EQ(placed->scoreScale, 3.5f);
    // Off the visible board nothing happens.
    EXPECT_EQ(BombItemLogic::bombItemToChange(logic.get(), at(0, 9), Wrap, 1, 1.f, false, 0), 0);
    // A negative scale falls back to the kind's own value as 0 does, so -4 ends up as the wrap's
    // 2.
    EXPECT_EQ(BombItemLogic::bombItemToChange(logic.get(), at(0, 1), Wrap, 1, -4.f, false, 0), Wrap);
    EXPECT_FLOAT_EQ(plans().back()->scoreScale, 2.0f);
}

TEST_F(SpecialsTest, AGoldFloorClaimOnTheCellMakesBothMissilesLayGold) {
    board({"54:2"});
    // The claim is turned into mode 3 on the plan and then taken off the cell, so it serves one
    // firing only.
    cell(0, 0)->claimedBy.insert(GoldFloor);
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, -1.f);
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans()[0]->goldFloorMode, 3);
    EXPECT_EQ(cell(0, 0)->claimedBy.count(GoldFloor), 0u);
}

// ---- one blast ----

TEST_F(SpecialsTest, OneBlastOnOneCell) {
    struct Case {
        const char* name;
        const char* cell;
        float scale;
        bool landedOnly;
        bool noScore;
        int32_t result;
        GameItemStatusType status;
        int32_t score;
    };
    // The score is the piece's value times the whole part of the scale: 10 x 1 for 1.5, 10 x 4 for
    // 4, and nothing for 0.5. The result is 0 if the blast has no effect, 1 if it covers the cell
    // and 2 if it also stops a missile. A special is hit without scoring here, and the crown
    // answers 1 though it stays idle.
    const Case cases[] = {
        {"line scale 1.5 counts as 1", "1:2", 1.5f, false, false, 1, ItemStatusHit, 10},
        {"two wraps' scale 4", "1:2", 4.f, false, false, 1, ItemStatusHit, 40},
        {"scale 0.5 scores nothing", "1:2", 0.5f, false, false, 1, ItemStatusHit, 0},
        {"no score", "1:2", 4.f, false, true, 1, ItemStatusHit, 0},
        {"crown stays", "291", 1.f, false, false, 1, ItemStatusIdle, 0},
        {"coin with levels stops a missile", "14", 1.f, false, false, 2, ItemStatusHit, 100},
        {"locked piece", "1:2+7", 1.f, false, false, 0, ItemStatusIdle, 0},
        {"a special scores its own way", "55:2", 1.f, false, false, 1, ItemStatusHit, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board({k.cell});
        EXPECT_EQ(BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), k.landedOnly, k.scale, false, k.noScore),
                  k.result);
        EXPECT_EQ(cell(0, 0)->status, k.status);
        EXPECT_EQ(logic->score, k.score);
    }
}

TEST_F(SpecialsTest, ABlastCatchesAPieceOnItsWayOutInTheCellBelow) {
    board({"1:2", "1:3", "1:4"});
    GameItemData* top = cell(0, 0);
    GameItemData* below = cell(1, 0);
    // No falling step runs in this test, so the two moving pieces are set up by hand. fallFrom
    // ties the lower piece to the cell it is still leaving, and that is how a blast on the upper
    // cell finds it.
    top->status = ItemStatusFalling;
    top->resting = false;
    below->status = ItemStatusFalling;
    below->resting = false;
    below->fallFrom = at(0, 0);
    // Only blasts that reach moving pieces look below.
    EXPECT_EQ(BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), false, 1.f, false, false), 1);
    // With the third argument false, the call answers 1 yet leaves both pieces falling. With true,
    // it hits the piece that came from this cell and still spares the one moving in.
    EXPECT_EQ(below->status, ItemStatusFalling);
    BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), true, 1.f, false, false);
    EXPECT_EQ(below->status, ItemStatusHit);
    EXPECT_EQ(top->status, ItemStatusFalling);
    // Forced, the moving piece itself goes.
    BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), true, 1.f, true, false);
    EXPECT_EQ(top->status, ItemStatusHit);
}

TEST_F(SpecialsTest, ABlastOnAColourBombTellsTheScreenAtTheNextWait) {
    board({"57 1:2"});
    std::vector<int32_t> kinds;
    // Gathers the kind of each piece reported, so the test can tell which of the two blasts
    // reached the screen.
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BOMB, [&](GameBoardEvent* e) {
        for (auto& item : e->items) kinds.push_back(item.first);
    });
    BombItemLogic::tryCoverByBomb(logic.get(), at(0, 0), false, 1.f, false, false);
    BombItemLogic::tryCoverByBomb(logic.get(), at(0, 1), false, 1.f, false, false);
    EXPECT_EQ(cell(0, 0)->status, ItemStatusHit);
    // Two blasts leave one callback, since only the colour bomb is reported. The event is not sent
    // until that callback runs, which the test does by hand.
    ASSERT_EQ(logic->waitingCallbacks.size(), 1u);
    EXPECT_TRUE(kinds.empty());
    logic->waitingCallbacks[0]();
    EXPECT_EQ(kinds, std::vector<int32_t>{Bird});
    // The handler writes to a local of this test, so it must not stay registered once the test is
    // over.
    GameBoardEvent::cancel(GameBoardEvent::EVENT_ITEM_BOMB);
}

// ---- line area ----

TEST_F(SpecialsTest, ALineHitsItsRowOrColumnOneCellFurtherEachStep) {
    // Each row is the one above shifted by one, so no two neighbours share a colour and a changed
    // status can only come from the line.
    const std::vector<std::string> rows = {"1:1 1:2 1:3 1:4 1:5", "1:2 1:3 1:4 1:5 1:1", "1:3 1:4 54:5 1:1 1:2",
                                           "1:4 1:5 1:1 1:2 1:3", "1:5 1:1 1:2 1:3 1:4"};
    for (TileConst kind : {Missile, MissileColumn}) {
        SCOPED_TRACE(kind);
        SetUp();
        board(rows);
        // The centre is laid as a row line in both rounds; this turns it into a column line for
        // the second. BombItem goes by this field, as its result shows.
        cell(2, 2)->special = kind == Missile ? AnimalRowLine : AnimalColumnLine;
        ASSERT_EQ(BombItemLogic::BombItem(logic.get(), at(2, 2), 1, 0.f), kind);
        Action* plan = plans()[0];
        eng::RefPtr<TileMissile> tile(TileMissile::create(kind, AnimalColor5));
        tile->broken(planRequest(logic.get(), plan, kind));
        auto line = [&](int r, int c) { return kind == Missile ? r == 2 : c == 2; };
        // Step 0 hits the centre, step 1 the cells next to it on the line, and step 2 the ends of
        // the five cells. The whole board is checked after each step, so a hit that comes early or
        // off the line fails too.
        for (int step = 0; step <= 2; ++step) {
            while (tile->stepsDone() <= step) tile->onLogicUpdate(kFrame);
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 5; ++c) {
                    // On the line itself this sum is simply the distance from the centre, as one
                    // of the two terms is 0.
                    const int reach = std::abs(r - 2) + std::abs(c - 2);
                    const bool hit = line(r, c) && reach <= step;
                    EXPECT_EQ(cell(r, c)->status, hit ? ItemStatusHit : ItemStatusIdle) << r << "," << c;
                }
            }
        }
        // After the last step the tile still needs some frames to leave the board and close its
        // plan.
        runTile(tile.get(), 60);
        EXPECT_FALSE(tile->isPlaying());
        EXPECT_EQ(plan->state, ActionStateFinished);
        // Scale 1.5 counts as 1: four plain pieces at 10 each, the special's own 200.
        EXPECT_EQ(logic->score, 240);
    }
}

TEST_F(SpecialsTest, AMissileStopsAtTheEdgeAndAtACoinBlockWithLevels) {
    board({"54:1 1:2 1:3 14 1:4 1:5"});
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    eng::RefPtr<TileMissile> tile(TileMissile::create(Missile, AnimalColor1));
    tile->broken(planRequest(logic.get(), plan, Missile));
    while (tile->stepsDone() < 2) tile->onLogicUpdate(kFrame);
    // Missile 0 heads for the left edge, where the piece already stands, so it has stopped after
    // two steps. Missile 1 heads right and still has cells to cross.
    EXPECT_TRUE(tile->missileStopped(0));
    EXPECT_FALSE(tile->missileStopped(1));
    runTile(tile.get(), 120);
    EXPECT_TRUE(tile->missileStopped(1));
    // Columns 0 to 3 are hit and 4 and 5 stay idle: the coin block takes the hit and lets nothing
    // through. This is the answer 2 of tryCoverByBomb at work.
    EXPECT_EQ(statuses(), std::vector<std::string>{"222200"});
    EXPECT_EQ(plan->state, ActionStateFinished);
}

TEST_F(SpecialsTest, AMissileWhosePlanVanishedStopsWithoutTouchingTheBoard) {
    board({"54:1 1:2 1:3"});
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    eng::RefPtr<TileMissile> tile(TileMissile::create(Missile, AnimalColor1));
    tile->broken(planRequest(logic.get(), plan, Missile));
    // Takes the plan away under the running tile, which must notice this by itself. The plan
    // pointer is not used again from here on.
    logic->actionArray.clear();
    tile->onLogicUpdate(kFrame);
    EXPECT_FALSE(tile->isPlaying());
    // Even the centre stays idle, since the plan is looked up before the first step is taken.
    EXPECT_EQ(statuses(), std::vector<std::string>{"000"});
}

// ---- wrap area ----

TEST_F(SpecialsTest, AWrapHitsItsSquareOrALampsDiamondOnItsBurst) {
    const std::vector<std::string> rows = {"1:1 1:2 1:3 1:4 1:5", "1:2 1:3 1:4 1:5 1:1", "1:3 1:4 X 1:1 1:2",
                                           "1:4 1:5 1:1 1:2 1:3", "1:5 1:1 1:2 1:3 1:4"};
    struct Case {
        const char* centre;
        std::vector<std::string> hit;
    };
    // The wrap covers the square of nine cells around it, its own included. The lamp covers the
    // twelve cells at most two steps away, counted along rows and columns, but not itself.
    const Case cases[] = {
        {"56:5", {"00000", "02220", "02220", "02220", "00000"}},
        // The lamp stays for its own rules; the blast reaches two cells out.
        {"81:5", {"00200", "02220", "22022", "02220", "00200"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.centre);
        SetUp();
        std::vector<std::string> b = rows;
        // X is a placeholder in the middle row, swapped for the piece of this case before the
        // board is read.
        b[2].replace(b[2].find('X'), 1, k.centre);
        board(b);
        BombItemLogic::_BombItemWrap(logic.get(), at(2, 2), 1, 0.f, false, 0);
        Action* plan = plans()[0];
        // No tile plays this plan, so the test marks it as running. The first call, with no phase
        // set, must leave the board as it is.
        plan->state = ActionStateRunning;
        DestructionPlanLogic::runLogicAction(logic.get(), plan);
        EXPECT_EQ(statuses(), std::vector<std::string>(5, "00000"));
        // This phase makes the burst happen. The logic empties the phase again, so one request
        // gives one burst.
        plan->phase = Action::PHASE_STEP;
        DestructionPlanLogic::runLogicAction(logic.get(), plan);
        EXPECT_TRUE(plan->phase.empty());
        EXPECT_EQ(statuses(), k.hit);
        // The last phase takes the plan off the queue, so plan must not be used after this call.
        plan->phase = Action::PHASE_OVER;
        DestructionPlanLogic::runLogicAction(logic.get(), plan);
        EXPECT_TRUE(plans().empty());
    }
}

// ---- colour bomb ----

TEST_F(SpecialsTest, AColourBombTakesEveryPieceOfTheCommonestColour) {
    // Colour 3 stands on four cells, colours 1 and 2 on two each. The fourth piece of colour 3 is
    // locked, which shows the difference between being aimed at and being taken.
    board({"57 1:3 1:1", "1:3 1:2 1:3", "1:2 1:1 1:3+7"});
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    eng::RefPtr<TileBird> tile(TileBird::create(AnimalColorNone));
    tile->broken(planRequest(logic.get(), plan, plan->kind));
    // The colour is chosen on the first update, not when the plan is queued, so one frame has to
    // pass before the targets can be read.
    tile->onLogicUpdate(kFrame);
    EXPECT_EQ(plan->color, AnimalColor3);
    // The locked piece is aimed at but cannot be taken.
    EXPECT_EQ(tile->targets(), (std::vector<IntCoord>{at(0, 1), at(1, 0), at(1, 2), at(2, 2)}));
    runTile(tile.get(), 200);
    EXPECT_FALSE(tile->isPlaying());
    // The three free pieces are removed. The locked one keeps status 0, as the hit uses up its
    // lock and not the piece.
    EXPECT_EQ(statuses(), (std::vector<std::string>{"070", "707", "000"}));
    const std::vector<Action*> taken = actions(ActionListDestroy, BoardActionBirdHit);
    ASSERT_EQ(taken.size(), 3u);
    // Each removal action carries the bomb's cell and the colour along with its own cell.
    for (Action* a : taken) {
        EXPECT_EQ(a->coord2, at(0, 0));
        EXPECT_EQ(a->param, AnimalColor3);
        EXPECT_EQ(a->phase, "kAnimal");
    }
    EXPECT_EQ(cell(0, 0)->kind, None);
    // 300 for the bomb, int(2.5 x 10) for each piece, int(2.5 x 100) for the lock it breaks.
    EXPECT_EQ(logic->score, 300 + 3 * 25 + 250);
    EXPECT_EQ(plan->phase, Action::PHASE_OVER);
    EXPECT_EQ(plan->state, ActionStateFinished);
}

TEST_F(SpecialsTest, AColourBombWithoutItsColourOnTheBoardStillScoresItself) {
    // A colour bomb, a hole and a coin block: nothing here has a colour to collect. The tile must
    // still finish instead of waiting for targets.
    board({"57 - 14"});
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    eng::RefPtr<TileBird> tile(TileBird::create(AnimalColorNone));
    tile->broken(planRequest(logic.get(), plan, plan->kind));
    runTile(tile.get(), 100);
    EXPECT_FALSE(tile->isPlaying());
    EXPECT_TRUE(tile->targets().empty());
    EXPECT_EQ(logic->score, 300);
    EXPECT_TRUE(actions(ActionListDestroy).empty());
}

TEST_F(SpecialsTest, AColourBombWithALineTurnsItsColourIntoLinesThatGoOff) {
    // The partner is of colour 4, and so are four more pieces. Two of them are plain and free, one
    // is locked and one is a butterfly, so just the two plain ones may change.
    board({"57 54:4 1:4", "1:4 1:2 1:4+7", "23:4 1:1 1:2"});
    SpecialMatchLogic::birdAndLine(logic.get(), {at(0, 0), at(0, 1)});
    Action* plan = plans()[0];
    ASSERT_EQ(plan->type, BoardActionBirdLine);
    // Queuing leaves the plan unstarted; the test sets it running before the tile takes over.
    plan->state = ActionStateRunning;
    eng::RefPtr<TileBird> tile(TileBird::create(AnimalColorNone));
    tile->broken(planRequest(logic.get(), plan, plan->kind));
    runTile(tile.get(), 300);
    ASSERT_FALSE(tile->isPlaying());
    // The plain pieces became lines; the butterfly and the locked piece stayed.
    for (IntCoord c : {at(0, 2), at(1, 0)}) {
        // Either direction will do, since the test does not fix which one a piece gets. The hit
        // status in the next check shows that the new line has gone off as well.
        EXPECT_TRUE(logic->getCell(c)->special == AnimalRowLine || logic->getCell(c)->special == AnimalColumnLine);
        EXPECT_EQ(logic->getCell(c)->status, ItemStatusHit);
    }
    EXPECT_EQ(cell(1, 2)->special, AnimalColorNone);
    EXPECT_TRUE(cell(2, 0)->is(Butterfly));
    EXPECT_EQ(plan->phase, Action::PHASE_OVER);
    // The tile only marks the plan as over; this call is what removes it.
    DestructionPlanLogic::runLogicAction(logic.get(), plan);
    EXPECT_TRUE(plans().empty());
}

TEST_F(SpecialsTest, AColourBombHitOnOneCell) {
    struct Case {
        const char* name;
        const char* cell;
        GameItemStatusType before;
        GameItemStatusType after;
        int32_t score;
        size_t taken;
    };
    // With scale 4 a plain piece gives 10 x 4 and a crystal 100 x 4. Only a resting plain piece is
    // removed through a queued action; one still moving in is just hit. A line scores nothing at
    // this point as it goes off by itself, and a removed or locked piece is left alone.
    const Case cases[] = {
        {"plain piece", "1:2", ItemStatusIdle, ItemStatusRemoved, 40, 1},
        {"line goes off in its turn", "54:2", ItemStatusIdle, ItemStatusHit, 0, 0},
        {"crystal", "34:2", ItemStatusDamaged, ItemStatusHit, 400, 0},
        {"moving in", "1:2", ItemStatusFalling, ItemStatusHit, 40, 0},
        {"already removed", "1:2", ItemStatusRemoved, ItemStatusRemoved, 0, 0},
        {"locked", "1:2+7", ItemStatusIdle, ItemStatusIdle, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board({std::string(k.cell) + " 57"});
        cell(0, 0)->status = k.before;
        // The pair names the cell to hit first and the bomb's own cell second.
        BombItemLogic::tryCoverByBird(logic.get(), {at(0, 0), at(0, 1)}, 4.f);
        EXPECT_EQ(cell(0, 0)->status, k.after);
        EXPECT_EQ(logic->score, k.score);
        EXPECT_EQ(actions(ActionListDestroy, BoardActionBirdHit).size(), k.taken);
    }
}

// ---- two colour bombs ----

class SpecialsWaveTest : public SpecialsTest {
protected:
    // Queues the plan for two colour bombs side by side and starts the tile on it without running
    // a frame, so a test can look at the board before the wave.
    void startWave() {
        board({"57 57 1:2", "1:3 1:4 1:5", "1:1 1:2 1:3"});
        SpecialMatchLogic::birdAndBird(logic.get(), {at(0, 0), at(0, 1)});
        plan = plans()[0];
        plan->state = ActionStateRunning;
        tile = TileBird::create(AnimalColorNone);
        tile->broken(planRequest(logic.get(), plan, Bird));
    }
    void untilBoom() {
        // Stops at the first queued removal and gives up after 100 frames; the caller checks which
        // of the two happened.
        for (int i = 0; i < 100 && actions(ActionListDestroy).empty(); ++i) tile->onLogicUpdate(kFrame);
    }

    // Borrowed from the logic's queue, so it is no longer usable once the queue has dropped the
    // plan.
    Action* plan = nullptr;
    eng::RefPtr<TileBird> tile;
};

TEST_F(SpecialsWaveTest, TwoColourBombsSendOneWaveStepToEveryCellAndHoldFallingBack) {
    startWave();
    // Falling is held from the start, before any step of the wave is out.
    EXPECT_TRUE(logic->fallingPaused);
    untilBoom();
    const std::vector<Action*> wave = actions(ActionListDestroy, BoardActionBirdSpreadStep);
    ASSERT_EQ(wave.size(), 9u);
    for (Action* a : wave) {
        // The budget grows with the distance from the first bomb: 0 for its own cell, 5 for the
        // next and 5 x 4 = 20 for the far corner at row 2, column 2.
        EXPECT_EQ(a->budget, 5 * a->coord1.distance_manhattan(at(0, 0)));
        EXPECT_FLOAT_EQ(a->scoreScale, 5.f);
    }
    EXPECT_EQ(logic->score, 5000);
    EXPECT_EQ(cell(0, 0)->kind, None);
    EXPECT_EQ(cell(0, 1)->kind, None);
    // Still paused while a step is out; the plan stays for the whole wave.
    logic->actionArray.erase(wave[0]);
    tile->onLogicUpdate(kFrame);
    EXPECT_TRUE(logic->fallingPaused);
    EXPECT_NE(plan->phase, Action::PHASE_OVER);
    // A step erased without its callback has left the wave all the same.
    for (size_t i = 1; i < wave.size(); ++i) {
        if (i % 2) wave[i]->runCallback();
        logic->actionArray.erase(wave[i]);
    }
    // The end is noticed in the tile's update, so the pause lasts until this frame even though the
    // queue is already empty.
    tile->onLogicUpdate(kFrame);
    EXPECT_FALSE(logic->fallingPaused);
    EXPECT_FALSE(tile->isPlaying());
    EXPECT_EQ(plan->phase, Action::PHASE_OVER);
    DestructionPlanLogic::update(logic.get());
    EXPECT_TRUE(plans().empty());
}

TEST_F(SpecialsWaveTest, AResetBoardDoesNotStayPaused) {
    startWave();
    untilBoom();
    ASSERT_TRUE(logic->fallingPaused);
    // Drops the plan together with its steps, so nothing is left that could lift the pause through
    // a callback. The update after it has to do so.
    logic->actionArray.clear();
    DestructionPlanLogic::update(logic.get());
    EXPECT_FALSE(logic->fallingPaused);
    // The view learns it from the vanished plan and lets go.
    tile->onLogicUpdate(kFrame);
    EXPECT_FALSE(tile->isPlaying());

    // Set without any plan behind it: a reset lifts the pause even then.
    logic->fallingPaused = true;
    DestructionPlanLogic::resetPlans(logic.get());
    EXPECT_FALSE(logic->fallingPaused);
}

TEST_F(SpecialsTest, OneStepOfTheTwoColourBombWave) {
    struct Case {
        const char* name;
        const char* cell;
        GameItemStatusType before;
        int32_t type;
        int32_t score;
        GameItemStatusType after;
    };
    // Scale 2 doubles the values: 10 becomes 20 for a plain piece and 100 becomes 200 for a
    // crystal or a coin block's last level. A coin block of level 2 loses a level and scores
    // nothing yet. A piece stays idle while its action is queued; a cell that was already hit gets
    // no action at all.
    const Case cases[] = {
        {"plain piece", "1:2", ItemStatusIdle, BoardActionBirdBirdSpreadStep, 20, ItemStatusIdle},
        {"crystal", "34:1", ItemStatusIdle, BoardActionBirdBirdSpreadStep, 200, ItemStatusIdle},
        {"coin of level 2", "14", ItemStatusIdle, BoardActionElementBreak, 0, ItemStatusIdle},
        {"coin of level 1", "13", ItemStatusIdle, BoardActionElementBreak, 200, ItemStatusRemoved},
        {"dandelion grows", "1:2+107", ItemStatusIdle, BoardActionDandelionHit, 400, ItemStatusIdle},
        {"already hit", "1:2", ItemStatusHit, 0, 0, ItemStatusHit},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board({k.cell});
        cell(0, 0)->status = k.before;
        BombItemLogic::tryCoverByBirdBird(logic.get(), 0, 0, 2.f, false);
        const std::vector<Action*> queued = actions(ActionListDestroy);
        ASSERT_EQ(queued.size(), k.type ? 1u : 0u);
        if (k.type) {
            EXPECT_EQ(queued[0]->type, k.type);
        }
        EXPECT_EQ(logic->score, k.score);
        EXPECT_EQ(cell(0, 0)->status, k.after);
        // The cell carries a swap effect exactly when an action was queued for it.
        EXPECT_EQ(cell(0, 0)->swapEffects.isnone(), k.type == 0);
    }
}

// ---- pairs ----

struct PlanShape {
    int32_t type;
    IntCoord first;
    // NPOS where the plan has one cell only, as with a single line.
    IntCoord second;
    float scale;
    int32_t budget;
    const char* phase;
    int32_t kind;
    int32_t param;
};

TEST_F(SpecialsTest, EachPairQueuesItsPlansAndCountsItsTargets) {
    using Fn = std::function<void(GameBoardLogic*, const SpecialMatchLogic::Pair&)>;
    const int32_t kUnlimited = Action::UNLIMITED_BUDGET;
    struct Case {
        const char* name;
        std::string row;
        Fn fn;
        std::vector<PlanShape> plans;
        std::map<std::string, int> counts;
        int32_t score;
    };
    // The two cells sit in the middle row, with a row on either side and a column to the left of
    // the first, so the three rows and three columns of a wrap with a line all fit on the board.
    const IntCoord a = at(1, 1);
    const IntCoord b = at(1, 2);
    // Plans are compared by index, so their order counts: a wrap with a line gives its rows from 2
    // up to 0, then its columns from left to right. A score of 0 for two colour bombs is no slip,
    // as their 5000 points come only when the tile plays the wave.
    const std::vector<Case> cases = {
        {"two colour bombs", "57 57", SpecialMatchLogic::birdAndBird,
         {{BoardActionBirdBird, a, b, 5.f, kUnlimited, "", 0, 0}}, {{"10016", 1}, {"57", 2}}, 0},
        {"colour bomb and wrap", "57 56:4", SpecialMatchLogic::birdAndWrap,
         {{BoardActionBirdWrap, a, b, 4.5f, 3000, "Pass", Wrap, Wrap}}, {{"10015", 1}, {"57", 1}, {"56", 1}}, 0},
        {"colour bomb and line", "57 55:4", SpecialMatchLogic::birdAndLine,
         {{BoardActionBirdLine, a, b, 4.f, kUnlimited, "", Missile, 0}}, {{"10014", 1}, {"57", 1}, {"54", 1}}, 0},
        {"colour bomb and piece", "57 1:4", SpecialMatchLogic::birdAndColor,
         {{BoardActionColorSpread, a, b, 2.5f, kUnlimited, "", Animal, 0}}, {}, 0},
        {"colour bomb and butterfly", "57 23:4", SpecialMatchLogic::birdAndButterfly,
         {{BoardActionBirdButterfly, a, b, 4.5f, kUnlimited, "", Butterfly, 0}}, {}, 0},
        {"two lines", "54:4 55:4", SpecialMatchLogic::lineAndLine,
         {{BoardActionRowLine, b, IntCoord::NPOS, 3.f, kUnlimited, "", 0, 0},
          {BoardActionColumnLine, b, IntCoord::NPOS, 3.f, kUnlimited, "", 0, 0}},
         {{"10011", 1}, {"54", 2}}, 500},
        {"wrap and line", "56:4 54:4", SpecialMatchLogic::wrapAndLine,
         {{BoardActionRowLine, at(2, 1), IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0},
          {BoardActionRowLine, a, IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0},
          {BoardActionRowLine, at(0, 1), IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0},
          {BoardActionColumnLine, at(1, 0), IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0},
          {BoardActionColumnLine, a, IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0},
          {BoardActionColumnLine, b, IntCoord::NPOS, 3.5f, kUnlimited, "", 0, 0}},
         // Every placed line counts itself, and the pair counts two more.
         {{"10012", 1}, {"54", 8}, {"56", 2}}, 1000},
        {"two wraps", "56:4 56:2", SpecialMatchLogic::wrapAndWrap,
         {{BoardActionWrapWrap, a, b, 0.f, 20, "", 0, 0}}, {{"10013", 1}, {"56", 2}}, 1500},
        {"line and butterfly", "23:4 55:2",
         [](GameBoardLogic* l, const SpecialMatchLogic::Pair& p) {
             // The direction is passed in by the caller: the partner is a column line, and the
             // plan keeps that in param.
             SpecialMatchLogic::lineAndButterfly(l, p, MissileColumn);
         },
         {{BoardActionLineButterfly, a, b, 4.f, 10000, "Pass", 0, MissileColumn}}, {}, 0},
        {"wrap and butterfly", "23:4 56:2", SpecialMatchLogic::wrapAndButterfly,
         {{BoardActionWrapButterfly, a, b, 4.f, 10000, "Pass", 0, Wrap}}, {}, 0},
        {"two butterflies", "23:4 23:2", SpecialMatchLogic::butterflyAndButterfly,
         {{BoardActionButterflyButterfly, a, b, 1.f, 10000, "Pass", 0, 0}}, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board({"1:1 1:2 1:3 1:5", "1:2 " + k.row + " 1:1", "1:3 1:5 1:1 1:2"});
        targets({"54", "56", "57", "10011", "10012", "10013", "10014", "10015", "10016"});
        k.fn(logic.get(), {a, b});
        const std::vector<Action*> queued = plans();
        // Has to stop the test on a mismatch, as the loop below indexes the expected plans by the
        // queued ones.
        ASSERT_EQ(queued.size(), k.plans.size());
        for (size_t i = 0; i < queued.size(); ++i) {
            const PlanShape& want = k.plans[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(queued[i]->type, want.type);
            EXPECT_EQ(queued[i]->coord1, want.first);
            EXPECT_EQ(queued[i]->coord2, want.second);
            EXPECT_FLOAT_EQ(queued[i]->scoreScale, want.scale);
            EXPECT_EQ(queued[i]->budget, want.budget);
            EXPECT_EQ(queued[i]->phase, want.phase);
            EXPECT_EQ(queued[i]->kind, want.kind);
            EXPECT_EQ(queued[i]->param, want.param);
        }
        for (const char* name : {"54", "56", "57", "10011", "10012", "10013", "10014", "10015", "10016"}) {
            // A target the case does not list must still be at 0, so a pair that counts too much
            // fails as well.
            auto it = k.counts.find(name);
            EXPECT_EQ(counted(name), it == k.counts.end() ? 0 : it->second) << name;
        }
        EXPECT_EQ(logic->score, k.score);
    }
}

TEST_F(SpecialsTest, PairsTakeTheirColours) {
    // The colour bomb's spread takes the partner's colour.
    board({"57 56:4 1:2"});
    SpecialMatchLogic::birdAndWrap(logic.get(), {at(0, 0), at(0, 1)});
    EXPECT_EQ(plans()[0]->color, AnimalColor4);
    // With a colour bomb partner it takes the commonest colour.
    SetUp();
    // Colour 2 stands on two cells, colours 1 and 3 on one each, so the commonest colour is not in
    // doubt.
    board({"57 57 1:2", "1:2 1:3 1:1"});
    SpecialMatchLogic::birdAndColor(logic.get(), {at(0, 0), at(0, 1)});
    EXPECT_EQ(plans()[0]->color, AnimalColor2);
    EXPECT_EQ(cell(0, 0)->status, ItemStatusBirdFired);

    // Two lines of different colours: the column line keeps its own.
    struct LineCase {
        const char* row;
        AnimalTypeConfig rowColor;
        AnimalTypeConfig columnColor;
    };
    // The row line's plan comes first whichever cell it stands on. In the second case the column
    // line is on the left, so the row takes colour 2 from the right cell and the column takes
    // colour 1 from the left.
    for (const LineCase& k : {LineCase{"54:1 55:2", AnimalColor1, AnimalColor2},
                              LineCase{"55:1 54:2", AnimalColor2, AnimalColor1},
                              LineCase{"54:3 54:3", AnimalColor3, AnimalColor3}}) {
        SCOPED_TRACE(k.row);
        SetUp();
        board({k.row});
        SpecialMatchLogic::lineAndLine(logic.get(), {at(0, 0), at(0, 1)});
        ASSERT_EQ(plans().size(), 2u);
        EXPECT_EQ(plans()[0]->color, k.rowColor);
        EXPECT_EQ(plans()[1]->color, k.columnColor);
        // Both cells are marked, which is what keeps the repeated call below from queuing two more
        // plans.
        EXPECT_TRUE(cell(0, 0)->specialHit);
        EXPECT_TRUE(cell(0, 1)->specialHit);
        // Once set off, the second line does not fire again.
        SpecialMatchLogic::lineAndLine(logic.get(), {at(0, 0), at(0, 1)});
        EXPECT_EQ(plans().size(), 2u);
    }
}

TEST_F(SpecialsTest, ACollisionThatCannotBeQueuedStillRunsItsFollowUp) {
    board({"54:1 56:2"});
    int runs = 0;
    // Column 7 is off this board of two cells, so no plan can be queued. The follow-up then runs
    // at once, or whatever waits for the collision would never go on.
    SpecialMatchLogic::specialSwapBombWithCollide(logic.get(), {at(0, 0), at(0, 7)}, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(plans().empty());
    SpecialMatchLogic::specialSwapBombWithCollide(logic.get(), {at(0, 0), at(0, 1)}, [&] { ++runs; });
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans()[0]->type, BoardActionSpecialCollision);
    // Still 1: with a plan queued, the follow-up waits for the collision instead of running
    // straight away.
    EXPECT_EQ(runs, 1);
}

// ---- butterflies ----

TEST_F(SpecialsTest, AButterflyChoosesItsTarget) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<const char*> targetNames;
        IntCoord expected;
    };
    // The ranking shows in these boards: a piece under an ingredient, then one that a target
    // wants, then coin blocks and locked pieces ahead of plain ones. In the third case the target
    // wants colour 6, which the board lacks, so the coin block is taken. Each board has a single
    // cell that ranks first.
    const std::vector<Case> cases = {
        {"a piece below an ingredient first", {"1:1 8 1:2", "1:3 1:4 1:5"}, {}, at(1, 1)},
        {"the colour a target wants", {"1:1 1:2 1:3", "14 1:4 1:5"}, {"1_4"}, at(1, 1)},
        {"a coin block when no target fits", {"1:1 1:2 1:3", "14 1:4 1:5"}, {"1_6"}, at(1, 0)},
        {"a locked piece before plain ones", {"1:1 1:2+7 1:3"}, {}, at(0, 1)},
        {"never a colour bomb or a battery", {"57 85 1:3"}, {}, at(0, 2)},
        {"no candidate", {"57 85 -"}, {}, IntCoord::NPOS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        board(k.rows);
        for (const char* n : k.targetNames) logic->targetBook.push_back(GameTarget(n, 10));
        GameItemData* found = TileButterfly::findAimItem(logic.get(), 0);
        // A null result is compared as NPOS, so the case without a candidate fits in the same
        // table.
        EXPECT_EQ(found ? found->coord : IntCoord::NPOS, k.expected);
    }
}

TEST_F(SpecialsTest, AButterflySkipsCellsAlreadyAimedAtOrSetOff) {
    board({"1:1 1:2 1:3"});
    // A cell with an aim count already has a flight on its way, and one marked as set off will go
    // by itself. Either would waste the butterfly, so the third cell is left.
    cell(0, 0)->aimCount = 1;
    cell(0, 1)->specialHit = true;
    GameItemData* found = TileButterfly::findAimItem(logic.get(), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->coord, at(0, 2));
}

TEST_F(SpecialsTest, AButterflyWithoutATargetGivesUpAfterBoundedTries) {
    // The only other piece is a colour bomb, which is never a target, so each search comes back
    // empty.
    board({"23:2 57"});
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    plan->state = ActionStateRunning;
    eng::test::LogCapture log;
    eng::RefPtr<TileButterfly> tile(TileButterfly::create(AnimalColor2));
    tile->broken(planRequest(logic.get(), plan, Butterfly));
    // Room for one wait more than the retries allow, at 60 frames a second, plus ten frames to
    // spare. It keeps a butterfly that never gives up from hanging the test.
    const int bound = int((TileButterfly::kMaxRetries + 1) * TileButterfly::kRetrySeconds * 60.f) + 10;
    int frames = 0;
    while (tile->isPlaying() && frames < bound) {
        tile->onLogicUpdate(kFrame);
        ++frames;
    }
    EXPECT_FALSE(tile->isPlaying());
    EXPECT_EQ(tile->retries(), TileButterfly::kMaxRetries);
    // The lower limit shows that the retries are spread over time and not spent at once; two
    // frames are allowed for rounding.
    EXPECT_GE(frames, int(TileButterfly::kMaxRetries * TileButterfly::kRetrySeconds * 60.f) - 2);
    EXPECT_TRUE(log.contains("butterfly found no target"));
    EXPECT_EQ(plan->phase, Action::PHASE_OVER);
    EXPECT_TRUE(plan->coord2.isnpos());
    // A plan without a target cell must still be cleared away in the usual manner.
    DestructionPlanLogic::runLogicAction(logic.get(), plan);
    EXPECT_TRUE(plans().empty());
}

TEST_F(SpecialsTest, AButterflyThatFindsATargetLaterFliesThereAndHitsIt) {
    board({"23:2 1:3"});
    // Already hit, so this piece is no candidate and the butterfly has to wait.
    cell(0, 1)->status = ItemStatusHit;
    BombItemLogic::BombItem(logic.get(), at(0, 0), 1, 0.f);
    Action* plan = plans()[0];
    plan->state = ActionStateRunning;
    eng::RefPtr<TileButterfly> tile(TileButterfly::create(AnimalColor2));
    tile->broken(planRequest(logic.get(), plan, Butterfly));
    for (int i = 0; i < 30; ++i) tile->onLogicUpdate(kFrame);
    // Thirty frames are too few for the first retry to be counted. The cell is freed within that
    // wait, so the count stays at 0 to the end.
    EXPECT_EQ(tile->retries(), 0);
    cell(0, 1)->status = ItemStatusIdle;
    runTile(tile.get(), 400);
    EXPECT_FALSE(tile->isPlaying());
    EXPECT_EQ(tile->retries(), 0);
    EXPECT_EQ(plan->coord2, at(0, 1));
    // The aim is still held after the tile has finished, so no other butterfly picks this cell
    // before the hit. The logic call below makes the hit and releases the aim.
    EXPECT_EQ(cell(0, 1)->aimCount, 1);
    EXPECT_EQ(plan->phase, Action::PHASE_OVER);
    DestructionPlanLogic::runLogicAction(logic.get(), plan);
    EXPECT_EQ(cell(0, 1)->status, ItemStatusHit);
    EXPECT_EQ(cell(0, 1)->aimCount, 0);
    EXPECT_TRUE(plans().empty());
}

// ---- bonus helpers ----

TEST_F(SpecialsTest, TheBonusSetsOffOneWrapOrButterflyThenOneLineThenAllColourBombs) {
    board({"54:1 57 56:2 54:3 57", "1:1 1:2 1:3 55:4+7 1:5"});
    // Five specials in row 0 and the locked line in row 1. The locked one is counted here though
    // it cannot be set off below.
    EXPECT_EQ(BombItemLogic::getNumSpecialBomb(logic.get()), 6);
    // Shows row 0 only, with an x for each piece that has been hit; a change in the string tells
    // what the last call set off.
    auto hit = [&]() {
        std::string s;
        for (int c = 0; c < 5; ++c) s += cell(0, c)->status == ItemStatusHit ? 'x' : '.';
        return s;
    };
    // With false nothing goes off, although six specials are on the board.
    EXPECT_FALSE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), false));
    EXPECT_EQ(hit(), ".....");
    EXPECT_TRUE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
    EXPECT_EQ(hit(), "..x..");
    EXPECT_TRUE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
    EXPECT_EQ(hit(), "x.x..");
    EXPECT_TRUE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
    EXPECT_EQ(hit(), "x.xx.");
    // Both colour bombs go in this one call, after the wrap and the two lines. The next call
    // answers false although the locked line is still there.
    EXPECT_TRUE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
    EXPECT_EQ(hit(), "xxxxx");
    EXPECT_FALSE(BombItemLogic::bonusTime_RandomBombOne(logic.get(), true));
}

TEST_F(SpecialsTest, TheBonusChangeListHoldsFreePlainPiecesAndDrainsAtRandom) {
    board({"1:1 54:2 1:3+7", "1:4 - 1:5"});
    BombItemLogic::initRandomAnimalChangeList(logic.get());
    // The line, the locked piece and the hole are left out, and the cells are listed row by row.
    EXPECT_EQ(logic->bonusChangeList, (std::vector<IntCoord>{at(0, 0), at(1, 0), at(1, 2)}));
    std::set<IntCoord> drawn;
    // Each draw takes its cell off the list. Three draws giving three different cells prove that
    // none comes twice, whatever the random order; the fourth finds the list empty.
    for (int i = 0; i < 3; ++i) drawn.insert(BombItemLogic::getRandomAnimalChangeToLineSpecial(logic.get()));
    EXPECT_EQ(drawn, (std::set<IntCoord>{at(0, 0), at(1, 0), at(1, 2)}));
    EXPECT_TRUE(BombItemLogic::getRandomAnimalChangeToLineSpecial(logic.get()).isnpos());
}

// ---- the action runner's hook shape ----

TEST_F(SpecialsTest, TheCellFormsActAsTheirCoordinateForms) {
    board({"1:1 1:2", "1:3 1:4"});
    // The cell form leaves out the last two arguments, so the blast is not forced and it scores.
    EXPECT_EQ(BombItemLogic::tryCoverByBomb(logic.get(), cell(0, 0), false, 1.f), 1);
    EXPECT_EQ(cell(0, 0)->status, ItemStatusHit);
    // A null cell answers 0 instead of being read. The cast makes it clear that the form taking a
    // cell is meant.
    EXPECT_EQ(BombItemLogic::tryCoverByBomb(logic.get(), static_cast<GameItemData*>(nullptr), false, 1.f), 0);
    // Here the last argument is a plain yes or no for gold: true becomes mode 3 on the plan. The
    // wrap counts as placed, so the cell is not marked as set off.
    BombItemLogic::bombItemToChange(logic.get(), cell(1, 1), Wrap, 1.f, true);
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans()[0]->type, BoardActionWrap);
    EXPECT_EQ(plans()[0]->goldFloorMode, 3);
    EXPECT_FALSE(cell(1, 1)->specialHit);
}

} // namespace
