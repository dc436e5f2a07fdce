/*
 * Runs three kinds of tutorial step over the game's screens. Each handler rebuilds its StepValues
 * from t and s and looks the form up again, so handlers share no object and notice a form that has
 * closed. What has to last between calls sits on the layer: the step's frame count, the touch lock
 * and, for the swap, the named values flag, pos_x and pos_y. Enter draws the cover, holes, text
 * and hand, began decides whether a touch may pass, and ended, moved or update completes the step.
 */
#include "game/teach/GameTeachTypes.h"

#include <algorithm>
#include <vector>

#include "board/model/IntCoord.h"
#include "boardview/GameBoardView.h"
#include "eng/Director.h"
#include "eng/Event.h"
#include "eng/Touch.h"
#include "game/uiform/UIFormGame.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/teach/TeachSteps.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

namespace {

using qk::UITeachLayerBase;
using qk::teach::Exits;
using qk::teach::StepValues;

// The comparison in blockedStart is strict, so touches are refused up to and including frame 20
// and accepted from frame 21.
constexpr int kBlockedFrames = 20;
// Upper limit on the cells cellsOf takes from one text; rows after that are dropped.
constexpr std::size_t kMaxCells = 81;
// Side of a cell before the board's scale is applied in cellSquare.
constexpr float kCellPoints = 70.0f;

eng::Vec2 centreOf(const eng::Rect& r) { return eng::Vec2(r.midX(), r.midY()); }

// Ends the tutorial on the next turn, unless another has started meanwhile.
void endLater(UITeachLayerBase* layer) {
    // The queued call may run after the layer is gone. The weak reference then yields null and
    // nothing is ended.
    eng::WeakRef<UITeachLayerBase> weak(layer);
    qk::Tools::pushFunctionToVelaThread([weak] {
        qk::TeachManager* manager = qk::TeachManager::getInstance();
        if (weak.get() && manager->getTeachLayer() == weak.get()) manager->setTeachEnd();
    });
}

// The text box of types 6 to 8, whose values start at `first`.
void addGameTextBox(UITeachLayerBase* layer, const StepValues& v, int first, int animationAction) {
    // The values sit in a row from the switch at first to the start action at first + 10: 12 to 22
    // for types 6 and 7, 14 to 24 for type 8. The skip image and its place are at 26 and 27 for
    // all three, so they don't move with first.
    if (!v.on(first)) return;
    qk::teach::TextBox box;
    box.text = v.text(first + 1);
    box.area = v.rect(first + 2);
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    // The area's origin is an offset from the middle of the visible screen, not a corner. With a
    // visible size of 720 by 1280 at origin 0,0, an area origin of 0,200 puts the centre at
    // 360,840.
    box.centre = director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2) + box.area.origin;
    box.textAt = v.vec(first + 3);
    box.background = v.text(first + 4);
    box.animation = v.ani(first + 5);
    box.animationAction = animationAction;
    box.capOrigin = v.vec(first + 6);
    box.capSize = v.vec(first + 7);
    box.margin = v.vec(first + 8);
    box.lineSpacing = v.decimal(first + 9);
    box.startAction = v.action(first + 10);
    box.skipImage = v.text(26);
    box.skipAt = v.vec(27);
    qk::teach::addTextBox(layer, box);
}

// Swallowing after a touch that may complete a type 6 or 7 step.
void openFor(UITeachLayerBase* layer, const StepValues& v) {
    // The touch reaches what lies below only when value 24 is on and value 25 is off; every other
    // combination swallows it.
    qk::teach::lock(layer, false, !v.on(24) || v.on(25));
}

// Shared by types 6 and 7 once the touch's target is known.
void tapEnded(UITeachLayerBase* layer, const StepValues& v, bool inside, const Exits& exits) {
    // With value 25 on, a release at any place counts. Otherwise it must be inside the target, and
    // the layer must not be locked: a press outside locks it, so pressing outside and sliding in
    // fails.
    const bool anywhere = v.on(25);
    const bool failed = inside ? !anywhere && layer->isTouchCallBackLocked() : !anywhere;
    if (failed) {
        qk::teach::lock(layer, true, true);
        return;
    }
    openFor(layer, v);
    // A release before the frame in value 10 is accepted but completes nothing. If that value is
    // 60, a release at frame 45 leaves the step running and the player has to tap again.
    if (layer->getStepFrames() >= v.integer(10)) qk::teach::complete(layer, v, exits);
}

