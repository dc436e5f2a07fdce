/*
 * Shows the logic's board as a scrolling view and carries its requests to the tile sprites. One
 * ItemView stands for each cell of the page, in page order, and holds that cell's sprites by
 * layer. Each frame the logic runs first, then the actions it queued are started, then the idle
 * shine and the controller get their turn. Touches go the other way, to the controller, while the
 * logic is waiting. The logic and the view point at each other, so the destructor takes back the
 * logic's pointer.
 */
#include "boardview/GameBoardView.h"

#include <algorithm>
#include <cmath>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"
#include "boardview/BoardViewAction.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Action.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "eng/Touch.h"
#include "game/uiform/UIFormGame.h"
#include "profile/ads/VideoManager.h"

float GameBoardView::GameBoardView_ScaleX = 1.0f;
float GameBoardView::GameBoardView_ScaleY = 1.0f;

namespace {

float boardExtent(int cells) { return 2.f * BoardViewHooks::kMargin + BoardViewHooks::kCellSize * float(cells); }

}  // namespace

// Null when the view is not drawing or the tile is no TileSprite. The hooks below take that as
// nothing to animate and answer at once.
TileSprite* GameBoardView::asTile(BoardTile* tile) const { return _drawing ? dynamic_cast<TileSprite*>(tile) : nullptr; }

GameBoardView* GameBoardView::create(GameBoardLogic* logic, vesk::UIFormGame* form) {
    return eng::finishCreate(new GameBoardView(), [&](GameBoardView* v) { return v->initWith(logic, form); });
}

bool GameBoardView::initWithLogic(GameBoardLogic* logic, vesk::UIFormGame* screen) {
    if (!logic) return false;
    _logic = logic;
    _screen = screen;
    // This link lets the logic reach the hooks. It is set before any item view is built, and
    // initWith goes no further when the logic is null.
    logic->boardView = this;
    return true;
}

bool GameBoardView::initWith(GameBoardLogic* logic, vesk::UIFormGame* form) {
    if (!initWithLogic(logic, form)) return false;
    _drawing = true;
    const GameItemBook& book = logic->itemBook;
    // The window is sized by the visible cells, while the content size below is that of the whole
    // page, which may be taller and is then scrolled.
    if (!initWithViewSize(eng::Size(boardExtent(book.view.width()), boardExtent(book.view.height())))) return false;
    // touchesPass asks for this flag, so no touch reaches the controller until touches are enabled
    // again.
    setTouchEnabled(false);
    setClippingToBounds(false);
    setDirection(Direction::Vertical);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    setMinScale(0.5f);
    setMaxScale(2.0f);
    setContentSize(eng::Size(boardExtent(book.page.width()), boardExtent(book.page.height())));
    eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    setPosition(eng::Vec2(visible.width / 2.f, visible.height / 2.f));
    setContentOffset(minContainerOffset(), false);
    // The fit scales the offset set on the line above, so the offset has to be in place first.
    autoFit();
    initItemView(true);
    if (GamePlayConfig::BoardViewShowOpening != 0) hideAllItem();
    return true;
}

GameBoardView::~GameBoardView() {
    // The item views are plain objects made with new in initItemView, and this view owns them.
    for (ItemView* item : _items.items) delete item;
    _items.items.clear();
    // Another view may have been linked to the same logic since then; its pointer must stay.
    if (_logic && _logic->boardView == this) _logic->boardView = nullptr;
}

