#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/model/Level.h"
#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "soak/SoakLevels.h"
#include "soak/SoakPlay.h"
#include "support/LevelBuilder.h"

// The cost of the board's frames, as a player meets them: every frame of a
// play (the logic's update, the queued actions and the engine's frame) is
// timed on its own, in CPU time of the thread, and each scenario reports the
// mean, median, 99th percentile and worst frame, in microseconds and as a
// share (in percent) of the 60 Hz frame budget. The plays are the soak's,
// with fixed seeds, so every run times the same frames.

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

class Frames {
public:
    void add(double seconds) { _samples.push_back(seconds); }
    double total() const {
        double sum = 0;
        for (double s : _samples) sum += s;
        return sum;
    }

    void report(benchmark::State& state) {
        if (_samples.empty()) {
            state.SkipWithError("no frame was timed");
            return;
        }
        std::sort(_samples.begin(), _samples.end());
        const size_t n = _samples.size();
        const double mean = total() / double(n);
        const double p50 = _samples[(n - 1) / 2];
        const double p99 = _samples[size_t(std::ceil(0.99 * double(n))) - 1];
        const double max = _samples.back();
        state.counters["frames"] = double(n);
        const std::pair<const char*, double> figures[] = {{"mean", mean}, {"p50", p50}, {"p99", p99}, {"max", max}};
        for (const auto& f : figures) {
            state.counters[std::string(f.first) + "_us"] = f.second * 1e6;
            state.counters[std::string(f.first) + "_pct"] = 100.0 * f.second / kFrameBudgetSeconds;
        }
    }

private:
    std::vector<double> _samples;
};

// One play per iteration, seeds 1, 2, ...; frames kept when keep says so.
// The iteration's time is the time of the frames it kept.
template <class Keep>
void playAndTime(benchmark::State& state, const std::vector<soak::SoakLevel>& levels, soak::PlayOptions options,
                 Keep keep) {
    if (levels.empty()) {
        state.SkipWithError("no level");
        return;
    }
    Frames frames;
    double viewTotal = 0;
    uint32_t seed = 0;
    for (auto _ : state) {
        ++seed;
        double kept = 0;
        options.onFrame = [&](const soak::PlayOptions::Frame& f) {
            if (!keep(f)) return;
            frames.add(f.seconds);
            kept += f.seconds;
            viewTotal += f.viewSeconds;
        };
        for (const soak::SoakLevel& l : levels) {
            const soak::PlayResult r = soak::play(l.level, l.name, seed, options);
            if (!r.ok) {
                state.SkipWithError(("the play broke a rule: " + r.failure).c_str());
                return;
            }
        }
        state.SetIterationTime(kept);
    }
    LevelManager::destroyInstance();
    eng::resetForTests();
    frames.report(state);
    // The board view's actions and shine, as a share of the frames' time.
    if (options.realView && frames.total() > 0) state.counters["view_share_pct"] = 100.0 * viewTotal / frames.total();
}

soak::PlayOptions onRealView(soak::PlayOptions options) {
    options.realView = true;
    return options;
}

std::string plainRow(int width) {
    std::string row;
    for (int c = 0; c < width; ++c) row += c == 0 ? "1" : " 1";
    return row;
}

// A board of plain pieces that refills from the top, with two colour bombs
// side by side in the fifth row; the first turn swaps them.
std::vector<soak::SoakLevel> pairBoard(const std::string& name, std::vector<std::string> rows, int moves) {
    testsupport::LevelBuilder builder(950);
    builder.board(rows).spawnersOnTop().colours(6).moves(moves).seed(2024).target("1_1", 100000);
    std::vector<soak::SoakLevel> out{soak::SoakLevel{name, builder.load(), false}};
    if (!out.front().level.error.empty()) {
        std::fprintf(stderr, "board_frame: level %s: %s\n", name.c_str(), out.front().level.error.c_str());
        out.clear();
    }
    return out;
}

