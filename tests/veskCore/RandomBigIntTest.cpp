/*
 * Pins down the random sources and the big integer conversions by exact values. The seeded objects
 * must repeat a known sequence, and the unseeded picks and shuffles draw on the engine's random
 * hub, which the tests seed by hand. BigIntTools keeps a number as a vector of 15-bit elements,
 * lowest first, and the tests take it from text to that form and back in bases 2 to 95. Both
 * fixtures reset the engine around each test, so no seed carries over.
 */
#include <algorithm>
#include <climits>
#include <list>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "veskCore/component/BigIntTools.h"
#include "veskCore/component/RandomObject.h"
#include "veskCore/component/Tools.h"

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

TEST_F(RandomTest, SeededSequenceIsFixed) {
    auto r = RandomObject::create();
    r->randSeed(0);
    // Literal values, so that a generator which merely agrees with itself but has changed its
    // sequence fails here.
    EXPECT_EQ(r->rand(), 38);
    EXPECT_EQ(r->rand(), 7719);
    EXPECT_EQ(r->rand(), 21238);

    // Same seed, same board: a second source replays the first.
    auto a = RandomObject::create();
    auto b = RandomObject::create();
    a->randSeed(123456789);
    b->randSeed(123456789);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a->rand(1, 6), b->rand(1, 6));
    }

    // The second random class gives the same sequence for the same seed. Its create() hands over a
    // raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<QORandomObject> twin(QORandomObject::create());
    twin->randSeed(0);
    EXPECT_EQ(twin->rand(), 38);
    EXPECT_EQ(twin->rand(), 7719);
}

TEST_F(RandomTest, BoundsInEitherOrderAreIncluded) {
    auto r = RandomObject::create();
    r->randSeed(7);
    std::set<int> seen;
    // Five hundred draws over five values are enough to meet each of them, and the fixed seed
    // makes the outcome repeatable.
    for (int i = 0; i < 500; ++i) {
        int v = r->rand(5, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);

    EXPECT_EQ(r->rand(4, 4), 4);
    for (int i = 0; i < 50; ++i) {
        int v = r->rand(-3, -1);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, -1);
    }
    // The full int span must not overflow.
    int wide = r->rand(INT_MAX, INT_MIN);
    EXPECT_GE(wide, INT_MIN);
    // One draw is at most 32767 and is added to the lower bound. Over the full int span the result
    // therefore stays in the lowest 32768 values.
    EXPECT_LE(wide, INT_MIN + 32767);

    // rand(a, b) draws exactly one step, as rand() does.
    auto p = RandomObject::create();
    auto q = RandomObject::create();
    p->randSeed(0);
    q->randSeed(0);
    // Both sources start from the same seed. The first draw, 38, gives 38 on both sides and the
    // second, 7719, gives 19. If a bounded draw used up two steps, the second comparison would
    // fail.
    EXPECT_EQ(p->rand(0, 99), q->rand() % 100);
    EXPECT_EQ(p->rand(0, 99), q->rand() % 100);
}

TEST_F(RandomTest, SeededPickFromRange) {
    std::vector<int> cells = {10, 11, 12, 13, 14, 15, 16};
    auto r = RandomObject::create();
    r->randSeed(0);
    // First draw is 38: 38 % 7 = 3.
    EXPECT_EQ(*r->random(cells.begin(), cells.end()), 13);
    // An empty range returns its end, with no remainder taken by a length of zero.
    EXPECT_EQ(r->random(cells.begin(), cells.begin()), cells.begin());

    // A list has no random access iterators, so the pick has to walk to its element.
    std::list<std::pair<int, int>> coords = {{0, 0}, {1, 2}, {3, 4}};
    r->randSeed(0);
    // 38 % 3 = 2.
    EXPECT_EQ(*r->random(coords.begin(), coords.end()), std::make_pair(3, 4));
}

TEST_F(RandomTest, UnseededPickCoversTheContainer) {
    // The unseeded pick takes its numbers from the hub. Pinning the hub keeps the coverage check
    // below from depending on chance.
    eng::random()->seedAllForTests(3);
    std::vector<int> colours = {1, 2, 3, 4};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        auto it = Random::random(colours);
        ASSERT_NE(it, colours.end());
        seen.insert(*it);
    }
    EXPECT_EQ(seen.size(), 4u);

    std::vector<int> empty;
    EXPECT_EQ(Random::random(empty), empty.end());
    const std::vector<int> one = {9};
    EXPECT_EQ(*Random::random(one), 9);
}

