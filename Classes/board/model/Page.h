#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

namespace page_detail {
// A callable on a slot value that is neither a value nor a coordinate itself.
template <class Pred, class T>
constexpr bool isPredicate() {
    using P = typename std::decay<Pred>::type;
    return !std::is_convertible<P, T>::value && !std::is_convertible<P, IntCoord>::value &&
           std::is_invocable_r<bool, P&, const T&>::value;
}
} // namespace page_detail

// A grid of slots over a rectangle of coordinates: rows of `width` slots,
// one block of width x height slots per layer. The owner fills `items`.
// Every query checks its coordinate against both the rectangle and the
// slots actually present, so a short or empty page answers "nothing".
template <class T>
class Page {
public:
    // 1 keeps a cell and goes on, 0 drops it and goes on, -1 drops it and
    // every later one. An empty filter keeps everything.
    using Filter = std::function<int(const T&)>;

    std::vector<T> items;
    IntCoord origin = IntCoord::ZERO;
    IntSize size{9, 9};

    Page() = default;
    Page(const IntCoord& o, const IntSize& s) : origin(o), size(s) {}

    int width() const { return size.width; }
    int height() const { return size.height; }
    bool empty() const { return items.empty(); }

    typename std::vector<T>::iterator begin() { return items.begin(); }
    typename std::vector<T>::iterator end() { return items.end(); }
    typename std::vector<T>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T>::const_iterator end() const { return items.end(); }

    int index(const IntCoord& c) const {
        if (items.empty() || size.width <= 0 || size.height <= 0) return -1;
        const int64_t dc = int64_t(c.column) - origin.column;
        const int64_t dr = int64_t(c.row) - origin.row;
        const int64_t dl = int64_t(c.layer) - origin.layer;
        if (dc < 0 || dc >= size.width || dr < 0 || dr >= size.height || dl < 0) return -1;
        const int64_t i = dc + int64_t(size.width) * (dr + int64_t(size.height) * dl);
        if (i >= int64_t(items.size())) return -1;
        return int(i);
    }

    bool has(const IntCoord& c) const { return index(c) != -1; }

    // The caller guarantees has(c); a stray coordinate gets a blank slot
    // rather than memory past the grid.
    T& operator[](const IntCoord& c) { return slotRef(index(c)); }
    const T& operator[](const IntCoord& c) const { return slotRef(index(c)); }
    T& at(const IntCoord& c) { return slotRef(index(c)); }
    const T& at(const IntCoord& c) const { return slotRef(index(c)); }

    // The slot's value, or a blank value off the page.
    T get(const IntCoord& c) const {
        const int i = index(c);
        return i < 0 ? T{} : items[size_t(i)];
    }

    // Coordinate of slot i, counted from the origin with the page's own
    // width; NPOS for a negative slot or a page without area.
    IntCoord coord(int i) const {
        if (i < 0 || size.width <= 0 || size.height <= 0) return IntCoord::NPOS;
        const int64_t area = int64_t(size.width) * size.height;
        IntCoord c;
        c.row = int32_t(int64_t(origin.row) + (i % area) / size.width);
        c.column = int32_t(int64_t(origin.column) + i % size.width);
        c.layer = int32_t(int64_t(origin.layer) + i / area);
        return c;
    }

    int rowNumber(const IntCoord& c) const {
        const int i = index(c);
        return i < 0 ? -1 : i / size.width;
    }
    int columnNumber(const IntCoord& c) const {
        const int i = index(c);
        return i < 0 ? -1 : i % size.width;
    }

