/*
 * Supplies the small value types that carry geometry, colour and blend state between nodes and the
 * renderer. Vector, size and rectangle operations return new values, apart from the compound
 * assignments on Vec2, and work in single-precision floats. Colours exist as bytes from 0 to 255
 * and as floats where 1 is full strength; conversions that drop alpha or precision are explicit,
 * the others happen silently. Equality is exact with no tolerance, so two calculations of the same
 * point can compare unequal after rounding.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace eng {

constexpr double kTimeEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979323846f;

// Angles are not wrapped: 450 degrees becomes 2.5 pi, so whole turns survive the conversion both
// ways.
inline float degreesToRadians(float d) { return d * kPi / 180.0f; }
inline float radiansToDegrees(float r) { return r * 180.0f / kPi; }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    // A zero divisor is not caught here and yields infinity or NaN, which is why normalized() and
    // project() test their divisor first.
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // The z part of the 3D cross product. Its sign gives the turn direction with y up: (1, 0)
    // cross (0, 1) is 1, a counter-clockwise turn, and swapping the operands gives -1.
    float cross(const Vec2& o) const { return x * o.y - y * o.x; }
    // Enough for comparing distances without a square root, provided the other side is squared
    // too: (3, 4) gives 25 where length() gives 5.
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    // A vector whose length computes to 0 comes back as it is instead of being divided into NaN,
    // so callers cannot count on a unit result.
    Vec2 normalized() const {
        float l = length();
        return l > 0 ? *this / l : *this;
    }
    // t is not clamped, so values outside 0..1 extrapolate: from (0, 0) to (10, 0) with t = 1.5
    // gives (15, 0).
    Vec2 lerp(const Vec2& to, float t) const { return *this + (to - *this) * t; }
    Vec2 midpoint(const Vec2& o) const { return (*this + o) * 0.5f; }
    // Radians from -pi to pi, counter-clockwise from the positive x axis. Node rotation is in
    // clockwise degrees, so the sign must be flipped as well as the unit converted.
    float angle() const { return std::atan2(y, x); }
    // Moves the pivot to the origin, turns counter-clockwise, then moves back. (2, 1) about (1, 1)
    // by pi/2: the offset (1, 0) turns into (0, 1), giving (1, 2).
    Vec2 rotateByAngle(const Vec2& pivot, float radians) const {
        Vec2 d = *this - pivot;
        float c = std::cos(radians), s = std::sin(radians);
        return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    // Dividing by the squared length means onto need not be a unit vector: (3, 4) onto (2, 0)
    // scales it by 6 / 4 and gives (3, 0). Projecting onto a zero vector gives zero.
    Vec2 project(const Vec2& onto) const {
        float l2 = onto.lengthSquared();
        return l2 > 0 ? onto * (dot(onto) / l2) : Vec2();
    }
    bool isZero() const { return x == 0 && y == 0; }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
};
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
    float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Operand order matters: x cross y gives +z, while y cross x gives -z.
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float lengthSquared() const { return dot(*this); }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vec3& o) const { return (*this - o).length(); }
    Vec3 normalized() const {
        float l = length();
        return l > 0 ? *this / l : *this;
    }
    Vec3 lerp(const Vec3& to, float t) const { return *this + (to - *this) * t; }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    // w takes part like any other component, so length() of (3, 4, 0, 1) is the root of 26, not 5.
    float dot(const Vec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float length() const { return std::sqrt(dot(*this)); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    static const Size ZERO;
};

// The origin is the minimum corner only while the size is not negative. Nothing normalises a
// negative width or height; with one, maxX() falls below minX() and containsPoint() is false for
// every point.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

    float minX() const { return origin.x; }
    float midX() const { return origin.x + size.width * 0.5f; }
    float maxX() const { return origin.x + size.width; }
    float minY() const { return origin.y; }
    float midY() const { return origin.y + size.height * 0.5f; }
    float maxY() const { return origin.y + size.height; }
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }

    // All four edges are inclusive, so neighbours share their border: (10, 5) lies in both Rect(0,
    // 0, 10, 10) and Rect(10, 0, 10, 10).
    bool containsPoint(const Vec2& p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Looks for a gap on either axis and negates the answer. Touching edges leave no gap and count
    // as meeting, so a true result can go with an overlap of zero area.
    bool intersectsRect(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    Rect unionWithRect(const Rect& r) const;
    // Empty rectangle at the origin when they do not meet.
    Rect intersection(const Rect& r) const;
    static const Rect ZERO;
};

// Declared ahead because Color3B's converting constructors take both by reference. Their bodies
// read members, so they need the complete types and have to be defined after them.
struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    explicit Color3B(const Color4B& c);
    explicit Color3B(const Color4F& c);
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }
    static const Color3B White, Black, Red, Green, Blue, Yellow, Orange, Gray, Magenta;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    Color4B(const Color3B& c, uint8_t a_ = 255) : r(c.r), g(c.g), b(c.b), a(a_) {}
    explicit Color4B(const Color4F& c);
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }
    static const Color4B White, Black, Red, Green, Blue, Yellow, Orange, Gray, Magenta;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Only the byte channels are divided by 255, so 51 becomes 0.2. Alpha is already a float and
    // is stored as given: pass 0.5, not 128.
    Color4F(const Color3B& c, float a_ = 1.0f) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(a_) {}
    Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    static const Color4F White, Black, Red, Green, Blue, Yellow, Orange, Gray, Magenta;
};

// Column-major 4x4 matrix: m[col * 4 + row].
struct Mat4 {
    // The braces zero the array, but the constructor then writes the identity, so a default matrix
    // leaves points where they are rather than collapsing them to the origin.
    std::array<float, 16> m{};

    Mat4() { m = identityArray(); }
    static Mat4 fromRows(const float rows[16]);
    static Mat4 identity() { return Mat4(); }
    static Mat4 translation(float x, float y, float z = 0);
    static Mat4 scale(float x, float y, float z = 1);
    // Counter-clockwise in radians, about the z axis.
    static Mat4 rotationZ(float radians);

    // Row comes first and both indices must be 0..3, since nothing checks them. at(0, 3) reads
    // m[12] but at(3, 0) reads m[3], so swapped arguments silently read the transpose.
    float at(int row, int col) const { return m[col * 4 + row]; }
    float& at(int row, int col) { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    bool operator==(const Mat4& o) const { return m == o.m; }
    // Identity when the matrix is singular.
    Mat4 inverse() const;
    Vec2 transformPoint(const Vec2& p) const;
    Vec3 transformPoint(const Vec3& p) const;

private:
    static std::array<float, 16> identityArray() {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }
};

enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
};

// src scales the incoming colour and dst the colour already there, then the two are added. The
// default pair suits colours already multiplied by their alpha: half-transparent white arrives as
// 0.5, and over 0.2 it gives 0.5 + 0.2 * 0.5 = 0.6.
struct BlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    static const BlendFunc Disable, AlphaPremultiplied, AlphaNonPremultiplied, Additive;
};

// Interleaved vertex. The four colour bytes fill exactly one float's width, so with 4-byte floats
// uv starts at byte 16 and a vertex takes 24 bytes without padding.
struct V3C4T2 {
    Vec3 position;
    Color4B color;
    Vec2 uv;
};

// The order zigzags instead of going round the edge: the first three corners form one triangle and
// the last three the other. Positional initialisers depend on it.
struct Quad {
    V3C4T2 tl, bl, tr, br;
};

// Holds three of a cubic curve's four points. The start is not stored, so whoever evaluates the
// curve must supply it.
struct BezierConfig {
    Vec2 control1;
    Vec2 control2;
    Vec2 end;
};

using PointArray = std::vector<Vec2>;

} // namespace eng
