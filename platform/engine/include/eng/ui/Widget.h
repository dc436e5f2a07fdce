#pragma once

#include <functional>

#include "eng/Math.h"
#include "eng/EventListener.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace eng {

class Touch;

namespace ui {

// Base of the form kit's controls. When touch is enabled it claims touches that
// begin inside its content rectangle (and inside every clipping ancestor) and
// reports them as Began, Moved, then Ended or Canceled.
class Widget : public Node {
public:
    enum class TouchEventType { Began = 0, Moved = 1, Ended = 2, Canceled = 3 };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;

    static Widget* create();

    // Adds or removes the widget's one-by-one listener; off at first.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Replaces the previous callback.
    void addTouchEventListener(TouchCallback callback) { _touchCallback = std::move(callback); }

    // Is the world point inside the content rectangle?
    virtual bool hitTest(const Vec2& worldPoint) const;
    // False when a clipping ancestor hides the world point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;

    // On by default: controls under a claimed touch never hear it.
    virtual void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }

    // Recorded for controls whose size follows what they show.
    virtual void ignoreContentAdaptWithSize(bool ignore) { _ignoreContentAdaptWithSize = ignore; }
    bool isIgnoreContentAdaptWithSize() const { return _ignoreContentAdaptWithSize; }

    bool isHighlighted() const { return _highlighted; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Listeners handed to the dispatcher have gone with the cleanup.
    void cleanup() override;

    // Touch hooks; derived controls call the base to keep the callback order.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

protected:
    Widget() = default;
    ~Widget() override;

    void fireTouchEvent(TouchEventType type);
    // Does this node clip its children to its content rectangle?
    virtual bool clipsChildren() const { return false; }

    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _ignoreContentAdaptWithSize = false;
    bool _highlighted = false;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    TouchCallback _touchCallback;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
};

} // namespace ui
} // namespace eng
