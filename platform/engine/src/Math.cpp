/*
 * Shared constants, colour conversions, rectangle set operations and 4x4 matrix arithmetic for the
 * engine. Matrices act on column vectors, with translation in column 3, so in a product the
 * right-hand matrix is applied to a point first. Node builds its local and world transforms from
 * these pieces and relies on inverse to go back from world to local.
 */
#include "eng/Math.h"

#include <algorithm>

namespace eng {

const Vec2 Vec2::ZERO{0, 0};
const Vec2 Vec2::ONE{1, 1};
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Size Size::ZERO{0, 0};
const Rect Rect::ZERO{0, 0, 0, 0};

const Color3B Color3B::White{255, 255, 255}, Color3B::Black{0, 0, 0}, Color3B::Red{255, 0, 0},
    Color3B::Green{0, 255, 0}, Color3B::Blue{0, 0, 255}, Color3B::Yellow{255, 255, 0},
    Color3B::Orange{255, 127, 0}, Color3B::Gray{166, 166, 166}, Color3B::Magenta{255, 0, 255};
const Color4B Color4B::White{255, 255, 255, 255}, Color4B::Black{0, 0, 0, 255}, Color4B::Red{255, 0, 0, 255},
    Color4B::Green{0, 255, 0, 255}, Color4B::Blue{0, 0, 255, 255}, Color4B::Yellow{255, 255, 0, 255},
    Color4B::Orange{255, 127, 0, 255}, Color4B::Gray{166, 166, 166, 255}, Color4B::Magenta{255, 0, 255, 255};
// The fractions are byte values over 255, so toByte turns them back into the matching byte
// colours: 127 / 255 gives 127 again.
const Color4F Color4F::White{1, 1, 1, 1}, Color4F::Black{0, 0, 0, 1}, Color4F::Red{1, 0, 0, 1},
    Color4F::Green{0, 1, 0, 1}, Color4F::Blue{0, 0, 1, 1}, Color4F::Yellow{1, 1, 0, 1},
    Color4F::Orange{1, 127 / 255.0f, 0, 1}, Color4F::Gray{166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1},
    Color4F::Magenta{1, 0, 1, 1};

const BlendFunc BlendFunc::Disable{BlendFactor::One, BlendFactor::Zero};
const BlendFunc BlendFunc::AlphaPremultiplied{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
const BlendFunc BlendFunc::AlphaNonPremultiplied{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
const BlendFunc BlendFunc::Additive{BlendFactor::SrcAlpha, BlendFactor::One};

namespace {
// Clamps before scaling, so 1.5 becomes 255 and -0.2 becomes 0. Rounding is to nearest with halves
// going up: 0.5 gives 127.5 and then 128.
uint8_t toByte(float f) {
    float v = std::round(std::clamp(f, 0.0f, 1.0f) * 255.0f);
    return static_cast<uint8_t>(v);
}
} // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color3B::Color3B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)) {}
Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

// The smallest rectangle holding both. An empty rectangle still counts as a point, so joining with
// Rect::ZERO stretches the result to the origin.
Rect Rect::unionWithRect(const Rect& r) const {
    float x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    float x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& r) const {
    float x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
    float x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
    // The test is strict, so rectangles that only touch give a zero-width or zero-height result at
    // the shared edge: 0..10 and 10..20 give x 10, width 0. Only a real gap returns Rect::ZERO.
    if (x1 < x0 || y1 < y0) return Rect::ZERO;
    return {x0, y0, x1 - x0, y1 - y0};
}

Mat4 Mat4::fromRows(const float rows[16]) {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = rows[r * 4 + c];
    return out;
}

// Only the cells that differ from the default matrix are written here and in the builders below;
// the default serves as their identity.
Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 out;
    out.at(0, 3) = x;
    out.at(1, 3) = y;
    out.at(2, 3) = z;
    return out;
}

Mat4 Mat4::scale(float x, float y, float z) {
    Mat4 out;
    out.at(0, 0) = x;
    out.at(1, 1) = y;
    out.at(2, 2) = z;
    return out;
}

// Positive angles turn the x axis towards the y axis: at a quarter turn, point 1,0 goes to 0,1.
Mat4 Mat4::rotationZ(float radians) {
    Mat4 out;
    float c = std::cos(radians), s = std::sin(radians);
    out.at(0, 0) = c;
    out.at(0, 1) = -s;
    out.at(1, 0) = s;
    out.at(1, 1) = c;
    return out;
}

// The result goes to a separate matrix because each cell needs the untouched rows and columns of
// both operands, which also lets a matrix be multiplied by itself.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(r, k) * o.at(k, c);
            out.at(r, c) = sum;
        }
    return out;
}

// Reduces the left half of a 4x8 table to the identity while the same row steps turn the right
// half into the inverse. A scale of 2 in x, for example, yields 0.5 in that cell.
Mat4 Mat4::inverse() const {
    // Gauss-Jordan with partial pivoting, in double for stability.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = at(r, c);
            a[r][c + 4] = (r == c) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The largest remaining value in the column is still about zero, so no inverse exists, as
        // with a scale of 0. Callers get the default matrix and no error.
        if (std::fabs(a[pivot][col]) < 1e-12) return Mat4();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

// Treats z as 0 and ignores the bottom row, so there is no perspective divide.
Vec2 Mat4::transformPoint(const Vec2& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 3), at(1, 0) * p.x + at(1, 1) * p.y + at(1, 3)};
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

} // namespace eng
