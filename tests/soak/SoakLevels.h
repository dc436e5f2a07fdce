#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/model/Level.h"

namespace soak {

// One level to soak: the demo levels by number, the fixtures by name.
struct SoakLevel {
    std::string name;
    Level level;
    // Played with all its moves even in short runs (its point is the end).
    bool fullMoves = false;
};

// Every level of a level file, loaded and named by number; fails the calling
// test when the file does not read.
std::vector<SoakLevel> fileLevels(const std::string& path);

// Every demo level.
std::vector<SoakLevel> demoLevels();

// Small boards that crowd one kind of trouble together: special pairs on a
// tight palette, holes and portals, a tall board that scrolls, blockers
// packed around the moves.
std::vector<SoakLevel> fixtureLevels();

// Every level of both sets.
std::vector<SoakLevel> allLevels();

// A number from the environment, or the fallback when unset or not a number.
int64_t envNumber(const char* name, int64_t fallback);
std::string envText(const char* name);

} // namespace soak