void startStep(UITeachLayerBase* layer, const StepValues& v) {
    // The step begins locked and swallowing, so nothing gets through until a began handler has
    // judged a touch.
    qk::teach::lock(layer, true, true);
    qk::teach::setAlphaThreshold(layer, v.decimal(3));
}

bool blockedStart(UITeachLayerBase* layer, eng::Event* event) {
    if (layer->getStepFrames() > kBlockedFrames) return false;
    // Stopping the event as well as refusing it keeps the early touch from going on to the nodes
    // below the layer.
    event->stopPropagation();
    return true;
}

// Fits types 6 and 7 only. In type 8, value 9 is the hand's offset and value 23 the text's line
// spacing, so swapMoved puts its exits together from other values.
Exits tapExits(const StepValues& v) { return {v.action(5), -1, v.action(23), v.action(9)}; }

// ---- 6: a control of a form ----

struct ControlTarget {
    // Null when the form is not open or has no child of that name; rect then keeps its default and
    // must not be used.
    qk::UIBase* control = nullptr;
    eng::Rect rect;
};

// Value 28 names the form, looked for among the normal forms first and the pop-ups second, and
// value 29 names the child. Being searched on each call, the hit area follows a control that moves
// during the step.
ControlTarget findControl(const StepValues& v) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    const std::string& name = v.text(28);
    qk::UIBase* form = ui->getFormByName<qk::UIBase>(name, 0);
    if (!form) form = ui->getPopUpForm<qk::UIBase>(name);
    ControlTarget target;
    if (!form) return target;
    target.control = form->getChildByName(v.text(29));
    if (target.control) {
        const eng::Size size = target.control->getLayoutRect().size;
        // World space, so that the square can be compared directly with a touch's location.
        target.rect = qk::teach::squareAt(target.control->convertToWorldSpace(eng::Vec2()), size);
    }
    return target;
}

// Lets controlEnter tell a closed form, which ends the tutorial, from a missing child, where cover
// and text still appear but the hole and hand are left out.
bool formOpen(const StepValues& v) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    return ui->getFormByName<qk::UIBase>(v.text(28), 0) || ui->getPopUpForm<qk::UIBase>(v.text(28));
}

void controlEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    startStep(layer, v);
    if (!formOpen(v)) {
        endLater(layer);
        return;
    }
    const ControlTarget target = findControl(v);
    if (v.on(0)) qk::teach::showCover(layer, v.integer(1));
    if (v.on(0) && target.control)
        qk::teach::addHole(layer, v.text(2), target.rect, UITeachLayerBase::kHoleTag, v.action(4), true);
    addGameTextBox(layer, v, 12, v.action(8));
    if (target.control) qk::teach::addHand(layer, v.ani(6), centreOf(target.rect) + v.vec(7), v.action(8));
}

bool controlBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event, int t, int s) {
    if (blockedStart(layer, event)) return false;
    const StepValues v{t, s};
    const ControlTarget target = findControl(v);
    // Without a control there is nothing to hit, so the touch is not claimed.
    if (!target.control) return false;
    if (v.on(25) || target.rect.containsPoint(touch->getLocation())) openFor(layer, v);
    else qk::teach::lock(layer, true, true);
    return true;
}

void controlEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    // Skip is tried first, so that a touch it takes is not also judged as a tap on the target.
    if (qk::teach::onSkip(layer, touch)) return;
    const StepValues v{t, s};
    const ControlTarget target = findControl(v);
    if (!target.control) return;
    tapEnded(layer, v, target.rect.containsPoint(touch->getLocation()), tapExits(v));
}

void controlUpdate(UITeachLayerBase* layer, int t, int s, float) {
    const StepValues v{t, s};
    const int after = v.integer(11);
    // Testing for equality makes this act on one frame rather than on each one after it. Zero or
    // less turns the timed ending off.
    if (after <= 0 || after != layer->getStepFrames()) return;
    // With value 24 off, the step simply completes. With it on, the control below is meant to get
    // the touch, so a tap is injected at its centre instead.
    if (!v.on(24)) {
        qk::teach::complete(layer, v, tapExits(v));
        return;
    }
    const ControlTarget target = findControl(v);
    if (target.control) qk::teach::injectTap(centreOf(target.rect));
}

// ---- 7 and 8: board cells ----

UIFormGame* boardForm(const StepValues& v) {
    return qk::UIManager::getInstance()->getFormByName<UIFormGame>(v.text(28), 0);
}

