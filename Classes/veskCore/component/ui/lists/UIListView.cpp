/*
 * Wraps the engine list view as a layout control with two ways of holding items. In plain mode
 * each item goes into a holder that the engine's list arranges. In pooled mode a few holders sit
 * directly in the inner container, and update() moves them to the visible indexes and has the
 * refresher fill them, so a long list needs few nodes. _holderIndex and _indexHolder record which
 * holder shows which index and must change together. The same update() also works through deferred
 * jobs a few per frame.
 */
#include "veskCore/component/ui/lists/UIListView.h"

#include <algorithm>
#include <cmath>

#include "eng/Director.h"
#include "eng/ui/Layout.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/lists/CustomListView.h"

namespace qk {
namespace {

constexpr int kOverlayZOrder = 10;
// Limits the prototypes created at the start and also the later growth of the pool.
constexpr int kMaxPrototypes = 1000;
const char* const kCheckKey = "__check__";

// Where a control of the anchor type sits in a holder of its size.
eng::Vec2 anchorPoint(int type, const eng::Size& s) {
    // Holder space starts at the bottom left. For a control of 100 by 40, AnchorTopRight gives
    // (100, 40) and an unlisted type gives the centre (50, 20).
    switch (type) {
    case UIBase::AnchorTopLeft: return eng::Vec2(0, s.height);
    case UIBase::AnchorBottomLeft: return eng::Vec2(0, 0);
    case UIBase::AnchorTopRight: return eng::Vec2(s.width, s.height);
    case UIBase::AnchorBottomRight: return eng::Vec2(s.width, 0);
    case UIBase::AnchorTopCenter: return eng::Vec2(s.width / 2, s.height);
    case UIBase::AnchorBottomCenter: return eng::Vec2(s.width / 2, 0);
    case UIBase::AnchorLeftCenter: return eng::Vec2(0, s.height / 2);
    case UIBase::AnchorRightCenter: return eng::Vec2(s.width, s.height / 2);
    default: return eng::Vec2(s.width / 2, s.height / 2);
    }
}

} // namespace

// A plain pointer to the list now scrolling, or null. It is cleared when scrolling ends, the touch
// is cancelled, the list leaves the scene or it is destroyed, each time only by the list it points
// to.
UIListView* UIListView::s_scrollingList = nullptr;

UIListView::UIListView(const std::string& form, const std::string& element, const UISourceControlData& data)
    : _form(form), _element(element), _data(data), _fromLayout(true) {}

UIListView::~UIListView() {
    if (s_scrollingList == this) s_scrollingList = nullptr;
}

bool UIListView::init() {
    // The stored layout arguments decide which base initialisation runs; if it fails, no inner
    // list is created.
    if (_fromLayout ? !UIBase::initWith(_form, _element, _data) : !UIBase::init()) return false;
    _listView = CustomListView::create();
    _listView->setClippingEnabled(true);
    _listView->setMagneticAllowedOutOfBoundary(false);
    _listView->setCascadeColorEnabled(true);
    _listView->setCascadeOpacityEnabled(true);
    _listView->setContentSize(getContentSize());
    _listView->setDirection(eng::ui::ScrollView::Direction::Vertical);
    _listView->addEventListener([this](eng::Ref*, eng::ui::ScrollView::EventType type) { onListEvent(type); });
    _listView->addTouchEventListener([this](eng::Ref*, eng::ui::Widget::TouchEventType type) {
        // A cancelled touch gives up the scrolling mark here, without waiting for a ScrollingEnded
        // event.
        if (type == eng::ui::Widget::TouchEventType::Canceled && s_scrollingList == this) s_scrollingList = nullptr;
    });
    addChild(_listView.get());
    _overlay = eng::Node::create();
    addChild(_overlay.get(), kOverlayZOrder);
    if (_fromLayout) {
        const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
        const std::size_t count = _data.values.size();
        _listView->setDirection(layout.getInt(_data, 3, 1) == 2 ? eng::ui::ScrollView::Direction::Horizontal
                                                                 : eng::ui::ScrollView::Direction::Vertical);
        _listView->setBounceEnabled(layout.getInt(_data, 4) == 1);
        const int gravity = layout.getInt(_data, 5);
        // Checked before the cast, so an unknown number leaves the engine's own gravity in place.
        if (gravity >= 0 && gravity <= static_cast<int>(eng::ui::ListView::Gravity::CenterVertical))
            _listView->setGravity(static_cast<eng::ui::ListView::Gravity>(gravity));
        _listView->setItemsMargin(layout.getFloat(_data, 6));
        _listView->setInertiaScrollEnabled(layout.getInt(_data, 7) == 1);
        const int magnetic = layout.getInt(_data, 8);
        if (magnetic >= 0 && magnetic <= static_cast<int>(eng::ui::ListView::MagneticType::Bottom))
            _listView->setMagneticType(static_cast<eng::ui::ListView::MagneticType>(magnetic));
        _listView->setScrollBarEnabled(layout.getInt(_data, 9) == 1);
        _listView->setScrollBarPositionFromCorner(
            eng::Vec2(static_cast<float>(layout.getInt(_data, 10)), static_cast<float>(layout.getInt(_data, 11))));
        // Entries 12 and 13 are optional, and shorter layout data skips them.
        if (count > 12 && layout.getInt(_data, 12) == 1) adaptScreenSize();
        if (count > 13) _listView->setSwallowTouches(layout.getInt(_data, 13) == 1);
    }
    placeInnerView();
    return true;
}

bool UIListView::vertical() const {
    return _listView->getDirection() != eng::ui::ScrollView::Direction::Horizontal;
}

void UIListView::placeInnerView() {
    const eng::Size size = getContentSize();
    // The control's origin is its centre and the list's is its bottom left corner, so a size of
    // 200 by 300 puts the list at (-100, -150).
    _listView->setPosition(eng::Vec2(-size.width / 2, -size.height / 2));
}

void UIListView::setContentSize(const eng::Size& size) {
    UIBase::setContentSize(size);
    // Before init() has made the inner list only the control's own size changes; init() copies
    // that size over later.
    if (!_listView) return;
    _listView->setContentSize(size);
    placeInnerView();
}

void UIListView::setAnchorType(int type) {
    UIBase::setAnchorType(type);
    if (_listView) placeInnerView();
}

void UIListView::alignWith(bool verticalAlign, UIBase* a, UIBase* b) {
    UIBase::alignWith(verticalAlign, a, b);
    // Sets the size again so that the inner list takes over and is centred on whatever size the
    // base alignment left.
    setContentSize(getContentSize());
}

void UIListView::adaptScreenSize() {
    const eng::Size window = eng::Director::instance()->getWinSize();
    const eng::Size design = GlobleConfig::getInstance()->getDesignSize();
    const eng::Vec2 position = getPosition();
    // Adds the difference between window and design size. With a design of 960 by 640 and a window
    // of 1136 by 640, a list of 300 by 400 becomes 476 by 400. The result is not allowed below
    // zero.
    setContentSize(eng::Size(std::max(0.f, getContentSize().width + window.width - design.width),
                             std::max(0.f, getContentSize().height + window.height - design.height)));
    setPosition(position);
}

void UIListView::onListEvent(eng::ui::ScrollView::EventType type) {
    // The mark is updated before the callback runs, so the callback already sees the new state.
    if (type == eng::ui::ScrollView::EventType::ScrollingBegan) s_scrollingList = this;
    if (type == eng::ui::ScrollView::EventType::ScrollingEnded && s_scrollingList == this) s_scrollingList = nullptr;
    if (_eventCallback) _eventCallback(this, type);
}

void UIListView::onExit() {
    if (s_scrollingList == this) s_scrollingList = nullptr;
    UIBase::onExit();
}

void UIListView::onChildCreateComplete() {
    UIBase::onChildCreateComplete();
    // A separate vector of references keeps the controls alive while they have no parent, and
    // leaves this loop independent of changes to the element list.
    std::vector<eng::RefPtr<UIBase>> children;
    for (const auto& e : getElements())
        if (e.get() != this && e->getParent() == this) children.push_back(e);
    // Stable, so equal z orders keep their element order: A, B, C with orders 2, 1, 2 become B, A,
    // C.
    std::stable_sort(children.begin(), children.end(),
                     [](const eng::RefPtr<UIBase>& a, const eng::RefPtr<UIBase>& b) {
                         return a->getLayoutZOrder() < b->getLayoutZOrder();
                     });
    for (const auto& child : children) {
        // Needed because insertCustomItem ignores a control that still has a parent. Passing false
        // keeps its actions and schedules.
        child->removeFromParentAndCleanup(false);
        pushBackCustomItem(child.get());
    }
    _listView->forceDoLayout();
}

eng::ui::Layout* UIListView::newHolder(const eng::Size& size) {
    eng::ui::Layout* holder = eng::ui::Layout::create();
    holder->setContentSize(size);
    holder->setCascadeColorEnabled(true);
    holder->setCascadeOpacityEnabled(true);
    holder->setTouchEnabled(true);
    // The holder takes touches but lets them pass on to what lies below.
    holder->setSwallowTouches(false);
    return holder;
}

eng::ui::Layout* UIListView::wrap(eng::Node* node, const eng::Vec2& at) {
    // The holder gets the node's size, so the list spaces items by the size they had when wrapped.
    // Later changes to the node do not reach the holder.
    eng::ui::Layout* holder = newHolder(node->getContentSize());
    node->setPosition(at);
    holder->addChild(node);
    return holder;
}

void UIListView::pushBackCustomItem(UIBase* control) { insertCustomItem(control, -1); }

void UIListView::insertCustomItem(UIBase* control, int index) {
    // A null control or one that already has a parent is ignored without notice.
    if (!control || control->getParent()) return;
    eng::ui::Layout* holder = wrap(control, anchorPoint(control->getAnchorType(), control->getContentSize()));
    control->setBasePosition(control->getPosition());
    // The control's parent is now the holder and not this list, so it has to be entered as a child
    // explicitly.
    addToChildrenList(control);
    // Any negative index means the end of the list.
    if (index < 0) _listView->pushBackCustomItem(holder);
    else _listView->insertCustomItem(holder, index);
}

void UIListView::pushBackCustomItem(eng::Node* node) { insertCustomItem(node, -1); }

void UIListView::insertCustomItem(eng::Node* node, int index) {
    if (!node || node->getParent()) return;
    const eng::Size size = node->getContentSize();
    // A plain node has no anchor type, so it is put at the holder's centre, and it is not entered
    // in the children list.
    eng::ui::Layout* holder = wrap(node, eng::Vec2(size.width / 2, size.height / 2));
    if (index < 0) _listView->pushBackCustomItem(holder);
    else _listView->insertCustomItem(holder, index);
}

void UIListView::removeAllItems() {
    _listView->removeAllItems();
    // These holders were added straight to the inner container, outside the engine's item list, so
    // they are removed one by one.
    for (auto& h : _poolHolders) h->removeFromParentAndCleanup(true);
    for (auto& h : _preAdded) h->removeFromParentAndCleanup(true);
    // The pool vectors share one numbering and are cleared together with the index map. _pooled
    // and _total stay as they were.
    _poolHolders.clear();
    _poolItems.clear();
    _holderIndex.clear();
    _indexHolder.clear();
    _preAdded.clear();
}

eng::ui::Layout* UIListView::getInnerContainer() const { return _listView->getInnerContainer(); }

void UIListView::jumpToItem(int index, const eng::Vec2& anchorInView, const eng::Vec2& anchorInItem) {
    _listView->jumpToItem(index, anchorInView, anchorInItem);
}
void UIListView::jumpToTop() { _listView->jumpToTop(); }
void UIListView::jumpToBottom() { _listView->jumpToBottom(); }
void UIListView::jumpToLeft() { _listView->jumpToLeft(); }
void UIListView::jumpToRight() { _listView->jumpToRight(); }

void UIListView::jumpToPercent(float percent) {
    if (vertical()) _listView->jumpToPercentVertical(percent);
    else _listView->jumpToPercentHorizontal(percent);
}

void UIListView::scrollToPercent(float percent, float seconds, bool attenuated) {
    if (vertical()) _listView->scrollToPercentVertical(percent, seconds, attenuated);
    else _listView->scrollToPercentHorizontal(percent, seconds, attenuated);
}

void UIListView::scrollToItem(int index, float seconds, const eng::Vec2& anchorInView, const eng::Vec2& anchorInItem) {
    _listView->scrollToItem(index, anchorInView, anchorInItem, seconds);
}

float UIListView::getCurrentScrollPercent() const {
    return vertical() ? _listView->getScrolledPercentVertical() : _listView->getScrolledPercentHorizontal();
}

void UIListView::forceDoLayout() { _listView->forceDoLayout(); }

void UIListView::addDeferredItemJobs(std::vector<std::function<void()>> jobs, int perFrame,
                                     std::function<void()> completion) {
    // Jobs join those still waiting, while the number per frame and the completion of the latest
    // call replace the earlier ones. Ten jobs at three per frame take four updates, and the
    // completion runs in the fourth.
    for (auto& job : jobs) _jobs.push_back(std::move(job));
    _jobsPerFrame = std::max(1, perFrame);
    _jobsDone = std::move(completion);
    scheduleUpdate();
}

// --- Pooled mode -------------------------------------------------------------

float UIListView::itemLength(int) const { return vertical() ? _defaultSize.height : _defaultSize.width; }

float UIListView::itemOffset(int index) const {
    // The distance from the list's start to the item. All pooled items count as equally long: with
    // length 50 and margin 10, index 3 starts at 180.
    return static_cast<float>(index) * (itemLength(index) + _listView->getItemsMargin());
}

float UIListView::getLengthOfListview() const {
    if (_total <= 0) return 0;
    // There is one margin fewer than items: four items of 50 with margins of 10 make 230.
    return static_cast<float>(_total) * itemLength(0) + _listView->getItemsMargin() * static_cast<float>(_total - 1);
}

eng::Vec2 UIListView::holderPosition(int index) const {
    if (!vertical()) return eng::Vec2(itemOffset(index), 0);
    const float inner = _listView->getInnerContainerSize().height;
    // The container's y axis points up while indexes run down. In a container 230 high with items
    // of 50 and margins of 10, index 0 lies at 230 - 0 - 50 = 180 and index 3 at 230 - 180 - 50 =
    // 0.
    return eng::Vec2(0, inner - itemOffset(index) - itemLength(index));
}

void UIListView::resizeInner(bool keepOffset) {
    // The engine's list sizes its inner container by its own items; pooled holders are not among them.
    _listView->doLayout();
    const eng::Size view = _listView->getContentSize();
    const float length = getLengthOfListview();
    const eng::Vec2 before = _listView->getInnerContainerPosition();
    // How far the view has moved down from the top. A view of 100 over a container of 230 at y =
    // -130 gives 0, meaning it is at the top.
    const float fromTop = before.y + _listView->getInnerContainerSize().height - view.height;
    // The container is never made smaller than the view, even for a short or empty list.
    if (vertical()) _listView->setInnerContainerSize(eng::Size(view.width, std::max(view.height, length)));
    else _listView->setInnerContainerSize(eng::Size(std::max(view.width, length), view.height));
    // updatePool() compares against this to notice a changed length.
    _lastLength = length;
    if (keepOffset) {
        const eng::Size inner = _listView->getInnerContainerSize();
        // Keeps the distance from the top when the height changes. At the top, growing from 230 to
        // 290 in a view of 100 gives 0 - 290 + 100 = -190, which is again the top.
        if (vertical()) _listView->setInnerContainerPosition(eng::Vec2(before.x, fromTop - inner.height + view.height));
        else _listView->setInnerContainerPosition(before);
    } else if (vertical()) {
        _listView->jumpToTop();
    } else {
        _listView->jumpToLeft();
    }
    // Vertical positions are measured from the container's height, so the holders in use must be
    // placed again after a resize.
    for (std::size_t h = 0; h < _poolHolders.size(); ++h)
        if (_holderIndex[h] >= 0) _poolHolders[h]->setPosition(holderPosition(_holderIndex[h]));
    for (std::size_t i = 0; i < _preAdded.size(); ++i) _preAdded[i]->setPosition(holderPosition(static_cast<int>(i)));
}

void UIListView::setUseItemPoolMode(bool on, bool sameSize, int prototypeCount, int totalCount, ItemFactory factory,
                                    ItemRefresher refresher, int preAddedCount) {
    // Starts from an empty list in either case, so switching the mode drops the plain items as
    // well.
    removeAllItems();
    _pooled = on;
    _sameSize = sameSize;
    _total = std::max(0, std::min(kMaxPoolCount, totalCount));
    _factory = std::move(factory);
    _refresher = std::move(refresher);
    _defaultSize = eng::Size::ZERO;
    // Without a factory there is nothing to fill the pool with, so the list falls back to plain
    // mode.
    if (!on || !_factory) {
        _pooled = false;
        return;
    }
    const int prototypes = std::max(0, std::min(kMaxPrototypes, prototypeCount));
    // A factory that returns null ends the filling early; the holders made so far are kept.
    for (int i = 0; i < prototypes; ++i)
        if (!addPoolHolder()) break;
    // With no prototype an item is made only to be measured and is then released. The pool stays
    // empty, and update() starts growing it only if sameSize was set.
    if (_poolHolders.empty()) {
        eng::RefPtr<eng::Node> probe(_factory());
        if (probe) _defaultSize = probe->getContentSize();
    }
    // Must come after the item size is known and before the pre-added holders, whose positions
    // depend on the container's height.
    resizeInner(false);
    preAddLayoutItemsCount(preAddedCount);
    scheduleUpdate();
}

// A hidden holder with a new item; the first item gives the default size.
bool UIListView::addPoolHolder() {
    eng::RefPtr<eng::Node> item(_factory());
    if (!item) return false;
    if (_poolHolders.empty()) _defaultSize = item->getContentSize();
    eng::ui::Layout* holder = wrap(item.get(), eng::Vec2(_defaultSize.width / 2, _defaultSize.height / 2));
    holder->setVisible(false);
    // Added to the inner container and not as a list item, so the engine does not arrange it and
    // updatePool() can place it freely.
    getInnerContainer()->addChild(holder);
    _poolHolders.emplace_back(holder);
    _poolItems.push_back(item);
    // An index of -1 marks a free holder. The three vectors grow together, so one number finds the
    // holder, its item and its index.
    _holderIndex.push_back(-1);
    return true;
}

void UIListView::preAddLayoutItemsCount(int count) {
    // Pre-added holders are empty and stand permanently at the first indexes; the pool serves only
    // the indexes after them. The count is limited to the total, and a smaller count than before
    // removes none.
    const int wanted = std::max(0, std::min(_total, count));
    while (static_cast<int>(_preAdded.size()) < wanted) {
        eng::ui::Layout* holder = newHolder(_defaultSize);
        getInnerContainer()->addChild(holder);
        holder->setPosition(holderPosition(static_cast<int>(_preAdded.size())));
        _preAdded.emplace_back(holder);
    }
}

eng::ui::Layout* UIListView::getPreAddedItem(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _preAdded.size()) return nullptr;
    return _preAdded[static_cast<std::size_t>(index)].get();
}