// Scales the current view size and offset in place, so it expects a board that has not been fitted
// yet. The scale is also left in the statics, which scroll and BombEffect read.
void GameBoardView::autoFit() {
    if (!_logic) return;
    const GameItemBook& book = _logic->itemBook;
    const GameItemBook::Padding pad = book.padding(true);
    const int rows = book.page.height();
    if (rows <= 9 && (pad.top != pad.bottom || pad.left != pad.right)) {
        // Uneven empty borders would leave the pieces off centre. Each cell of difference moves
        // the content by 35, half of the 70 per cell that fitBoard counts: two more empty columns
        // on the right move it right by 70, one whole cell.
        setContentOffset(getContentOffset() + eng::Vec2(35.f * float(pad.right - pad.left),
                                                        35.f * float(pad.top - pad.bottom)),
                         false);
    }
    const eng::Size visible = eng::Director::instance()->getVisibleSize();
    // A page of more than 11 rows is fitted as a 9 by 9 board; up to 11 rows the size comes from
    // the book's entity.
    IntSize cells{9, 9};
    if (rows <= 11) cells = book.entity(true);
    const eng::Vec2 offset = getContentOffset();
    const bool banner = VideoManager::hasInstance() && VideoManager::getInstance()->bannerIsShow();
    const Fit fit = fitBoard(visible, cells, _viewSize.height, banner);
    // A zero, negative or infinite scale, as a screen without a size could give, would spoil the
    // view size and the statics, so both stay as they are.
    if (!(fit.scale > 0.f) || !std::isfinite(fit.scale)) return;
    setViewSize(eng::Size(_viewSize.width * fit.scale, _viewSize.height * fit.scale));
    setZoomScale(fit.scale);
    setContentOffset(offset * fit.scale, false);
    GameBoardView_ScaleX = fit.scale;
    GameBoardView_ScaleY = fit.scale;
    setPositionY(fit.y);
}

// Takes the smaller of the scales that fit the width and the height, with 560 of 1280 parts of the
// height kept free. For 9 by 9 cells on 720 by 1280 both are 720 / 642, about 1.12. With a view
// height of 642 the board is then 720 high and y is 260 + 360 = 620, or 665 with the banner.
GameBoardView::Fit GameBoardView::fitBoard(const eng::Size& screen, const IntSize& cells, float viewHeight,
                                           bool banner) {
    const double W = screen.width, H = screen.height;
    const int w = cells.width, h = cells.height;
    double sx = W / (70.0 * w + 12.0);
    // Each column short of nine takes off a tenth, so a small board does not fill the screen with
    // huge cells: seven columns on a width of 720 give 720 / 502 * 0.81, about 1.16 instead of
    // 1.43.
    if (w <= 9) sx *= std::pow(0.9, 9 - w);
    double sy = (H - 560.0 * H / 1280.0) / (70.0 * h + 12.0);
    sy *= h <= 9 ? std::pow(0.9, 9 - h) : 1.13;
    Fit fit;
    fit.scale = float(std::min(sx, sy));
    const double hv = double(viewHeight) * fit.scale;
    fit.y = float(H / (hv + 560.0) * (260.0 + hv / 2.0 + (banner ? 45.0 : 0.0)));
    return fit;
}

// ---- coordinates ----

const eng::Node* GameBoardView::space() const { return _container ? _container : this; }

int GameBoardView::boardRows() const { return _logic ? _logic->itemBook.page.height() : 0; }

// The centre of a cell in container space. Rows count downwards and y upwards, so the row is
// turned over: of 9 rows, row 0 lies 8.5 cells above the margin and row 8 half a cell.
eng::Vec2 GameBoardView::toPosition(const IntCoord& c) const {
    const float x = kMargin + (float(c.column) + 0.5f) * kCellSize;
    const float y = kMargin + (float(boardRows() - c.row - 1) + 0.5f) * kCellSize;
    return eng::Vec2(x, y);
}

eng::Vec2 GameBoardView::toWorldPosition(const IntCoord& c) const {
    return space()->convertToWorldSpace(toPosition(c));
}

// The inverse of toPosition: a point 8.5 cells above the margin gives r = 8 and, with 9 rows, row
// 9 - 8 - 1 = 0. A point off the page gives NPOS.
IntCoord GameBoardView::toCoord(const eng::Vec2& world) const {
    if (!_logic) return IntCoord::NPOS;
    const eng::Vec2 p = space()->convertToNodeSpace(world);
    // A NaN would pass the range test below, because its comparisons are all false, and then be
    // cast to an integer.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return IntCoord::NPOS;
    const double column = std::floor((double(p.x) - kMargin) / kCellSize);
    const double r = std::floor((double(p.y) - kMargin) / kCellSize);
    const double row = double(boardRows()) - r - 1.0;
    const GameItemBook::CellPage& page = _logic->itemBook.page;
    // Tested while still doubles, since casting a value too large for int32_t would be undefined.
    if (column < page.origin.column || column >= double(page.origin.column) + page.width() ||
        row < page.origin.row || row >= double(page.origin.row) + page.height())
        return IntCoord::NPOS;
    return IntCoord(int32_t(row), int32_t(column), 0);
}

