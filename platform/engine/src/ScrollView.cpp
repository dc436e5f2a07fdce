/*
 * Shows a fixed-size window onto one container node, and scrolls or zooms by moving and scaling
 * that container. Children and the content size are redirected to the container, while the node's
 * own size is the view size. Drags, direct offsets and zoom steps all write the container's
 * position and then report through didScroll. An animated scroll has two halves, a tagged action
 * on the container and a scheduled callback on this node, which have to be stopped together.
 */
#include "eng/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Touch.h"

namespace eng {

namespace {

// A NaN or infinite offset must not reach the container: later drags add to its current position,
// so the bad value would never wash out.
bool finiteVec(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

ScrollView* ScrollView::create() {
    return finishCreate(new (std::nothrow) ScrollView(), [](ScrollView* v) { return v->init(); });
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return finishCreate(new (std::nothrow) ScrollView(),
                        [&](ScrollView* v) { return v->initWithViewSize(viewSize, container); });
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

// The steps depend on their order: the base layer first, then the container, then the view size
// and touch. Without a container from the caller, an empty node as large as the view is used,
// which leaves nothing to scroll until the content size grows.
bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    if (!container) {
        container = Node::create();
        if (!container) return false;
        container->setContentSize(viewSize);
    }
    setContainer(container);
    // setContainer returns nothing, so a refusal, such as a node that already has a parent, shows
    // only as an unchanged _container. This comparison turns it into a failed init.
    if (_container != container) return false;
    setViewSize(viewSize);
    setTouchEnabled(true);
    return true;
}

ScrollView::~ScrollView() {
    // The container may outlive us; its scroll must not call back.
    if (_container) _container->stopActionByTag(kAnimatedScrollTag);
}

// ---- geometry ----

void ScrollView::setContainer(Node* container) {
    if (!container) {
        logAt(LogLevel::Warning, kLogTag, "scroll view: null container refused");
        return;
    }
    // Tested before the parent check, since the current container has this view as its parent and
    // would otherwise be logged as a refusal.
    if (container == _container) return;
    if (container->getParent()) {
        logAt(LogLevel::Warning, kLogTag, "scroll view: container %llu already has a parent",
              static_cast<unsigned long long>(container->getId()));
        return;
    }
    if (_container) {
        stopAnimatedContentOffset();
        // The base version is named because this class's removeChild refuses to remove the
        // container.
        Node::removeChild(_container, true);
    }
    _container = container;
    // With the anchor at the lower left corner, the container's position is the content offset
    // itself, and scaling leaves that corner in place. minContainerOffset and isNodeVisible rely
    // on this.
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0, 0));
    Node::addChild(_container, 0);
}

void ScrollView::setViewSize(const Size& size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0) {
        logAt(LogLevel::Warning, kLogTag, "scroll view: view size %gx%g refused", static_cast<double>(size.width),
              static_cast<double>(size.height));
        return;
    }
    _viewSize = size;
    // Goes to the base class, as this class's setContentSize resizes the container instead.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    // Layer::init sizes us before a container exists; the view size comes later.
    if (_container) _container->setContentSize(size);
}

const Size& ScrollView::getContentSize() const {
    return _container ? _container->getContentSize() : Size::ZERO;
}

// Transforms all four corners and takes their bounds, because rotation or negative scale can make
// any corner the smallest. For a rotated view the result is larger than the view itself.
Rect ScrollView::getViewRect() const {
    const Mat4 world = getNodeToWorldTransform();
    const Vec2 pts[4] = {world.transformPoint(Vec2(0, 0)), world.transformPoint(Vec2(_viewSize.width, 0)),
                         world.transformPoint(Vec2(_viewSize.width, _viewSize.height)),
                         world.transformPoint(Vec2(0, _viewSize.height))};
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Vec2& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool ScrollView::isNodeVisible(const Node* node) const {
    if (!node || !_container) return false;
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The view expressed in container coordinates. With offset (-100, 0), scale 2 and a 200x200
    // view this is x 50 to 150 and y 0 to 100. The node's box is compared as it stands, with no
    // conversion from a deeper parent.
    Rect view(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return view.intersectsRect(node->getBoundingBox());
}

// ---- offset ----

Vec2 ScrollView::minContainerOffset() const {
    // The offset at which the content's far edges meet the view's. A view 200 wide over content
    // 500 wide gives -300 at scale 1 and -800 at scale 2.
    const Size& content = getContentSize();
    return Vec2(_viewSize.width - content.width * (_container ? _container->getScaleX() : 1),
                _viewSize.height - content.height * (_container ? _container->getScaleY() : 1));
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

// Normally the result lies between the minimum and zero. Content 100 wide in a view 200 wide has a
// minimum of +100, above the maximum, so every offset gives 100 and the content stays against the
// right edge; in height it stays against the top.
Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // Content smaller than the view: the minimum wins.
    return Vec2(std::max(std::min(offset.x, hi.x), lo.x), std::max(std::min(offset.y, hi.y), lo.y));
}

void ScrollView::didScroll() {
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (!_container || !finiteVec(offset)) return;
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedDuration);
        return;
    }
    // Only a bounceable view may be placed outside the scroll range here. The delegate is told
    // even if the position did not change, unlike in onTouchMoved.
    _container->setPosition(_bounceable ? offset : clampOffset(offset));
    didScroll();
}

