/*
 * Keeps the cells of a board together with a scrollable view and a set of equal-sized pages cut
 * from it. Only page owns the cells: view and pages borrow the pointers and must be dropped before
 * the cells are deleted. The measuring methods work on either the board or the view, chosen by
 * inView.
 */
#include "board/books/GameItemBook.h"

#include <algorithm>

#include "eng/Log.h"

namespace {

// Rows of the board page that are wholly held by slots.
int64_t heldRows(const GameItemBook::CellPage& p) {
    // Guards the division. 23 slots at width 5 hold 4 whole rows; the 3 left over are not counted.
    if (p.size.width <= 0 || p.size.height <= 0) return 0;
    return std::min<int64_t>(p.size.height, int64_t(p.items.size()) / p.size.width);
}

bool isBoardCell(const GameItemData* cell) { return cell && !cell->none(); }

} // namespace

GameItemBook::GameItemBook(GameItemBook&& other) noexcept
    : page(std::move(other.page)), view(std::move(other.view)), pages(std::move(other.pages)) {
    // The emptied source deletes nothing later, so each cell keeps one owner.
    other.page.items.clear();
    other.view.items.clear();
    other.pages.clear();
}

GameItemBook& GameItemBook::operator=(GameItemBook&& other) noexcept {
    if (this == &other) return *this;
    // Deletes this book's own cells before their pointers are overwritten.
    clear();
    page = std::move(other.page);
    view = std::move(other.view);
    pages = std::move(other.pages);
    other.page.items.clear();
    other.view.items.clear();
    other.pages.clear();
    return *this;
}

GameItemBook::~GameItemBook() { clear(); }

void GameItemBook::clear() {
    view.items.clear();
    pages.clear();
    std::vector<GameItemData*> cells;
    // Empties the page first, so it holds no dangling pointers while the cells go.
    cells.swap(page.items);
    for (GameItemData* cell : cells) delete cell;
}

bool GameItemBook::make_view(const IntCoord& c) {
    const IntSize want = view.size;
    const int64_t rows = heldRows(page);
    if (rows <= 0 || want.width <= 0 || want.height <= 0) {
        eng::logAt(eng::LogLevel::Warning, "qk", "make_view: no board or no view size");
        view.items.clear();
        return false;
    }
    const int64_t width = std::min<int64_t>(want.width, page.size.width);
    const int64_t height = std::min<int64_t>(want.height, rows);
    // Keeps the window on the board: with 10 rows from origin 0 and a height of 6, row 7 becomes
    // 4. The height was cut to the held rows above, so the upper bound is not below the lower.
    const int64_t row = std::clamp<int64_t>(c.row, page.origin.row, page.origin.row + rows - height);
    const int64_t column =
        std::clamp<int64_t>(c.column, page.origin.column, page.origin.column + page.size.width - width);
    const IntCoord origin(int32_t(row), int32_t(column), page.origin.layer);
    view = page.slice_page(origin, IntSize(int32_t(width), int32_t(height)));
    if (origin != c) {
        // A scroll past the last row (or a stray origin) must still show board cells only.
        eng::logAt(eng::LogLevel::Warning, "qk", "make_view: origin %s moved to %s", c.toString().c_str(),
                   origin.toString().c_str());
        return false;
    }
    return true;
}

bool GameItemBook::make_page(const IntSize& size) {
    const int64_t rows = heldRows(page);
    if (size.width <= 0 || size.height <= 0 || rows <= 0) return false;
    // Appends to the pages already there. A 9 by 9 board cut by 5 by 5 gives four pages, starting
    // at 0 and 5 each way; the outer ones reach past the edge.
    for (int64_t r = 0; r < rows; r += size.height) {
        for (int64_t col = 0; col < page.size.width; col += size.width) {
            const IntCoord origin(int32_t(page.origin.row + r), int32_t(page.origin.column + col), page.origin.layer);
            pages.push_back(page.slice_page(origin, size));
        }
    }
    return true;
}

GameItemBook::Padding GameItemBook::padding(bool inView) const {
    const CellPage& p = pick(inView);
    Padding out;
    const int64_t rows = heldRows(p);
    int64_t top = -1, bottom = -1, left = -1, right = -1;
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t col = 0; col < p.size.width; ++col) {
            if (!isBoardCell(p.items[size_t(r * p.size.width + col)])) continue;
            if (top < 0) top = r;
            bottom = r;
            if (left < 0 || col < left) left = col;
            if (col > right) right = col;
        }
    }
    // No board cell was found, so the default padding is returned.
    if (top < 0) return out;
    out.top = int32_t(top);
    // Measured from the full height, so rows without slots count as padding: height 9 with the
    // last used row 6 gives 2.
    out.bottom = int32_t(p.size.height - 1 - bottom);
    out.left = int32_t(left);
    out.right = int32_t(p.size.width - 1 - right);
    return out;
}

IntSize GameItemBook::entity(bool inView) const {
    const CellPage& p = pick(inView);
    const Padding pad = padding(inView);
    return IntSize(p.size.width - pad.left - pad.right, p.size.height - pad.top - pad.bottom);
}

IntCoord GameItemBook::center(bool inView) const {
    const Padding pad = padding(inView);
    const IntSize part = entity(inView);
    // Relative to the page's corner, not its origin: padding 1 and height 6 give row 4.
    return IntCoord(pad.top + part.height / 2, pad.left + part.width / 2, 0);
}

int GameItemBook::count(TileConst kind, bool inView) const {
    int n = 0;
    for (const GameItemData* cell : pick(inView).items) {
        if (cell && cell->kind == kind) ++n;
    }
    return n;
}
