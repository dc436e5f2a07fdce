#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Counters and scores of the board stop at the ends of the 32-bit range: a
// level file or a long play may push them there, and wrapping would flip
// their sign.
inline int32_t clampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

inline int32_t clampedSum(int64_t a, int64_t b) { return clampToInt32(a + b); }

// int(scale x base) for a scale from a plan or a caller; a scale that is not
// a finite positive number gives no points.
inline int32_t scaledScore(float scale, int32_t base) {
    const double points = double(scale) * double(base);
    if (!std::isfinite(points) || points <= 0.0) return 0;
    if (points >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(points);
}
