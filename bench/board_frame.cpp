#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/model/Level.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/LevelBuilder.h"
#include "support/ScriptedBoardView.h"

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// A full 9 by 9 board of plain pieces that refills from the top, settled and
// waiting for its first move.
struct Cascade {
    Level level;
    std::unique_ptr<GameBoardLogic> logic;
    std::unique_ptr<testsupport::ScriptedBoardView> view;
    std::unique_ptr<testsupport::AutoPlayer> player;

    Cascade(int colours, uint64_t seed) {
        eng::random()->seedAllForTests(seed);
        const std::vector<std::string> rows(9, "1 1 1 1 1 1 1 1 1");
        level = testsupport::LevelBuilder(1).board(rows).spawnersOnTop().colours(colours).moves(1000).seed(int(seed))
                    .target("1_1", 100000).load();
        logic.reset(GameBoardLogic::create(&level, 0));
        if (!logic) return;
        view.reset(new testsupport::ScriptedBoardView(logic->actionArray));
        player.reset(new testsupport::AutoPlayer(logic.get(), *view));
        if (!player->start()) player.reset();
    }
};

// One whole move: the swap, its matches, destruction, falls and refills until
// the board waits again. Reports the frames a move takes and the mean cost of
// one of them as a share of the 60 Hz frame budget.
void BM_cascade(benchmark::State& state) {
    // Missing sound files are reported on every landing; they are not measured.
    eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
    const int colours = int(state.range(0));
    std::unique_ptr<Cascade> board;
    uint64_t seed = 1;
    double seconds = 0;
    int64_t frames = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        if (!board || !board->player || !board->player->isWaiting()) {
            state.PauseTiming();
            board.reset(new Cascade(colours, seed++));
            state.ResumeTiming();
            if (!board->player) {
                state.SkipWithError("the board did not settle");
                break;
            }
        }
        const int before = board->player->frames();
        const auto start = std::chrono::steady_clock::now();
        const testsupport::AutoPlayer::MoveResult result = board->player->playMove();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != testsupport::AutoPlayer::MovePlayed) {
            board.reset();
            continue;
        }
        frames += board->player->frames() - before;
        ++moves;
        state.counters["moves"] = double(moves);
    }
    if (moves > 0 && frames > 0) {
        state.counters["frames_per_move"] = double(frames) / double(moves);
        const double perFrame = seconds / double(frames);
        state.counters["frame_us"] = perFrame * 1e6;
        state.counters["frame_budget_share"] = perFrame / kFrameBudgetSeconds;
    }
    eng::resetForTests();
}
BENCHMARK(BM_cascade)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

} // namespace
