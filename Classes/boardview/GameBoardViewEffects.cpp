// The board view's staging: the opening and closing styles, the curtain and
// the hint nudge.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "game/uiform/UIFormGame.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/Spine.h"

namespace {

constexpr int kCurtainZOrder = 36;
// Alpha of the black layer out of 255, so a curtain whose own opacity is 255 still lets about 41%
// of the board through.
constexpr uint8_t kCurtainDarkness = 150;
constexpr float kCurtainAlphaThreshold = 0.8f;
// Seconds per cell of distance in most openings and per column in the sweep. showOpening also
// multiplies it by the board's longer side to decide when to finish, so changing it moves both the
// tiles and the end of the opening.
constexpr float kCellDelay = 0.08f;
// Seconds per closing step. showClosing scales it by 0.5 or 0.75 per cell, which puts neighbouring
// rows or columns 0.03 or 0.045 s apart.
constexpr float kClosingStep = 0.06f;
constexpr const char* kAppearSound = "sounds/board_appear.mp3";

void playSound(const char* path) { qk::SoundManager::getInstance()->playSound(path); }

}  // namespace

// The wait is an action on the view itself, so stopping all of the view's actions drops the
// pending call. The weak reference is tested before fn runs, which is what lets callers in this
// file capture a bare this in fn. A negative wait counts as zero.
void GameBoardView::afterSeconds(float seconds, const std::function<void()>& fn) {
    eng::WeakRef<GameBoardView> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(std::max(seconds, 0.f)), eng::CallFunc::create([self, fn] {
        if (self.get() && fn) fn();
    })));
}

// ---- opening ----

void GameBoardView::showOpening(int style, const std::function<void()>& callback) {
    eng::WeakRef<GameBoardView> self(this);
    // Common end of the opening styles. Touch comes on before the callback, so the callback may
    // turn it off again, and the per-frame update is scheduled last, so the logic is not driven
    // until the callback has returned.
    auto finish = [self, callback] {
        GameBoardView* view = self.get();
        if (!view) return;
        view->setTouchEnabled(true);
        if (callback) callback();
        view->scheduleUpdate();
    };
    // Without a logic there is no item book to measure, so the opening ends at once with nothing
    // animated.
    if (!_logic) {
        finish();
        return;
    }
    GameItemBook& book = _logic->itemBook;
    const IntSize used = book.entity(true);
    // Time for a wave to cross the longer side of the occupied area: 9 by 7 cells give 9 * 0.08 =
    // 0.72 s.
    const float spread = float(std::max(used.width, used.height)) * kCellDelay;
    const IntCoord centre = book.center(true);
    // The centre is given the cell's own layer, so the two coordinates can differ only in row and
    // column.
    auto fromCentre = [centre](const ItemView& item) {
        return float(item.getCell()->coord.distance(IntCoord(centre.row, centre.column, item.getCell()->coord.layer)));
    };
    // Extra seconds a style needs before or beside its wave; added to spread for the final wait.
    float a = 0.f;
    switch (style) {
    case 1:
        forEachItem(true, [](ItemView& item) { item.showOpening(); });
        // isWholeBoard reads this flag, so it answers true from here until the scroll's callback
        // clears it.
        setClippingToBounds(true);
        setContentOffset(maxContainerOffset(), false);
        // A board of 9 rows or fewer has nothing to scroll.
        afterSeconds(0.5f, [this, finish] {
            // A board of 15 rows passes -6, the negative form that scroll takes as the tall
            // board's opening.
            scroll(9 - boardRows(), [this, finish] {
                setClippingToBounds(false);
                finish();
            });
        });
        // Returns instead of breaking, because finish hangs on the end of the scroll; the shared
        // timer below would run it a second time.
        return;
    case 2: {
        // The wave starts from the view's first cell instead of the centre, at half the usual
        // delay per cell.
        const IntCoord first = book.view.origin;
        forEachItem(false, [first](ItemView& item) {
            const IntCoord& c = item.getCell()->coord;
            item.showOpening(float(c.distance(IntCoord(first.row, first.column, c.layer))) * 0.04f);
        });
        break;
    }
    case 3:
        forEachItem(false, [&](ItemView& item) { item.showOpening(fromCentre(item) * kCellDelay); });
        playSound(kAppearSound);
        break;
    case 4: {
        a = 0.8f;
        float last = 0.f;
        forEachItem(false, [&](ItemView& item) {
            const float d = fromCentre(item) * kCellDelay;
            item.enter(d, 0, TileZOrderItem, {TileZOrderTarot});
            last = d;
        });
        // The tarot sprites come in one after another, 0.15 s apart in visiting order, starting
        // from the delay of the last cell visited above.
        float at = last;
        forEachItem(false, [&at](ItemView& item) {
            if (TileSprite* tarot = item.getTileSprite(TileZOrderTarot)) {
                tarot->enter(at, 0.8f, nullptr);
                at += 0.15f;
            }
        });
        // The same 0.8 s as a, so the final wait of a + spread covers this second wave's delays as
        // measured by the longer side.
        afterSeconds(0.8f, [this, fromCentre] {
            forEachItem(false, [&](ItemView& item) { item.showOpeningScale(fromCentre(item) * kCellDelay); });
            playSound(kAppearSound);
        });
        break;
    }
    case 5:
        // A fixed allowance: openWithGoldFloor runs on its own timers and does not report when it
        // ends, so longer delays there need a larger value here.
        a = 3.f;
        openWithGoldFloor();
        break;
    case 6:
        a = 0.5f;
        forEachItem(false, [&](ItemView& item) { item.enter(fromCentre(item) * kCellDelay, 0, ItemView::kLayerCount); });
        playSound(kAppearSound);
        break;
    default:
        // Style 0 and the undefined styles bring the board in at once.
        forEachItem(true, [](ItemView& item) { item.showOpening(); });
        // Only style 0 finishes immediately; an undefined style shows its tiles at once but still
        // waits out spread before touch and the callback.
        if (style == 0) {
            finish();
            return;
        }
        break;
    }
    // For 9 by 9 cells, style 3 finishes after 0 + 0.72 s and style 6 after 0.5 + 0.72 = 1.22 s.
    afterSeconds(a + spread, finish);
}

