/*
 * Times two SwapItemLogic searches, groupTrySwap and mostSwap, on a full 9 by 9 board with 4 or 6
 * colours. Each benchmark builds one Board before its loop, so the building is not timed and every
 * iteration works on the same object. Board draws a grid, loads a level from its text, creates the
 * logic, then writes the grid's colours over the cells. The random hub is global state shared by
 * the drawing and anything else that uses it, so Board seeds it twice.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/model/Level.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Random.h"
#include "support/LevelBuilder.h"

namespace {

constexpr int kSide = 9;

// A full board of plain pieces without a line of three, coloured from the
// pinned hub so every run measures the same board.
std::vector<std::vector<int>> colouring(int colours, uint64_t seed) {
    eng::random()->seedAllForTests(seed);
    std::vector<std::vector<int>> grid(kSide, std::vector<int>(kSide, 0));
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            int colour = 0;
            // Cells fill left to right and top to bottom, so only the two to the left and the two
            // above can complete a line. With 3 3 on the left, a 3 is drawn again. At most two
            // colours are barred at once; after 100 tries the last draw stays, even in a line.
            for (int tries = 0; tries < 100; ++tries) {
                colour = eng::random()->randomInt(1, colours);
                const bool row = c >= 2 && grid[r][c - 1] == colour && grid[r][c - 2] == colour;
                const bool column = r >= 2 && grid[r - 1][c] == colour && grid[r - 2][c] == colour;
                if (!row && !column) break;
            }
            grid[r][c] = colour;
        }
    }
    return grid;
}

struct Board {
    // The logic is created with this level's address, so level is declared first and is destroyed
    // after logic.
    Level level;
    std::unique_ptr<GameBoardLogic> logic;

    Board(int colours, uint64_t seed) {
        const std::vector<std::vector<int>> grid = colouring(colours, seed);
        std::vector<std::string> rows;
        for (const auto& line : grid) {
            std::string text;
            // Colours 3, 1, 2 become "1:3 1:1 1:2".
            for (int colour : line) text += (text.empty() ? "1:" : " 1:") + std::to_string(colour);
            rows.push_back(text);
        }
        level = testsupport::LevelBuilder(1).board(rows).colours(colours).seed(int(seed)).load();
        logic.reset(GameBoardLogic::create(&level, 0));
        if (!logic) return;
        // Whatever the starting board did, measure the board drawn here.
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                if (GameItemData* cell = logic->getCell(IntCoord(r, c, 0))) cell->item.color = AnimalTypeConfig(grid[r][c]);
        // Puts the hub in a known state, however many draws the building took.
        eng::random()->seedAllForTests(seed);
    }
};

void BM_groupTrySwap(benchmark::State& state) {
    Board board(int(state.range(0)), 17);
    if (!board.logic) {
        state.SkipWithError("no board");
        return;
    }
    size_t candidates = 0;
    for (auto _ : state) {
        SwapItemLogic::Grouper grouper;
        SwapItemLogic::groupTrySwap(board.logic.get(), grouper, true);
        // Reset on each pass, so the counter reports one pass and not a running sum.
        candidates = 0;
        for (const auto& group : grouper.groups) candidates += group.second.size();
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["candidates"] = double(candidates);
}

void BM_mostSwap(benchmark::State& state) {
    Board board(int(state.range(0)), 17);
    if (!board.logic) {
        state.SkipWithError("no board");
        return;
    }
    bool found = false;
    for (auto _ : state) {
        SwapItemInfo out(true);
        found = SwapItemLogic::mostSwap(board.logic.get(), out);
        benchmark::DoNotOptimize(out.coords);
    }
    state.counters["found"] = found ? 1 : 0;
}

} // namespace

BENCHMARK(BM_groupTrySwap)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mostSwap)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
