/*
 * Arranges widgets in a scrolling row or column, and can jump, scroll or snap to one of them. The
 * _items vector keeps the order and a reference to each widget, while the widgets themselves are
 * children of the inner container, so both must change together. Changes to items or settings
 * request a layout, and visiting, jumping, scrolling and snapping run doLayout before they use
 * positions. Moves are computed as a new position for the inner container, since the items stay
 * put inside it.
 */
#include "eng/ui/ListView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "eng/Create.h"
#include "eng/Log.h"

namespace eng {
namespace ui {

ListView* ListView::create() {
    return finishCreate(new (std::nothrow) ListView(), [](ListView* l) { return l->init(); });
}

ListView::~ListView() = default;

bool ListView::init() {
    if (!ScrollView::init()) return false;
    _direction = Direction::Vertical;
    return true;
}

// ---- items ----

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, static_cast<std::ptrdiff_t>(_items.size())); }

void ListView::insertCustomItem(Widget* item, std::ptrdiff_t index) {
    // A node has one parent, so an item that is already placed elsewhere is refused before _items
    // changes.
    if (!item || item->getParent()) {
        logAt(LogLevel::Warning, kLogTag, "list view: item refused (null or already has a parent)");
        return;
    }
    // An index out of range appends instead of failing.
    if (index < 0 || index > static_cast<std::ptrdiff_t>(_items.size())) index = static_cast<std::ptrdiff_t>(_items.size());
    _items.insert(_items.begin() + index, RefPtr<Widget>(item));
    _innerContainer->addChild(item);
    requestDoLayout();
}

void ListView::removeItem(std::ptrdiff_t index) {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(_items.size())) {
        logAt(LogLevel::Warning, kLogTag, "list view: no item %td to remove", index);
        return;
    }
    // Holds a reference across the erase, which may drop the last one the list had, because the
    // item is still used below.
    RefPtr<Widget> item = _items[static_cast<std::size_t>(index)];
    _items.erase(_items.begin() + index);
    // The item may have been moved to another parent since it was added, and then it must stay
    // there.
    if (item->getParent() == _innerContainer) _innerContainer->removeChild(item.get(), true);
    requestDoLayout();
}

void ListView::removeLastItem() {
    if (!_items.empty()) removeItem(static_cast<std::ptrdiff_t>(_items.size()) - 1);
}

void ListView::removeAllItems() {
    std::vector<RefPtr<Widget>> items;
    // Emptying _items first means that code run by a removal sees an empty list and cannot disturb
    // this loop.
    items.swap(_items);
    for (const RefPtr<Widget>& item : items) {
        if (item->getParent() == _innerContainer) _innerContainer->removeChild(item.get(), true);
    }
    requestDoLayout();
}

// The pointers are borrowed: the result adds no references, so it should not outlive changes to
// the list.
std::vector<Widget*> ListView::getItems() const {
    std::vector<Widget*> out;
    out.reserve(_items.size());
    for (const RefPtr<Widget>& item : _items) out.push_back(item.get());
    return out;
}

Widget* ListView::getItem(std::ptrdiff_t index) const {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(_items.size())) return nullptr;
    return _items[static_cast<std::size_t>(index)].get();
}