IntCoord GameBoardView::getCoord(const eng::Node* node) const {
    if (!node || !node->getParent()) return IntCoord::NPOS;
    // The node's position is in its parent's space, so it goes through the world before toCoord. A
    // node without a parent has no such place and gets NPOS above.
    return toCoord(node->getParent()->convertToWorldSpace(node->getPosition()));
}

eng::Vec2 GameBoardView::visibleCentre() const {
    eng::Director* director = eng::Director::instance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    return space()->convertToNodeSpace(eng::Vec2(origin.x + size.width / 2.f, origin.y + size.height / 2.f));
}

// ---- item views ----

void GameBoardView::forEachItem(bool all, const std::function<void(ItemView&)>& fn) const {
    if (!_logic) return;
    // With all set the whole grid is walked, otherwise the cells now in the book's view. The
    // callback must not add or remove item views, since the first loop runs over the list itself.
    if (all) {
        for (ItemView* item : _items.items) {
            if (item) fn(*item);
        }
        return;
    }
    for (GameItemData* cell : _logic->itemBook.view.items) {
        if (!cell) continue;
        if (ItemView* item = getItemView(cell->coord)) fn(*item);
    }
}

ItemView* GameBoardView::getItemView(const IntCoord& c) const {
    // The caller's layer is replaced by that of the grid, so a coordinate with any layer finds its
    // item.
    return _items.get(IntCoord(c.row, c.column, _items.origin.layer));
}

void GameBoardView::initItemView(bool all) {
    if (!_logic) return;
    const GameItemBook::CellPage& page = _logic->itemBook.page;
    // The grid is built on the first call and kept; later calls just init and refresh the items. A
    // null cell gets an item too, so that the list keeps the page's order and length.
    if (_items.items.empty()) {
        _items.origin = page.origin;
        _items.size = page.size;
        _items.items.reserve(page.items.size());
        for (GameItemData* cell : page.items) _items.items.push_back(new ItemView(this, cell));
    }
    forEachItem(all, [](ItemView& item) { item.init(); });
    refreshItemView(all);
}

void GameBoardView::refreshItemView(bool all) {
    const bool whole = isClippingToBounds();
    if (all) setClippingToBounds(true);
    forEachItem(all, [this](ItemView& item) { item.refreshWithLogic(_logic); });
    if (all) setClippingToBounds(whole);
}

void GameBoardView::hideAllItem() {
    forEachItem(true, [](ItemView& item) { item.hideItem(); });
}

void GameBoardView::cleanItemView() {
    forEachItem(true, [](ItemView& item) { item.clean(); });
}

void GameBoardView::cleanNotVisibleItemView() {
    if (!_logic) return;
    const GameItemBook::CellPage& view = _logic->itemBook.view;
    for (ItemView* item : _items.items) {
        // An item without a cell is left alone. After a scroll this clears the rows that have left
        // the view.
        if (item && item->getCell() && !view.has(item->getCell())) item->clean();
    }
}

TileSprite* GameBoardView::getTileSprite(const IntCoord& c, int layer) const {
    ItemView* item = getItemView(c);
    return item ? item->getTileSprite(layer) : nullptr;
}

TileSprite* GameBoardView::getTileSpriteIn(const IntCoord& c, std::initializer_list<int> layers) const {
    // The order of the list is a priority: the first layer that holds a sprite wins.
    for (int layer : layers) {
        if (TileSprite* tile = getTileSprite(c, layer)) return tile;
    }
    return nullptr;
}

TileSprite* GameBoardView::getTileSprite(TileConst kind, int layer) const {
    for (ItemView* item : _items.items) {
        TileSprite* tile = item ? item->getTileSprite(layer) : nullptr;
        if (tile && tile->getKind() == kind) return tile;
    }
    return nullptr;
}

TileSprite* GameBoardView::eraseTileSprite(const IntCoord& c, int layer) {
    ItemView* item = getItemView(c);
    // The node is taken out of the item whatever its type, but one that is not a TileSprite comes
    // back as null.
    return item ? dynamic_cast<TileSprite*>(item->eraseItemSprite(layer)) : nullptr;
}