std::vector<int> shuffledWith(uint32_t seed) {
    std::vector<int> v(20);
    std::iota(v.begin(), v.end(), 0);
    // The expected order is computed with the same standard library, not written out, because the
    // standard leaves open how std::shuffle uses its engine.
    std::minstd_rand engine(seed);
    std::shuffle(v.begin(), v.end(), engine);
    return v;
}

TEST_F(RandomTest, ShufflesSeedFromClockTicks) {
    std::vector<int> base(20);
    std::iota(base.begin(), base.end(), 0);
    struct Case {
        uint64_t ticks;
        uint32_t seed;
    };
    // Ticks are taken modulo 2147483647 and a zero seed becomes 1.
    const Case cases[] = {{5, 5}, {0, 1}, {2147483647, 1}, {2147483647ull + 9, 9}, {4294967296ull * 3, 6}};
    for (const auto& c : cases) {
        // The hub is seeded again before each of the three calls, so they all start from the same
        // ticks.
        eng::random()->seedAllForTests(c.ticks);
        EXPECT_EQ(Random::shuffleSeed(), c.seed) << c.ticks;
        eng::random()->seedAllForTests(c.ticks);
        std::vector<int> a = base;
        Random::shuffle(a.begin(), a.end());
        EXPECT_EQ(a, shuffledWith(c.seed)) << c.ticks;
        eng::random()->seedAllForTests(c.ticks);
        std::vector<int> b = base;
        Tools::shuffle(b.begin(), b.end());
        EXPECT_EQ(b, a) << c.ticks;
    }
}

class BigIntTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        BigIntTools::init();
    }
    void TearDown() override { eng::resetForTests(); }

    static std::string convert(const std::string& text, int from, int to) {
        // A minimum size of 0 lets the length of the text decide how many elements the number
        // gets.
        return BigIntTools::bigInt2str(BigIntTools::str2bigInt(text, from, 0), to);
    }
};

TEST_F(BigIntTest, ConversionsBetweenBases) {
    struct Case {
        const char* text;
        int from;
        int to;
        const char* expected;
    };
    // Up to base 36 both letter cases count the same, and the output is in capitals: zz is 35 * 36
    // + 35 = 1295. Base 95 tells the cases apart, so "a" is 36 there. Reading stops at the first
    // character that is no digit of the base, which makes "1a#" 26, "12" in base 2 just 1, and
    // "#1" 0. Leading zeros are not kept.
    const Case cases[] = {
        {"zz", 36, 10, "1295"},
        {"ZZ", 36, 10, "1295"},
        {"1a#", 16, 10, "26"},
        {"1295", 10, 36, "ZZ"},
        {"255", 10, 2, "11111111"},
        {"255", 10, 16, "FF"},
        {"0", 10, 2, "0"},
        {"", 10, 10, "0"},
        {"#1", 10, 10, "0"},
        {"0007", 10, 10, "7"},
        {"94", 10, 95, "-"},
        {"95", 10, 95, "10"},
        {"a", 95, 10, "36"},
        {" ", 95, 10, "89"},
        {"12", 2, 10, "1"},
        {"4294967296", 10, 16, "100000000"},
        {"123456789012345678901234567890123456789", 10, 10, "123456789012345678901234567890123456789"},
        {"340282366920938463463374607431768211455", 10, 16, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.text, c.from, c.to), c.expected) << c.text << " " << c.from << "->" << c.to;
    }
}

TEST_F(BigIntTest, LevelRowsSurviveBase95) {
    // A 337-bit cell set, as the level file stores it.
    std::string bits(337, '0');
    for (std::size_t i = 0; i < bits.size(); i += 7) bits[i] = '1';
    // The first bit has to be 1. A number does not keep leading zeros, so the text would come back
    // shorter than it went in.
    bits[0] = '1';
    std::string packed = convert(bits, 2, 95);
    // A base 95 digit holds about 6.57 bits, so 337 bits need 52 characters.
    EXPECT_LT(packed.size(), 60u);
    EXPECT_EQ(convert(packed, 95, 2), bits);
    EXPECT_EQ(convert(convert(packed, 95, 10), 10, 2), bits);
}

