#include "eng/Random.h"

#include <utility>

#include "eng/Clock.h"

namespace eng {

namespace {

constexpr uint64_t kLcgMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kLcgIncrement = 0xB;
constexpr uint64_t kLcgMask = (1ULL << 48) - 1;
// Keeps the system stream apart from the main one when both take one seed.
constexpr uint64_t kSystemStreamSalt = 0x9E3779B97F4A7C15ULL;

} // namespace

void RandomHub::ensureSeeded() {
    if (_seeded) return;
    seedStreams(static_cast<uint64_t>(clock()->monotonicTicks()));
}

void RandomHub::seedStreams(uint64_t n) {
    _main.seed(n);
    uint64_t s = n ^ kSystemStreamSalt;
    _system.seed(static_cast<uint32_t>(s ^ (s >> 32)));
    _seeded = true;
    srand48(static_cast<long>(n));
}

int RandomHub::randomInt(int min, int max) {
    ensureSeeded();
    if (min > max) std::swap(min, max);
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    // Rejects the low remainder of 2^64 so every value is equally likely.
    uint64_t threshold = (0 - range) % range;
    uint64_t x;
    do {
        x = _main();
    } while (x < threshold);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(x % range));
}

double RandomHub::random01() {
    ensureSeeded();
    return static_cast<double>(_main() >> 11) * 0x1.0p-53;
}

double RandomHub::randomMinus1To1() { return random01() * 2.0 - 1.0; }

long RandomHub::lrand48() {
    ensureSeeded();
    _lcg = (kLcgMultiplier * _lcg + kLcgIncrement) & kLcgMask;
    return static_cast<long>(_lcg >> 17);
}

void RandomHub::srand48(long seed) {
    // Seeds the other streams first, so a later first use cannot overwrite this seed.
    ensureSeeded();
    _lcg = (static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 16) | 0x330E;
}

uint64_t RandomHub::clockSeed() {
    if (_pinned) return _pinnedSeed++;
    return static_cast<uint64_t>(clock()->monotonicTicks());
}

uint32_t RandomHub::systemRandom() {
    ensureSeeded();
    return static_cast<uint32_t>(_system());
}

void RandomHub::seedAll(uint64_t n) {
    seedStreams(n);
    _pinned = true;
    _pinnedSeed = n;
}

void RandomHub::resetForTests() {
    _seeded = false;
    _pinned = false;
    _pinnedSeed = 0;
    _lcg = 0;
}

RandomHub* random() {
    static RandomHub hub;
    return &hub;
}

void resetRandomForTests() { random()->resetForTests(); }

} // namespace eng