// Runs in three timed stages: gold floor is put into the cells' data and shown from the centre
// outwards, then taken out again in a diagonal wave, and then the items open. The logic's data
// really changes in between, so the second stage must run to restore it.
void GameBoardView::openWithGoldFloor() {
    GameItemBook& book = _logic->itemBook;
    const IntCoord centre = book.center(true);
    auto fromCentre = [centre](const IntCoord& c) {
        return float(c.distance(IntCoord(centre.row, centre.column, c.layer))) * kCellDelay;
    };
    // Remembers which cells received the floor and is copied into the timer, so the later erase
    // touches these cells and leaves gold floor elsewhere alone.
    std::vector<IntCoord> added;
    for (GameItemData* cell : book.view.items) {
        if (!cell || !cell->isProductGoldFloorEnable()) continue;
        cell->insert(GoldFloor);
        added.push_back(cell->coord);
    }
    float last = 0.f;
    for (const IntCoord& c : added) {
        if (ItemView* item = getItemView(c)) item->showAllGoldFloor(fromCentre(c));
        last = std::max(last, fromCentre(c));
    }
    refreshItemView(false);
    afterSeconds(last + 0.5f, [this, added, fromCentre] {
        // forgetLogic may have cleared the pointer during the wait.
        if (!_logic) return;
        playSound("sounds/goldfloor_break.mp3");
        for (const IntCoord& c : added)
            if (GameItemData* cell = _logic->getCell(c)) cell->eraseAny({GoldFloor});
        float lastBreak = 0.f;
        for (GameItemData* cell : _logic->itemBook.view.items) {
            ItemView* item = cell ? getItemView(cell->coord) : nullptr;
            if (!item) continue;
            // Works out at 0.06 s per diagonal: the cell at row 4, column 4 breaks after 0.48 s.
            const float t = 0.08f * float(cell->coord.row + cell->coord.column) * 0.75f;
            lastBreak = std::max(lastBreak, t);
            if (cell->isProductGoldFloorEnable()) {
                item->hideGoldGloor(t);
            } else if (cell->has(GoldFloor)) {
                if (TileSprite* gold = item->getTileSprite(TileZOrderGoldFloor)) gold->refreshWithLogic(_logic, cell->coord, t);
            }
        }
        afterSeconds(lastBreak + 0.5f, [this, fromCentre] {
            forEachItem(false, [&](ItemView& item) { item.showOpening(fromCentre(item.getCell()->coord)); });
            playSound(kAppearSound);
        });
    });
}

