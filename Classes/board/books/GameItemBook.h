#pragma once

#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/GameItemData.h"
#include "board/model/IntCoord.h"
#include "board/model/Page.h"

// The board's grids. The book owns the cells of `page` (made with
// GameItemData::create and appended by the board logic) and deletes them;
// `view` and `pages` only point into it.
class GameItemBook {
public:
    using CellPage = Page<GameItemData*>;

    // Empty margins of a page: rows above / below and columns left / right
    // of every board cell.
    struct Padding {
        int32_t top = 0;
        int32_t bottom = 0;
        int32_t left = 0;
        int32_t right = 0;
    };

    // The whole board.
    CellPage page;
    // What the board view shows; its size (9 by 9 unless the logic sets
    // another) is the size make_view keeps.
    CellPage view;
    std::vector<CellPage> pages;

    GameItemBook() = default;
    GameItemBook(const GameItemBook&) = delete;
    GameItemBook& operator=(const GameItemBook&) = delete;
    GameItemBook(GameItemBook&& other) noexcept;
    GameItemBook& operator=(GameItemBook&& other) noexcept;
    ~GameItemBook();

    // Deletes the cells and empties every grid.
    void clear();

    // The view becomes the rectangle of the view's size at origin c, cut from
    // the board so that every slot is a real board slot. An origin that would
    // put part of the view off the board (or the whole of it) is moved back
    // onto it; a board smaller than the view gives a view as small as the
    // board. False when c could not be taken as it is.
    bool make_view(const IntCoord& c);

    // Splits the board into rectangles of that size in slot order (bands of
    // whole rows when the width is the board's), appended to `pages`; pieces
    // at the right and bottom edges are as large as the board leaves them.
    // False, with nothing appended, for a size without area or an empty board.
    bool make_page(const IntSize& size);
    bool make_page() { return make_page(page.size); }

    // Of the view when inView, else of the board. A page without any board
    // cell has no margins.
    Padding padding(bool inView = false) const;
    // The size of the part holding board cells.
    IntSize entity(bool inView = false) const;
    // The middle of that part (integer halves), layer 0.
    IntCoord center(bool inView = false) const;
    // Cells whose main kind is kind.
    int count(TileConst kind, bool inView = false) const;

private:
    const CellPage& pick(bool inView) const { return inView ? view : page; }
};
