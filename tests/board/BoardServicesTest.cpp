/*
 * Tests what the board logic offers to the rest of the game: undo, side-hit counters, target
 * progress, generated elements, colour choice, board queries, boosters and the opening and closing
 * styles. A test builds a level from text rows, changes cells or fields of the logic directly,
 * calls one service and then reads the state back. What the logic tells its view and screen lands
 * in the shared list of calls, so tests clear that list just before the step they want to observe.
 * Tests with random results compare against a second generator, sort the outcome or accept a
 * range.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/GameTile.h"
#include "board/logic/GenerateCondition.h"
#include "eng/Log.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::LevelBuilder;

namespace {

// A test may call board() again midway, as the colour bomb test does, to go on with a fresh board.
// Cells are best fetched through cell() each time rather than kept across such a call.
class BoardServicesTest : public BoardLogicTest {
protected:
    // Rows of cells "C" (a piece of colour C), "." no cell, "6" an empty cell.
    GameBoardLogic* board(std::initializer_list<std::string> rows) { return build(LevelBuilder(4).board(rows)); }
};

} // namespace

// ---- undo ----

TEST_F(BoardServicesTest, UndoRestoresTheMoveAndRebuildsTheViews) {
    build();
    logic->targetBook.push_back(GameTarget("1_2", 6));
    // Progress is set before the snapshot so that the undo has to bring back 1, not merely reset
    // the count to 0.
    logic->targetBook[0].count = 1;
    logic->score = 50;
    logic->spawnCount = 2;
    logic->elemCounts[{1, 4}] = 3;
    // A snapshot counts as a swap unless its propsType is changed through the returned reference,
    // as the booster test does.
    GameBoardSnapshot& taken = logic->takeSnapshot();
    EXPECT_EQ(taken.propsType, PropsSwap);

    // Everything the snapshot covers is now changed: a colour, a whole cell, a side counter,
    // target progress, score, both move counters, the spawn count and an element count.
    cell(0, 0)->item.color = AnimalColor6;
    cell(1, 1)->set(Poison);
    cell(2, 2)->swapEffects.add(TileSideAll);
    logic->targetBook[0].count = 4;
    logic->score = 900;
    logic->movesLeft = 12;
    logic->movesUsed = 8;
    logic->spawnCount = 9;
    logic->elemCounts[{1, 4}] = 0;
    // From here the list holds only the calls that the undo itself makes, which the last check
    // compares in full and in order.
    calls.clear();

    EXPECT_TRUE(logic->useSnapshot());
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor1);
    EXPECT_EQ(cell(1, 1)->kind, Animal);
    EXPECT_EQ(cell(1, 1)->item.color, AnimalColor5);
    EXPECT_TRUE(cell(2, 2)->swapEffects.isnone());
    EXPECT_EQ(cell(1, 1), logic->getCell(IntCoord(1, 1, 0))) << "cells are restored in place";
    EXPECT_EQ(logic->targetBook[0].count, 1);
    EXPECT_EQ(logic->score, 50);
    EXPECT_EQ(logic->movesLeft, 20);
    EXPECT_EQ(logic->movesUsed, 0);
    EXPECT_EQ(logic->spawnCount, 2);
    EXPECT_EQ(logic->elemCounts[std::make_pair(1, 4)], 3);
    EXPECT_TRUE(logic->snapshots.empty());
    // A swap snapshot gives nothing back.
    EXPECT_EQ(calls, (boardtest::CallLog{"cleanItemView", "initItemView 0", "refreshTopUI"}));
}

// Each snapshot keeps only what changed before the next one, so undoing a
// run of moves one at a time must walk back through every board between.
TEST_F(BoardServicesTest, UndoWalksBackThroughEveryMove) {
    build();
    // Reads the first three cells of the top row, the only ones whose colour these moves change.
    auto colours = [&]() {
        std::vector<int> out;
        for (int c = 0; c < 3; ++c) out.push_back(int(cell(0, c)->item.color));
        return out;
    };
    using Colours = std::vector<int>;
    const Colours first = colours();
    // Moves: (0,0) changes; (0,0) and (0,1) change; nothing changes; (0,1)
    // changes back; a layer comes to (0,2).
    const std::vector<std::function<void()>> moves = {
        [&]() { cell(0, 0)->item.color = AnimalColor6; },
        [&]() {
            cell(0, 0)->item.color = AnimalColor4;
            cell(0, 1)->item.color = AnimalColor6;
        },
        []() {},
        [&]() { cell(0, 1)->item.color = AnimalTypeConfig(first[1]); },
        [&]() { cell(0, 2)->insert(Ice); },
    };
    std::vector<Colours> before;
    std::vector<bool> iced;
    for (const auto& move : moves) {
        // Entry k describes the board before move k, which is also the state that undoing move k
        // has to bring back.
        before.push_back(colours());
        iced.push_back(cell(0, 2)->has(Ice));
        logic->takeSnapshot();
        // The snapshot comes first and the move second, so each one holds the board as it was
        // before its own move. The third move changes nothing and must still get an undo step of
        // its own.
        move();
    }
    // An undo in the middle, then a move of another kind: the chain takes it.
    ASSERT_TRUE(logic->useSnapshot());
    EXPECT_FALSE(cell(0, 2)->has(Ice));
    // Taking a snapshot after an undo has to compare with the restored board, not with the one
    // just thrown away. If it did not, the ice or the new colour in (0,2) would leak into older
    // steps.
    logic->takeSnapshot();
    cell(0, 2)->item.color = AnimalColor6;
    ASSERT_TRUE(logic->useSnapshot());
    EXPECT_EQ(colours(), before.back());

    // Five moves gave five snapshots and the first undo used one, while the extra move added one
    // and took it back. Four remain, and k runs 3, 2, 1, 0 over them because the condition lowers
    // it before the body runs.
    for (size_t k = moves.size() - 1; k-- > 0;) {
        ASSERT_TRUE(logic->useSnapshot()) << "move " << k;
        EXPECT_EQ(colours(), before[k]) << "move " << k;
        EXPECT_EQ(cell(0, 2)->has(Ice), iced[k]) << "move " << k;
    }
    EXPECT_EQ(colours(), first);
    EXPECT_TRUE(logic->snapshots.empty());
}

// Two snapshots are stacked: the older is a swap taken at score 0, the newer a booster taken at
// score 10. Undoing goes newest first, so the score falls from 20 to 10 and then to 0, and only
// the first step hands a booster back.
TEST_F(BoardServicesTest, UndoOfABoosterSnapshotReturnsTheBooster) {
    build();
    logic->takeSnapshot();
    logic->score = 10;
    logic->takeSnapshot().propsType = PropsColorChange;
    logic->score = 20;
    ASSERT_TRUE(logic->useSnapshot());
    // The booster is returned before the views are rebuilt, so its call has to be the first in the
    // list.
    EXPECT_EQ(calls.front(), "rollbackProps 10009");
    EXPECT_EQ(logic->score, 10);
    calls.clear();
    ASSERT_TRUE(logic->useSnapshot());
    EXPECT_FALSE(called("rollbackProps 0"));
    EXPECT_EQ(logic->score, 0);
}

TEST_F(BoardServicesTest, UndoWithoutSnapshotChangesNothing) {
    build();
    cell(0, 0)->item.color = AnimalColor6;
    logic->score = 70;
    // The capture has to exist before the undo is tried, because the message is looked for in what
    // it collected.
    eng::test::LogCapture capture;
    EXPECT_FALSE(logic->useSnapshot());
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor6);
    EXPECT_EQ(logic->score, 70);
    EXPECT_TRUE(calls.empty()) << "neither the view nor the screen is touched";
    EXPECT_TRUE(capture.contains("no snapshot"));
}

TEST_F(BoardServicesTest, UndoActionRestoresOnItsStepWord) {
    build();
    // The scripted view plays the part of the real one and drives the actions in the list, while
    // each frame also runs the falling and matching update. The undo takes effect through that
    // exchange and not when the action is pushed.
    testsupport::ScriptedBoardView scripted(logic->actionArray);
    auto frame = [&]() { logic->fallingMatchUpdate(1 / 60.f); };

    // No snapshot yet: the undo action runs out and the board stays.
    cell(0, 0)->item.color = AnimalColor6;
    logic->actionArray.push(ActionListGeneral, GameBoardActionDataSet::create(BoardActionUndo));
    scripted.runFrames(4, frame);
    // An undo with nothing to restore must still leave the list, or it would stay there as an
    // unfinished action.
    EXPECT_TRUE(logic->actionArray.general().empty());
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor6);

    // The cell already has AnimalColor6 at this point, so that is the colour the undo must return
    // to, not the one the level started with.
    logic->takeSnapshot();
    cell(0, 0)->item.color = AnimalColor3;
    logic->score = 400;
    bool done = false;
    GameBoardActionDataSet* undo =
        logic->actionArray.push(ActionListGeneral, GameBoardActionDataSet::create(BoardActionUndo));
    // push returns the action it stored, so the callback can still be attached before the first
    // frame runs.
    undo->callback = [&]() { done = true; };
    scripted.runFrames(4, frame);
    EXPECT_TRUE(done);
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor6);
    EXPECT_EQ(logic->score, 0);
    EXPECT_TRUE(logic->snapshots.empty());
}

// ---- side counters ----

TEST_F(BoardServicesTest, SideEffectsSpreadToTheFacingSides) {
    // The four counters stand in the order top, bottom, left, right. A hit on the top side of
    // (1,1) raises that cell's top counter and the bottom counter of (0,1), since the two sides
    // face each other. TileSideAny raises nothing.
    board({"1 1 1", "1 1 1", "1 1 1"});
    struct Case {
        int side;
        std::map<std::pair<int, int>, std::array<int32_t, 4>> expect;
    } cases[] = {
        {TileSideTop, {{{1, 1}, {1, 0, 0, 0}}, {{0, 1}, {0, 1, 0, 0}}}},
        {TileSideBottom, {{{1, 1}, {0, 1, 0, 0}}, {{2, 1}, {1, 0, 0, 0}}}},
        {TileSideLeft, {{{1, 1}, {0, 0, 1, 0}}, {{1, 0}, {0, 0, 0, 1}}}},
        {TileSideRight, {{{1, 1}, {0, 0, 0, 1}}, {{1, 2}, {0, 0, 1, 0}}}},
        {TileSideTopBottom, {{{1, 1}, {1, 1, 0, 0}}, {{0, 1}, {0, 1, 0, 0}}, {{2, 1}, {1, 0, 0, 0}}}},
        {TileSideLeftRight, {{{1, 1}, {0, 0, 1, 1}}, {{1, 0}, {0, 0, 0, 1}}, {{1, 2}, {0, 0, 1, 0}}}},
        {TileSideAll,
         {{{1, 1}, {1, 1, 1, 1}},
          {{0, 1}, {0, 1, 0, 0}},
          {{2, 1}, {1, 0, 0, 0}},
          {{1, 0}, {0, 0, 0, 1}},
          {{1, 2}, {0, 0, 1, 0}}}},
        {TileSideAny, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // Counters left from the previous row would add to this one, so they are cleared first.
        logic->clearItemEffect();
        logic->addItemEffectSide(1, 1, c.side, true);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                auto it = c.expect.find({r, col});
                // A cell that is not named in the table is expected to have four zeros, which
                // catches hits that spread too far.
                const std::array<int32_t, 4> want = it == c.expect.end() ? std::array<int32_t, 4>{} : it->second;
                EXPECT_EQ(cell(r, col)->swapEffects.counts, want) << r << "," << col;
            }
        // Taking the same hit back leaves every counter at 0.
        logic->subItemEffectSide(1, 1, c.side, false);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_TRUE(cell(r, col)->swapEffects.isnone()) << r << "," << col;
    }
}

TEST_F(BoardServicesTest, ChainedCellTakesNoSideEffect) {
    // The middle cell carries a chain. A hit aimed at it is dropped whole, so its four neighbours
    // stay at 0 as well.
    board({"1 1 1", "1 1+7 1", "1 1 1"});
    logic->addItemEffectSide(1, 1, TileSideAll, true);
    for (GameItemData* c : logic->itemBook.page.items) EXPECT_TRUE(c->swapEffects.isnone());
    // Off the board nothing happens either.
    logic->addItemEffectSide(-1, 40, TileSideAll, true);
    // Coordinates outside the board have to be ignored both when adding and when taking back. The
    // check is that neither call breaks.
    logic->subItemEffectSide(-1, 40, TileSideAll, true);
}

TEST_F(BoardServicesTest, TakingBackTheLastHitClearsTheHelpGrid) {
    // The hit raises the right counter of (0,0) and the left counter of (0,1), and taking it back
    // brings both to 0. That is the moment at which a cell's help value is cleared, unless the
    // cell belongs to a match group.
    board({"1 1", "1 1"});
    logic->swapHelpGrid.assign(2, std::vector<int32_t>(2, 5));
    logic->addItemEffectSide(0, 0, TileSideRight, true);
    // The group is set between the two calls so that only the taking back sees it.
    cell(0, 1)->matchGroup = 3;
    logic->subItemEffectSide(0, 0, TileSideRight, true);
    EXPECT_EQ(logic->swapHelpGrid[0][0], 0);
    EXPECT_EQ(logic->swapHelpGrid[0][1], 5) << "a cell still in a match group keeps its value";
    EXPECT_EQ(logic->swapHelpGrid[1][0], 5);
    // A cell whose counters are all 0 is left alone.
    logic->subItemEffectSide(1, 0, TileSideTop, true);
    EXPECT_EQ(logic->swapHelpGrid[1][0], 5);
}

TEST_F(BoardServicesTest, MatchedCellsMarkThemselvesAndTheirNeighbours) {
    // The matched cell (1,1) marks its own four sides and the facing side of each neighbour. Had
    // the chained cell (2,1) marked anything too, the bottom counter of (1,1) would be 2 instead
    // of 1.
    board({"1 1 1", "1 1 6", "1 1+7 1"});
    cell(1, 1)->matchGroup = 1;
    cell(2, 1)->matchGroup = 1;  // chained: marks nothing itself
    logic->countItemEffectSideForSwap();
    EXPECT_EQ(cell(1, 1)->swapEffects.counts, (std::array<int32_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(cell(0, 1)->swapEffects.counts, (std::array<int32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(cell(1, 0)->swapEffects.counts, (std::array<int32_t, 4>{0, 0, 0, 1}));
    EXPECT_TRUE(cell(1, 2)->swapEffects.isnone()) << "an empty neighbour is skipped";
    EXPECT_EQ(cell(2, 1)->swapEffects.counts, (std::array<int32_t, 4>{1, 0, 0, 0})) << "but a neighbour still feels it";
}

// ---- targets ----

TEST_F(BoardServicesTest, TargetProgressIsClampedAndShown) {
    // The count is held between 0 and the wanted number, and the screen is sent what is still
    // missing. With 3 wanted, adding 1 shows 2, adding 2 more shows 0, and a further 4 leaves the
    // count at 3.
    board({"1:2 1:3"});
    logic->targetBook.push_back(GameTarget("1_2", 3));
    // The result tells whether the target still wants more after this change, not whether the
    // change was counted. The next call is counted in full and returns false.
    EXPECT_TRUE(logic->tryDoOrderList(IntCoord(0, 0, 0), {Animal, AnimalColor2}, 1, false, 0));
    EXPECT_EQ(logic->targetBook[0].count, 1);
    EXPECT_EQ(calls.back(), "target 1_2 2");
    EXPECT_EQ(screen->lastTargetPosition.x, view->toWorldPosition(IntCoord(0, 0, 0)).x);
    EXPECT_FALSE(logic->tryDoOrderList(IntCoord(0, 0, 0), {Animal, AnimalColor2}, 2, false, 0))
        << "the target wants no more";
    EXPECT_FALSE(logic->tryDoOrderList(IntCoord(0, 0, 0), {Animal, AnimalColor2}, 4, false, 0));
    EXPECT_EQ(logic->targetBook[0].count, 3);
    EXPECT_EQ(calls.back(), "target 1_2 0");
    // One more to clear lowers the progress again.
    logic->tryDoOrderList(IntCoord(0, 0, 0), {Animal, AnimalColor2}, -1, false, 0);
    // A negative amount takes the count from 3 to 2, so 1 is missing again.
    EXPECT_EQ(calls.back(), "target 1_2 1");
}

TEST_F(BoardServicesTest, NoTargetMeansNoChange) {
    board({"1:2"});
    logic->targetBook.push_back(GameTarget("1_2", 3));
    // The kind matches the target but the colour does not, and both are needed.
    EXPECT_FALSE(logic->tryDoOrderList(IntCoord(0, 0, 0), {Animal, AnimalColor4}, 1, false, 0));
    EXPECT_EQ(logic->targetBook[0].count, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BoardServicesTest, RafflesiaTargetFliesFromTheMiddleOfItsSquare) {
    board({"1 1", "1 1"});
    logic->targetBook.push_back(GameTarget("4_11", 2));
    logic->tryDoOrderList(IntCoord(0, 0, 0), {RafflesiaTarget, 0}, 1, false, 0);
    const eng::Vec2 cellAt = view->toWorldPosition(IntCoord(0, 0, 0));
    // The piece covers two by two cells and is reported by its top left one. Half of a 70 point
    // cell to the right and half a cell down lies the corner shared by all four.
    EXPECT_FLOAT_EQ(screen->lastTargetPosition.x, cellAt.x + 35.f);
    EXPECT_FLOAT_EQ(screen->lastTargetPosition.y, cellAt.y - 35.f);
}

TEST_F(BoardServicesTest, CollectFloorsDecideAndThePanelAlwaysAgrees) {
    // 121 + colour - 1 collects that colour; the first cell collects colour 2.
    board({"1+122:2 1+122:3 1:3 1:3"});
    // The view is told which cells show a piece. Both floor cells are listed, so (0,1) is turned
    // down for its colour and not for a hidden piece.
    view->showsPiece = {IntCoord(0, 0, 0), IntCoord(0, 1, 0)};
    ASSERT_TRUE(logic->isCollectFloorEnable());
    EXPECT_TRUE(logic->isCollectFloorCollectEnable(IntCoord(0, 0, 0)));
    EXPECT_FALSE(logic->isCollectFloorCollectEnable(IntCoord(0, 1, 0))) << "wrong colour";
    EXPECT_FALSE(logic->isCollectFloorCollectEnable(IntCoord(0, 2, 0))) << "no floor";
    // Without a coordinate the question is about the whole board, and the one collecting cell
    // (0,0) is enough for a yes.
    EXPECT_TRUE(logic->isCollectFloorCollectEnable());
    logic->targetBook.push_back(GameTarget("1_3", 10));
    const std::pair<int, int> pieces3{Animal, AnimalColor3};

    EXPECT_TRUE(logic->tryDoOrderList(IntCoord(0, 0, 0), pieces3, 1, false, 0)) << "a collecting cell";
    EXPECT_EQ(calls.back(), "target 1_3 9");
    // This cell has no floor, yet a piece that was hit rather than matched still counts, taking
    // the progress from 1 to 2.
    EXPECT_TRUE(logic->tryDoOrderList(IntCoord(0, 2, 0), pieces3, 1, false, ItemStatusHit));
    EXPECT_EQ(calls.back(), "target 1_3 8");

    // A matched plain piece on a cell that cannot collect gives its count back.
    calls.clear();
    // The count goes up to 3 and back to 2 within the call, so the screen must not be told of a
    // step that did not last.
    EXPECT_FALSE(logic->tryDoOrderList(IntCoord(0, 2, 0), pieces3, 1, false, ItemStatusMatched));
    EXPECT_EQ(logic->targetBook[0].count, 2);
    EXPECT_TRUE(calls.empty());
    // A matched special keeps it, and the panel hears of it.
    cell(0, 2)->special = AnimalWrap;
    EXPECT_TRUE(logic->tryDoOrderList(IntCoord(0, 2, 0), pieces3, 1, false, ItemStatusMatched));
    EXPECT_EQ(logic->targetBook[0].count, 3);
    EXPECT_EQ(calls.back(), "target 1_3 7");

    // Any other status keeps the raised progress: the panel must show it too.
    calls.clear();
    // The call returns false although 2 was added and kept: 3 + 2 = 5, with 5 of the 10 still
    // missing. Callers cannot read false as "nothing changed".
    EXPECT_FALSE(logic->tryDoOrderList(IntCoord(0, 3, 0), pieces3, 2, false, ItemStatusIdle));
    EXPECT_EQ(logic->targetBook[0].count, 5);
    EXPECT_EQ(calls, (boardtest::CallLog{"target 1_3 5"}));
}

// Registering the targets makes their entries at 0, and a separate update scans the board and
// fills them in. Here that gives two pieces of colour 2 and one cell for the second target.
TEST_F(BoardServicesTest, ElementCountsFollowTheRegisteredTargets) {
    board({"1:2 1:2 1:3", "36 36 1+103:4"});
    logic->targetBook.push_back(GameTarget("1_2", 5));
    logic->targetBook.push_back(GameTarget("4_7", 1));
    logic->targetBook.push_back(GameTarget("6_2", 3));
    logic->addToOrderList();
    for (const GameTarget& t : logic->targetBook) EXPECT_EQ(logic->countsOnBoard(t.getType()), 0);
    logic->updateElemCountsOnBoard();
    EXPECT_EQ(logic->countsOnBoard(logic->targetBook[0].getType()), 2);
    EXPECT_EQ(logic->countsOnBoard(logic->targetBook[1].getType()), 1);
    // A pair that no target registered reads as 0 instead of failing.
    EXPECT_EQ(logic->countsOnBoard({99, 99}), 0);
    logic->setup();
    EXPECT_EQ(logic->spawnCount, 0);
}

namespace {
// A condition with a fixed answer and a fixed element, which counts how often it is set up. It
// lets a test decide exactly which entry of a list holds.
class FixedCondition : public GenerateCondition {
public:
    FixedCondition(bool ok, std::pair<int32_t, int32_t> element) : _ok(ok), _element(element) {}
    void setup(GameBoardLogic*) override { ++setups; }
    bool isConditionOK(const GameBoardLogic*) const override { return _ok; }
    std::pair<int32_t, int32_t> generateElement(const GameBoardLogic*) const override { return _element; }
    int setups = 0;

private:
    bool _ok;
    std::pair<int32_t, int32_t> _element;
};
} // namespace

TEST_F(BoardServicesTest, FirstHoldingConditionGivesTheElement) {
    build();
    auto* no = new FixedCondition(false, {2, 13});
    auto* yes = new FixedCondition(true, {2, 41});
    auto* later = new FixedCondition(true, {2, 45});
    // The order of the list is the order of priority. The first entry does not hold, the second
    // and third both do, so the second one's {2, 41} must win over {2, 45}.
    for (FixedCondition* condition : {no, yes, later}) logic->generateConditions[4].emplace_back(condition);
    EXPECT_EQ(logic->generateElement(4), std::make_pair(2, 41));
    EXPECT_TRUE(logic->isConditionOK(4));
    // A list without conditions gives the pair of zeros and does not count as holding.
    EXPECT_EQ(logic->generateElement(5), std::make_pair(0, 0));
    EXPECT_FALSE(logic->isConditionOK(5));
    logic->setup();
    // The raw pointers are kept so that the setup calls can be summed once the list has the
    // conditions: three conditions, three calls.
    EXPECT_EQ(no->setups + yes->setups + later->setups, 3);
}

// ---- colours in play ----

TEST_F(BoardServicesTest, RandomColourAlwaysAdvancesTheSeededSource) {
    build();
    logic->mapColors = {AnimalColor4};
    RandomObject twin;
    // The twin repeats the board's random sequence from the same seed, so it tells how many
    // numbers the board has drawn.
    twin.randSeed(99);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(logic->randomColor(), AnimalColor4);
        // With a single colour there is nothing to choose, but a number must be drawn all the
        // same. If it were skipped, the twin would be three draws ahead and the next comparison
        // could fail.
        twin.rand();
    }
    logic->mapColors = {AnimalColor1, AnimalColor2, AnimalColor3};
    EXPECT_EQ(logic->randomColor(), logic->mapColors[size_t(twin.rand(0, 2))]);
    logic->mapColors.clear();
    EXPECT_EQ(logic->randomColor(), AnimalColorNone);
}

TEST_F(BoardServicesTest, ColourFlagsAddAndRemoveColoursInPlay) {
    build();
    logic->mapColors.clear();
    logic->addMapColor({1, 1 << 3});
    // The flags are 32 + 4 = 36. The lowest set bit is bit 2, so AnimalColor2 is added and bit 5
    // is ignored.
    logic->addMapColor({1, (1 << 5) | (1 << 2)});  // the lowest bit decides
    logic->addMapColor({1, 1});                     // bit 0 is no colour
    logic->addMapColor({2, 1 << 4});                // only pieces count
    logic->addMapColor({1, 1 << 3});
    // Colours stay in the order they were added and may repeat. As randomColor picks by index, a
    // colour listed twice is drawn more often.
    EXPECT_EQ(logic->mapColors, (std::vector<AnimalTypeConfig>{AnimalColor3, AnimalColor2, AnimalColor3}));
    // Only the first of the two entries is removed, leaving one AnimalColor3 behind. Removing a
    // colour that is not listed, as in the next call, changes nothing.
    logic->removeMapColor({1, 1 << 3});
    logic->removeMapColor({1, 1 << 6});
    EXPECT_EQ(logic->mapColors, (std::vector<AnimalTypeConfig>{AnimalColor2, AnimalColor3}));
}

// ---- queries ----

TEST_F(BoardServicesTest, QuickMatchLooksTwoCellsEachWay) {
    // The question is whether the given colour would complete a line of three if it stood in the
    // cell, whatever the cell holds now. Two equal neighbours must lie on one straight line, so
    // one above and one to the right do not count.
    board({"1:3 1:1 1:2 1:4", "1:3 1:2 1:1 1:4", "6 1:5 1:5 1:4", "1:3 1:3 1:1 1:6"});
    struct Case {
        int row, column;
        AnimalTypeConfig color;
        bool match;
    } cases[] = {
        {2, 0, AnimalColor3, true},   // two above
        {1, 3, AnimalColor4, true},   // one above and one below
        {1, 0, AnimalColor3, false},  // an empty cell ends the line
        {2, 0, AnimalColor5, true},   // two to the right
        {3, 2, AnimalColor3, true},   // two to the left
        {2, 3, AnimalColor4, true},   // two above on the edge
        {1, 1, AnimalColor1, false},  // one above and one right
        {2, 0, AnimalColor6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic->checkMatchQuick(IntCoord(c.row, c.column, 0), c.color), c.match)
            << c.row << "," << c.column << " colour " << c.color;

    // A line of three: the counts run until the colour changes.
    EXPECT_EQ(logic->checkMaxMatchTimes(IntCoord(2, 3, 0), AnimalColor4), std::make_pair(2, 0));
    // The pair is the vertical count followed by the horizontal one, and the cell asked about is
    // not included. That is why a line of three reads as 2.
    EXPECT_EQ(logic->checkMaxMatchTimes(IntCoord(2, 0, 0), AnimalColor5), std::make_pair(0, 2));
    // A chest on the top cell stops the count there, although the piece's colour has not changed,
    // so only (1,3) is left.
    cell(0, 3)->insert(Chest);
    EXPECT_EQ(logic->checkMaxMatchTimes(IntCoord(2, 3, 0), AnimalColor4), std::make_pair(1, 0));
}

TEST_F(BoardServicesTest, ColourBombTakesTheCommonestColour) {
    board({"1:2 1:4 1:4", "1:2 1:3 57", "1+7:4 1:2 1:1"});
    // Colours 2 and 4 both stand at three. The chained piece in (2,0) is part of the count for
    // colour 4, since without it there would be no tie.
    EXPECT_EQ(logic->getBirdEliminateColor(), AnimalColor2) << "a tie goes to the lower colour";
    cell(1, 1)->item.color = AnimalColor4;
    EXPECT_EQ(logic->getBirdEliminateColor(), AnimalColor4);
    // A falling piece and one already claimed by a bomb wave do not count. Colour 4 drops from
    // four to two, so colour 2 wins with its three.
    cell(0, 1)->status = ItemStatusFalling;
    cell(0, 2)->bombWave = IntCoord(2, 1, 0);
    EXPECT_EQ(logic->getBirdEliminateColor(), AnimalColor2);

    // No cell here offers a colour, so the answer is AnimalColorNone and a caller has to be ready
    // for it.
    board({"57 57", "57 6"});
    EXPECT_EQ(logic->getBirdEliminateColor(), AnimalColorNone);
}

TEST_F(BoardServicesTest, BoardQueries) {
    board({"1 8 1", "1 1 8", "36 . 6"});
    EXPECT_EQ(logic->getItemAmountByItemType(Animal), 4);
    EXPECT_EQ(logic->getItemAmountByItemType(Poison), 1);
    EXPECT_EQ(logic->getIngredientsOnScreen(), 2);
    // Visible is a matter of position alone, so the gap at (2,1) passes. The stricter question
    // also turns down the empty cell (2,2) and any coordinate off the board.
    EXPECT_TRUE(logic->isGridVisible(IntCoord(2, 1, 0)));
    EXPECT_FALSE(logic->isGridVisible(IntCoord(9, 0, 0)));
    EXPECT_TRUE(logic->isGridVisibleAndUsed(IntCoord(0, 0, 0)));
    EXPECT_FALSE(logic->isGridVisibleAndUsed(IntCoord(2, 2, 0)));
    EXPECT_FALSE(logic->isGridVisibleAndUsed(IntCoord(-1, 0, 0)));

    cell(0, 0)->matchGroup = 2;
    cell(1, 1)->matchGroup = 2;
    cell(0, 2)->matchGroup = 3;
    EXPECT_EQ(logic->getMatchCoords(IntCoord(0, 0, 0)), (std::vector<IntCoord>{IntCoord(0, 0, 0), IntCoord(1, 1, 0)}));
    // A coordinate off the board gives an empty list instead of reading past the grid.
    EXPECT_TRUE(logic->getMatchCoords(IntCoord(20, 0, 0)).empty());

    // Cells of 70 points after a 6 point margin; rows count from the top of the 9 visible ones.
    const eng::Vec2 at = view->toPosition(IntCoord(2, 1, 0));
    EXPECT_FLOAT_EQ(at.x, 6.f + 1.5f * 70.f);
    // Positions grow upwards while rows grow downwards. Row 2 of 9 has six full rows below it, and
    // its middle is half a cell higher, which makes 6.5 cells.
    EXPECT_FLOAT_EQ(at.y, 6.f + 6.5f * 70.f);
}

TEST_F(BoardServicesTest, GunRotationRules) {
    build();
    // A rule outside 1 to 3 means the guns do not turn.
    for (int rule : {0, 4, -1}) {
        logic->gunRotation = rule;
        EXPECT_EQ(logic->getGunRotation(), 0) << rule;
    }
    logic->gunRotation = 1;
    EXPECT_EQ(logic->getGunRotation(), -1);
    logic->gunRotation = 2;
    EXPECT_EQ(logic->getGunRotation(), 1);
    // Rule 3 is a fair coin per gun.
    logic->gunRotation = 3;
    int right = 0;
    for (int i = 0; i < 400; ++i) {
        const int turn = logic->getGunRotation();
        ASSERT_TRUE(turn == 1 || turn == -1);
        right += turn == 1;
    }
    // Out of 400 tosses 200 are expected with a spread of 10, so the limits lie six spreads away
    // and chance alone will hardly ever cross them.
    EXPECT_GT(right, 140);
    EXPECT_LT(right, 260);
}

TEST_F(BoardServicesTest, BatteriesAndGunsTakeTheLevelsValues) {
    // The level's data reaches the cells while the board is built: the battery starts with the
    // charge of 7, and both guns get the -1 that rule 1 stands for.
    build(LevelBuilder(6)
              .board({"85:2 320 321"})
              .gameData("chargeBombEnergy", "7")
              .gameData("gunRotationFlag", "1"));
    EXPECT_EQ(logic->batteryCharge, 7);
    EXPECT_EQ(cell(0, 0)->item.values, (std::vector<int32_t>{7}));
    EXPECT_EQ(cell(0, 1)->item.values, (std::vector<int32_t>{-1}));
    EXPECT_EQ(cell(0, 2)->item.values, (std::vector<int32_t>{-1}));
}

TEST_F(BoardServicesTest, ScoreActionsAddAndShowPoints) {
    board({"1:4 1"});
    logic->addScoreAction(cell(0, 0), 0, 1.f);
    // Points without a cell still count towards the score, but there is no place to show them, so
    // no action is made. Zero points add neither.
    logic->addScoreAction(nullptr, 25, 1.f);
    EXPECT_EQ(logic->score, 25);
    EXPECT_TRUE(logic->actionArray.general().empty());
    logic->addScoreAction(cell(0, 0), 120, 2.f);
    // 25 + 120 = 145, and the action carries only the 120 that this call added.
    EXPECT_EQ(logic->score, 145);
    ASSERT_EQ(logic->actionArray.general().size(), 1u);
    const GameBoardActionDataSet& a = *logic->actionArray.general().front();
    EXPECT_EQ(a.type, BoardActionScore);
    EXPECT_EQ(a.state, ActionStateWaiting);
    EXPECT_EQ(a.budget, 2);
    EXPECT_EQ(a.coord1, IntCoord(0, 0, 0));
    EXPECT_EQ(a.param, 120);
    EXPECT_EQ(a.kind, Animal);
    EXPECT_EQ(a.color, AnimalColor4);
}

TEST_F(BoardServicesTest, ChangingPiecesPicksDistinctPlainPieces) {
    // Only (0,0), (0,1) and (1,2) qualify: the others are a special, a chained piece and a cell
    // without a plain piece.
    board({"1:1 1:2 57", "1+7:3 36 1:4"});
    EXPECT_FALSE(logic->usePropsChangeAnimal(Wrap, 0));
    // Five are asked for and three are free, so the call takes what there is and still succeeds.
    // The kinds are handed out in list order, and Bird is not reached.
    EXPECT_TRUE(logic->usePropsChangeAnimal({Missile, MissileColumn, Wrap, Bird}, 5));
    const GameBoardActionList& booster = logic->actionArray.booster();
    // Three plain movable pieces; the list's kinds in turn.
    ASSERT_EQ(booster.size(), 3u);
    std::vector<TileConst> kinds;
    std::vector<IntCoord> cells;
    for (const auto& a : booster) {
        EXPECT_EQ(a->type, BoardActionChangeAnimal);
        EXPECT_EQ(a->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
        // The mark is set at once, before the change is played. It keeps a second booster from
        // picking the same piece, as the last check shows.
        EXPECT_TRUE(logic->getCell(a->coord1)->specialHit);
        kinds.push_back(a->kind);
        cells.push_back(a->coord1);
    }
    EXPECT_EQ(kinds, (std::vector<TileConst>{Missile, MissileColumn, Wrap}));
    // The cells are picked at random, so they are sorted before comparing. The kinds are not,
    // because their order is part of the rule.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<IntCoord>{IntCoord(0, 0, 0), IntCoord(0, 1, 0), IntCoord(1, 2, 0)}));
    EXPECT_FALSE(logic->usePropsChangeAnimal(Wrap, 1)) << "every piece is already taken";
}

TEST_F(BoardServicesTest, ShuffleAndRandomPickStayInTheRange) {
    std::vector<int> empty;
    // An empty range has nothing to point at, so its end comes back and callers have to compare
    // before using the result.
    EXPECT_EQ(GameBoardLogic::random(empty), empty.end());
    std::vector<int> values = {1, 2, 3, 4, 5, 6, 7, 8};
    GameBoardLogic::shuffle(values);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // The order after a shuffle is not fixed, so the check is that no value was lost or doubled.
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int i = 0; i < 50; ++i) {
        auto it = GameBoardLogic::random(values);
        ASSERT_NE(it, values.end());
    }
}

// ---- opening and closing ----

TEST_F(BoardServicesTest, OpeningStyleFollowsTheTargets) {
    build();
    EXPECT_EQ(logic->getEnterStyle(), 3);
    logic->targetBook.push_back(GameTarget("4_9", 2));  // ingredients
    EXPECT_EQ(logic->getEnterStyle(), 6);
    // The ingredients target stays in the book, which shows that the gold floor takes precedence
    // wherever it stands in the list.
    logic->targetBook.push_back(GameTarget("4_7", 2));  // gold floor wins
    EXPECT_EQ(logic->getEnterStyle(), 5);

    std::vector<std::string> tall(12, "1 1 1");
    // Twelve rows are more than the nine visible ones, and that leads to a style of its own.
    build(LevelBuilder(8).board(tall));
    EXPECT_EQ(logic->getEnterStyle(), 1);
}

// Styles 5 to 8 suit every shape here. A board taller than it is wide adds 1 and 2, a wider one
// adds 3 and 4, and a square one adds nothing.
TEST_F(BoardServicesTest, ClosingStyleFitsTheBoardShape) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<int> allowed;
    } cases[] = {
        {{"1 1 1", "1 1 1", "1 1 1"}, {5, 6, 7, 8}},
        {{"1", "1", "1"}, {1, 2, 5, 6, 7, 8}},
        {{"1 1 1 1"}, {3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        build(LevelBuilder(9).board(c.rows));
        std::set<int> seen;
        // The set has to equal the allowed one, so a missing style fails as much as a wrong one.
        // With six styles at most, 200 draws are ample to meet them all.
        for (int i = 0; i < 200; ++i) seen.insert(logic->getExitStyle());
        EXPECT_EQ(seen, std::set<int>(c.allowed.begin(), c.allowed.end())) << c.rows.size();
    }
}
