#include "boardview/GameBoardView.h"

#include "board/logic/GameBoardLogic.h"

eng::Vec2 GameBoardView::toPosition(const IntCoord& c) const {
    const int rows = _logic ? _logic->itemBook.view.height() : 0;
    const float x = kMargin + (float(c.column) + 0.5f) * kCellSize;
    const float y = kMargin + (float(rows - c.row - 1) + 0.5f) * kCellSize;
    return eng::Vec2(x, y);
}

bool GameBoardView::initWithLogic(GameBoardLogic* logic, vesk::UIFormGame* screen) {
    if (!logic) return false;
    _logic = logic;
    _screen = screen;
    logic->boardView = this;
    return true;
}

GameBoardView::~GameBoardView() {
    if (_logic && _logic->boardView == this) _logic->boardView = nullptr;
}
