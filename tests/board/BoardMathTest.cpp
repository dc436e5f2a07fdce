/*
 * Checks the board's integer helpers from small tables: sums and scaled scores have to stop at the
 * 32-bit limits instead of wrapping round, and special kinds have to convert to piece kinds and
 * back without loss.
 */
#include "board/model/BoardMath.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "board/model/BoardConstants.h"

namespace {

// The operands are 64-bit and only the result is held to the 32-bit range. The last row depends on
// it: 2 * INT_MAX - INT_MAX is INT_MAX, while clamping each operand first would give INT_MAX -
// INT_MAX = 0.
TEST(BoardMathTest, SumsStopAtTheEndsOfTheRange) {
    struct Case {
        const char* name;
        int64_t a, b;
        int32_t sum;
    } cases[] = {
        {"plain", 40, 2, 42},
        {"negative", -40, -2, -42},
        {"one past the top", INT_MAX, 1, INT_MAX},
        {"far past the top", INT_MAX, INT_MAX, INT_MAX},
        {"one past the bottom", INT_MIN, -1, INT_MIN},
        {"wide operands that meet in range", int64_t(INT_MAX) * 2, -int64_t(INT_MAX), INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clampedSum(c.a, c.b), c.sum);
    }
    EXPECT_EQ(clampToInt32(int64_t(INT_MAX) + 5), INT_MAX);
    EXPECT_EQ(clampToInt32(int64_t(INT_MIN) - 5), INT_MIN);
    EXPECT_EQ(clampToInt32(-7), -7);
}

// The fraction is dropped, so 1.5 * 15 = 22.5 gives 22 and 0.5 * 1 gives 0. An infinite scale
// counts as a bad one and gives 0, but a finite scale that overflows, such as 1e9 * 100, stops at
// INT_MAX.
TEST(BoardMathTest, ScaledScoreGivesNothingForABadScaleAndStopsAtTheTop) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float scale;
        int32_t base, points;
    } cases[] = {
        {"whole", 2.f, 100, 200},
        {"cut down", 1.5f, 15, 22},
        {"below one point", 0.5f, 1, 0},
        {"zero", 0.f, 100, 0},
        {"negative", -3.f, 100, 0},
        {"not a number", std::nanf(""), 100, 0},
        {"infinite", inf, 100, 0},
        {"past the range", 1e9f, 100, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scaledScore(c.scale, c.base), c.points);
    }
}

TEST(BoardMathTest, SpecialsMapOntoPieceKindsAndColoursStandApart) {
    struct Case {
        TileConst piece;
        AnimalTypeConfig special;
        bool line;
    } cases[] = {
        {Missile, AnimalRowLine, true},
        {MissileColumn, AnimalColumnLine, true},
        {Wrap, AnimalWrap, false},
        {Bird, AnimalBird, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        // Both directions are checked, so the two mappings have to stay inverse for these four
        // pairs.
        EXPECT_EQ(specialOfPiece(c.piece), c.special);
        EXPECT_EQ(pieceOfSpecial(c.special), c.piece);
        EXPECT_TRUE(isSpecialKind(c.special));
        EXPECT_EQ(isLineKind(c.special), c.line);
    }
    for (AnimalTypeConfig plain : {AnimalColorNone, AnimalColor1, AnimalColor6})
        EXPECT_FALSE(isSpecialKind(plain)) << plain;
    for (int32_t colour : {int32_t(AnimalColor1), int32_t(AnimalColor6)}) EXPECT_TRUE(isPieceColor(colour)) << colour;
    for (int32_t other : {int32_t(AnimalColorNone), int32_t(AnimalRowLine), -1}) EXPECT_FALSE(isPieceColor(other)) << other;
    EXPECT_FALSE(isSpecialKind(11)) << "the old files' extra kind is none of these";
    // Offsets 0, 1 and 2 from MagicLamp pick the special, so these lamp values have to stay
    // consecutive.
    EXPECT_EQ(lampSpecial(MagicLamp), Missile);
    EXPECT_EQ(lampSpecial(MagicLamp + 1), MissileColumn);
    EXPECT_EQ(lampSpecial(MagicLamp + 2), Wrap);
}

} // namespace
