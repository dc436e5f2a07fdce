/*
 * Turns raw touches into Began, Moved, Ended and Canceled events for one callback. Enabling touch
 * registers a one-by-one listener whose lambdas forward to the onTouch handlers. Those handlers
 * test the position against the widget's rectangle, update the highlight and stored positions,
 * then report through fireTouchEvent. The enabled flag and the listener change together, in
 * setTouchEnabled and in cleanup.
 */
#include "eng/ui/Widget.h"

#include "eng/Create.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Touch.h"

namespace eng {
namespace ui {

Widget* Widget::create() {
    return finishCreate(new (std::nothrow) Widget(), [](Widget* w) { return w->init(); });
}

Widget::~Widget() {
    // The dispatcher drops a destroyed node's listeners itself.
    _touchListener.reset();
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        if (_touchListener) getEventDispatcher()->removeEventListener(_touchListener.get());
        _touchListener.reset();
        _highlighted = false;
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) {
        // Rolled back so that a later enable call gets past the equality check above and tries
        // again.
        _touchEnabled = false;
        return;
    }
    listener->setSwallowTouches(_swallowTouches);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _touchListener = listener;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

// The value is stored even while touch is off; the next listener created picks it up.
void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2(0, 0), _contentSize).containsPoint(local);
}

// Walks every ancestor, since one clipping parent that misses the point is enough to hide it.
// Nodes that aren't widgets, or don't clip, are skipped; with no parent the result is true.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (const Node* p = getParent(); p; p = p->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(p);
        if (!w || !w->clipsChildren()) continue;
        if (!Rect(Vec2(0, 0), w->getContentSize()).containsPoint(w->convertToNodeSpace(worldPoint))) return false;
    }
    return true;
}

void Widget::cleanup() {
    Node::cleanup();
    _touchListener.reset();
    // Without this, a later setTouchEnabled(true) would return early and leave the widget with no
    // listener.
    _touchEnabled = false;
    _highlighted = false;
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    if (!touch || !_touchEnabled) return false;
    const Vec2 p = touch->getLocation();
    if (!hitTest(p) || !isClippingParentContainsPoint(p)) return false;
    _touchBeganPosition = p;
    _touchMovePosition = p;
    _highlighted = true;
    fireTouchEvent(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (!touch) return;
    _touchMovePosition = touch->getLocation();
    // Dragging out drops the highlight and dragging back restores it. Clipping parents are checked
    // only at the start of a touch.
    _highlighted = hitTest(_touchMovePosition);
    fireTouchEvent(TouchEventType::Moved);
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (!touch) return;
    _touchEndPosition = touch->getLocation();
    // A release outside the widget is a change of mind, not a press.
    const bool inside = hitTest(_touchEndPosition);
    _highlighted = false;
    fireTouchEvent(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    // A null touch keeps the old end position, but the highlight is still cleared and Canceled
    // still sent.
    if (touch) _touchEndPosition = touch->getLocation();
    _highlighted = false;
    fireTouchEvent(TouchEventType::Canceled);
}

void Widget::fireTouchEvent(TouchEventType type) {
    if (!_touchCallback) return;
    // The callback may drop this widget or replace itself.
    RefPtr<Widget> keep(this);
    TouchCallback callback = _touchCallback;
    callback(this, type);
}

} // namespace ui
} // namespace eng
