/*
 * Implements board positions, sizes and rectangles: conversion to and from lists, text and JSON,
 * arithmetic, neighbours, directions and distances. Sums and differences of positions go through
 * the wrapping helpers add and sub, while comparisons of distance widen to 64 bits so that
 * far-apart values don't wrap into near ones. Both ways accept any 32-bit coordinates, including
 * ones read from a file.
 */
#include "board/model/IntCoord.h"

#include <cmath>
#include <cstdlib>

#include "board/model/BoardConstants.h"
#include "board/model/BoardMath.h"

namespace {

using intcoord_detail::add;
using intcoord_detail::sub;

// Widened before subtracting: the lowest and highest int32_t differ by 4294967295, which 32 signed
// bits can't hold.
int64_t absDiff(int32_t a, int32_t b) {
    const int64_t d = int64_t(a) - int64_t(b);
    return d < 0 ? -d : d;
}

} // namespace

const IntCoord IntCoord::ZERO(0, 0, 0);
const IntCoord IntCoord::NPOS(-1, -1, -1);

IntCoord::IntCoord(std::initializer_list<int32_t> parts) {
    const int32_t* p = parts.begin();
    const size_t n = parts.size();
    if (n > 0) row = p[0];
    if (n > 1) column = p[1];
    if (n > 2) layer = p[2];
}

IntCoord::IntCoord(const std::vector<int32_t>& parts) {
    const size_t n = parts.size();
    if (n > 0) row = parts[0];
    if (n > 1) column = parts[1];
    if (n > 2) layer = parts[2];
}

// The index order is column first, the reverse of the constructors: a position built from {2, 5}
// has row 2 and column 5, so [0] reads 5.
int32_t IntCoord::operator[](int index) const {
    switch (index) {
    case 0: return column;
    case 1: return row;
    case 2: return layer;
    default: return 0;
    }
}

std::string IntCoord::toString() const {
    return "(" + std::to_string(column) + "," + std::to_string(row) + "," + std::to_string(layer) + ")";
}

bool IntCoord::read(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    // Read into locals first, so that a good row with a bad column changes nothing.
    int32_t r = 0;
    int32_t c = 0;
    if (!rapidjson::Utils::read(value, "row", r) || !rapidjson::Utils::read(value, "col", c)) return false;
    row = r;
    column = c;
    return true;
}

void IntCoord::write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const {
    value.SetObject();
    value.AddMember("row", rapidjson::Value(row), allocator);
    value.AddMember("col", rapidjson::Value(column), allocator);
}

IntCoord IntCoord::operator+(const IntCoord& other) const {
    return IntCoord(add(row, other.row), add(column, other.column), add(layer, other.layer));
}

IntCoord IntCoord::operator-(const IntCoord& other) const {
    return IntCoord(sub(row, other.row), sub(column, other.column), sub(layer, other.layer));
}

IntCoord& IntCoord::operator+=(const IntCoord& other) {
    *this = *this + other;
    return *this;
}

IntCoord& IntCoord::operator-=(const IntCoord& other) {
    *this = *this - other;
    return *this;
}

void IntCoord::fill(int32_t value) {
    column = row = layer = value;
}


IntCoord IntCoord::site(int side) const {
    switch (side) {
    case TileSideTop: return top();
    case TileSideBottom: return bottom();
    case TileSideLeft: return left();
    case TileSideRight: return right();
    default: return ZERO;
    }
}

// Distance and layer play no part: from row 3, column 4 towards row 1, column 4 the answer is top,
// though the cells don't touch.
int IntCoord::toward(const IntCoord& other) const {
    if (column == other.column && row != other.row) return other.row < row ? TileSideTop : TileSideBottom;
    if (row == other.row && column != other.column) return other.column < column ? TileSideLeft : TileSideRight;
    return -1;
}

bool IntCoord::isnearby(const IntCoord& other) const {
    return layer == other.layer && absDiff(row, other.row) + absDiff(column, other.column) == 1;
}

// True for the cell itself as well, unlike isnearby, which needs a distance of exactly 1.
bool IntCoord::isarround(const IntCoord& other) const {
    return layer == other.layer && absDiff(row, other.row) <= 1 && absDiff(column, other.column) <= 1;
}

bool IntCoord::isorderly(const IntCoord& other) const {
    return row == other.row || column == other.column;
}

std::vector<IntCoord> IntCoord::arround() const {
    return {top_left(), top(), top_right(), left(), right(), bottom_left(), bottom(), bottom_right()};
}

double IntCoord::distance(const IntCoord& other) const {
    const double dc = double(column) - double(other.column);
    const double dr = double(row) - double(other.row);
    const double dl = double(layer) - double(other.layer);
    return std::sqrt(dc * dc + dr * dr + dl * dl);
}

int IntCoord::distance_manhattan() const {
    // The two differences can add up to more than an int holds, so the 64-bit sum is clamped.
    return clampToInt32(absDiff(row, 0) + absDiff(column, 0));
}

int IntCoord::distance_manhattan(const IntCoord& other) const {
    return clampToInt32(absDiff(row, other.row) + absDiff(column, other.column));
}

IntSize::IntSize(std::initializer_list<int32_t> parts) {
    const int32_t* p = parts.begin();
    if (parts.size() > 0) width = p[0];
    if (parts.size() > 1) height = p[1];
}

bool IntRect::contains(const IntCoord& c) const {
    if (c.layer != origin.layer) return false;
    // Far edges are exclusive: origin row 1, column 1 with width 3 and height 2 covers rows 1 to 2
    // and columns 1 to 3. A zero or negative side contains nothing.
    const int64_t dr = int64_t(c.row) - origin.row;
    const int64_t dc = int64_t(c.column) - origin.column;
    return dr >= 0 && dr < size.height && dc >= 0 && dc < size.width;
}
