#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "veskCore/component/JsonUtils.h"

// A board position: column grows to the right, row grows downwards (row 0 is
// the top row), layer is a third dimension the board keeps at 0.
// Arithmetic wraps instead of overflowing, since values may come from files.
class IntCoord : public rapidjson::Utils::Serialize {
public:
    int32_t column = 0;
    int32_t row = 0;
    int32_t layer = 0;

    static const IntCoord ZERO;
    static const IntCoord NPOS;

    IntCoord() = default;
    // Row first, then column, then layer; missing parts are 0, extra ones ignored.
    IntCoord(std::initializer_list<int32_t> parts);
    explicit IntCoord(const std::vector<int32_t>& parts);
    IntCoord(int32_t rowValue, int32_t columnValue, int32_t layerValue);
    IntCoord(const IntCoord&) = default;
    IntCoord(IntCoord&&) = default;
    IntCoord& operator=(const IntCoord&) = default;
    IntCoord& operator=(IntCoord&&) = default;
    ~IntCoord() override = default;

    // 0 column, 1 row, 2 layer; any other index reads 0.
    int32_t operator[](int index) const;

    // "(column,row,layer)"
    std::string toString() const;
    explicit operator std::string() const { return toString(); }

    // JSON object with "row" and "col"; the layer is not stored. read is
    // false (and this is left as it was) unless both are integers.
    bool read(const rapidjson::Value& value) override;
    void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;

    IntCoord operator+(const IntCoord& other) const;
    IntCoord operator-(const IntCoord& other) const;
    IntCoord& operator+=(const IntCoord& other);
    IntCoord& operator-=(const IntCoord& other);

    void fill(int32_t value);
    bool isnpos() const;
    bool iszero() const;

    bool operator==(const IntCoord& other) const;
    bool operator!=(const IntCoord& other) const { return !(*this == other); }
    // Layer, then row, then column: sets of cells run top row first, left to right.
    bool operator<(const IntCoord& other) const;

    IntCoord top(int32_t n = 1) const;
    IntCoord bottom(int32_t n = 1) const;
    IntCoord left(int32_t n = 1) const;
    IntCoord right(int32_t n = 1) const;
    IntCoord top_left(int32_t n = 1) const;
    IntCoord top_right(int32_t n = 1) const;
    IntCoord bottom_left(int32_t n = 1) const;
    IntCoord bottom_right(int32_t n = 1) const;
    IntCoord by(int32_t dRow, int32_t dColumn, int32_t dLayer = 0) const;

    // The neighbour towards a TileSide (0 top, 1 bottom, 2 left, 3 right);
    // ZERO for any other side.
    IntCoord site(int side) const;
    // The side of other when it shares the column or the row; -1 otherwise
    // and for the cell itself.
    int toward(const IntCoord& other) const;

    bool isnearby(const IntCoord& other) const;
    bool isarround(const IntCoord& other) const;
    bool isorderly(const IntCoord& other) const;

    // Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    std::vector<IntCoord> arround() const;

    double distance(const IntCoord& other) const;
    int distance_manhattan() const;
    int distance_manhattan(const IntCoord& other) const;
};

namespace intcoord_detail {
// Two's-complement wrap instead of signed overflow.
inline int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
} // namespace intcoord_detail

// The small ones are inline: they sit on the board's hot paths.
inline IntCoord::IntCoord(int32_t rowValue, int32_t columnValue, int32_t layerValue)
    : column(columnValue), row(rowValue), layer(layerValue) {}

inline bool IntCoord::isnpos() const { return column == -1 && row == -1 && layer == -1; }
inline bool IntCoord::iszero() const { return column == 0 && row == 0 && layer == 0; }

inline bool IntCoord::operator==(const IntCoord& other) const {
    return column == other.column && row == other.row && layer == other.layer;
}

inline bool IntCoord::operator<(const IntCoord& other) const {
    if (layer != other.layer) return layer < other.layer;
    if (row != other.row) return row < other.row;
    return column < other.column;
}

inline IntCoord IntCoord::by(int32_t dRow, int32_t dColumn, int32_t dLayer) const {
    using namespace intcoord_detail;
    return IntCoord(add(row, dRow), add(column, dColumn), add(layer, dLayer));
}

// Stepping back by n is stepping on by 0 - n, wrapped.
inline IntCoord IntCoord::top(int32_t n) const { return by(intcoord_detail::sub(0, n), 0); }
inline IntCoord IntCoord::bottom(int32_t n) const { return by(n, 0); }
inline IntCoord IntCoord::left(int32_t n) const { return by(0, intcoord_detail::sub(0, n)); }
inline IntCoord IntCoord::right(int32_t n) const { return by(0, n); }
inline IntCoord IntCoord::top_left(int32_t n) const {
    return by(intcoord_detail::sub(0, n), intcoord_detail::sub(0, n));
}
inline IntCoord IntCoord::top_right(int32_t n) const { return by(intcoord_detail::sub(0, n), n); }
inline IntCoord IntCoord::bottom_left(int32_t n) const { return by(n, intcoord_detail::sub(0, n)); }
inline IntCoord IntCoord::bottom_right(int32_t n) const { return by(n, n); }

struct IntSize {
    int32_t width = 0;
    int32_t height = 0;

    IntSize() = default;
    IntSize(int32_t w, int32_t h) : width(w), height(h) {}
    // Width first, then height; missing parts are 0.
    IntSize(std::initializer_list<int32_t> parts);

    bool operator==(const IntSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const IntSize& other) const { return !(*this == other); }
};

struct IntRect {
    IntCoord origin;
    IntSize size;

    IntRect() = default;
    IntRect(const IntCoord& o, const IntSize& s) : origin(o), size(s) {}

    bool contains(const IntCoord& c) const;
};
