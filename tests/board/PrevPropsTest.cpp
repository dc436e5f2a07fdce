/*
 * Drives the boosters picked before a level through the real game logic and checks what they do to
 * the board, the stored book and the usage reports. A test usually calls start() to build and
 * settle a board, choose() to put a booster in the run-time book, then usePrevProps(), which
 * queues actions in the logic's general list. After that it either runs frames until the turn
 * machine waits again or fires the queued callbacks by hand. Queued actions have to be read before
 * frames run, because the frames play them. The cases that loop call start() again for each entry,
 * so the board, view and player are replaced each time.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BoardBoostState.h"
#include "board/settle/PrevPropsState.h"
#include "board/settle/StableStateMachine.h"
#include "eng/Random.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "support/AutoPlayer.h"
#include "support/ScriptedBoardView.h"
#include "veskCore/component/teach/TeachManager.h"

#include "board/BoardLogicFixture.h"

using testsupport::AutoPlayer;
using testsupport::LevelBuilder;

namespace {

// The real rules and turn states with no screen; the boosters chosen before
// the level sit in the run-time data.
class PrevPropsTest : public boardtest::BoardLogicTest {
protected:
    // The listener captures this fixture, so TearDown has to cancel it before the object is gone;
    // an event fired later would otherwise write into a dead vector.
    void SetUp() override {
        BoardLogicTest::SetUp();
        DcUtil::clearForTests();
        GameBoardEvent::regist(GameBoardEvent::EVENT_PREV_PROPS,
                               [this](GameBoardEvent* e) { events.push_back(e->values); });
    }
    void TearDown() override {
        GameBoardEvent::cancel(GameBoardEvent::EVENT_PREV_PROPS);
        DcUtil::clearForTests();
        BoardLogicTest::TearDown();
    }

    // Nine plain pieces without a match, a move to make, a target to keep playing.
    static LevelBuilder plainBoard() {
        // No row or column starts with three alike, yet swapping the top middle piece with the one
        // below it makes a row of 1:1, so the settled board waits instead of reshuffling. The
        // target of 50 is far from reach, which keeps the level from being won while a booster
        // plays.
        return LevelBuilder(7)
            .board({"1:1 1:2 1:1", "1:3 1:1 1:4", "1:2 1:3 1:4"})
            .moves(20)
            .seed(3)
            .target("1_1", 50);
    }

    // Built and settled: the board waits for the player.
    void start(const LevelBuilder& builder = plainBoard()) {
        // Looping tests call start() once per case, so the logic of the case before is released
        // here. The view and the player are then rebuilt around the new logic, the view on its
        // action list and the player on both.
        delete logic;
        level = builder.load();
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        testsupport::connectProfile(logic);
        view.reset(new testsupport::ScriptedBoardView(logic->actionArray));
        player.reset(new AutoPlayer(logic, *view));
        ASSERT_TRUE(player->start());
        ASSERT_TRUE(player->isWaiting());
        settle = logic->stateMachine->getFallingMatchState()->getStableStateMachine();
        // Settling the board may leave records of its own. Clearing both logs last means that what
        // a test finds in them came from the booster.
        DcUtil::clearForTests();
        events.clear();
    }

    // Frames until the turn machine waits again.
    bool runUntilWaiting(int cap = 2000) {
        // The state is tested before each frame, so a board that already waits runs no frame at
        // all. The cap turns a turn machine that never settles into a false result instead of an
        // endless loop, and the last check covers the state reached by the final frame.
        for (int i = 0; i < cap; ++i) {
            if (player->isWaiting()) return true;
            player->frame();
        }
        return player->isWaiting();
    }

    void choose(int32_t kind) { GameData::getInstance()->prevProps.produce(GamePropsType(kind), GameProp::Normal); }

    // Counts cells by their special kind, leaving out empty slots, pieces that are not animals and
    // animals without a special. A board of plain pieces therefore gives an empty map, which the
    // tests compare against directly.
    std::map<int, int> specials() const {
        std::map<int, int> found;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->is(Animal) && cell->special != AnimalColorNone) ++found[cell->special];
        return found;
    }

    // The pointers still belong to the action list. They are good only while the list holds those
    // actions, so use them before running frames.
    std::vector<GameBoardActionDataSet*> queued(GameItemActionType type) const {
        std::vector<GameBoardActionDataSet*> found;
        for (const auto& a : logic->actionArray.general())
            if (a->type == type) found.push_back(a.get());
        return found;
    }

    std::unique_ptr<testsupport::ScriptedBoardView> view;
    std::unique_ptr<AutoPlayer> player;
    // Borrowed from the logic's state machine and fetched anew by start(), since it dies with the
    // logic it came from.
    StableStateMachine* settle = nullptr;
    std::vector<std::vector<int32_t>> events;
};

} // namespace

TEST_F(PrevPropsTest, EachBoosterLandsOnTheBoardAndIsConsumed) {
    struct Case {
        int32_t kind;
        int moves;
        std::map<int, int> specials;  // special kind -> cells; a line is 7 or 8
    };
    // Each board starts with 20 moves, so 25, 30 and 23 mean that 5, 10 and 3 moves were added,
    // while the piece boosters leave the count at 20. Kind 10070 places two pieces at once, a line
    // and a wrap.
    const Case cases[] = {
        {10003, 25, {}},
        {10008, 30, {}},
        {10020, 23, {}},
        {10021, 20, {{AnimalRowLine, 1}}},
        {10022, 20, {{AnimalBird, 1}}},
        {10023, 20, {{AnimalWrap, 1}}},
        {10070, 20, {{AnimalRowLine, 1}, {AnimalWrap, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        choose(c.kind);
        int ran = 0;
        logic->usePrevProps([&]() { ++ran; });
        ASSERT_TRUE(runUntilWaiting());
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(logic->movesLeft, c.moves);
        // A line booster may land as a row or a column line. Column counts are folded into the row
        // entry and the column key is erased, so one expected map fits both outcomes.
        std::map<int, int> found = specials();
        // Row or column, as the draw fell.
        if (found.count(AnimalColumnLine)) {
            found[AnimalRowLine] += found[AnimalColumnLine];
            found.erase(AnimalColumnLine);
        }
        EXPECT_EQ(found, c.specials);
        if (c.kind == 10022) {
            for (const GameItemData* cell : logic->itemBook.page) {
                if (cell->special == AnimalBird) {
                    EXPECT_EQ(cell->item.color, AnimalColorNone);
                }
            }
        }
        // A booster that worked leaves three traces: it is gone from the book, it is reported once
        // as used, and one event carries its kind and its property type.
        EXPECT_TRUE(GameData::getInstance()->prevProps.empty());
        EXPECT_EQ(DcUtil::usedPropsForTests(), std::vector<GamePropsType>{GamePropsType(c.kind)});
        EXPECT_EQ(events, (std::vector<std::vector<int32_t>>{{c.kind, GameProp::Normal}}));
        EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
    }
}

TEST_F(PrevPropsTest, BoostersTakeTheirPiecesFromTheWholeBoard) {
    // A board taller than the view: line specials on screen, plain pieces
    // only in the three rows below it; ice on screen keeps the board from
    // scrolling down.
    std::vector<std::string> rows;
    // The colour is (r + 2c) % 4 + 1, so a step to the right changes it by 2 and a step down by 1,
    // modulo 4. Row 0 reads 1, 3, 1, 3 and row 1 reads 2, 4, 2, 4; neighbours never share a colour
    // and the board starts without a match.
    for (int r = 0; r < 12; ++r) {
        std::string row;
        for (int c = 0; c < 9; ++c) {
            const std::string colour = std::to_string((r + 2 * c) % 4 + 1);
            const std::string piece = r < 9 ? (r == 0 && c == 0 ? "54+90:" : "54:") : "1:";
            row += (c ? " " : "") + piece + colour;
        }
        rows.push_back(row);
    }
    start(LevelBuilder(7).board(rows).moves(20).seed(3).target("4_10", 0));
    // The row check below relies on this: with a 9 by 9 view at the origin, rows 0 to 8 are on
    // screen and row 9 is the first one hidden.
    ASSERT_EQ(logic->itemBook.view.size, IntSize(9, 9));
    ASSERT_EQ(logic->itemBook.view.origin, IntCoord::ZERO);
    choose(10023);
    int ran = 0;
    logic->usePrevProps([&]() { ++ran; });
    // Read straight after the call, while the transform is still queued. Its target must lie in
    // rows 9 to 11, because the line specials above are not plain pieces and cannot be turned into
    // a wrap.
    const std::vector<GameBoardActionDataSet*> changes = queued(BoardActionItemTransform);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_GE(changes[0]->coord1.row, 9) << "off screen, as the pieces are";
    EXPECT_EQ(changes[0]->kind, Wrap);
    EXPECT_TRUE(GameData::getInstance()->prevProps.empty());
    ASSERT_TRUE(runUntilWaiting());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(specials()[AnimalWrap], 1);
}

TEST_F(PrevPropsTest, BoostersQueueTogetherAndFinishWithTheLast) {
    start();
    choose(10003);
    choose(10023);
    int ran = 0;
    logic->usePrevProps([&]() { ++ran; });
    // The callbacks are fired by hand here instead of by the view, so the state's counter can be
    // watched between one action and the next.
    PrevPropsState* state = static_cast<PrevPropsState*>(settle->getPrevPropsState());
    ASSERT_EQ(settle->getCurrentState(), state);
    ASSERT_EQ(logic->actionArray.general().size(), 2u);
    GameBoardActionDataSet* moves = logic->actionArray.general().front().get();
    GameBoardActionDataSet* wrap = logic->actionArray.general().back().get();
    EXPECT_EQ(moves->type, BoardActionAddMoves);
    EXPECT_EQ(moves->param, 5);
    // The first number is the action's place in the queue, 0 and then 1 for the wrap; the second
    // is 2 in both, matching the two actions queued together.
    EXPECT_EQ(moves->ints, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(wrap->type, BoardActionItemTransform);
    EXPECT_EQ(wrap->kind, Wrap);
    EXPECT_EQ(wrap->ints, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(state->pending, 2);
    EXPECT_TRUE(logic->propUsed);

    // The first callback only lowers the count of pending actions. The caller's function runs, and
    // the next state is set, when the last of the two reports back; leaving earlier would let play
    // go on under an unfinished booster.
    moves->runCallback();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(state->next, nullptr);
    wrap->runCallback();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(state->next, settle->getBoardBoostState());
    EXPECT_TRUE(logic->needCheck);
}

TEST_F(PrevPropsTest, BoosterThatCannotActIsKeptAndTheRunStillEnds) {
    struct Case {
        const char* name;
        LevelBuilder board;
        int32_t kind;
    };
    const LevelBuilder noPlainPiece = LevelBuilder(7).board({"56:1 54:2", "6 57"}).target("1_1", 5).seed(3);
    const LevelBuilder onePlainPiece = LevelBuilder(7).board({"56:1 1:2", "6 57"}).target("1_1", 5).seed(3);
    // The pair booster 10070 needs two plain pieces and finds one. It must do nothing at all
    // rather than place half of its pieces, and the same holds for the streak pack.
    const Case cases[] = {
        {"wrap without a plain piece", noPlainPiece, 10023},
        {"line and wrap with one plain piece", onePlainPiece, 10070},
        {"streak asking more pieces than the board has", onePlainPiece, 311100},
        {"unknown kind", onePlainPiece, 10004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.board);
        choose(c.kind);
        int ran = 0;
        logic->usePrevProps([&]() { ++ran; });
        // With nothing queued there is no callback to wait for, so the caller's function has to
        // run inside usePrevProps() itself, before any frame. Without that the turn would never go
        // on.
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(logic->actionArray.general().empty());
        const GameProp* kept = GameData::getInstance()->prevProps.get(GamePropsType(c.kind), GameProp::Normal);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->count, 1);
        EXPECT_TRUE(DcUtil::usedPropsForTests().empty());
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(logic->propUsed);
        EXPECT_TRUE(runUntilWaiting());
        // The booster was kept on purpose, so it has to be removed by hand or the next case would
        // start with it still in the book.
        GameData::getInstance()->prevProps.clear();
    }
}

TEST_F(PrevPropsTest, StreakPackTakesItsPiecesAndOnlyTheFirstPackCounts) {
    start();
    // 312011: streak 1 with two lines, no wrap, one colour bomb and one move.
    choose(312011);
    choose(321000);
    int ran = 0;
    logic->usePrevProps([&]() { ++ran; });
    const std::vector<GameBoardActionDataSet*> streaks = queued(BoardActionStreakBonus);
    ASSERT_EQ(streaks.size(), 1u);
    ASSERT_EQ(logic->actionArray.general().size(), 1u);
    const GameBoardActionDataSet* pack = streaks[0];
    EXPECT_EQ(pack->param, 1);
    // A part with a count of zero, here the wrap, gets no entry in the map. Only pieces need a
    // cell: two lines and one colour bomb take three, and the extra move takes none.
    EXPECT_EQ(pack->intMap, (std::map<int32_t, int32_t>{{10200, 2}, {10202, 1}, {10203, 1}}));
    ASSERT_EQ(pack->cells.size(), 3u);
    // A set drops repeats, so a size of three proves that no cell was picked twice. The cells are
    // still plain at this point because the pack changes them when its action plays, not when it
    // is queued.
    std::set<const GameItemData*> distinct(pack->cells.begin(), pack->cells.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (const GameItemData* cell : pack->cells) EXPECT_TRUE(cell->isNormalAnimal());
    EXPECT_EQ(DcUtil::usedPropsForTests(), std::vector<GamePropsType>{GamePropsType(312011)});
    EXPECT_TRUE(events.empty()) << "the pack's tile view tells the screen";
    EXPECT_TRUE(logic->propUsed);

    // The first pack is used up; a second pack is not a pre-level booster.
    const GamePropBook& book = GameData::getInstance()->prevProps;
    EXPECT_EQ(book.get(GamePropsType(312011), GameProp::Normal), nullptr);
    ASSERT_NE(book.get(GamePropsType(321000), GameProp::Normal), nullptr);

    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(runUntilWaiting());
    EXPECT_EQ(ran, 1);
}

TEST_F(PrevPropsTest, ReviveGivesItsMovesAndResumesPlay) {
    struct Case {
        const char* name;
        bool booster;
    };
    for (const Case& c : {Case{"revive booster", true}, Case{"nothing chosen", false}}) {
        SCOPED_TRACE(c.name);
        start();
        GameData::getInstance()->reviveCount = 0;
        // Sets up a lost level with no moves, a combo still counting and a failed status, so that
        // each value the revive restores differs from where it started.
        logic->movesLeft = 0;
        logic->combo = 4;
        logic->playStatus = GamePlayStatusFailed;
        if (c.booster) choose(10003);
        logic->resurrect(5);
        // The wait itself is not asserted, as only the booster case has to come back to the
        // player. With nothing chosen, resurrect(5) leaves the moves at 0 and the level failed.
        for (int i = 0; i < 2000 && !player->isWaiting(); ++i) player->frame();
        if (c.booster) {
            EXPECT_TRUE(player->isWaiting());
            EXPECT_EQ(logic->movesLeft, 5);
            EXPECT_EQ(logic->playStatus, GamePlayStatusPlaying);
            EXPECT_EQ(logic->combo, 0);
            EXPECT_EQ(GameData::getInstance()->reviveCount, 0) << "counted by the revive form";
        } else {
            EXPECT_EQ(logic->movesLeft, 0);
            EXPECT_EQ(logic->playStatus, GamePlayStatusFailed);
            EXPECT_EQ(GameData::getInstance()->reviveCount, 0);
        }
    }
}

TEST_F(PrevPropsTest, HugeCountsAreCapped) {
    start();
    // get() hands out the stored entry itself, so the write below changes the count that
    // usePrevProps() will read.
    GamePropBook& book = GameData::getInstance()->prevProps;
    choose(10020);
    // A stored book may say anything.
    book.get(GamePropsType(10020), GameProp::Normal)->count = 1 << 30;
    // One action per unit would mean over a billion entries from this count. At most 100 may be
    // queued, but the booster must still act. A null callback is accepted here.
    logic->usePrevProps(nullptr);
    EXPECT_LE(logic->actionArray.general().size(), 100u);
    EXPECT_FALSE(logic->actionArray.general().empty());
}

TEST_F(PrevPropsTest, BoostersWaitWhileATutorialRuns) {
    start();
    choose(10021);
    // Marks a tutorial as running before the boosters are asked for. The turn still has to go on,
    // so the callback runs once while the booster stays in the book and the board gains no special
    // piece.
    qk::TeachManager::getInstance()->teachIndex = 0;
    int ran = 0;
    logic->usePrevProps([&]() { ++ran; });
    // The result is stored and the shared manager destroyed before anything is asserted; a failing
    // assertion would otherwise return early and leave the tutorial running for later tests.
    const bool waited = runUntilWaiting();
    qk::TeachManager::destroyInstance();
    ASSERT_TRUE(waited);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(specials().empty());
    EXPECT_FALSE(GameData::getInstance()->prevProps.empty()) << "kept for later";
}