void GameBoardView::setTileSprite(const IntCoord& c, int layer, eng::Node* view, const eng::Vec2& offset) {
    ItemView* item = getItemView(c);
    if (!item) return;
    // Holds the node while the item swaps it in, so that letting go of an old reference cannot
    // free it before it is added below.
    eng::RefPtr<eng::Node> keep = view;
    item->setItemSprite(view, layer, offset);
    // A node that already has a parent keeps its place in the scene. One without is added to the
    // board at the cell's centre, ordered by its layer.
    if (!view || view->getParent()) return;
    auto* tile = dynamic_cast<TileSprite*>(view);
    addChild(view, layer + (tile ? tile->getLocalZOrderOffset() : 0));
    view->setPosition(toPosition(c) + offset);
    if (tile) tile->refreshWithLogic(_logic, c);
}

TileSprite* GameBoardView::updateTileSprite(const IntCoord& c, int layer) {
    GameItemData* cell = _logic ? _logic->getCell(c) : nullptr;
    // Checked before the sprite is created, so none is made for a cell that has no item to hold
    // it.
    if (!cell || !getItemView(c)) return nullptr;
    TileSprite* tile = TileSprite::create(*cell, layer, false);
    setTileSprite(c, layer, tile);
    return tile;
}

void GameBoardView::animalStartTimeScale() {
    forEachItem(false, [](ItemView& item) {
        GameItemData* cell = item.getCell();
        if (cell && cell->isAny({TileConst(1), TileConst(23), TileConst(24), TileConst(34)}))
            item.playAnimalScaleEffect();
    });
}

// ---- touch ----

bool GameBoardView::touchesPass() const { return _controller && _logic && _logic->waiting && isTouchEnabled(); }

// Each phase of a touch passes the same gate anew, so a touch that began while the logic waited is
// held back once the logic is busy.
bool GameBoardView::handleTouchBegin(const eng::Vec2& world) {
    return touchesPass() && _controller->onTouchBegan(world);
}
bool GameBoardView::handleTouchMove(const eng::Vec2& world) {
    return touchesPass() && _controller->onTouchMoved(world);
}
bool GameBoardView::handleTouchEnd(const eng::Vec2& world) {
    return touchesPass() && _controller->onTouchEnded(world);
}

bool GameBoardView::onTouchBegan(eng::Touch* touch, eng::Event* event) {
    (void)event;
    setDragging(true);
    return touch && handleTouchBegin(touch->getLocation());
}
void GameBoardView::onTouchMoved(eng::Touch* touch, eng::Event* event) {
    (void)event;
    if (touch) handleTouchMove(touch->getLocation());
}
void GameBoardView::onTouchEnded(eng::Touch* touch, eng::Event* event) {
    (void)event;
    setDragging(false);
    if (touch) handleTouchEnd(touch->getLocation());
}
void GameBoardView::onTouchCancelled(eng::Touch* touch, eng::Event* event) {
    (void)touch;
    (void)event;
    setDragging(false);
}

// ---- opening and scrolling ----

void GameBoardView::scroll(int rows, const std::function<void()>& callback) {
    if (!_logic || rows == 0) {
        if (callback) callback();
        return;
    }
    auto end = [this, callback]() {
        setClippingToBounds(false);
        // The rows that left are cleaned at the end, because they must still be seen while they
        // slide out.
        cleanNotVisibleItemView();
        refreshItemView(false);
        if (callback) callback();
    };
    if (rows < 0) {
        // Clipping is on during the run, so that rows outside the view are not drawn over the rest
        // of the screen.
        setClippingToBounds(true);
        setContentOffset(maxContainerOffset(), false);
        setContentOffsetInDuration(minContainerOffset(), 1.f, end);
        return;
    }
    GameItemBook& book = _logic->itemBook;
    const int last = book.page.origin.row + book.page.height() - book.view.height();
    const int from = book.view.origin.row;
    // The move stops where the view reaches the end of the page and does not go back up. With 15
    // rows, a view of 9 and origin 4, last is 6, so a request for 5 rows moves 2.
    const int to = std::max(from, std::min(from + rows, last));
    const int moved = to - from;
    if (moved == 0) {
        if (callback) callback();
        return;
    }
    // The book's view moves before the animation starts, so the loop below already meets the new
    // cells.
    book.make_view(IntCoord(to, book.view.origin.column, book.view.origin.layer));
    // The rows brought into view are built.
    const int first = moved > 0 ? book.view.height() - moved : 0;
    const int count = std::abs(moved);
    for (GameItemData* cell : book.view.items) {
        if (!cell) continue;
        const int r = cell->coord.row - book.view.origin.row;
        if (r < first || r >= first + count) continue;
        _logic->checkList.push_back(cell->coord);
        if (ItemView* item = getItemView(cell->coord)) {
            item->init();
            item->show(0.f);
        }
    }
    setClippingToBounds(true);
    refreshItemView(false);
    // The offset is in scaled units, hence the scale on the cell size. It grows because the
    // content has to rise to show lower rows.
    const eng::Vec2 target = getContentOffset() + eng::Vec2(0.f, GameBoardView_ScaleY * kCellSize * float(moved));
    setContentOffsetInDuration(target, 1.f, end);
}

