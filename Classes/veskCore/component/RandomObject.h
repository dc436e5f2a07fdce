#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>

#include "eng/Random.h"

// The board's seeded source: the same seed colours a level the same way on
// every device, so the step is fixed (seed * 214013 + 2531011).
class RandomObject {
public:
    static std::shared_ptr<RandomObject> create();

    RandomObject() = default;
    virtual ~RandomObject() = default;

    void randSeed(uint32_t seed) { _seed = seed; }

    // 0 to 32767.
    int rand();
    // Between a and b, both included, in either order.
    int rand(int a, int b);

    // An element of [first, last) picked with rand(0, count - 1); first when empty.
    template <class It>
    It random(It first, It last) {
        auto count = std::distance(first, last);
        if (count <= 0) return first;
        uint64_t offset = static_cast<uint64_t>(rand()) % static_cast<uint64_t>(count);
        return std::next(first, static_cast<typename std::iterator_traits<It>::difference_type>(offset));
    }

private:
    uint32_t _seed = 0;
};

// The same generator as a plain heap object; the caller deletes it.
class QORandomObject : public RandomObject {
public:
    static QORandomObject* create() { return new QORandomObject(); }
};

// Unseeded draws for everything that need not replay.
class Random {
public:
    // A uniformly chosen element, or end() for an empty container.
    template <class Container>
    static auto random(Container& container) -> decltype(container.begin()) {
        auto count = std::distance(container.begin(), container.end());
        if (count <= 0) return container.end();
        auto last = std::min<decltype(count)>(count - 1, INT_MAX);
        return std::next(container.begin(), eng::random()->randomInt(0, static_cast<int>(last)));
    }

    template <class It>
    static void shuffle(It first, It last) {
        std::minstd_rand engine(shuffleSeed());
        std::shuffle(first, last, engine);
    }

    // The clock's ticks modulo 2147483647, never 0: the seed of every
    // minimal-standard shuffle.
    static uint32_t shuffleSeed();
};