// ---- closing ----

void GameBoardView::showClosing(int style, const std::function<void()>& callback) {
    if (style < 0 || style > 9) {
        eng::log("GameBoardView: closing style %d is unknown; style 0 runs", style);
        style = 0;
    }
    if (style == 0 || !_logic) {
        if (callback) callback();
        return;
    }
    if (style == 9) {
        sweepAway(callback);
        return;
    }
    // Each cell's delay is a number of steps counted from the edge or corner where the style
    // begins. Odd styles 1 and 3 start at the lowest row or column, 2 and 4 at the highest; 5 to 8
    // start from the four corners.
    const GameItemBook& book = _logic->itemBook;
    const IntSize used = book.entity(true);
    const int P = style == 2 ? book.view.height() : _items.size.height;
    const int Q = _items.size.width;
    // Length of the wave in cells: rows for styles 1 and 2, columns for 3 and 4, the longer side
    // for the diagonals.
    const int n = style <= 2 ? used.height : style <= 4 ? used.width : std::max(used.width, used.height);
    forEachItem(false, [&](ItemView& item) {
        const int row = item.getCell()->coord.row - _items.origin.row;
        const int column = item.getCell()->coord.column - _items.origin.column;
        float steps = 0.f;
        switch (style) {
        case 1: steps = float(row) * 0.5f; break;
        case 2: steps = float(P - row) * 0.75f; break;
        case 3: steps = float(column) * 0.5f; break;
        case 4: steps = float(Q - column) * 0.5f; break;
        case 5: steps = float(row + column) * 0.75f; break;
        case 6: steps = float(P + column - row) * 0.5f; break;
        case 7: steps = float(row + Q - column) * 0.5f; break;
        default: steps = float(Q + P - row - column) * 0.5f; break;
        }
        // In style 3, column 8 waits 8 * 0.5 * 0.06 = 0.24 s.
        item.showClosing(steps * kClosingStep);
    });
    // With n = 9 this adds 10 * 0.06 = 0.6 s to the configured delay.
    afterSeconds(GamePlayConfig::BoardViewShowClosingDelay + float(n + 1) * kClosingStep, [callback] {
        if (callback) callback();
    });
}

