/*
 * Shows part of a larger inner container and scrolls by moving it; children added to the view go
 * into that container. Its position lies between minPosition, where the top or right end shows,
 * and 0, where the bottom or left end shows. A press stops a running animation, moves drag the
 * container, and a release springs back, glides on or settles. Drags and the animation stepped by
 * update both go through moveInnerContainerTo, which reports edges. Event handlers run in the
 * middle of these steps and may change the state, so it is checked again after them.
 */
#include "eng/ui/UIScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "eng/Create.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Touch.h"

namespace eng {
namespace ui {

namespace {

// Infinity counts as invalid, not as a large value, so it gives 0 and not 100.
float clampPercent(float percent) {
    if (!std::isfinite(percent)) return 0;
    return std::min(100.f, std::max(0.f, percent));
}

bool usableSize(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0;
}

} // namespace

ScrollView* ScrollView::create() {
    return finishCreate(new (std::nothrow) ScrollView(), [](ScrollView* s) { return s->init(); });
}

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    _innerContainer = Layout::create();
    _touchNode = Node::create();
    if (!_innerContainer || !_touchNode) return false;
    _innerContainer->setContentSize(_contentSize);
    // Goes to Node directly, since this class's own addChild would put the container into itself.
    Node::addChild(_innerContainer, 0);
    // Front-most among the scroll view's own children, so it hears a touch
    // just before the content does.
    Node::addChild(_touchNode, INT_MAX);
    _clippingEnabled = true;
    // Has to follow the creation of _touchNode, without which setTouchEnabled returns at once.
    setTouchEnabled(true);
    // update moves the animation and also the clock that times drag samples.
    scheduleUpdate();
    return true;
}

// ---- geometry ----

void ScrollView::setContentSize(const Size& size) {
    if (!usableSize(size)) {
        logAt(LogLevel::Warning, kLogTag, "ui scroll view: view size %gx%g refused", static_cast<double>(size.width),
              static_cast<double>(size.height));
        return;
    }
    Layout::setContentSize(size);
    // Passing the old inner size through again grows the container to at least the new view and
    // brings its position back into range. There is no container yet if a size is set before init
    // has made one.
    if (_innerContainer) setInnerContainerSize(_innerContainer->getContentSize());
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) return;
    if (!usableSize(size)) {
        logAt(LogLevel::Warning, kLogTag, "ui scroll view: inner size %gx%g refused", static_cast<double>(size.width),
              static_cast<double>(size.height));
        return;
    }
    const Size old = _innerContainer->getContentSize();
    // The container is never made smaller than the view, so it always covers it.
    const Size next(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    _innerContainer->setContentSize(next);
    // Keep what is shown at the top where it was.
    Vec2 pos = _innerContainer->getPosition();
    // The origin is at the bottom, so growth must push the container down. In a view 100 high at y
    // = -200, growing from 300 to 500 gives -400, which is again the top.
    pos.y += old.height - next.height;
    const Vec2 lo = minPosition();
    pos.x = std::min(0.f, std::max(lo.x, pos.x));
    pos.y = std::min(0.f, std::max(lo.y, pos.y));
    setInnerContainerPosition(pos);
}

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

// Applies no scroll limits; callers that need them clamp first. An unchanged position sends no
// event, which also ends the chain when a handler sets the same position again.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    if (!_innerContainer || !std::isfinite(position.x) || !std::isfinite(position.y)) return;
    if (position == _innerContainer->getPosition()) return;
    _innerContainer->setPosition(position);
    dispatchScrollEvent(EventType::ContainerMoved);
}

const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

// A view of 100 over a container of 300 gives -200. A container no larger than the view gives 0,
// leaving no room to scroll.
Vec2 ScrollView::minPosition() const {
    const Size& inner = _innerContainer->getContentSize();
    return Vec2(std::min(0.f, _contentSize.width - inner.width), std::min(0.f, _contentSize.height - inner.height));
}