int UIListView::getItemTypeByPosIndex(int index) const {
    if (index < 0 || index >= _total) return -1;
    // Returns 1 for an index with a pre-added holder and 0 for one served by the pool; -1 above
    // means out of range.
    return static_cast<std::size_t>(index) < _preAdded.size() ? 1 : 0;
}

void UIListView::setItemPoolAllShowCount(int count) {
    // Read before the total changes, because the resize below alters what the percentage refers
    // to.
    const float percent = getCurrentScrollPercent();
    _total = std::max(0, std::min(kMaxPoolCount, count));
    for (std::size_t h = 0; h < _poolHolders.size(); ++h) {
        // Free holders carry -1 and are passed over here too. When the total drops from 10 to 4,
        // holders showing index 4 or higher are freed, before resizeInner() places those still in
        // use.
        if (_holderIndex[h] < _total) continue;
        _indexHolder.erase(_holderIndex[h]);
        _holderIndex[h] = -1;
        _poolHolders[h]->setVisible(false);
    }
    while (static_cast<int>(_preAdded.size()) > _total) {
        _preAdded.back()->removeFromParentAndCleanup(true);
        _preAdded.pop_back();
    }
    resizeInner(true);
    // Restores the relative position, which overrides the offset that resizeInner() kept.
    jumpToPercent(percent);
}