// Numbers missing from a row count as 0, so a row holding only 3 becomes cell 3,0 and an empty row
// becomes 0,0. Duplicates are kept.
std::vector<IntCoord> cellsOf(const std::string& text) {
    std::vector<std::vector<int>> rows;
    qk::Tools::praseString(text, rows);
    std::vector<IntCoord> cells;
    for (const std::vector<int>& row : rows) {
        if (cells.size() >= kMaxCells) break;
        cells.emplace_back(row.empty() ? 0 : row[0], row.size() < 2 ? 0 : row[1], 0);
    }
    return cells;
}

// The square follows the board's scale on each axis: at a scale of 0.8 a side is 70 * 0.8 = 56.
eng::Rect cellSquare(const UIFormGame* form, const IntCoord& cell) {
    return qk::teach::squareAt(form->convertIntCoordToPos(cell),
                               eng::Size(kCellPoints * GameBoardView::GameBoardView_ScaleX,
                                         kCellPoints * GameBoardView::GameBoardView_ScaleY));
}

// An empty list matches no point, so such a step accepts taps only through value 25.
bool onAnyCell(const UIFormGame* form, const std::vector<IntCoord>& cells, const eng::Vec2& at) {
    return std::any_of(cells.begin(), cells.end(),
                       [&](const IntCoord& c) { return cellSquare(form, c).containsPoint(at); });
}

// The start of types 7 and 8: the cover and a hole over each listed cell;
// null, and the tutorial ends, without the in-level form.
const UIFormGame* startOnBoard(UITeachLayerBase* layer, const StepValues& v) {
    // Locks before the form is looked up, so touches are held back even while the ending is still
    // queued.
    startStep(layer, v);
    const UIFormGame* form = boardForm(v);
    if (!form) {
        endLater(layer);
        return nullptr;
    }
    if (!v.on(0)) return form;
    qk::teach::showCover(layer, v.integer(1));
    for (const IntCoord& cell : cellsOf(v.text(29)))
        qk::teach::addHole(layer, v.text(2), cellSquare(form, cell), UITeachLayerBase::kHoleTag, v.action(4), false);
    return form;
}

void cellsEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    const UIFormGame* form = startOnBoard(layer, v);
    if (!form) return;
    addGameTextBox(layer, v, 12, v.action(8));
    const std::vector<IntCoord> cells = cellsOf(v.text(29));
    // The hand points at the first listed cell only, though a tap on any of the listed cells is
    // accepted.
    if (!cells.empty())
        qk::teach::addHand(layer, v.ani(6), form->convertIntCoordToPos(cells.front()) + v.vec(7), v.action(8));
}

bool cellsBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event, int t, int s) {
    if (blockedStart(layer, event)) return false;
    const StepValues v{t, s};
    const UIFormGame* form = boardForm(v);
    if (!form) return false;
    if (v.on(25) || onAnyCell(form, cellsOf(v.text(29)), touch->getLocation())) openFor(layer, v);
    else qk::teach::lock(layer, true, true);
    return true;
}

// cellsBegan may have let the press through. Swallowing again on the first move keeps the drag
// from following it, and tapEnded decides anew for the release.
void swallowMove(UITeachLayerBase* layer, eng::Touch*, eng::Event*, int, int) { layer->setSwallowTouches(true); }

void cellsEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    if (qk::teach::onSkip(layer, touch)) return;
    const StepValues v{t, s};
    const UIFormGame* form = boardForm(v);
    if (!form) return;
    tapEnded(layer, v, onAnyCell(form, cellsOf(v.text(29)), touch->getLocation()), tapExits(v));
}

void cellsUpdate(UITeachLayerBase* layer, int t, int s, float) {
    const StepValues v{t, s};
    const int after = v.integer(11);
    if (after <= 0 || after != layer->getStepFrames()) return;
    const UIFormGame* form = boardForm(v);
    // Unlike controlUpdate, this does nothing without the form, even when the step would complete
    // without a tap.
    if (!form) return;
    if (!v.on(24)) {
        qk::teach::complete(layer, v, tapExits(v));
        return;
    }
    const std::vector<IntCoord> cells = cellsOf(v.text(29));
    if (!cells.empty()) qk::teach::injectTap(form->convertIntCoordToPos(cells.front()));
}

// ---- 8: a guided swap ----

struct SwapCells {
    // Both stay NPOS unless the list in value 30 has at least two cells; later cells are ignored.
    // That list is separate from the holes in value 29.
    IntCoord first = IntCoord::NPOS;
    IntCoord second = IntCoord::NPOS;
};