Vec2 ScrollView::getContentOffset() const { return _container ? _container->getPosition() : Vec2(); }

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    if (!_container || !finiteVec(offset) || !std::isfinite(seconds)) return;
    // Ends an earlier scroll first, so that two moves never compete for the container's position
    // under the same tag.
    stopAnimatedContentOffset();
    // The action belongs to the container, which may outlive this view, so the callback holds a
    // weak reference and does nothing once the view is gone.
    WeakRef<ScrollView> self(this);
    auto* move = MoveTo::create(seconds, offset);
    auto* done = CallFunc::create([self]() {
        if (ScrollView* view = self.get()) view->stoppedAnimatedScroll();
    });
    auto* sequence = Sequence::create(move, done, nullptr);
    if (!sequence) return;
    // The tag is how stopAnimatedContentOffset, isAnimatingScroll and the destructor find this
    // action again.
    sequence->setTag(kAnimatedScrollTag);
    _container->runAction(sequence);
    // The move changes the container's position without telling the delegate; this callback
    // reports the steps in between.
    schedule([this](float dt) { performedAnimatedScroll(dt); }, kAnimatedScrollKey);
}

void ScrollView::stopAnimatedContentOffset() {
    if (_container) _container->stopActionByTag(kAnimatedScrollTag);
    unschedule(kAnimatedScrollKey);
}

bool ScrollView::isAnimatingScroll() const {
    return _container && _container->getActionByTag(kAnimatedScrollTag) != nullptr;
}

void ScrollView::performedAnimatedScroll(float dt) {
    (void)dt;
    // onTouchMoved reports drags itself. An animation started during a drag loses only this
    // reporting: its action runs on, and stoppedAnimatedScroll still makes the final report.
    if (_dragging) {
        unschedule(kAnimatedScrollKey);
        return;
    }
    didScroll();
}

// Runs as the last step of the sequence, so the delegate hears of the final position. A scroll
// that is interrupted drops the sequence and does not get here.
void ScrollView::stoppedAnimatedScroll() {
    unschedule(kAnimatedScrollKey);
    didScroll();
}

// ---- zoom ----

float ScrollView::getZoomScale() const { return _container ? _container->getScale() : 1; }

void ScrollView::setZoomScale(float scale) {
    if (!_container || !std::isfinite(scale)) return;
    // If the limits are crossed the minimum wins: with minimum 2 and maximum 1, a request for 1.5
    // gives 2.
    const float clamped = std::max(_minScale, std::min(_maxScale, scale));
    if (_container->getScaleX() == clamped && _container->getScaleY() == clamped) return;
    // Keep what is under the view's centre where it is.
    const Vec2 centre(_viewSize.width * 0.5f, _viewSize.height * 0.5f);
    // Finds the content point under the centre, scales, then moves the container by however far
    // that point drifted. With a view 200 wide, offset 0 and scale going from 1 to 2, point 100
    // lands at 200, so the offset becomes -100 and the point is back at 100.
    const Vec2 before = _container->getParentToNodeTransform().transformPoint(centre);
    _container->setScale(clamped);
    const Vec2 after = _container->getNodeToParentTransform().transformPoint(before);
    if (_delegate) _delegate->scrollViewDidZoom(this);
    // The delegate has already heard of the zoom and now hears of the scroll. If the view is not
    // bounceable the offset is clamped, so near an edge the centre can still shift.
    setContentOffset(_container->getPosition() + (centre - after));
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimatedDuration);
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::setZoomScaleInDuration(float scale, float seconds) {
    if (!_container || !std::isfinite(scale) || !std::isfinite(seconds)) return;
    // No time to animate: a running zoom is cancelled first, or its next step would overwrite the
    // scale set here.
    if (seconds <= 0) {
        unschedule(kAnimatedZoomKey);
        setZoomScale(scale);
        return;
    }
    // A zoom started during another one begins at the scale reached so far. These four fields
    // belong to the one running zoom and are replaced together.
    _zoomFrom = getZoomScale();
    _zoomTo = scale;
    _zoomElapsed = 0;
    _zoomDuration = seconds;
    schedule(
        [this](float dt) {
            _zoomElapsed += static_cast<double>(dt);
            // The tolerance lets the zoom finish when the summed frame times fall just short of
            // the duration through rounding.
            const bool end = _zoomElapsed >= static_cast<double>(_zoomDuration) - kTimeEpsilon;
            const float t = end ? 1.0f : static_cast<float>(_zoomElapsed / static_cast<double>(_zoomDuration));
            if (end) unschedule(kAnimatedZoomKey);
            // Each step is clamped by setZoomScale, but the target is not. Going from 1 to 3 in
            // one second with a maximum of 2, the scale reaches 2 after half a second and stays
            // there.
            setZoomScale(_zoomFrom + (_zoomTo - _zoomFrom) * t);
        },
        kAnimatedZoomKey);
}