void UIListView::forceRefreshInPoolMode() {
    if (!_refresher) return;
    // Fills the holders in use again without moving them. Pre-added holders are left out, as their
    // content does not come from the refresher.
    for (std::size_t h = 0; h < _poolHolders.size(); ++h)
        if (_holderIndex[h] >= 0) _refresher(_poolItems[h].get(), _holderIndex[h]);
}

void UIListView::clearDataInPoolMode() {
    removeAllItems();
    _pooled = false;
    _factory = nullptr;
    _refresher = nullptr;
    _total = 0;
    // No real length is negative, so the next pooled use is seen as a change.
    _lastLength = -1;
}

int UIListView::getItemIndexByContainerPos(const eng::Vec2& position) const {
    const float step = itemLength(0) + _listView->getItemsMargin();
    if (_total <= 0 || step <= 0) return -1;
    // Turns the container position into a distance from the list's start, which for a vertical
    // list is its top.
    const float fromStart =
        vertical() ? _listView->getInnerContainerSize().height - position.y : position.x;
    if (fromStart < 0) return -1;
    const int index = static_cast<int>(fromStart / step);
    // A point in the margin belongs to no item. With items of 50 and margins of 10, a distance of
    // 55 divides to index 0 but lies beyond its length, so the result is -1.
    if (index >= _total || fromStart - itemOffset(index) > itemLength(index)) return -1;
    return index;
}