std::vector<std::string> plainWithPair(int width, int height) {
    std::vector<std::string> rows(size_t(height), plainRow(width));
    rows[4] = "1 1 1 1 57 57";
    for (int c = 6; c < width; ++c) rows[4] += " 1";
    return rows;
}

// Locks, ice, gold and dye floors, rocks, snow, furballs and specials
// around the pair.
std::vector<std::string> layeredWithPair() {
    return {"1 1+7 1+90 1 1+103 1 1+90 1+7 1",
            "1+90 1 54:2 1+90 1 56:3 1 1+90 1",
            "1 250 1+103 1+7 1+90 1+7 1+103 18 1",
            "1+103 1 1+90 31 1 1 1+90 55:4 1+103",
            "1 1+7 1 1+90 57 57 1+90 1+7 1",
            "1+111 1 1+103 1 1+7 1 1+103 1 1+111",
            "1 18 1+90 1+7 1 1+7 1+90 250 1",
            "1+90 1 55:1 1+103 1+90 1+103 54:5 1 1+90",
            "1 1+7 1 1+90 1 1+90 1 1+7 1"};
}

soak::PlayOptions pairOptions() {
    soak::PlayOptions options;
    options.script = {{IntCoord(4, 4, 0), IntCoord(4, 5, 0)}};
    return options;
}

bool pairTurn(const soak::PlayOptions::Frame& f) { return f.turn == 1 && !f.atRest && !f.ending; }
bool movesAfterStart(const soak::PlayOptions::Frame& f) { return f.turn >= 1 && !f.atRest && !f.ending; }
bool atRest(const soak::PlayOptions::Frame& f) { return f.atRest; }
bool everyFrame(const soak::PlayOptions::Frame&) { return true; }

// The two colour bombs swapped on a full 9 by 9 board of six colours: the
// board empties and refills at once, the heaviest cascade of a 9 by 9 board.
void BM_pairPlain(benchmark::State& state) {
    playAndTime(state, pairBoard("pair", plainWithPair(9, 9), 1), pairOptions(), pairTurn);
}

void BM_pairLayered(benchmark::State& state) {
    playAndTime(state, pairBoard("pair-layered", layeredWithPair(), 1), pairOptions(), pairTurn);
}

// Every demo level played to its end by the hint, with boosters and stray
// swaps, as the soak plays it: every frame from the first board to the end.
void BM_demoLevels(benchmark::State& state) {
    playAndTime(state, soak::demoLevels(), soak::PlayOptions(), everyFrame);
}

// The same plays on the real board view, with the view's share of the frame.
void BM_pairPlainRealView(benchmark::State& state) {
    playAndTime(state, pairBoard("pair", plainWithPair(9, 9), 1), onRealView(pairOptions()), pairTurn);
}

void BM_pairLayeredRealView(benchmark::State& state) {
    playAndTime(state, pairBoard("pair-layered", layeredWithPair(), 1), onRealView(pairOptions()), pairTurn);
}

void BM_demoLevelsRealView(benchmark::State& state) {
    playAndTime(state, soak::demoLevels(), onRealView(soak::PlayOptions()), everyFrame);
}

// The pair and two moves of the hint on a tall or wide board.
void BM_cascade(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    playAndTime(state, pairBoard("cascade", plainWithPair(width, height), 3), pairOptions(), movesAfterStart);
}

// Frames with the board waiting for the player, between the moves.
void BM_rest(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    soak::PlayOptions options = pairOptions();
    options.restFrames = 120;
    playAndTime(state, pairBoard("rest", plainWithPair(width, height), 3), options, atRest);
}

} // namespace

BENCHMARK(BM_pairPlain)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pairLayered)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_demoLevels)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pairPlainRealView)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pairLayeredRealView)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_demoLevelsRealView)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rest)
    ->ArgNames({"w", "h"})
    ->Args({9, 9})
    ->Args({9, 64})
    ->Args({64, 64})
    ->Args({64, 256})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cascade)
    ->ArgNames({"w", "h"})
    ->Args({9, 64})
    ->Args({64, 64})
    ->Args({64, 256})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
