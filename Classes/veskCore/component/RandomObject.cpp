/*
 * Advances one 32-bit state per draw, so a sequence depends on the seed and on the number of draws
 * before it.
 */
#include "veskCore/component/RandomObject.h"

#include <cstdlib>

std::shared_ptr<RandomObject> RandomObject::create() {
    return std::make_shared<RandomObject>();
}

int RandomObject::rand() {
    // The product wraps modulo 2^32; from seed 0 the state becomes 2531011 and the draw is 38.
    _seed = _seed * 214013u + 2531011u;
    return static_cast<int>((_seed >> 16) & 0x7fff);
}

int RandomObject::rand(int a, int b) {
    int64_t low = std::min(a, b);
    // Widened: the span of INT_MIN..INT_MAX does not fit an int.
    int64_t span = std::llabs(static_cast<int64_t>(b) - a) + 1;
    return static_cast<int>(low + rand() % span);
}

uint32_t Random::shuffleSeed() {
    uint32_t seed = static_cast<uint32_t>(eng::random()->clockSeed() % 2147483647u);
    return seed == 0 ? 1 : seed;
}