// Style 9: a sweep animation crosses the board while the columns leave from the highest to the
// lowest. The caller has already checked _logic, which is read here without a test.
void GameBoardView::sweepAway(const std::function<void()>& callback) {
    const int Q = _items.size.width;
    const int P = _items.size.height;
    const int h = _logic->itemBook.entity(true).height;
    // Keyed by column relative to the page's origin; cells that are none are left out, so a column
    // may have no entry.
    std::map<int, std::vector<ItemView*>> columns;
    for (ItemView* item : _items.items) {
        if (item && item->getCell() && !item->getCell()->none())
            columns[item->getCell()->coord.column - _items.origin.column].push_back(item);
    }
    if (qk::Spine* sweep = qk::Spine::create("general_exit")) {
        const float H = getContentSize().height;
        sweep->setAnchorPoint(eng::Vec2(0.f, 1.f));
        // The anchor is the top left corner, placed one 70-unit cell above a board centred in the
        // view: with H = 1000 and h = 9, y is 630 + 185 + 70 = 885.
        sweep->setPosition(eng::Vec2(0.f, 70.f * float(h) + (H - 70.f * float(h)) / 2.f + 70.f));
        addChild(sweep, 0);
        const std::string name = "show_" + std::to_string(h);
        // There is one animation per board height, such as show_9. If it is absent the node is
        // removed straight away, and the columns still leave on the same timing.
        if (sweep->findAnimation(name)) {
            sweep->setAnimation(0, name, false);
            eng::WeakRef<qk::Spine> weak(sweep);
            sweep->setCompleteListener([weak](skel::TrackEntry*) {
                if (qk::Spine* done = weak.get()) done->removeFromParent();
            });
        } else {
            sweep->removeFromParent();
        }
    }
    afterSeconds(0.7f, [] { playSound("sounds/board_exit.mp3"); });
    const float W = eng::Director::instance()->getVisibleSize().width;
    for (int c = Q - 1; c >= 0; --c) {
        auto it = columns.find(c);
        if (it == columns.end()) continue;
        // With Q = 9, column 8 starts at 0.58 s and column 0 at 1.22 s. An empty column still uses
        // up its slot, so gaps do not speed up the sweep.
        const float delay = 0.5f + float(Q - c) * kCellDelay;
        for (ItemView* item : it->second) {
            const int row = item->getCell()->coord.row - _items.origin.row;
            item->closeScaleAndMove(float(int(W - 70.f * float(c))), float(38 * row + 10 * P - 600), delay);
        }
    }
    const float lastDelay = 0.5f + float(Q) * kCellDelay;
    // Fires 0.2 s before column 0 starts: at 1.02 s for nine columns, when columns 2, 1 and 0 are
    // still waiting. The callback must therefore expect tiles that are still in place.
    afterSeconds(lastDelay - 0.2f, [callback] {
        if (callback) callback();
    });
}

// ---- curtain ----

eng::ClippingNode* GameBoardView::createClippingLayer() {
    eng::ClippingNode* clip = eng::ClippingNode::create();
    if (!clip) return nullptr;
    // Inverted, so the dark layer is drawn outside the stencil and the stencil's shapes become the
    // holes.
    clip->setInverted(true);
    clip->setAlphaThreshold(kCurtainAlphaThreshold);
    // Lets the fades, which run on the clip, reach the dark layer inside it.
    clip->setCascadeOpacityEnabled(true);
    const eng::Size size = getContainer() ? getContainer()->getContentSize() : getContentSize();
    // Twice the container's size and shifted back by half of it: a 600 by 800 container gets a
    // layer from (-300, -400) to (900, 1200), leaving a margin on every side.
    eng::LayerColor* dark = eng::LayerColor::create(eng::Color4B(0, 0, 0, kCurtainDarkness), size.width * 2.f,
                                                    size.height * 2.f);
    if (dark) {
        dark->setPosition(eng::Vec2(-size.width / 2.f, -size.height / 2.f));
        clip->addChild(dark);
    }
    return clip;
}

void GameBoardView::addHighlight(eng::ClippingNode* clip, const std::vector<IntCoord>& coords) {
    if (!clip) return;
    // Replaces earlier holes instead of adding to them; an empty list therefore just closes them.
    clip->setStencil(nullptr);
    if (coords.empty()) return;
    eng::Node* holes = eng::Node::create();
    if (!holes) return;
    for (const IntCoord& c : coords) {
        TileSprite* floor = getTileSprite(c, TileZOrderFloor);
        // A copy of the floor sprite gives the hole its shape while the original stays on the
        // board. A cell without a floor sprite gets no hole.
        TileSprite* hole = floor ? floor->clone() : nullptr;
        if (!hole) continue;
        hole->setPosition(toPosition(c));
        holes->addChild(hole);
    }
    clip->setStencil(holes);
}