Vec2 ScrollView::clampPosition(const Vec2& position) const {
    const Vec2 lo = minPosition();
    return Vec2(std::min(0.f, std::max(lo.x, position.x)), std::min(0.f, std::max(lo.y, position.y)));
}

// With Direction::None the result is zero, which never passes the drag threshold, so a touch can't
// start a drag.
Vec2 ScrollView::flatten(const Vec2& delta) const {
    switch (_direction) {
    case Direction::Vertical: return Vec2(0, delta.y);
    case Direction::Horizontal: return Vec2(delta.x, 0);
    case Direction::Both: return delta;
    case Direction::None: break;
    }
    return Vec2();
}

// Percent counts from the top while y counts from the bottom, hence the reversal: with view 100
// and container 300, 0 gives -200, 25 gives -150 and 100 gives 0.
float ScrollView::percentToY(float percent) const {
    return (_contentSize.height - _innerContainer->getContentSize().height) * (1.f - clampPercent(percent) / 100.f);
}

// Needs no reversal, as the left end is already x = 0: with view 100 and container 300, 25 percent
// gives -50.
float ScrollView::percentToX(float percent) const {
    return (_contentSize.width - _innerContainer->getContentSize().width) * clampPercent(percent) / 100.f;
}

// Undoes percentToY but does not clamp, so a container pulled past an edge reads outside 0 to 100:
// y = -220 over a range of -200 gives -10.
float ScrollView::getScrolledPercentVertical() const {
    const float range = _contentSize.height - _innerContainer->getContentSize().height;
    // Nothing to scroll, and the division below would fail.
    if (range == 0) return 0;
    return (1.f - _innerContainer->getPosition().y / range) * 100.f;
}

float ScrollView::getScrolledPercentHorizontal() const {
    const float range = _contentSize.width - _innerContainer->getContentSize().width;
    if (range == 0) return 0;
    return _innerContainer->getPosition().x / range * 100.f;
}

// ---- jumps and auto-scroll ----

void ScrollView::jumpToTop() { jumpToPercentVertical(0); }
void ScrollView::jumpToBottom() { jumpToPercentVertical(100); }
void ScrollView::jumpToLeft() { jumpToPercentHorizontal(0); }
void ScrollView::jumpToRight() { jumpToPercentHorizontal(100); }

