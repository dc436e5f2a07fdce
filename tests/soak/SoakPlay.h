#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/model/IntCoord.h"
#include "board/model/Level.h"

class GameBoardLogic;

namespace soak {

// How one play mixes its input.
struct PlayOptions {
    // Chance in a hundred, at each waiting turn, of a booster instead of a swap.
    int boosterPercent = 12;
    int boosterUses = 4;
    // Chance in a hundred of a random neighbour swap (often one that goes back).
    int randomSwapPercent = 4;
    // Caps: frames of one turn, frames of the level's end (bonus phase and
    // pass), stable moments of one turn and of the end, turns of a play.
    int turnFrameCap = 20000;
    int endFrameCap = 60000;
    int turnStableCap = 64;
    int endStableCap = 2000;
    int turnCap = 400;
    // Plays the level with at most this many moves (0: its own limit), so
    // that short plays still reach the level's end.
    int moveCap = 0;
    // Swaps played first, one a turn, before the hint takes over.
    std::vector<std::pair<IntCoord, IntCoord>> script;
    // Prints every turn's input and board to stdout.
    bool verbose = false;
    // Also prints the board and the action lists after every frame of this turn.
    int traceTurn = -1;

    // For the frame benchmark: each frame's cost (the logic's update, the
    // queued actions and the engine's frame) in CPU seconds of the thread,
    // with the turn it belongs to (0 the first board).
    struct Frame {
        int turn = 0;
        bool atRest = false;
        bool ending = false;
        double seconds = 0;
        // Of which the board view's part: its actions and idle shine.
        double viewSeconds = 0;
    };
    std::function<void(const Frame&)> onFrame;
    // Plays on the real board view (its item views, tile views and action
    // runner) instead of the scripted stand-in.
    bool realView = false;
    // Frames stepped with the board waiting before each turn's input.
    int restFrames = 0;
};

// What one play of a level under one seed came to.
struct PlayResult {
    bool ok = true;
    // The first broken rule, with level, seed, turn and the board.
    std::string failure;
    // One hash of the board after every turn, for the replay check.
    std::vector<uint64_t> hashes;
    int turns = 0;
    int moves = 0;
    int boosters = 0;
    // Pieces the no-move reshuffle flew to new places.
    int reshuffled = 0;
    int frames = 0;
    int32_t score = 0;
    bool won = false;
    bool ended = false;
    // Distinct warnings the rules logged (a few).
    std::set<std::string> warnings;
};

// One level played from its start to its end by the game's own hint, through
// the real turn machine, with boosters and stray swaps mixed in; every turn
// is checked against the board's standing rules.
PlayResult play(const Level& level, const std::string& name, uint32_t seed, const PlayOptions& options = {});

// Board hash and a compact dump: one row a line, "." for no cell, a piece as
// its colour and special letter, another main kind as "#kind", then "+layer"
// (with "=kind" for a variant), "!status" when not idle, "*" for a special
// already set off, "^" for a blocked cell and "~kind" for each kind that has
// already reacted there.
uint64_t boardHash(const GameBoardLogic* logic);
std::string boardDump(const GameBoardLogic* logic);

// The demo level file of the source tree and every level in it, read
// through the level table; empty with a message on failure.
std::string demoLevelsPath();
std::vector<Level> loadLevelFile(const std::string& path, std::string* error);

} // namespace soak
