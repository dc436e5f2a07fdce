#pragma once

#include <string>

#include "eng/Layer.h"
#include "eng/Math.h"
#include "eng/Ref.h"

namespace eng {

class Event;
class EventListenerTouchOneByOne;
class ScrollView;
class Touch;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
    virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

// A view of viewSize onto a larger container. The container is placed by its
// bottom-left corner; its position is the content offset, between
// minContainerOffset() = view - content * zoom and maxContainerOffset() = (0, 0)
// while dragging (for content smaller than the view the minimum wins, which
// keeps it at the top and right). addChild goes into the container.
class ScrollView : public Layer {
public:
    enum class Direction { None = -1, Horizontal = 0, Vertical = 1, Both = 2 };

    // setContentOffset(p, true) and setZoomScale(s, true) take this long.
    static constexpr float kAnimatedDuration = 0.15f;
    static constexpr int kAnimatedScrollTag = 0x5c011;
    static constexpr const char* kAnimatedScrollKey = "ScrollView::performedAnimatedScroll";
    static constexpr const char* kAnimatedZoomKey = "ScrollView::animatedZoom";

    // A 200 x 200 view.
    static ScrollView* create();
    // A null container makes one.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // Geometry.
    Node* getContainer() const { return _container; }
    // Replaces (and cleans up) the current container; null is refused.
    void setContainer(Node* container);
    const Size& getViewSize() const { return _viewSize; }
    void setViewSize(const Size& size);
    // The container's size; as a Node the scroll view measures its view size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const;
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    // The view in world space.
    Rect getViewRect() const;
    // Does the node's bounding box meet the view? The node is one of the container's children.
    bool isNodeVisible(const Node* node) const;

    // Offset.
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    // Stops an animated scroll without calling stoppedAnimatedScroll.
    void stopAnimatedContentOffset();
    bool isAnimatingScroll() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // When false, setContentOffset clamps too (dragging always does).
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isBounceable() const { return _bounceable; }

    // Zoom about the view's centre, clamped by min and max (both 1 at first).
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale() const;
    void setZoomScaleInDuration(float scale, float seconds);
    void setMinScale(float scale);
    void setMaxScale(float scale);
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }

    // Touch: one swallowing one-by-one listener on this node, on at first.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener.get() != nullptr; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    // By default: claim one touch that begins inside the view, then move the
    // container with it (along the direction, within the offsets), no inertia.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // When set (the default) children are clipped to the view.
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isClippingToBounds() const { return _clippingToBounds; }

    // Not retained.
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }

    // Every frame of an animated scroll (the scheduler step, before the action
    // moves the container), then once when the container arrives.
    virtual void performedAnimatedScroll(float dt);
    virtual void stoppedAnimatedScroll();

    // Into the container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Children of the container too.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // A touch in progress is forgotten on exit; cleanup also drops the listener.
    void onExit() override;
    void cleanup() override;

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ScrollView() = default;
    ~ScrollView() override;

    void setDragging(bool dragging) { _dragging = dragging; }
    Vec2 clampOffset(const Vec2& offset) const;
    void didScroll();

    Node* _container = nullptr;
    Size _viewSize;
    Direction _direction = Direction::Both;
    bool _bounceable = true;
    bool _clippingToBounds = true;
    float _minScale = 1;
    float _maxScale = 1;
    ScrollViewDelegate* _delegate = nullptr;

    RefPtr<EventListenerTouchOneByOne> _touchListener;
    int _touchId = -1;
    Vec2 _touchPoint; // in this node's space
    bool _dragging = false;
    bool _touchMoved = false;

    bool _zoomAnimating = false;
    double _zoomElapsed = 0;
    float _zoomDuration = 0;
    float _zoomFrom = 1;
    float _zoomTo = 1;
};

} // namespace eng