// The layout is refreshed first because percentToY reads the container size. The animation has to
// stop, or the next update would overwrite the jump. A jump sends ContainerMoved but no edge or
// Scrolling events.
void ScrollView::jumpToPercentVertical(float percent) {
    refreshLayoutIfNeeded();
    stopAutoScroll();
    setInnerContainerPosition(Vec2(getInnerContainerPosition().x, percentToY(percent)));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    refreshLayoutIfNeeded();
    stopAutoScroll();
    setInnerContainerPosition(Vec2(percentToX(percent), getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    refreshLayoutIfNeeded();
    stopAutoScroll();
    setInnerContainerPosition(Vec2(percentToX(percent.x), percentToY(percent.y)));
}

void ScrollView::scrollToTop(float seconds, bool attenuated) { scrollToPercentVertical(0, seconds, attenuated); }
void ScrollView::scrollToBottom(float seconds, bool attenuated) { scrollToPercentVertical(100, seconds, attenuated); }
void ScrollView::scrollToLeft(float seconds, bool attenuated) { scrollToPercentHorizontal(0, seconds, attenuated); }
void ScrollView::scrollToRight(float seconds, bool attenuated) { scrollToPercentHorizontal(100, seconds, attenuated); }

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    refreshLayoutIfNeeded();
    startAutoScroll(Vec2(getInnerContainerPosition().x, percentToY(percent)), seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated) {
    refreshLayoutIfNeeded();
    startAutoScroll(Vec2(percentToX(percent), getInnerContainerPosition().y), seconds, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated) {
    refreshLayoutIfNeeded();
    startAutoScroll(Vec2(percentToX(percent.x), percentToY(percent.y)), seconds, attenuated);
}

// Only records the motion; update carries it out. A call during another animation replaces it,
// starting from the current position and without an AutoscrollEnded for the old one. A negative or
// non-finite duration becomes 0, which means arrival on the next update.
void ScrollView::startAutoScroll(const Vec2& target, float seconds, bool attenuated) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) return;
    _autoScrolling = true;
    _autoScrollAttenuated = attenuated;
    _autoScrollElapsed = 0;
    _autoScrollDuration = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    _autoScrollStart = getInnerContainerPosition();
    _autoScrollTarget = target;
}

// Leaves the container where it is and sends no AutoscrollEnded.
void ScrollView::stopAutoScroll() { _autoScrolling = false; }

void ScrollView::update(float dt) {
    Layout::update(dt);
    // Runs on even without an animation, because handleMoveLogic stamps its samples with it.
    _clock += dt;
    if (!_autoScrolling) return;
    _autoScrollElapsed += dt;
    if (_autoScrollDuration <= 0 || _autoScrollElapsed >= _autoScrollDuration - kTimeEpsilon) {
        // Cleared before the move, so that finding it set afterwards can only mean a handler
        // started a new animation.
        _autoScrolling = false;
        RefPtr<ScrollView> keep(this);
        // The target itself, not start + delta * 1, which can miss by a rounding.
        moveInnerContainerTo(_autoScrollTarget);
        if (_autoScrolling) return; // a handler started another one
        dispatchScrollEvent(EventType::AutoscrollEnded);
        // The AutoscrollEnded handler may have set things moving again, in which case nothing has
        // settled.
        if (!_autoScrolling && !_dragging) scrollingSettled();
        return;
    }
    const double x = _autoScrollElapsed / _autoScrollDuration;
    // The attenuated curve starts fast and slows towards the end: half the time (x = 0.5) covers 1
    // - 0.125 = 0.875 of the way.
    const double g = _autoScrollAttenuated ? 1.0 - (1.0 - x) * (1.0 - x) * (1.0 - x) : x;
    // Each step is worked out from the start point, so a position set by others during the
    // animation lasts only until the next update.
    const Vec2 delta = _autoScrollTarget - _autoScrollStart;
    moveInnerContainerTo(Vec2(static_cast<float>(_autoScrollStart.x + delta.x * g),
                              static_cast<float>(_autoScrollStart.y + delta.y * g)));
}

// Compares the positions before and after to find edges. With the top at -200, going from -190 to
// -200 sends ScrollToTop, but going on to -210 does not send it again.
void ScrollView::moveInnerContainerTo(const Vec2& position) {
    const Vec2 before = getInnerContainerPosition();
    RefPtr<ScrollView> keep(this);
    setInnerContainerPosition(position);
    // Read back instead of using the argument, because the move may have been refused or a
    // ContainerMoved handler may have moved the container further.
    const Vec2 after = getInnerContainerPosition();
    if (after == before) return;
    const Vec2 lo = minPosition();
    // An edge event when a move arrives at an edge from inside.
    if (after.y <= lo.y && before.y > lo.y) dispatchScrollEvent(EventType::ScrollToTop);
    if (after.y >= 0 && before.y < 0) dispatchScrollEvent(EventType::ScrollToBottom);
    if (after.x >= 0 && before.x < 0) dispatchScrollEvent(EventType::ScrollToLeft);
    if (after.x <= lo.x && before.x > lo.x) dispatchScrollEvent(EventType::ScrollToRight);
    dispatchScrollEvent(EventType::Scrolling);
}

void ScrollView::dispatchScrollEvent(EventType type) {
    if (!_eventCallback) return;
    // The handler may replace itself, move the container again or drop the view.
    RefPtr<ScrollView> keep(this);
    EventCallback callback = _eventCallback;
    callback(this, type);
}

// ---- touch ----

void ScrollView::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled || !_touchNode) return;
    _touchEnabled = enabled;
    if (!enabled) {
        if (_scrollListener) getEventDispatcher()->removeEventListener(_scrollListener.get());
        _scrollListener.reset();
        // Forgets the finger at once, as the removed listener will report no end for it.
        // handleMoveLogic relies on this to notice that a handler disabled touch.
        endTouch();
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) {
        // Put back so that a later call can try again; the check at the top would otherwise turn
        // it away.
        _touchEnabled = false;
        return;
    }
    // The content under the view must still receive the same touch.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* t, Event*) {
        if (!handlePressLogic(t)) return false;
        fireTouchEvent(TouchEventType::Began);
        return true;
    };
    listener->onTouchMoved = [this](Touch* t, Event*) {
        // Other fingers are ignored; only the one accepted by handlePressLogic counts.
        if (!t || t->getId() != _touchId) return;
        handleMoveLogic(t);
        fireTouchEvent(TouchEventType::Moved);
    };
    listener->onTouchEnded = [this](Touch* t, Event*) {
        if (!t || t->getId() != _touchId) return;
        // The handlers run by handleReleaseLogic may drop the view, yet fireTouchEvent still needs
        // it.
        RefPtr<ScrollView> keep(this);
        handleReleaseLogic(t);
        fireTouchEvent(TouchEventType::Ended);
    };
    listener->onTouchCancelled = [this](Touch* t, Event*) {
        if (!t || t->getId() != _touchId) return;
        RefPtr<ScrollView> keep(this);
        handleReleaseLogic(t);
        fireTouchEvent(TouchEventType::Canceled);
    };
    _scrollListener = listener;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _touchNode);
}