std::pair<int, int> UIListView::getCurMinAndMaxIndex() const {
    // An empty inclusive range, for which the loops and counts in updatePool() come out as nothing
    // to show.
    if (_total <= 0) return {0, -1};
    const eng::Size view = _listView->getContentSize();
    const eng::Vec2 inner = _listView->getInnerContainerPosition();
    const float start = vertical() ? inner.y + _listView->getInnerContainerSize().height - view.height : -inner.x;
    const float end = start + (vertical() ? view.height : view.width);
    const float step = itemLength(0) + _listView->getItemsMargin();
    auto clampIndex = [this](float v) {
        // Only NaN differs from itself. It is caught here, and other values are limited before the
        // cast, because converting a float that does not fit an int is undefined.
        if (!(v == v)) return 0;
        return static_cast<int>(std::max(0.f, std::min(static_cast<float>(_total - 1), v)));
    };
    // The division gives a first guess and the loops below correct it for margins. With items of
    // 50, margins of 10 and a view from 55 to 155, the guess 0 ends at 50 and moves to 1, while 2
    // starts at 120 and stays, giving {1, 2}.
    int lo = step > 0 ? clampIndex(std::floor(start / step)) : 0;
    while (lo < _total - 1 && itemOffset(lo) + itemLength(lo) <= start) ++lo;
    int hi = step > 0 ? clampIndex(std::floor(end / step)) : _total - 1;
    while (hi > lo && itemOffset(hi) >= end) --hi;
    return {lo, hi};
}

