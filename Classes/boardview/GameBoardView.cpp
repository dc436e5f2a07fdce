#include "boardview/GameBoardView.h"

#include "board/logic/GameBoardLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Action.h"
#include "eng/Director.h"

float GameBoardView::GameBoardView_ScaleX = 1.0f;
float GameBoardView::GameBoardView_ScaleY = 1.0f;

eng::Vec2 GameBoardView::toPosition(const IntCoord& c) const {
    const int rows = _logic ? _logic->itemBook.view.height() : 0;
    const float x = kMargin + (float(c.column) + 0.5f) * kCellSize;
    const float y = kMargin + (float(rows - c.row - 1) + 0.5f) * kCellSize;
    return eng::Vec2(x, y);
}

eng::Vec2 GameBoardView::visibleCentre() const {
    eng::Director* director = eng::Director::instance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    return convertToNodeSpace(eng::Vec2(origin.x + size.width / 2.f, origin.y + size.height / 2.f));
}

void GameBoardView::runViewSequence(eng::Action* sequence) {
    if (sequence) runAction(sequence);
}

BoardTile* GameBoardView::addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) {
    TileSprite* tile = TileSprite::create(kind, color);
    if (!tile) return nullptr;
    tile->setPosition(at);
    addChild(tile, order);
    return tile;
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