std::ptrdiff_t ListView::getIndex(const Widget* item) const {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].get() == item) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Items are routed through removeItem so that no entry for them stays in _items; other nodes go to
// the base class.
void ListView::removeChild(Node* child, bool cleanup) {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].get() == child) {
            removeItem(static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    _items.clear();
    requestDoLayout();
    ScrollView::removeAllChildrenWithCleanup(cleanup);
}

// ---- layout ----

void ListView::setItemsMargin(float margin) {
    // NaN or infinity would spread into every later position. A negative margin is accepted and
    // makes items overlap.
    if (!std::isfinite(margin) || margin == _itemsMargin) return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setGravity(Gravity gravity) {
    if (gravity == _gravity) return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setDirection(Direction direction) {
    ScrollView::setDirection(direction);
    requestDoLayout();
}

void ListView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    requestDoLayout();
}

void ListView::setScrollDuration(float seconds) {
    if (std::isfinite(seconds) && seconds >= 0) _scrollDuration = seconds;
}

// Does nothing when the layout is current. The scan catches an item that left the container
// without going through the list.
void ListView::doLayout() {
    if (!_refreshViewDirty) {
        for (const RefPtr<Widget>& item : _items) {
            if (item->getParent() != _innerContainer) {
                _refreshViewDirty = true;
                break;
            }
        }
    }
    if (_refreshViewDirty) forceDoLayout();
}

void ListView::forceDoLayout() {
    // Cleared before the work, so if something below marks the layout dirty again, the mark
    // survives for the next doLayout.
    _refreshViewDirty = false;
    // An item taken out behind the list's back is no longer one.
    _items.erase(std::remove_if(_items.begin(), _items.end(),
                                [this](const RefPtr<Widget>& w) { return w->getParent() != _innerContainer; }),
                 _items.end());
    const bool horizontal = _direction == Direction::Horizontal;
    float total = 0;
    for (const RefPtr<Widget>& item : _items) {
        const Size s = item->getBoundingBox().size;
        total += horizontal ? s.width : s.height;
    }
    // Margins lie between items only: three items of 40 with margin 10 need 120 + 20 = 140. The
    // test keeps size() - 1 from wrapping around on an empty list.
    if (!_items.empty()) total += _itemsMargin * static_cast<float>(_items.size() - 1);
    if (horizontal) {
        setInnerContainerSize(Size(total, _contentSize.height));
    } else {
        setInnerContainerSize(Size(_contentSize.width, total));
    }
    // Read back instead of reusing total, so that items are placed in the size the container
    // really has.
    const Size inner = getInnerContainerSize();
    // A column starts at the top edge and works down, since y grows upwards. With height 140,
    // items of 40 and margin 10, the item origins are 100, 50 and 0.
    float cursor = horizontal ? 0 : inner.height;
    for (const RefPtr<Widget>& item : _items) {
        const Rect box = item->getBoundingBox();
        // The distance from the item's position to its box corner does not change when it moves.
        // Subtracting it puts the corner on the target whatever the anchor: an offset of -20 and a
        // target of 100 give position 120.
        const Vec2 offset = box.origin - item->getPosition();
        Vec2 origin;
        if (horizontal) {
            switch (_gravity) {
            case Gravity::Top: origin.y = inner.height - box.size.height; break;
            case Gravity::Bottom: origin.y = 0; break;
            // A gravity meant for the other direction lands here and centres the item, whereas in
            // a column the default is the left edge.
            default: origin.y = (inner.height - box.size.height) / 2; break;
            }
            origin.x = cursor;
            cursor += box.size.width + _itemsMargin;
        } else {
            switch (_gravity) {
            case Gravity::Right: origin.x = inner.width - box.size.width; break;
            case Gravity::CenterHorizontal: origin.x = (inner.width - box.size.width) / 2; break;
            default: origin.x = 0; break;
            }
            origin.y = cursor - box.size.height;
            cursor -= box.size.height + _itemsMargin;
        }
        item->setPosition(origin - offset);
    }
}

void ListView::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Must precede the base visit, or this frame would draw the items at outdated positions.
    doLayout();
    ScrollView::visit(renderer, parentTransform, parentFlags);
}

// ---- moving to items ----

Vec2 ListView::itemPoint(const Widget* item, const Vec2& anchorInItem) const {
    // Gives a point of the item in the list's own coordinates; anchor (0, 0) is the lower left
    // corner of its box and (1, 1) the upper right.
    const Rect box = item->getBoundingBox();
    return getInnerContainerPosition() + box.origin +
           Vec2(box.size.width * anchorInItem.x, box.size.height * anchorInItem.y);
}

bool ListView::itemDestination(const Widget* item, const Vec2& anchorInView, const Vec2& anchorInItem, Vec2* out) const {
    if (!item) return false;
    const Vec2 viewPoint(_contentSize.width * anchorInView.x, _contentSize.height * anchorInView.y);
    // Shifts the container by the gap between the two points. With the container at y = -100, the
    // view point at 100 and the item point at 160, the result is -100 + (100 - 160) = -160.
    Vec2 dest = getInnerContainerPosition() + (viewPoint - itemPoint(item, anchorInItem));
    // Only the scrolling axis may move, so the other coordinate keeps its present value.
    if (_direction == Direction::Vertical) dest.x = getInnerContainerPosition().x;
    if (_direction == Direction::Horizontal) dest.y = getInnerContainerPosition().y;
    // Rejects NaN or infinite anchors; out is written only on success.
    if (!std::isfinite(dest.x) || !std::isfinite(dest.y)) return false;
    *out = dest;
    return true;
}

void ListView::jumpToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem) {
    doLayout();
    Vec2 dest;
    // An index out of range yields a null item, which makes this a no-op.
    if (!itemDestination(getItem(index), anchorInView, anchorInItem, &dest)) return;
    // With bounce enabled the target may lie beyond the scroll limits.
    if (!_bounceEnabled) dest = clampPosition(dest);
    // A scroll still running could move the container away from the new position.
    stopAutoScroll();
    setInnerContainerPosition(dest);
}