void UIListView::updatePool() {
    const auto range = getCurMinAndMaxIndex();
    // Indexes covered by pre-added holders are left out of the pool's range.
    const int firstPooled = std::max(range.first, static_cast<int>(_preAdded.size()));
    const int visible = std::max(0, range.second - firstPooled + 1);
    // At most one holder is added per call, which spreads the cost of creating items. A pool that
    // is three short needs three updates, and until then the last visible indexes stay empty.
    if (visible > static_cast<int>(_poolHolders.size()) && static_cast<int>(_poolHolders.size()) < kMaxPrototypes)
        addPoolHolder();
    const eng::Size inner = _listView->getInnerContainerSize();
    const float length = getLengthOfListview();
    // The second test catches a container that has become shorter than the items need, even though
    // their length is unchanged.
    if (length != _lastLength || (vertical() ? inner.height : inner.width) < length) resizeInner(true);
    std::vector<std::size_t> free;
    for (std::size_t h = 0; h < _poolHolders.size(); ++h) {
        const int index = _holderIndex[h];
        // A holder whose index is still visible keeps it and is not refreshed. With holders at 2,
        // 3 and 4 and a range of 3 to 5, only the one at 2 is freed and then reused for 5.
        if (index >= firstPooled && index <= range.second) continue;
        if (index >= 0) _indexHolder.erase(index);
        _holderIndex[h] = -1;
        free.push_back(h);
    }
    std::size_t next = 0;
    for (int index = firstPooled; index <= range.second && next < free.size(); ++index) {
        if (_indexHolder.count(index)) continue;
        const std::size_t h = free[next++];
        // Both directions of the mapping are set before the refresher is called, so a query from
        // inside it sees the new index.
        _holderIndex[h] = index;
        _indexHolder[index] = static_cast<int>(h);
        _poolHolders[h]->setPosition(holderPosition(index));
        _poolHolders[h]->setVisible(true);
        _refresher(_poolItems[h].get(), index);
    }
    // Only the holders left over are hidden, after reuse has been settled, so a recycled one is
    // not switched off and on again.
    for (; next < free.size(); ++next) _poolHolders[free[next]]->setVisible(false);
}