SwapCells swapCellsOf(const StepValues& v) {
    const std::vector<IntCoord> cells = cellsOf(v.text(30));
    SwapCells swap;
    if (cells.size() >= 2) {
        swap.first = cells[0];
        swap.second = cells[1];
    }
    return swap;
}

void swapEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    const UIFormGame* form = startOnBoard(layer, v);
    if (!form) return;
    addGameTextBox(layer, v, 14, v.action(10));
    const SwapCells swap = swapCellsOf(v);
    if (swap.first == IntCoord::NPOS) return;
    // The same offset is added to both ends, so the hand travels parallel to the line between the
    // two cells.
    const eng::Vec2 offset = v.vec(9);
    const eng::Vec2 from = form->convertIntCoordToPos(swap.first) + offset;
    eng::Node* hand = qk::teach::addHand(layer, v.ani(6), from, v.action(10));
    if (v.on(7)) qk::teach::travel(hand, from, form->convertIntCoordToPos(swap.second) + offset, v.decimal(8));
}

bool swapBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    // Cleared before any return, so that swapMoved cannot act on the flag of an earlier touch. -1
    // means no valid start, 1 a start on the first cell, 2 on the second.
    layer->setDataValueByName("flag", -1);
    const UIFormGame* form = boardForm(v);
    if (!form) return false;
    const IntCoord cell = form->covertPosToIntCoord(touch->getLocation());
    const SwapCells swap = swapCellsOf(v);
    int flag = -1;
    // The NPOS test is needed because an incomplete pair is NPOS too, and a touch off the board
    // would otherwise equal it. Value 12 is the first frame at which a start counts.
    if (layer->getStepFrames() >= v.integer(12) && cell != IntCoord::NPOS) {
        if (cell == swap.first) flag = 1;
        else if (cell == swap.second) flag = 2;
    }
    if (flag < 0) {
        qk::teach::lock(layer, true, true);
        return true;
    }
    layer->setDataValueByName("flag", float(flag));
    // The board does not see this press, since the layer swallows it. The point is kept so that
    // swapMoved can replay it.
    layer->setDataValueByName("pos_x", touch->getLocation().x);
    layer->setDataValueByName("pos_y", touch->getLocation().y);
    qk::teach::lock(layer, false, true);
    return true;
}

void swapMoved(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    const int flag = int(layer->getDataValueByName("flag"));
    UIFormGame* form = boardForm(v);
    if (flag < 0 || layer->getStepFrames() < v.integer(12) || !form) {
        layer->setSwallowTouches(true);
        return;
    }
    const IntCoord cell = form->covertPosToIntCoord(touch->getLocation());
    const SwapCells swap = swapCellsOf(v);
    // The drag works both ways. For the pair 3,4 and 4,4, a start on 4,4 sets flag 2, and reaching
    // 3,4 completes the swap. Passing over other cells on the way does not cancel it.
    const bool across = (flag == 1 && cell == swap.second) || (flag == 2 && cell == swap.first);
    if (!across || layer->isTouchCallBackLocked()) return;
    const eng::Vec2 start(layer->getDataValueByName("pos_x"), layer->getDataValueByName("pos_y"));
    // Replays the whole gesture on the board at once: the press at the saved point, then, only if
    // that is accepted, the move to the current one.
    if (!form->handleTouchBegin(start) || !form->handleTouchMove(touch->getLocation())) {
        // The board would not swap now; the player starts the drag again.
        layer->setDataValueByName("flag", -1);
        return;
    }
    // Further moves of the same finger stop at the lock test above, so the swap is not made twice.
    layer->setTouchCallBackLocked(true);
    qk::teach::complete(layer, v, {v.action(5), -1, v.action(25), v.action(11)});
}

// Lifting the finger completes nothing; only swapMoved does that.
void swapEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int, int) { qk::teach::onSkip(layer, touch); }

} // namespace

// The handlers go in the order enter, began, moved, ended, update. Type 6 has no moved handler,
// and type 8 has no update, so a swap step has no timed ending.
void registerUICustomizeTeachType() {
    qk::teach::registerStepType(6, {controlEnter, controlBegan, nullptr, controlEnded, controlUpdate});
    qk::teach::registerStepType(7, {cellsEnter, cellsBegan, swallowMove, cellsEnded, cellsUpdate});
    qk::teach::registerStepType(8, {swapEnter, swapBegan, swapMoved, swapEnded, nullptr});
}

} // namespace vesk