void GameBoardView::setContentOffsetInDuration(const eng::Vec2& offset, float duration,
                                                const std::function<void()>& callback) {
    stopAnimatedContentOffset();
    // Drops the end action of a run still under way, so the callback of an interrupted scroll is
    // not called.
    stopActionByTag(kAnimatedScrollTag);
    eng::ScrollView::setContentOffsetInDuration(offset, duration);
    eng::Sequence* end = eng::Sequence::create(eng::DelayTime::create(duration), eng::CallFunc::create([this, callback]() {
        stoppedAnimatedScroll();
        if (callback) callback();
    }));
    if (!end) return;
    end->setTag(kAnimatedScrollTag);
    runAction(end);
}

// ---- per frame ----

void GameBoardView::update(float dt) {
    if (!_logic) return;
    // The logic's step may release the view or unlink the logic; this reference keeps the object
    // alive to the end, and the second test covers the link.
    eng::RefPtr<GameBoardView> keep = this;
    _logic->updateGame(dt);
    if (!_logic) return;
    // After the logic, so that an action queued in this step is started in the same frame.
    BoardViewAction::runAllAction(this);
    updateRandColor();
    if (_controller) _controller->update(dt);
}

void GameBoardView::updateRandColor() {
    if (!_logic || _logic->needCheck) return;
    // A new limit from 180 to 300 is drawn on each call. The counter can pass it from 181 on and
    // surely does at 301, so the shine comes at uneven intervals. Calls made while the logic needs
    // a check are not counted.
    const int r = int(eng::random()->lrand48() % 121) + 180;
    if (_shineCounter <= r) {
        ++_shineCounter;
        return;
    }
    _shineCounter = 0;
    forEachItem(false, [](ItemView& item) {
        GameItemData* cell = item.getCell();
        if (!cell) return;
        if (cell->hasAny({TileConst(7), TileConst(107), TileConst(335)}) || cell->hasChest()) return;
        const bool plain = cell->kind == TileConst(34) || cell->kind == TileConst(24) ||
                           (cell->kind == TileConst(1) && cell->special == AnimalColorNone);
        // Plain pieces are thinned out by chance: a frequency of 100 lets about one in four shine,
        // 0 none and 400 all of them. Other pieces skip the draw.
        if (plain && int(eng::random()->lrand48() % 400) >= GamePlayConfig::TileShineFrequency) return;
        if (TileSprite* tile = item.getTileSprite(TileZOrderItem)) tile->shine(1);
    });
}

// ---- the logic's hooks ----

BoardTile* GameBoardView::refreshTile(const IntCoord& c, int layer) { return updateTileSprite(c, layer); }

BoardTile* GameBoardView::tileAt(const IntCoord& c, int layer) const { return getTileSprite(c, layer); }

BoardTile* GameBoardView::takeTile(const IntCoord& c, int layer) { return eraseTileSprite(c, layer); }

// False tells the logic that the tile was not put into a cell.
bool GameBoardView::placeTile(const IntCoord& c, int layer, BoardTile* tile) {
    TileSprite* sprite = asTile(tile);
    if (!sprite || !getItemView(c)) return false;
    setTileSprite(c, layer, sprite);
    return true;
}

// The tile is a child of the board but in no item, so the lookups by cell do not find it.
BoardTile* GameBoardView::addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) {
    TileSprite* tile = TileSprite::create(kind, color);
    if (!tile) return nullptr;
    tile->setPosition(at);
    addChild(tile, order);
    return tile;
}