void ListView::scrollToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem) {
    scrollToItem(index, anchorInView, anchorInItem, _scrollDuration);
}

void ListView::scrollToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem, float seconds) {
    doLayout();
    Vec2 dest;
    if (!itemDestination(getItem(index), anchorInView, anchorInItem, &dest)) return;
    if (!_bounceEnabled) dest = clampPosition(dest);
    startAutoScroll(dest, seconds, true);
}

// The target is in the list's coordinates, not the container's. The strict comparison lets the
// earliest item win a tie, and an empty list gives null. Positions are used as they stand, without
// a layout.
Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    Widget* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const RefPtr<Widget>& item : _items) {
        const float d = itemPoint(item.get(), itemAnchorPoint).distance(targetPosition);
        if (d < bestDistance) {
            bestDistance = d;
            best = item.get();
        }
    }
    return best;
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& anchorInView, const Vec2& itemAnchorPoint) const {
    return getClosestItemToPosition(Vec2(_contentSize.width * anchorInView.x, _contentSize.height * anchorInView.y),
                                    itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// ---- magnetic ----

bool ListView::magneticDestination(const Vec2& anchor, Vec2* out) const {
    // The same anchor serves for the view and the item, so top edges meet top edges and centres
    // meet centres.
    const Widget* item = getClosestItemToPositionInCurrentView(anchor, anchor);
    if (!itemDestination(item, anchor, anchor, out)) return false;
    if (!_magneticAllowedOutOfBoundary) *out = clampPosition(*out);
    return true;
}

// Picks the snap position for the current magnetic type and starts a scroll towards it.
void ListView::scrollingSettled() {
    if (_magneticType == MagneticType::None || _items.empty()) return;
    doLayout();
    const bool horizontal = _direction == Direction::Horizontal;
    Vec2 dest;
    bool found = false;
    switch (_magneticType) {
    case MagneticType::Center: found = magneticDestination(Vec2(0.5f, 0.5f), &dest); break;
    case MagneticType::Left: found = magneticDestination(Vec2(0, 0.5f), &dest); break;
    case MagneticType::Right: found = magneticDestination(Vec2(1, 0.5f), &dest); break;
    case MagneticType::Top: found = magneticDestination(Vec2(0.5f, 1), &dest); break;
    case MagneticType::Bottom: found = magneticDestination(Vec2(0.5f, 0), &dest); break;
    // Tries the leading and the trailing edge and takes the shorter move, with a tie going to the
    // leading edge. From -110, targets -100 and -130 are 10 and 20 away, so -100 wins.
    case MagneticType::Both: {
        Vec2 a, b;
        const bool hasA = magneticDestination(horizontal ? Vec2(0, 0.5f) : Vec2(0.5f, 1), &a);
        const bool hasB = magneticDestination(horizontal ? Vec2(1, 0.5f) : Vec2(0.5f, 0), &b);
        const Vec2 pos = getInnerContainerPosition();
        if (hasA && (!hasB || a.distance(pos) <= b.distance(pos))) {
            dest = a;
            found = true;
        } else if (hasB) {
            dest = b;
            found = true;
        }
        break;
    }
    case MagneticType::None: break;
    }
    // A snapped list computes its own position again, which ends the chain.
    if (!found || dest == getInnerContainerPosition()) return;
    startAutoScroll(dest, _scrollDuration, true);
}

} // namespace ui
} // namespace eng