// Zero and negative limits are ignored, as isNodeVisible divides by the scale. A new limit takes
// effect at the next setZoomScale and does not alter the current scale.
void ScrollView::setMinScale(float scale) {
    if (std::isfinite(scale) && scale > 0) _minScale = scale;
}

void ScrollView::setMaxScale(float scale) {
    if (std::isfinite(scale) && scale > 0) _maxScale = scale;
}

// ---- touch ----

void ScrollView::setTouchEnabled(bool enabled) {
    // Keeps a second call from registering another listener.
    if (enabled == isTouchEnabled()) return;
    if (!enabled) {
        getEventDispatcher()->removeEventListener(_touchListener.get());
        _touchListener.reset();
        // Without a listener no end will arrive, so a drag in progress is forgotten here; a
        // leftover id would make onTouchBegan refuse later touches.
        _touchId = -1;
        _dragging = false;
        _touchMoved = false;
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _touchListener = listener;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // One touch at a time: _touchId is -1 when idle, and further touches are refused until the
    // first ends or is cancelled.
    if (!touch || !_container || _touchId >= 0) return false;
    if (!getViewRect().containsPoint(touch->getLocation())) return false;
    // The finger takes over from a running scroll, which would otherwise keep moving the container
    // under it.
    stopAnimatedContentOffset();
    _touchId = touch->getId();
    _touchPoint = convertTouchToNodeSpace(touch);
    _touchMoved = false;
    _dragging = true;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (!touch || touch->getId() != _touchId || !_dragging || !_container) return;
    const Vec2 point = convertTouchToNodeSpace(touch);
    Vec2 delta = point - _touchPoint;
    // Stored before the direction filter, so movement along a locked axis is dropped and not saved
    // up for later.
    _touchPoint = point;
    switch (_direction) {
    case Direction::Horizontal: delta.y = 0; break;
    case Direction::Vertical: delta.x = 0; break;
    case Direction::None: delta = Vec2(); break;
    case Direction::Both: break;
    }
    // Set even when the clamp below leaves the container where it is, and kept after the touch
    // ends until the next one begins.
    if (!delta.isZero()) _touchMoved = true;
    // Drags are clamped whether or not the view is bounceable.
    const Vec2 next = clampOffset(_container->getPosition() + delta);
    if (next == _container->getPosition()) return;
    _container->setPosition(next);
    didScroll();
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (!touch || touch->getId() != _touchId) return;
    _touchId = -1;
    _dragging = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

void ScrollView::onExit() {
    // No end or cancel reaches a listener that is paused; do not wait for one.
    _touchId = -1;
    _dragging = false;
    Layer::onExit();
}

void ScrollView::cleanup() {
    Layer::cleanup();
    // The dispatcher has let go of the listener; say so.
    _touchListener.reset();
}

// ---- children ----

void ScrollView::addChild(Node* child) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "addChild: null child ignored");
        return;
    }
    addChild(child, child->getLocalZOrder());
}

void ScrollView::addChild(Node* child, int localZOrder) {
    // Children go into the container so that they scroll with it. Only the container itself, or a
    // child added before there is one, is attached to this node directly.
    if (_container && child != _container) {
        _container->addChild(child, localZOrder);
    } else {
        Node::addChild(child, localZOrder);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, tag);
    } else {
        Node::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, name);
    } else {
        Node::addChild(child, localZOrder, name);
    }
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (_container && child->getParent() == _container) {
        _container->removeChild(child, cleanup);
        return;
    }
    if (child == _container) {
        logAt(LogLevel::Warning, kLogTag, "scroll view: the container is replaced with setContainer, not removed");
        return;
    }
    Node::removeChild(child, cleanup);
}

// Empties the container but leaves it attached, so the view stays usable.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_container) _container->removeAllChildrenWithCleanup(cleanup);
}

// ---- drawing ----

void ScrollView::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_clippingToBounds) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Mat4 world = parentTransform * getNodeToParentTransform();
    // The clip uses this node's own transform, not the container's, so it stays put while the
    // content moves. The push needs the matching popClip after the visit, or the clip would also
    // cover nodes drawn later.
    renderer.pushClip(ClipShape::rectangle(getId(), world, _viewSize));
    Node::visit(renderer, parentTransform, parentFlags);
    renderer.popClip();
}

} // namespace eng
