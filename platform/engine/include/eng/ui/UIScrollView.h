#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/ui/Layout.h"

namespace eng {
namespace ui {

// A view onto a larger inner container, placed by its bottom-left corner. Its
// touch listener sits on a helper in front of the content and never swallows,
// so controls inside still hear taps.
class ScrollView : public Layout {
public:
    enum class Direction { None = 0, Vertical = 1, Horizontal = 2, Both = 3 };
    enum class EventType {
        ScrollToTop = 0,
        ScrollToBottom = 1,
        ScrollToLeft = 2,
        ScrollToRight = 3,
        Scrolling = 4,
        BounceTop = 5,
        BounceBottom = 6,
        BounceLeft = 7,
        BounceRight = 8,
        ContainerMoved = 9,
        ScrollingBegan = 10,
        ScrollingEnded = 11,
        AutoscrollEnded = 12,
    };
    using EventCallback = std::function<void(Ref*, EventType)>;
    // Auto-scroll length in seconds for a release speed in points per second.
    using TimeFunction = std::function<float(float speed)>;

    static constexpr float kDragThreshold = 5.f;
    static constexpr float kBounceFraction = 0.2f;
    static constexpr float kBounceBackDuration = 0.3f;
    static constexpr float kInertiaWindow = 0.1f;
    static constexpr float kInertiaMinSpeed = 100.f;
    static constexpr float kInertiaDistanceTime = 0.2f;
    static constexpr float kInertiaDefaultDuration = 0.5f;

    static ScrollView* create();
    bool init() override;

    // Geometry. The view is this node's content size.
    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setContentSize(const Size& size) override;
    // Never below the view; keeps the top-left content in place where it can.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return _innerContainer; }
    // Fires ContainerMoved whenever the position changes; not clamped.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    // 0 shows the top (left), 100 the bottom (right); 0 when nothing scrolls.
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;

    // Jumps; percents are clamped to 0..100.
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // Auto-scrolls over the scheduler steps; ends exactly on the target with AutoscrollEnded.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated);
    // Stops where it is, without AutoscrollEnded.
    void stopAutoScroll();
    bool isAutoScrolling() const { return _autoScrolling; }
    bool isDragging() const { return _dragging; }

    // Settings.
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaEnabled; }
    void setScrollBarEnabled(bool enabled) { _scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& position) { _scrollBarPositionFromCorner = position; }
    const Vec2& getScrollBarPositionFromCorner() const { return _scrollBarPositionFromCorner; }
    // With bounce off, how far a drag may pull the content past either end (0: not at all); the
    // release brings it back inside.
    void setMaxOutOfBoundaryLength(float length) { _maxOutOfBoundary = length > 0 ? length : 0; }
    float getMaxOutOfBoundaryLength() const { return _maxOutOfBoundary; }
    void setAutoScrollTimeFunction(TimeFunction fn) { _timeFunction = std::move(fn); }
    // Replaces the previous callback.
    void addEventListener(EventCallback callback) { _eventCallback = std::move(callback); }

    void setTouchEnabled(bool enabled) override;
    // The scroll view never swallows; the flag is kept for callers that ask.
    void setSwallowTouches(bool swallow) override { _swallowTouches = swallow; }

    // Into the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Drives auto-scroll and the inertia clock; overrides call the base.
    void update(float dt) override;
    void onExit() override;
    void cleanup() override;

    // Touch steps. handleMoveLogic is the drag step: it moves the container by
    // the touch's movement along the direction, clamped or within the bounce.
    virtual bool handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

protected:
    ScrollView() = default;
    ~ScrollView() override;

    // After ScrollingEnded of a drag, or after AutoscrollEnded.
    virtual void scrollingSettled() {}
    // Before jumps, scrolls and presses read the inner size.
    virtual void refreshLayoutIfNeeded() {}
    void dispatchScrollEvent(EventType type);
    void startAutoScroll(const Vec2& target, float seconds, bool attenuated);
    // Drags and auto-scrolls move through here: ContainerMoved, edge events, Scrolling.
    void moveInnerContainerTo(const Vec2& position);
    Vec2 minPosition() const;
    Vec2 clampPosition(const Vec2& position) const;
    Vec2 flatten(const Vec2& delta) const;
    Vec2 touchPoint(const Touch* touch) const;
    float percentToY(float percent) const;
    float percentToX(float percent) const;
    void endTouch();

    Layout* _innerContainer = nullptr;
    Node* _touchNode = nullptr; // carries the listener, in front of the inner container
    Direction _direction = Direction::Vertical;
    bool _bounceEnabled = false;
    float _maxOutOfBoundary = 0;
    bool _inertiaEnabled = true;
    bool _scrollBarEnabled = true;
    Vec2 _scrollBarPositionFromCorner = Vec2(20, 20);
    TimeFunction _timeFunction;
    EventCallback _eventCallback;
    RefPtr<EventListenerTouchOneByOne> _scrollListener;

    bool _autoScrolling = false;
    bool _autoScrollAttenuated = true;
    double _autoScrollElapsed = 0;
    float _autoScrollDuration = 0;
    Vec2 _autoScrollStart;
    Vec2 _autoScrollTarget;

    int _touchId = -1;
    bool _dragging = false;
    Vec2 _touchStart;
    Vec2 _touchLast;
    double _clock = 0;
    struct MoveSample {
        double time;
        Vec2 delta;
    };
    std::vector<MoveSample> _samples;
};

} // namespace ui
} // namespace eng