// Built on first use and kept hidden until shown. Before the view has a container this yields
// null, and the show methods then leave the count unchanged.
eng::ClippingNode* GameBoardView::curtain() {
    if (!_curtain && getContainer()) {
        _curtain = createClippingLayer();
        if (_curtain) {
            _curtain->setVisible(false);
            addChild(_curtain, kCurtainZOrder);
        }
    }
    return _curtain;
}

void GameBoardView::showCurtain() {
    eng::ClippingNode* clip = curtain();
    if (!clip) return;
    if (_curtainCount == 0) {
        // A timed hide may still be fading; its last step would hide the curtain again, so it is
        // stopped first.
        clip->stopAllActions();
        clip->setOpacity(255);
        clip->setVisible(true);
    }
    ++_curtainCount;
}

void GameBoardView::showCurtain(const std::vector<IntCoord>& coords) {
    // The holes belong to the one shared curtain, so a nested call changes them for the earlier
    // holders too.
    showCurtain();
    addHighlight(_curtain, coords);
}

void GameBoardView::showCurtain(float seconds) {
    // Written as a negated test so that NaN also takes the immediate path.
    if (!(seconds > 0.f)) {
        showCurtain();
        return;
    }
    eng::ClippingNode* clip = curtain();
    if (!clip) return;
    // Only the first show fades in; later ones just raise the count, so a curtain already up does
    // not flicker.
    if (_curtainCount == 0) {
        clip->stopAllActions();
        clip->setVisible(true);
        clip->setOpacity(0);
        clip->runAction(eng::FadeIn::create(seconds));
    }
    ++_curtainCount;
}

void GameBoardView::hideCurtain() {
    if (_curtainCount == 0 || !_curtain) return;
    if (--_curtainCount == 0) {
        _curtain->stopAllActions();
        _curtain->setVisible(false);
    }
}

void GameBoardView::hideCurtain(float seconds) {
    if (!(seconds > 0.f)) {
        hideCurtain();
        return;
    }
    if (_curtainCount == 0 || !_curtain) return;
    // After two shows, the first timed hide only lowers the count to 1 and starts no fade.
    if (--_curtainCount > 0) return;
    _curtain->stopAllActions();
    eng::WeakRef<eng::ClippingNode> weak(_curtain);
    // The count is already 0 while the curtain is still fading, so a show during the fade counts
    // as a first show and cancels it.
    _curtain->runAction(eng::Sequence::create(eng::FadeOut::create(seconds), eng::CallFunc::create([weak] {
        if (eng::ClippingNode* clip = weak.get()) clip->setVisible(false);
    })));
}

int GameBoardView::curtainOpacity() const {
    // Visibility is checked first because the immediate hide leaves the opacity at its old value.
    return _curtain && _curtain->isVisible() ? int(_curtain->getOpacity()) : 0;
}

// ---- hint nudge and moves won ----

void GameBoardView::showAdviseEffect(const IntCoord& c, const IntCoord& direction, bool withArrow) {
    ItemView* item = getItemView(c);
    // A cell already nudged is refused, so _advised holds each cell at most once and a single stop
    // clears it.
    if (!item || !item->getTileSprite(TileZOrderItem) || isAdvised(c)) return;
    _advised.push_back(c);
    item->showAdviseEffect(direction, withArrow);
}

void GameBoardView::stopAdviseEffect(const IntCoord& c) {
    auto it = std::find(_advised.begin(), _advised.end(), c);
    if (it == _advised.end()) return;
    _advised.erase(it);
    // The record is dropped even if the cell no longer has an item view, so the cell can be nudged
    // again later.
    if (ItemView* item = getItemView(c)) item->stopAdviseEffect();
}

bool GameBoardView::isAdvised(const IntCoord& c) const {
    return std::find(_advised.begin(), _advised.end(), c) != _advised.end();
}

void GameBoardView::playAddMovesEffect(const IntCoord& c, int32_t moves) {
    // The screen plays the effect, not this view, hence the world position. Without a screen or an
    // item view at the cell, nothing is shown.
    if (_screen && getItemView(c)) _screen->playAddMoveFlyEffect(toWorldPosition(c), moves, nullptr);
}
