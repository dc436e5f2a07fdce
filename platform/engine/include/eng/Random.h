#pragma once

#include <cstdint>
#include <random>

namespace eng {

// Every unseeded source of chance in the game. Seeded from the clock's ticks
// on first use; seedAllForTests pins all of it. randomInt/random01 and
// systemRandom draw from separate streams, so asking for a particle seed
// never shifts a game sequence. Main thread only.
class RandomHub {
public:
    // Inclusive; min > max is taken as the swapped range.
    int randomInt(int min, int max);
    // [0, 1)
    double random01();
    // [-1, 1)
    double randomMinus1To1();

    // The C library's 48-bit generator, value for value.
    long lrand48();
    // Only the low 32 bits of the seed count, as in the C library.
    void srand48(long seed);

    // The clock's ticks now; pinned, n, n + 1, n + 2, ... so that shuffles made
    // in one run differ as they would on a running clock, yet replay exactly.
    uint64_t clockSeed();
    uint32_t systemRandom();

    // Every stream seeded from n (lrand48 as after srand48(n)); clockSeed
    // starts at n: a run that seeds it so replays draw for draw.
    void seedAll(uint64_t n);
    void seedAllForTests(uint64_t n) { seedAll(n); }
    // Unseeded and unpinned again.
    void resetForTests();

private:
    void ensureSeeded();
    void seedStreams(uint64_t n);

    std::mt19937_64 _main;
    std::mt19937 _system;
    uint64_t _lcg = 0;
    uint64_t _pinnedSeed = 0;
    bool _seeded = false;
    bool _pinned = false;
};

RandomHub* random();
void resetRandomForTests();

} // namespace eng