void UIListView::update(float dt) {
    UIBase::update(dt);
    // An empty pool is worked on only when sameSize was set; without a refresher the pool is not
    // touched.
    if (_pooled && _refresher && (!_poolHolders.empty() || _sameSize)) updatePool();
    if (_jobs.empty()) return;
    for (int i = 0; i < _jobsPerFrame && !_jobs.empty(); ++i) {
        // Taken out of the queue before it runs, so a job may add further jobs.
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        if (job) job();
    }
    if (!_jobs.empty()) return;
    // The pool needs every frame, so updates stop only in plain mode. This has to come before the
    // completion, which may queue new jobs and schedule updates again.
    if (!_pooled) unscheduleUpdate();
    // Moved out before the call, so a completion that queues another batch can store a new one.
    if (auto done = std::move(_jobsDone)) done();
}

std::vector<int> UIListView::getPoolIndexesForTests() const { return _holderIndex; }

void UIListView::doSetAllChildDetectVisble() {
    // Covers the items present now; those added later get no check until this is called again.
    for (eng::ui::Widget* item : _listView->getItems()) {
        // The scheduled function must not keep the item alive, so it holds a weak reference and
        // does nothing once the item is gone.
        eng::WeakRef<eng::Node> watched(item);
        eng::ui::ListView* list = _listView.get();
        item->schedule(
            [watched, list](float) {
                eng::Node* node = watched.get();
                if (!node) return;
                const eng::Rect box = node->getBoundingBox();
                const eng::Vec2 inner = list->getInnerContainerPosition();
                const eng::Size view = list->getContentSize();
                // The visible part in the inner container's space, where the items' boxes are
                // measured too. A container at y = -130 with a view of 200 by 100 gives a
                // rectangle from (0, 130) of that size.
                const eng::Rect shown(-inner.x, -inner.y, view.width, view.height);
                node->setVisible(box.intersectsRect(shown));
            },
            0.f, kCheckKey);
    }
}

} // namespace qk