    bool has(const T& value) const { return find(value) != -1; }
    // First slot holding value, or -1.
    int find(const T& value) const {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == value) return int(i);
        }
        return -1;
    }

    template <class Pred, typename std::enable_if<page_detail::isPredicate<Pred, T>(), int>::type = 0>
    bool has(Pred&& pred) const { return find(std::forward<Pred>(pred)) != -1; }
    // First slot whose value satisfies pred, or -1.
    template <class Pred, typename std::enable_if<page_detail::isPredicate<Pred, T>(), int>::type = 0>
    int find(Pred&& pred) const {
        for (size_t i = 0; i < items.size(); ++i) {
            if (pred(items[i])) return int(i);
        }
        return -1;
    }

    static std::vector<T> filter_slice(std::vector<T> cells, const Filter& f) {
        if (!f) return cells;
        std::vector<T> out;
        out.reserve(cells.size());
        for (const T& cell : cells) {
            const int answer = f(cell);
            if (answer < 0) break;
            if (answer > 0) out.push_back(cell);
        }
        return out;
    }

    std::vector<T> filter(const Filter& f = Filter()) const { return filter_slice(items, f); }

    // Cells between c and the page edge, nearest first; n (0: no limit)
    // bounds the cells looked at, before filtering.
    std::vector<T> slice_top(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        return line(c, -1, 0, n, f);
    }
    std::vector<T> slice_bottom(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        return line(c, 1, 0, n, f);
    }
    std::vector<T> slice_left(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        return line(c, 0, -1, n, f);
    }
    std::vector<T> slice_right(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        return line(c, 0, 1, n, f);
    }

    std::vector<T> slice_side(int side, const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        switch (side) {
        case TileSideTop: return slice_top(c, n, f);
        case TileSideBottom: return slice_bottom(c, n, f);
        case TileSideLeft: return slice_left(c, n, f);
        case TileSideRight: return slice_right(c, n, f);
        default: return {};
        }
    }

    // Top, bottom, left and right slices joined.
    std::vector<T> slice_side(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        std::vector<T> out;
        for (int side = TileSideTop; side <= TileSideRight; ++side) {
            std::vector<T> part = slice_side(side, c, n, f);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    std::array<std::vector<T>, 4> slice_side4(const IntCoord& c, int n = 0, const Filter& f = Filter()) const {
        std::array<std::vector<T>, 4> out;
        for (int side = TileSideTop; side <= TileSideRight; ++side) out[size_t(side)] = slice_side(side, c, n, f);
        return out;
    }

    // Nearest cell passing f on each side (top, bottom, left, right), blank where none.
    std::array<T, 4> side(const IntCoord& c, const Filter& f = Filter()) const {
        std::array<T, 4> out{};
        for (int side = TileSideTop; side <= TileSideRight; ++side) {
            std::vector<T> cells = slice_side(side, c, 0, f);
            if (!cells.empty()) out[size_t(side)] = cells.front();
        }
        return out;
    }

    // The eight neighbours in IntCoord::arround order; blank off the page or
    // where f does not answer 1.
    std::array<T, 8> arround(const IntCoord& c, const Filter& f = Filter()) const {
        std::array<T, 8> out{};
        const std::vector<IntCoord> around = c.arround();
        for (size_t k = 0; k < around.size() && k < out.size(); ++k) {
            const int i = index(around[k]);
            if (i < 0) continue;
            if (f && f(items[size_t(i)]) != 1) continue;
            out[k] = items[size_t(i)];
        }
        return out;
    }

    // Cells of the rectangle with corners a and b (any order, inclusive),
    // clipped to the page, top row first; kept when f answers non-zero.
    std::vector<T> slice_rectangle(const IntCoord& a, const IntCoord& b, const Filter& f = Filter()) const {
        std::vector<T> out;
        if (a.layer != b.layer) return out;
        const int64_t r0 = std::max<int64_t>(std::min(a.row, b.row), origin.row);
        const int64_t r1 = std::min<int64_t>(std::max(a.row, b.row), int64_t(origin.row) + size.height - 1);
        const int64_t c0 = std::max<int64_t>(std::min(a.column, b.column), origin.column);
        const int64_t c1 = std::min<int64_t>(std::max(a.column, b.column), int64_t(origin.column) + size.width - 1);
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t col = c0; col <= c1; ++col) {
                const int i = index(IntCoord(int32_t(r), int32_t(col), a.layer));
                if (i < 0) continue;
                const T& cell = items[size_t(i)];
                if (f && f(cell) == 0) continue;
                out.push_back(cell);
            }
        }
        return out;
    }

    std::vector<T> slice_square(const IntCoord& c, int r) const {
        if (r < 0) return {};
        return slice_rectangle(c.top_left(r), c.bottom_right(r));
    }

    // Cells within Manhattan distance r of c, top row first.
    std::vector<T> slice_rhombus(const IntCoord& c, int r) const {
        std::vector<T> out;
        if (r < 0 || !has(IntCoord(origin.row, origin.column, c.layer))) return out;
        const int64_t r0 = std::max<int64_t>(int64_t(c.row) - r, origin.row);
        const int64_t r1 = std::min<int64_t>(int64_t(c.row) + r, int64_t(origin.row) + size.height - 1);
        for (int64_t row = r0; row <= r1; ++row) {
            const int64_t reach = r - (row > c.row ? row - c.row : c.row - row);
            const int64_t c0 = std::max<int64_t>(int64_t(c.column) - reach, origin.column);
            const int64_t c1 = std::min<int64_t>(int64_t(c.column) + reach, int64_t(origin.column) + size.width - 1);
            for (int64_t col = c0; col <= c1; ++col) {
                const int i = index(IntCoord(int32_t(row), int32_t(col), c.layer));
                if (i >= 0) out.push_back(items[size_t(i)]);
            }
        }
        return out;
    }

    // The whole row / column through c, in slot order; empty off the page.
    std::vector<T> slice_horizontal(const IntCoord& c) const {
        if (!has(c)) return {};
        return slice_rectangle(IntCoord(c.row, origin.column, c.layer),
                               IntCoord(c.row, int32_t(int64_t(origin.column) + size.width - 1), c.layer));
    }
    std::vector<T> slice_vertical(const IntCoord& c) const {
        if (!has(c)) return {};
        return slice_rectangle(IntCoord(origin.row, c.column, c.layer),
                               IntCoord(int32_t(int64_t(origin.row) + size.height - 1), c.column, c.layer));
    }

    // The width slots starting at slot i x width (fewer at a short end).
    std::vector<T> slice_row(int i) const {
        if (i < 0 || size.width <= 0) return {};
        const int64_t first = int64_t(i) * size.width;
        if (first >= int64_t(items.size())) return {};
        const int64_t last = std::min<int64_t>(first + size.width, int64_t(items.size()));
        return std::vector<T>(items.begin() + first, items.begin() + last);
    }

    // The last min(n, height) rows, upper row first; only rows fully held.
    std::vector<std::vector<T>> slice_back_rows(int n) const {
        std::vector<std::vector<T>> out;
        if (n <= 0 || size.width <= 0 || size.height <= 0) return out;
        const int first = size.height - std::min(n, size.height);
        for (int r = first; r < size.height; ++r) {
            if (int64_t(r + 1) * size.width > int64_t(items.size())) break;
            out.push_back(slice_row(r));
        }
        return out;
    }

    // The page's last cell (bottom row, right column, origin layer) sorts before c.
    bool above(const IntCoord& c) const {
        const IntCoord last(int32_t(int64_t(origin.row) + size.height - 1),
                            int32_t(int64_t(origin.column) + size.width - 1), origin.layer);
        return last < c;
    }

    // The rectangle of s at o, as a page of its own: the visible part of a
    // board. Clipped to this page (so every slot is a real slot of it), and
    // empty (no slots, no area) when o is not on the page.
    Page slice_page(const IntCoord& o, const IntSize& s) const {
        Page out(o, IntSize(0, 0));
        if (!has(o) || s.width <= 0 || s.height <= 0) return out;
        const int64_t maxWidth = int64_t(origin.column) + size.width - o.column;
        const int64_t maxHeight = int64_t(origin.row) + size.height - o.row;
        IntSize clipped(int32_t(std::min<int64_t>(s.width, maxWidth)), int32_t(std::min<int64_t>(s.height, maxHeight)));
        // Rows past the slots actually held are not part of the board.
        while (clipped.height > 0 && !has(IntCoord(o.row + clipped.height - 1, o.column + clipped.width - 1, o.layer))) {
            --clipped.height;
        }
        out.size = clipped;
        out.items.reserve(size_t(clipped.width) * size_t(clipped.height));
        for (int32_t r = 0; r < clipped.height; ++r) {
            for (int32_t col = 0; col < clipped.width; ++col) {
                out.items.push_back(items[size_t(index(IntCoord(o.row + r, o.column + col, o.layer)))]);
            }
        }
        return out;
    }

private:
    T& slotRef(int i) {
        if (i < 0) return blank();
        return items[size_t(i)];
    }
    const T& slotRef(int i) const {
        if (i < 0) return blank();
        return items[size_t(i)];
    }
    static T& blank() {
        static thread_local T value{};
        value = T{};
        return value;
    }

    // The filter sees the cells in the same order as filter_slice would, and
    // the walk stops where it answers -1.
    std::vector<T> line(const IntCoord& c, int dRow, int dColumn, int n, const Filter& f) const {
        std::vector<T> cells;
        if (!has(c)) return cells;
        IntCoord at = c.by(dRow, dColumn);
        int looked = 0;
        for (int i = index(at); i >= 0; i = index(at)) {
            if (n > 0 && looked >= n) break;
            ++looked;
            const T& cell = items[size_t(i)];
            if (f) {
                const int answer = f(cell);
                if (answer < 0) break;
                if (answer > 0) cells.push_back(cell);
            } else {
                cells.push_back(cell);
            }
            at = at.by(dRow, dColumn);
        }
        return cells;
    }
};