BoardTile* GameBoardView::buildTile(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color) {
    ItemView* item = getItemView(c);
    if (!item) return nullptr;
    // The item builds the sprite; adding it to the scene is left to this view, with the same order
    // rule as in setTileSprite.
    TileSprite* tile = item->buildTileItem(kind, color, layer, {});
    if (tile) addChild(tile, layer + tile->getLocalZOrderOffset());
    return tile;
}

void GameBoardView::runViewSequence(eng::Action* sequence) {
    if (sequence) runAction(sequence);
}

void GameBoardView::moveTile(BoardTile* tile, const eng::Vec2& to, float seconds, const std::function<void()>& done) {
    TileSprite* sprite = asTile(tile);
    if (!sprite) {
        // With no sprite to move, done runs at once, so logic that waits for it is not held up.
        if (done) done();
        return;
    }
    sprite->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, to), eng::CallFunc::create([done]() {
        if (done) done();
    })));
}

void GameBoardView::activateTile(BoardTile* tile) {
    if (TileSprite* sprite = asTile(tile)) sprite->active();
}
void GameBoardView::showTile(BoardTile* tile) {
    if (TileSprite* sprite = asTile(tile)) sprite->show();
}
void GameBoardView::reboundTile(BoardTile* tile) {
    if (TileSprite* sprite = asTile(tile)) sprite->rebound();
}

void GameBoardView::swapItemSprite(const IntCoord& a, const IntCoord& b, int layer) {
    ItemView* first = getItemView(a);
    if (first) first->swapItemSprite(layer, getItemView(b));
}

void GameBoardView::fallingDataIntoClipping(const IntCoord& c) {
    if (ItemView* item = getItemView(c)) item->fallingDataIntoClipping(_logic ? _logic->getCell(c) : nullptr);
}

void GameBoardView::takeClippingNodeToSprite(const IntCoord& c) {
    if (ItemView* item = getItemView(c)) item->takeClippingNodeToSprite();
}

void GameBoardView::takeSpriteToClippingEnterNode(const IntCoord& enter, const IntCoord& exit) {
    (void)exit;
    if (ItemView* item = getItemView(enter)) item->takeSpriteToClippingEnterNode();
}

void GameBoardView::cleanClipper(const IntCoord& c, TileZOrder clipper) {
    if (ItemView* item = getItemView(c)) item->cleanClipper(clipper);
}

void GameBoardView::setTileSpritePosition(const IntCoord& c, int layer, const eng::Vec2& position) {
    ItemView* item = getItemView(c);
    if (eng::Node* node = item ? item->getNode(layer) : nullptr) node->setPosition(position);
}

void GameBoardView::setClippingPosition(const IntCoord& c, TileZOrder clipper, const eng::Vec2& position) {
    ItemView* item = getItemView(c);
    if (eng::Node* node = item ? item->getNode(clipper) : nullptr) node->setPosition(position);
}

// False means that nothing was started and that the request's callback will not be called from
// here.
bool GameBoardView::playTile(BoardTile* tile, const TileAnimation& request) {
    TileSprite* sprite = asTile(tile);
    if (!sprite) return false;
    TileSprite::Animation a;
    a.setLogic(_logic).setCoord(request.coords).setType(request.type).setTimes(request.times);
    a.setAction(request.action).setCleanup(request.cleanup);
    if (request.callback) {
        // Copied, because the animation can end after the request is gone. The sprite reports a
        // state and a value; the logic is given the value alone.
        const auto callback = request.callback;
        a.setCallback([callback](int32_t state, int32_t value) {
            (void)state;
            callback(value);
        });
    }
    switch (request.kind) {
    case TileAnimation::Active: sprite->active(a); break;
    case TileAnimation::Collect: sprite->fly(a); break;
    case TileAnimation::Broken:
    default: sprite->broken(a); break;
    }
    return true;
}

void GameBoardView::playAnimalDestroyEffect(const IntCoord& c, AnimalTypeConfig color, bool toTarget) {
    if (ItemView* item = getItemView(c)) item->playAnimalDestroyEffect(int32_t(color), toTarget);
}

bool GameBoardView::playShaderEffect(const eng::Vec2& world, TileConst kind, const std::function<void()>& done) {
    // Without a screen the answer is false and done is not called here.
    return _screen && _screen->playShaderEffect(world, kind, done);
}