TEST_F(BigIntTest, SizesAndArithmetic) {
    auto x = BigIntTools::int2bigInt(40000, 20, 0);
    ASSERT_EQ(x.size(), 3u);  // ceil(20 / 15) + 1
    EXPECT_EQ(x, (std::vector<int>{40000 - 32768, 1, 0}));
    // The third argument is a minimum size: 0 bits would need one element, but five are made.
    EXPECT_EQ(BigIntTools::int2bigInt(1, 0, 5).size(), 5u);
    // A negative value is stored as zero.
    EXPECT_EQ(BigIntTools::int2bigInt(-7, 15, 0), (std::vector<int>{0, 0}));

    EXPECT_EQ(BigIntTools::str2bigInt("1", 10, 0).size(), 2u);
    EXPECT_EQ(BigIntTools::str2bigInt("1", 10, 6).size(), 6u);

    std::vector<int> y = {32767, 32767, 0};
    BigIntTools::addIntArray(y, 1);
    // The carry runs through two full elements: 32767 + 1 becomes 0 and passes 1 on, twice.
    EXPECT_EQ(y, (std::vector<int>{0, 0, 1}));
    BigIntTools::multIntArray(y, 3);
    EXPECT_EQ(y, (std::vector<int>{0, 0, 3}));
    // Division works in place and returns the remainder. The top element 3 gives 1 with 1 left
    // over, and that 1 is worth 32768 one element down, where half of it is 16384.
    EXPECT_EQ(BigIntTools::divIntArray(y, 2), 0);
    EXPECT_EQ(y, (std::vector<int>{0, 16384, 1}));
    // Dividing by zero returns -1, which is no possible remainder, and leaves the number as it
    // was.
    EXPECT_EQ(BigIntTools::divIntArray(y, 0), -1);
    EXPECT_EQ(y, (std::vector<int>{0, 16384, 1}));
    BigIntTools::multIntArray(y, 0);
    EXPECT_TRUE(BigIntTools::isZeroArray(y));
    BigIntTools::copyIntToArray(y, 65537);
    // 65537 is 2 * 32768 + 1.
    EXPECT_EQ(y, (std::vector<int>{1, 2, 0}));
    EXPECT_FALSE(BigIntTools::isZeroArray(y));
    EXPECT_TRUE(BigIntTools::isZeroArray({}));

    // Fixed width: the carry out of the top is dropped.
    std::vector<int> top = {32767};
    BigIntTools::addIntArray(top, 1);
    EXPECT_EQ(top, (std::vector<int>{0}));
}

TEST_F(BigIntTest, BadInputFailsCleanly) {
    eng::test::LogCapture logs;
    EXPECT_TRUE(BigIntTools::str2bigInt("10", 1, 0).empty());
    EXPECT_TRUE(BigIntTools::str2bigInt("10", 96, 0).empty());
    EXPECT_TRUE(BigIntTools::str2bigInt("10", -5, 0).empty());
    EXPECT_EQ(BigIntTools::bigInt2str({5}, 1), "");
    EXPECT_EQ(BigIntTools::bigInt2str({5}, 200), "");
    // Three refused parses and two refused prints log one message each.
    EXPECT_EQ(logs.count("base"), 5u);

    // An element must lie in 0 to 32767, so -1 and 32768 are the nearest values outside.
    EXPECT_EQ(BigIntTools::bigInt2str({5, -1}, 10), "");
    EXPECT_EQ(BigIntTools::bigInt2str({32768}, 10), "");
    EXPECT_EQ(logs.count("out of range"), 2u);
    EXPECT_EQ(BigIntTools::bigInt2str({}, 10), "0");

    // '-' is digit 94, the highest in base 95. This is therefore the largest number of the longest
    // accepted text, and it must still make the round trip. One more character is refused.
    std::string longest(BigIntTools::kMaxTextLength, '-');
    EXPECT_EQ(convert(longest, 95, 95), longest);
    EXPECT_TRUE(BigIntTools::str2bigInt(longest + "-", 95, 0).empty());
    EXPECT_TRUE(logs.contains("characters refused"));
    // Sizes this large are answered with an empty vector, whether they come as a minimum size or
    // as a number of bits.
    EXPECT_TRUE(BigIntTools::str2bigInt("1", 10, 1 << 30).empty());
    EXPECT_TRUE(BigIntTools::int2bigInt(1, 1 << 30, 0).empty());
    EXPECT_TRUE(BigIntTools::int2bigInt(1, 0, INT_MAX).empty());
    EXPECT_EQ(BigIntTools::bigInt2str(std::vector<int>(BigIntTools::kMaxElements + 1, 0), 10), "");
}

} // namespace