Vec2 ScrollView::touchPoint(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

// Takes one finger at a time: a second press is refused while _touchId is set. An accepted press
// also halts a glide, so content can be caught in motion.
bool ScrollView::handlePressLogic(Touch* touch) {
    if (!touch || !_touchEnabled || _touchId >= 0) return false;
    const Vec2 p = touch->getLocation();
    if (!hitTest(p) || !isClippingParentContainsPoint(p)) return false;
    refreshLayoutIfNeeded();
    stopAutoScroll();
    _touchId = touch->getId();
    _touchStart = touchPoint(touch);
    _touchLast = _touchStart;
    _dragging = false;
    _samples.clear();
    return true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
    if (!touch || !_innerContainer) return;
    const Vec2 p = touchPoint(touch);
    if (!_dragging) {
        // Measured from the press and only along allowed axes, so a sideways move in a vertical
        // view never starts a drag, however long it is.
        const Vec2 total = flatten(p - _touchStart);
        if (std::fabs(total.x) <= kDragThreshold && std::fabs(total.y) <= kDragThreshold) return;
        _dragging = true;
        RefPtr<ScrollView> keep(this);
        dispatchScrollEvent(EventType::ScrollingBegan);
        if (_touchId < 0) return; // the handler disabled touch
    }
    // From the start point on the first step, so the content stays under the finger.
    const Vec2 delta = flatten(p - _touchLast);
    _touchLast = p;
    if (delta.isZero()) return;
    _samples.push_back({_clock, delta});
    // Keeps a long drag from growing the list without end: the 257th sample removes the oldest 128
    // and leaves 129. The release needs only the latest ones.
    if (_samples.size() > 256) _samples.erase(_samples.begin(), _samples.begin() + 128);

    Vec2 lo = minPosition();
    Vec2 hi(0, 0);
    // Bouncing allows an overshoot in proportion to the view, and takes precedence over the fixed
    // _maxOutOfBoundary. With neither, the container stops exactly at its edges.
    if (_bounceEnabled) {
        lo = lo - Vec2(_contentSize.width * kBounceFraction, _contentSize.height * kBounceFraction);
        hi = Vec2(_contentSize.width * kBounceFraction, _contentSize.height * kBounceFraction);
    } else if (_maxOutOfBoundary > 0) {
        lo = lo - Vec2(_maxOutOfBoundary, _maxOutOfBoundary);
        hi = Vec2(_maxOutOfBoundary, _maxOutOfBoundary);
    }
    Vec2 next = getInnerContainerPosition() + delta;
    // Only the axes that move are bounded; the other keeps whatever a setter left.
    if (delta.x != 0) next.x = std::min(hi.x, std::max(lo.x, next.x));
    if (delta.y != 0) next.y = std::min(hi.y, std::max(lo.y, next.y));
    moveInnerContainerTo(next);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    if (!touch) return;
    RefPtr<ScrollView> keep(this);
    // Takes in the distance covered since the last move event, so the position and the speed
    // samples are current.
    if (_dragging) handleMoveLogic(touch);
    // Read after the last move, whose handlers may have ended the drag by disabling touch, and
    // before endTouch clears it.
    const bool dragged = _dragging;
    endTouch();
    // A plain tap ends here, without scroll events.
    if (!dragged || !_innerContainer) return;

    const Vec2 pos = getInnerContainerPosition();
    const Vec2 inside = clampPosition(pos);
    if (_bounceEnabled && !(inside == pos)) {
        // Too low a y means the view was pulled past its top, too high an x past its left. The way
        // back goes to the point computed before these events, whatever their handlers do to the
        // container.
        const Vec2 lo = minPosition();
        if (pos.y < lo.y) dispatchScrollEvent(EventType::BounceTop);
        if (pos.y > 0) dispatchScrollEvent(EventType::BounceBottom);
        if (pos.x > 0) dispatchScrollEvent(EventType::BounceLeft);
        if (pos.x < lo.x) dispatchScrollEvent(EventType::BounceRight);
        startAutoScroll(inside, kBounceBackDuration, true);
        return;
    }
    // Springs back in the same way, but without bounce events.
    if (_maxOutOfBoundary > 0 && !(inside == pos)) {
        startAutoScroll(inside, kBounceBackDuration, true);
        return;
    }
    if (_inertiaEnabled) {
        Vec2 moved;
        // Adds up only the movement of the last moments. Dividing by the full window means that a
        // finger which rested before lifting gives a low speed and no glide.
        for (const MoveSample& s : _samples) {
            if (_clock - s.time <= kInertiaWindow + kTimeEpsilon) moved = moved + s.delta;
        }
        const Vec2 v = moved / kInertiaWindow;
        const float speed = v.length();
        if (speed > kInertiaMinSpeed) {
            float seconds = kInertiaDefaultDuration;
            // May return anything: startAutoScroll turns a negative or non-finite duration into 0.
            if (_timeFunction) seconds = _timeFunction(speed);
            _samples.clear();
            // The target is clamped, so a glide ends at the edge and does not overshoot it.
            startAutoScroll(clampPosition(pos + v * kInertiaDistanceTime), seconds, true);
            return;
        }
    }
    _samples.clear();
    // Reached only when no spring-back or glide follows; those finish with AutoscrollEnded
    // instead.
    dispatchScrollEvent(EventType::ScrollingEnded);
    // The handler may have started an animation or a new touch, and then the view is not at rest.
    if (!_autoScrolling && _touchId < 0) scrollingSettled();
}

// A negative id means that no finger is held, which is what handlePressLogic requires before it
// takes one.
void ScrollView::endTouch() {
    _touchId = -1;
    _dragging = false;
}

void ScrollView::onExit() {
    // A paused listener hears no end or cancel; do not wait for one.
    endTouch();
    Layout::onExit();
}

void ScrollView::cleanup() {
    Layout::cleanup();
    _scrollListener.reset();
    _autoScrolling = false;
    endTouch();
}

// ---- children ----

void ScrollView::addChild(Node* child) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "ui scroll view: null child ignored");
        return;
    }
    _innerContainer->addChild(child);
}

void ScrollView::addChild(Node* child, int localZOrder) { _innerContainer->addChild(child, localZOrder); }

void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // Content is removed from the container that really holds it. Whatever else hangs directly on
    // the view, such as a node added through Node::addChild, is left to Layout.
    if (child->getParent() == _innerContainer) {
        _innerContainer->removeChild(child, cleanup);
        return;
    }
    // The view's own parts stay.
    if (child == _innerContainer || child == _touchNode) return;
    Layout::removeChild(child, cleanup);
}

// Empties only the container; clearing the view itself would take away the container and the touch
// node too.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

} // namespace ui
} // namespace eng
