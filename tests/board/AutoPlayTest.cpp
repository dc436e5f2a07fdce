/*
 * Plays whole levels with an automatic player on the real board rules and checks how they end.
 * playOnce seeds the random hub, builds the board, lets AutoPlayer and the scripted view trade
 * actions until the game is over, and returns the result as one text. Two such texts can be
 * compared to show that a seed repeats a game exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using testsupport::AutoPlayer;
using testsupport::LevelBuilder;

namespace {

// The real rules end to end: no recorders, no screen, the scripted view.
class AutoPlayTest : public boardtest::BoardLogicTest {
protected:
    // The logic keeps the address of the level member, so the old logic goes before that level is
    // overwritten.
    GameBoardLogic* buildReal(const LevelBuilder& builder) {
        delete logic;
        level = builder.load();
        logic = GameBoardLogic::create(&level, 0);
        return logic;
    }

    // A 6 by 6 board of four colours that refills from the top; the one
    // piece given colour 1 keeps that colour in the palette.
    static LevelBuilder level6(int moves, int colour1Wanted) {
        // Six equal rows, except that the lower left piece is fixed to colour 1, the colour the
        // target counts.
        std::vector<std::string> rows(6, "1 1 1 1 1 1");
        rows[5] = "1:1 1 1 1 1 1";
        return LevelBuilder(4)
            .board(rows)
            .spawnersOnTop()
            .colours(4)
            .moves(moves)
            .seed(21)
            .target("1_1", colour1Wanted);
    }

    // Plays the level from its start to its end: moves, score, targets, board.
    std::string playOnce(const LevelBuilder& builder, AutoPlayer::MoveResult* last = nullptr) {
        // Seeding comes before the build, so draws made while the board is set up repeat as well.
        eng::random()->seedAllForTests(5);
        if (!buildReal(builder)) return "no logic";
        testsupport::ScriptedBoardView view(logic->actionArray);
        AutoPlayer player(logic, view);
        if (!player.start()) return "did not settle";
        std::string out;
        const int moves = player.playToEnd(200);
        if (last) *last = player.lastResult;
        out += std::to_string(moves) + " moves, score " + std::to_string(logic->score);
        for (const GameTarget& t : logic->targetBook)
            out += ", " + t.name + " " + std::to_string(t.count) + "/" + std::to_string(t.total);
        out += ", board";
        for (const GameItemData* cell : logic->itemBook.page)
            out += " " + std::to_string(cell->item.color) + "/" + std::to_string(cell->special);
        return out;
    }
};

} // namespace

TEST_F(AutoPlayTest, PlaysAFixtureLevelToAWin) {
    AutoPlayer::MoveResult last = AutoPlayer::MoveStuck;
    const std::string first = playOnce(level6(40, 12), &last);
    EXPECT_EQ(last, AutoPlayer::MovePlayed) << first;
    EXPECT_TRUE(logic->targetBook.finished(logic->score)) << first;
    EXPECT_NE(logic->playStatus, GamePlayStatusPlaying) << first;
    EXPECT_NE(logic->playStatus, GamePlayStatusFailed) << first;
    EXPECT_GT(logic->movesUsed, 0);
    EXPECT_LT(logic->movesUsed, 40);
    EXPECT_EQ(logic->movesLeft, 40 - logic->movesUsed);

    // One seed, one game.
    EXPECT_EQ(playOnce(level6(40, 12)), first);
}

// Three moves cannot collect 500 pieces here, so the game ends by running out of moves. The last
// move still counts as played, and the status may be Checking or already Failed.
TEST_F(AutoPlayTest, PlaysAFixtureLevelToALoss) {
    AutoPlayer::MoveResult last = AutoPlayer::MoveStuck;
    const std::string played = playOnce(level6(3, 500), &last);
    EXPECT_EQ(last, AutoPlayer::MovePlayed) << played;
    EXPECT_EQ(logic->movesUsed, 3) << played;
    EXPECT_EQ(logic->movesLeft, 0);
    EXPECT_FALSE(logic->targetBook.finished(logic->score));
    EXPECT_NE(logic->playStatus, GamePlayStatusPlaying) << played;
    EXPECT_TRUE(logic->playStatus == GamePlayStatusChecking || logic->playStatus == GamePlayStatusFailed)
        << logic->playStatus;
}
