/*
 * Runs a bar of tabs in which the current one is wider, optionally tied to a horizontal list of
 * pages scrolled below it. A tap, a setter or the end of a list scroll changes the current tab and
 * sets a dirty flag; the next update then restyles the tabs, starts their animations, scrolls the
 * list and calls the select callback. Locked tabs have no list item, so tab and item numbers
 * differ, and two maps translate between them; they must be rebuilt after the list's items change.
 * Tab rectangles hold the final layout at once, while the nodes slide towards it.
 */
#include "veskCore/component/ui/controls/UIDynamicCheckBoxGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Touch.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/lists/CustomListView.h"

namespace qk {

// Read when a bar sets up its list; when false, no pages are created and the tabs work alone.
bool UIDynamicCheckBoxGroup::bTouchScroll = true;
// Sizes the page holders and is also the unit in which the indicator measures scrolling, so it
// must not change while a bar's pages exist.
float UIDynamicCheckBoxGroup::designItemWidth = 960;
// Added by relayout to the x of the current tab's badge node, so badges can move aside when their
// tab is selected.
float UIDynamicCheckBoxGroup::tipNodeOffsetXInSelect = 0;

namespace {

// Separate tags let a new move replace its predecessor on the same node without stopping other
// actions there.
constexpr int kAnimationMoveTag = 9003;
// Also tested by moveIndicatorWithList, which leaves the indicator alone while a tagged move is
// running.
constexpr int kIndicatorMoveTag = 9004;
constexpr int kTipZOrder = 10;
constexpr int kIndicatorZOrder = 5;

// A missing entry counts as 0, so a list shorter than the number of tabs is accepted.
int intAt(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? std::atoi(parts[i].c_str()) : 0;
}

// The point of a tab of the given size that a badge position names, from the tab's centre.
eng::Vec2 tipPoint(int posType, const eng::Size& size) {
    // With y pointing up, the top right of a 200 by 80 tab is (100, 40). An unlisted position
    // falls back to the centre.
    const float w = size.width / 2, h = size.height / 2;
    switch (posType) {
    case UIDynamicCheckBoxGroup::TipTopLeft: return eng::Vec2(-w, h);
    case UIDynamicCheckBoxGroup::TipBottomLeft: return eng::Vec2(-w, -h);
    case UIDynamicCheckBoxGroup::TipTopRight: return eng::Vec2(w, h);
    case UIDynamicCheckBoxGroup::TipBottomRight: return eng::Vec2(w, -h);
    case UIDynamicCheckBoxGroup::TipTopCenter: return eng::Vec2(0, h);
    case UIDynamicCheckBoxGroup::TipBottomCenter: return eng::Vec2(0, -h);
    case UIDynamicCheckBoxGroup::TipLeftCenter: return eng::Vec2(-w, 0);
    case UIDynamicCheckBoxGroup::TipRightCenter: return eng::Vec2(w, 0);
    default: return eng::Vec2();
    }
}

} // namespace

// Gives rectangles measured from the bar's left edge, with y centred on 0. The selected tab takes
// its percentage of the width and the others share the rest equally. For 5 tabs, current 2, width
// 1000 and 30 percent, the selected width is 300 and the others are 175 wide, with centres at
// 87.5, 262.5, 500, 737.5 and 912.5.
std::vector<eng::Rect> UIDynamicCheckBoxGroup::tabRects(int count, int current, float width, float height,
                                                        float selectedPercent) {
    std::vector<eng::Rect> rects;
    if (count < 1) return rects;
    count = std::min(count, kMaxTabs);
    // A single tab fills the bar whatever the percentage; the separate case also avoids dividing
    // by count - 1 = 0 below.
    const float selected = count == 1 ? width : selectedPercent * width / 100;
    const float normal = count == 1 ? 0 : (width - selected) / static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i) {
        float x = 0;
        if (i < current) {
            x = normal * static_cast<float>(i) + normal / 2;
        } else if (i == current) {
            x = normal * static_cast<float>(current) + selected / 2;
        } else {
            // Tabs right of the current one have the wide tab and i - 1 normal tabs before them:
            // in the example, tab 3 starts at 300 + 2 * 175 = 650.
            x = selected + normal * static_cast<float>(i - 1) + normal / 2;
        }
        const float w = i == current ? selected : normal;
        rects.emplace_back(x - w / 2, -height / 2, w, height);
    }
    return rects;
}

// Builds the bar from the control data. Order matters: the tabs must exist before animations,
// labels and pages are attached by index, and refit must run before the first positions are taken
// from the rectangles.
bool UIDynamicCheckBoxGroup::initWith(const std::string& form, const std::string& element,
                                      const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    // Values 0 and 1 are the enter and out actions; there is no anchor type.
    setAnchorType(AnchorCenter);
    setContentSize(getLayoutRect().size);
    setEnterActionId(layout.getInt(data, 0, -1));
    setOutActionId(layout.getInt(data, 1, -1));
    // The cap matches the one in tabRects, so each tab created here gets a rectangle.
    const int count = std::min(layout.getInt(data, 2), kMaxTabs);
    // Pictures, like the offsets below, are indexed by stateOf: 0 normal, 1 selected, 2 locked.
    _pictures[0] = layout.getString(data, 3);
    _pictures[1] = layout.getString(data, 4);
    _pictures[2] = layout.getString(data, 27);
    _current = layout.getInt(data, 5);
    // An out-of-range start falls back to the first tab.
    if (_current < 0 || _current >= count) _current = 0;
    _selectedPercent = static_cast<float>(std::clamp(layout.getInt(data, 6), 0, 100));
    _offsets[0] = eng::Vec2(layout.getFloat(data, 8), layout.getFloat(data, 9));
    _offsets[1] = eng::Vec2(layout.getFloat(data, 10), layout.getFloat(data, 11));
    _offsets[2] = eng::Vec2(layout.getFloat(data, 29), layout.getFloat(data, 30));
    _moveDuration = std::max(0.0f, layout.getFloat(data, 12));
    _moveEase = layout.getInt(data, 13, -1);
    _labelVisibility = layout.getInt(data, 18);
    _duration = std::max(0.0f, layout.getFloat(data, 19));
    _ease = layout.getInt(data, 20, -1);
    _listZOrder = layout.getInt(data, 23);
    _keepTouch = layout.getInt(data, 24) == 1;
    _selectActionId = layout.getInt(data, 26, -1);
    for (const std::string& tab : splitNames(layout.getString(data, 28))) {
        const int index = std::atoi(tab.c_str());
        // Indices outside the bar are ignored, and the set absorbs duplicates.
        if (index >= 0 && index < count) _locked.insert(index);
    }
    _indicatorEase = layout.getInt(data, 32, -1);
    const eng::Size& size = getContentSize();
    _container = eng::Node::create();
    // Puts the container's origin on the bar's left edge, so the rectangles of tabRects can be
    // used in it without conversion.
    _container->setPosition(eng::Vec2(-size.width / 2, 0));
    addChild(_container.get(), getLayoutZOrder());
    const std::string indicator = layout.getString(data, 31);
    if (!indicator.empty() && indicator != "empty") {
        _indicator = eng::Sprite::create(indicator);
        if (_indicator) _container->addChild(_indicator.get(), kIndicatorZOrder);
    }
    for (int i = 0; i < count; ++i) {
        DynamicControlNode* tab = DynamicControlNode::create();
        eng::Node* tip = eng::Node::create();
        if (!tab || !tip) continue;
        tab->index = i;
        _container->addChild(tab);
        // The badge node is a sibling of the tab, not its child, so badges of one tab are drawn
        // above neighbouring tabs too.
        _container->addChild(tip, kTipZOrder);
        _tabs.emplace_back(tab);
        _tipNodes.emplace_back(tip);
    }
    initAnimations(data);
    initLabels(data);
    refit();
    for (const auto& tab : _tabs) {
        // The first placement is direct; without it the tabs would slide in from the origin on the
        // first relayout.
        tab->setPosition(eng::Vec2(tab->rect.midX(), 0));
        _tipNodes[static_cast<std::size_t>(tab->index)]->setPosition(tab->getPosition());
    }
    if (_indicator && getTab(_current)) _indicator->setPosition(eng::Vec2(getTab(_current)->rect.midX(), -size.height / 2));
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
        // Only a press inside the bar is claimed, and a claimed touch is swallowed, so it does not
        // reach listeners behind.
        _touched = getEnableUserTouch() && getTouchRectInWorldTransform().containsPoint(t->getLocation());
        return _touched;
    };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        // Touch is tested again because it may have been switched off since the press. The release
        // point picks the tab, so sliding to another tab before letting go selects that one.
        if (_touched && getEnableUserTouch()) tapAt(t->getLocation());
        _touched = false;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
    _pageNames = splitNames(layout.getString(data, 21));
    // Pads missing names with empty ones and drops surplus names, so names, pages and tabs share
    // one index.
    _pageNames.resize(_tabs.size());
    _pages.resize(_tabs.size());
    initScrollBase();
    // Leaves pictures, offsets and label visibility to the first update, which runs the full
    // relayout.
    _dirty = !_tabs.empty();
    scheduleUpdate();
    return true;
}

UIDynamicCheckBoxGroup::~UIDynamicCheckBoxGroup() = default;

// Reads three action numbers per tab, in the order normal, selected, locked, so the locked action
// of tab 2 is entry 2 * 3 + 2 = 8.
void UIDynamicCheckBoxGroup::initAnimations(const UISourceControlData& data) {
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::vector<std::string> actions = splitNames(layout.getString(data, 7));
    // Filled before the early return below, because relayout reads these entries even when the bar
    // has no animation.
    _actions.assign(_tabs.size() * 3, 0);
    for (std::size_t i = 0; i < _actions.size(); ++i) _actions[i] = intAt(actions, i);
    const int id = layout.getBlockDataByType(getFormName(), getElementName(), FormDataAniId);
    _baseAction = layout.getBlockDataByType(getFormName(), getElementName(), FormDataAniAction);
    if (id < 0) return;
    const std::string& file = layout.getAniFileNameByUIAniID(id);
    for (const auto& tab : _tabs) {
        const int action = _baseAction + _actions[static_cast<std::size_t>(tab->index) * 3];
        tab->animation = AniPlayer::create(file, action, 0, true, AniPlayStateLoop);
        if (tab->animation) tab->addChild(tab->animation.get(), 1);
    }
}

// Gives the tabs their texts from one translated string split at the bars, styled like another
// control named by a two-part value. If the text, the style or its data is missing, the bar simply
// has no labels.
void UIDynamicCheckBoxGroup::initLabels(const UISourceControlData& data) {
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::string texts = layout.getString(data, 14);
    const std::vector<std::string> style = splitNames(layout.getString(data, 15));
    if (texts.empty() || texts == "empty" || style.size() != 2) return;
    const UISourceControlData* styleData = layout.getControlData(style[0], style[1]);
    if (!styleData) return;
    const std::vector<std::string> names = splitNames(MultiLanguageManager::getInstance()->getString(texts));
    const eng::Vec2 at(layout.getFloat(data, 16), layout.getFloat(data, 17));
    for (const auto& tab : _tabs) {
        const auto i = static_cast<std::size_t>(tab->index);
        // With fewer texts than tabs, the remaining tabs stay without a label, which relayout
        // allows for.
        if (i >= names.size()) break;
        UILabelTTF* label = UILabelTTF::create(style[0], style[1], *styleData);
        if (!label) continue;
        label->setVisible(true);
        label->setPosition(at);
        label->setBasePosition(at);
        label->setString(names[i]);
        tab->label = label;
        tab->addChild(label, 2);
    }
}

// Creates the page list and the pages, then fills the list with a holder for each open tab that
// has a page. Does nothing when no tab names a page.
void UIDynamicCheckBoxGroup::initScrollBase() {
    bool anyPage = false;
    for (const std::string& name : _pageNames) anyPage = anyPage || !name.empty();
    if (!anyPage || !bTouchScroll) return;
    UIManager* manager = UIManager::getInstance();
    if (!_list) {
        _list = CustomListView::create();
        if (!_list) return;
        eng::RenderView* view = eng::Director::instance()->getRenderView();
        const eng::Size design = GlobleConfig::getInstance()->getDesignSize();
        const eng::Size resolution = view ? view->getDesignResolution() : design;
        _list->setDirection(eng::ui::ScrollView::Direction::Horizontal);
        _list->setClippingEnabled(false);
        _list->setScrollBarEnabled(false);
        _list->setScrollDuration(0.001f);
        _list->setSwallowTouches(false);
        _list->setBounceEnabled(false);
        _list->setMagneticType(eng::ui::ListView::MagneticType::Center);
        _list->setMaxOutOfBoundaryLength(kMaxOutOfBoundary);
        // Time grows very slowly with speed: 256 gives 2 / 7, about 0.29. The lower limit of 0
        // matters because a negative base with a fractional exponent gives NaN.
        _list->setAutoScrollTimeFunction([](float speed) { return std::pow(std::max(0.0f, speed), 0.125f) / 7; });
        _list->setContentSize(resolution);
        // Below the bar, from the screen's left edge.
        const float left = convertToNodeSpace(eng::Vec2()).x - (resolution.width - design.width);
        _list->setPosition(eng::Vec2(left, -getContentSize().height / 2 - resolution.height));
        // The listener holds a weak reference, so an event arriving after the bar is gone is
        // ignored and the bar is not kept alive by its own child.
        eng::WeakRef<UIBase> self = getSelfWatcher();
        _list->addEventListener([self](eng::Ref*, eng::ui::ScrollView::EventType type) {
            auto* bar = dynamic_cast<UIDynamicCheckBoxGroup*>(self.get());
            if (!bar || !bar->_list) return;
            // While the list moves, only the indicator follows; the current tab changes when
            // scrolling has ended.
            if (type == eng::ui::ScrollView::EventType::ContainerMoved) bar->moveIndicatorWithList();
            if (type != eng::ui::ScrollView::EventType::AutoscrollEnded) return;
            const int tab = bar->getTabOfListItem(
                static_cast<int>(bar->_list->getIndex(bar->_list->getCenterItemInCurrentView())));
            // A scroll started by the bar itself ends on the page already current and stops here.
            // After a swipe, the relayout finds the page centred and does not scroll again.
            if (tab >= 0 && tab != bar->_current) {
                bar->_current = tab;
                bar->_dirty = true;
            }
        });
        addChild(_list.get(), _listZOrder);
    }
    for (std::size_t i = 0; i < _pageNames.size(); ++i) {
        // Pages of locked tabs are created too, although they get no holder until the tab is
        // unlocked.
        if (_pageNames[i].empty() || _pages[i]) continue;
        _pages[i] = manager->createFormByName(_pageNames[i], false);
    }
    for (const auto& tab : _tabs) {
        if (isControlUnOpen(tab->index)) continue;
        if (eng::ui::Widget* holder = newPageHolder(tab->index)) _list->pushBackCustomItem(holder);
    }
    refreshFormLvMapInfo();
}

// Wraps a tab's page in a list item and centres it there. Returns null if the tab has no page or
// there is no list; the caller must add the holder to the list and rebuild the maps.
eng::ui::Widget* UIDynamicCheckBoxGroup::newPageHolder(int tab) {
    UIBase* page = getPage(tab);
    if (!page || !_list) return nullptr;
    eng::ui::Layout* holder = eng::ui::Layout::create();
    if (!holder) return nullptr;
    const eng::Size size(designItemWidth, _list->getContentSize().height);
    holder->setContentSize(size);
    // The tag is the sole link from a list item back to its tab; refreshFormLvMapInfo reads it.
    holder->setTag(tab);
    page->setContentSize(GlobleConfig::getInstance()->getDesignSize());
    page->setTag(kPageTag);
    // The page leaves its previous holder first, since it can have just one parent.
    detachPage(tab);
    const eng::Vec2 centre(size.width / 2, size.height / 2);
    page->setPosition(centre);
    page->setBasePosition(centre);
    holder->addChild(page);
    return holder;
}

void UIDynamicCheckBoxGroup::detachPage(int tab) {
    // Without clean-up: the page keeps its actions and schedules for its next holder.
    UIBase* page = getPage(tab);
    if (page && page->getParent()) page->getParent()->removeChild(page, false);
}

UIBase* UIDynamicCheckBoxGroup::getPage(int tab) const {
    return tab >= 0 && tab < static_cast<int>(_pages.size()) ? _pages[static_cast<std::size_t>(tab)].get() : nullptr;
}

// Returns -1 for a tab without a page in the list, such as a locked one. A result of 0 or more
// implies that the list exists, so callers use it without testing.
int UIDynamicCheckBoxGroup::getListItemOfTab(int tab) const {
    return tab >= 0 && tab < static_cast<int>(_tabToItem.size()) ? _tabToItem[static_cast<std::size_t>(tab)] : -1;
}

int UIDynamicCheckBoxGroup::getTabOfListItem(int item) const {
    return item >= 0 && item < static_cast<int>(_itemToTab.size()) ? _itemToTab[static_cast<std::size_t>(item)] : -1;
}

// Rebuilds both maps from the list's present items. With four paged tabs and tab 1 locked, items
// 0, 1, 2 belong to tabs 0, 2, 3, and the tabs map to 0, -1, 1, 2.
void UIDynamicCheckBoxGroup::refreshFormLvMapInfo() {
    _tabToItem.assign(_tabs.size(), -1);
    _itemToTab.clear();
    if (!_list) return;
    for (eng::ui::Widget* item : _list->getItems()) {
        const int tab = item->getTag();
        const int index = static_cast<int>(_itemToTab.size());
        _itemToTab.push_back(getTab(tab) ? tab : -1);
        if (getTab(tab)) _tabToItem[static_cast<std::size_t>(tab)] = index;
    }
    const int item = getListItemOfTab(_current);
    if (item >= 0) {
        // After an insertion or removal the item positions are stale, so the layout is forced
        // before jumping; the jump keeps the current page in view although its item number may
        // have shifted.
        _list->forceDoLayout();
        _list->jumpToItem(item, eng::Vec2(0.5f, 0.5f), eng::Vec2(0.5f, 0.5f));
    }
}

UIDynamicCheckBoxGroup::DynamicControlNode* UIDynamicCheckBoxGroup::getTab(int tab) const {
    return tab >= 0 && tab < getTabCount() ? _tabs[static_cast<std::size_t>(tab)].get() : nullptr;
}

// Changes just the number: no scroll, no relayout and no callback follow until something else
// marks the bar dirty.
void UIDynamicCheckBoxGroup::setCurLayerIndex(int tab) {
    if (getTab(tab)) _current = tab;
}

// Starts the scroll at once and leaves the restyling and the callback to the next update. With
// force, both are repeated for the tab that is already current.
void UIDynamicCheckBoxGroup::setCurrentLayerByIndex(int tab, bool force) {
    if (!getTab(tab) || (tab == _current && !force)) return;
    const int item = getListItemOfTab(tab);
    if (item >= 0) setCurrentListViewIndex(item);
    _current = tab;
    _dirty = true;
}

void UIDynamicCheckBoxGroup::setCurrentListViewIndex(int item) {
    if (!_list || item < 0 || item >= static_cast<int>(_list->getItemCount())) return;
    // Avoids restarting a scroll to a page that is already centred, which is the usual case when
    // relayout follows a swipe or a jump.
    if (_list->getIndex(_list->getCenterItemInCurrentView()) == item) return;
    _list->scrollToItem(item, eng::Vec2(0.5f, 0.5f), eng::Vec2(0.5f, 0.5f), kPageScrollSeconds);
}

// Shows the page without scrolling. The relayout that follows finds it centred, so only the tabs
// animate.
void UIDynamicCheckBoxGroup::jumpToIndex(int tab) {
    if (!getTab(tab)) return;
    const int item = getListItemOfTab(tab);
    if (item >= 0) _list->jumpToItem(item, eng::Vec2(0.5f, 0.5f), eng::Vec2(0.5f, 0.5f));
    if (tab != _current) {
        _current = tab;
        _dirty = true;
    }
}

void UIDynamicCheckBoxGroup::setControlUnOpen(int tab) {
    // The failed insertion of an already locked tab ends the call, so locking twice changes
    // nothing.
    if (!getTab(tab) || !_locked.insert(tab).second) return;
    _dirty = true;
    const int item = getListItemOfTab(tab);
    if (item < 0) return;
    // The page is taken out before its holder is removed, so it keeps its running actions and can
    // be shown again after unlocking.
    detachPage(tab);
    _list->removeItem(item);
    refreshFormLvMapInfo();
}

// Unlocks a tab and puts its page back into the list in tab order.
void UIDynamicCheckBoxGroup::removeControlUnOpen(int tab) {
    if (_locked.erase(tab) == 0) return;
    _dirty = true;
    if (!_list || getListItemOfTab(tab) >= 0) return;
    int at = 0;
    // Finds the nearest earlier tab that has an item and inserts after it, or at 0 if there is
    // none. With tabs 1 and 2 locked, unlocking 2 passes over tab 1, finds tab 0 at item 0 and
    // inserts at 1.
    for (int before = tab - 1; before >= 0; --before) {
        if (getListItemOfTab(before) >= 0) {
            at = getListItemOfTab(before) + 1;
            break;
        }
    }
    if (eng::ui::Widget* holder = newPageHolder(tab)) {
        _list->insertCustomItem(holder, at);
        refreshFormLvMapInfo();
    }
}

// Puts a badge on one position of a tab, replacing the one there; the key of tab and position
// allows one badge per place. The badge starts hidden until showNodeTipIcon shows it.
void UIDynamicCheckBoxGroup::setNodeTipIcon(UIBase* icon, int tab, int value, int posType) {
    if (!icon || !getTab(tab) || posType < 0 || posType >= TipPosCount) return;
    const auto key = std::make_pair(tab, posType);
    auto old = _badges.find(key);
    if (old != _badges.end() && old->second.control && old->second.control.get() != icon) {
        old->second.control->removeFromParent();
    }
    // Reuses an existing entry, so an offset set for this place carries over to the replacement
    // badge.
    Badge& badge = _badges[key];
    badge.control = icon;
    icon->setTag(value);
    icon->setVisible(false);
    icon->removeFromParent();
    _tipNodes[static_cast<std::size_t>(tab)]->addChild(icon);
    placeBadges(tab);
}

void UIDynamicCheckBoxGroup::setNodeTipIconPosOffset(int tab, int posType, const eng::Vec2& offset) {
    // An offset can be set only after a badge has been registered at that place; earlier calls are
    // ignored.
    auto found = _badges.find(std::make_pair(tab, posType));
    if (found == _badges.end()) return;
    found->second.offset = offset;
    placeBadges(tab);
}

void UIDynamicCheckBoxGroup::showNodeTipIcon(int tab, int posType, bool show) {
    if (UIBase* icon = getTipIcon(tab, posType)) icon->setVisible(show);
}

UIBase* UIDynamicCheckBoxGroup::getTipIcon(int tab, int posType) const {
    auto found = _badges.find(std::make_pair(tab, posType));
    return found == _badges.end() ? nullptr : found->second.control.get();
}

eng::Node* UIDynamicCheckBoxGroup::getTipNode(int tab) const {
    return getTab(tab) ? _tipNodes[static_cast<std::size_t>(tab)].get() : nullptr;
}

void UIDynamicCheckBoxGroup::placeBadges(int tab) {
    const DynamicControlNode* node = getTab(tab);
    if (!node) return;
    for (auto& [key, badge] : _badges) {
        if (key.first != tab || !badge.control) continue;
        // Depends on the tab's size, so relayout repeats this for every tab when the widths
        // change.
        const eng::Vec2 at = tipPoint(key.second, node->rect.size) + badge.offset;
        badge.control->setPosition(at);
        badge.control->setBasePosition(at);
    }
}

// Picks the tab by its final rectangle, even while the nodes are still sliding. A tap on the
// current tab does nothing.
void UIDynamicCheckBoxGroup::tapAt(const eng::Vec2& world) {
    const eng::Vec2 at = _container->convertToNodeSpace(world);
    for (const auto& tab : _tabs) {
        if (!tab->rect.containsPoint(at)) continue;
        if (isControlUnOpen(tab->index)) {
            // A locked tab is reported but not selected, so the callback also receives locked
            // indices and must tell them apart itself.
            if (_selectCallback) _selectCallback(tab->index);
        } else if (tab->index != _current) {
            // Blocks further taps during the transition; the relayout requested here switches
            // touch on again when its resize ends.
            if (!_keepTouch) setEnableUserTouch(false);
            _current = tab->index;
            _dirty = true;
        }
        return;
    }
}

void UIDynamicCheckBoxGroup::update(float) {
    if (!_dirty) return;
    // Cleared before the relayout, so a change made by the select callback during it is kept for
    // the next update. Several changes before one update cost a single relayout.
    _dirty = false;
    relayout();
}

// The lock wins over selection: a current tab that is locked counts as 2, not 1.
int UIDynamicCheckBoxGroup::stateOf(int tab) const { return isControlUnOpen(tab) ? 2 : tab == _current ? 1 : 0; }

// Recomputes rectangles and the indicator's width at once without moving the tabs; relayout or the
// caller brings the nodes to them.
void UIDynamicCheckBoxGroup::refit() {
    const eng::Size& size = getContentSize();
    _container->setPositionX(-size.width / 2);
    const std::vector<eng::Rect> rects = tabRects(getTabCount(), _current, size.width, size.height, _selectedPercent);
    for (std::size_t i = 0; i < _tabs.size() && i < rects.size(); ++i) _tabs[i]->rect = rects[i];
    if (_indicator && _indicator->getContentSize().width > 0 && getTab(_current)) {
        // A 300 wide current tab and a 150 wide picture give a scale of 2; a picture without width
        // is skipped to avoid dividing by zero.
        _indicator->setScaleX(getTab(_current)->rect.size.width / _indicator->getContentSize().width);
    }
}

// Brings every tab to its state and starts the transitions, then scrolls the list and reports the
// current tab.
void UIDynamicCheckBoxGroup::relayout() {
    // Holds the bar until the end, since the select callback may release it while members are
    // still needed below.
    eng::RefPtr<UIBase> keep(this);
    ++_relayouts;
    refit();
    eng::WeakRef<UIBase> self = getSelfWatcher();
    // With equal normal and selected offsets and no duration, the animations are placed directly
    // instead of through an action.
    const bool animateOffsets = !(_offsets[1] == _offsets[0]) || _moveDuration > 0;
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        DynamicControlNode* tab = _tabs[i].get();
        const int index = tab->index;
        const eng::Rect& rect = tab->rect;
        const int state = stateOf(index);
        if (!tab->background || tab->background->getParent() == nullptr) {
            tab->background = _pictures[state].empty() ? nullptr : eng::Sprite::create(_pictures[state]);
            if (tab->background) tab->addChild(tab->background.get(), -1);
        } else if (!_pictures[state].empty()) {
            // A state without a picture keeps the texture of the state before it.
            tab->background->setTexture(_pictures[state]);
        }
        eng::FiniteTimeAction* resize = nullptr;
        if (tab->background && tab->background->getContentSize().width > 0) {
            tab->backgroundScale[state] = rect.size.width / tab->background->getContentSize().width;
            resize = eng::ScaleTo::create(_duration, tab->backgroundScale[state], 1.0f);
        } else {
            // Without a background there is nothing to scale, but a delay of equal length still
            // carries the callback that restores touch.
            resize = eng::DelayTime::create(_duration);
        }
        // One tab is enough to restore touch. If another relayout stops this action early, its
        // replacement carries the same callback.
        if (i == 0 && !_keepTouch) {
            resize = eng::Sequence::create(resize, eng::CallFunc::create([self]() {
                if (UIBase* bar = self.get()) bar->setEnableUserTouch(true);
            }), nullptr);
        }
        eng::Node* target = tab->background ? static_cast<eng::Node*>(tab->background.get()) : tab;
        target->stopActionByTag(kScaleActionTag);
        if (eng::Action* eased = createUIEaseAction(_ease, resize)) {
            eased->setTag(kScaleActionTag);
            target->runAction(eased);
        }
        const eng::Vec2 at(rect.midX(), 0);
        const eng::Vec2 tipAt = at + eng::Vec2(index == _current ? tipNodeOffsetXInSelect : 0, 0);
        for (eng::Node* node : {static_cast<eng::Node*>(tab), _tipNodes[i].get()}) {
            node->stopActionByTag(kMoveActionTag);
            if (eng::Action* move = createUIEaseAction(_ease, eng::MoveTo::create(_duration, node == tab ? at : tipAt))) {
                move->setTag(kMoveActionTag);
                node->runAction(move);
            }
        }
        placeBadges(index);

        // With base action 10, the selected tab 1 reads entry 1 * 3 + 1 = 4 and plays 10 plus that
        // number.
        const int action = _baseAction + _actions[i * 3 + static_cast<std::size_t>(state == 2 ? 2 : state)];
        // An unchanged action is not set again, so it goes on playing undisturbed through a
        // relayout.
        if (action != tab->animationAction) {
            tab->animationAction = action;
            if (tab->animation && tab->animation->getPlayer()) tab->animation->getPlayer()->setActionID(action);
        }
        if (tab->label) {
            // Mode 0 shows labels in every state, 2 on the selected tab, 3 on the normal and
            // locked ones; other values hide them.
            const bool shown = _labelVisibility == 0 || (_labelVisibility == 2 && state == 1) ||
                               (_labelVisibility == 3 && state != 1);
            tab->label->setVisible(shown);
        }
        tab->animationOffset = _offsets[state];
        if (tab->animation) {
            tab->animation->stopActionByTag(kAnimationMoveTag);
            if (animateOffsets) {
                if (eng::Action* move =
                        createUIEaseAction(_moveEase, eng::MoveTo::create(_moveDuration, tab->animationOffset))) {
                    move->setTag(kAnimationMoveTag);
                    tab->animation->runAction(move);
                }
            } else {
                tab->animation->setPosition(tab->animationOffset);
            }
        }
    }
    DynamicControlNode* current = getTab(_current);
    if (!current) return;
    // Passes -1 when the current tab has no list item, which the callee ignores.
    if (_list) setCurrentListViewIndex(getListItemOfTab(_current));
    if (_selectActionId >= 0) VelaActionDataManager::getInstance()->runActionByNode(this, _selectActionId);
    // Runs on every relayout, including the first and those after a lock, unlock or forced
    // selection, so the index may be the same as last time.
    if (_selectCallback) _selectCallback(_current);
    if (_indicator) {
        _indicator->stopActionByTag(kIndicatorMoveTag);
        const eng::Vec2 to(current->rect.midX(), -getContentSize().height / 2);
        if (eng::Action* move = createUIEaseAction(_indicatorEase, eng::MoveTo::create(_duration, to))) {
            move->setTag(kIndicatorMoveTag);
            _indicator->runAction(move);
        }
    }
}

// Slides the indicator towards the neighbouring tab in step with the list, in proportion to how
// far the current page has moved.
void UIDynamicCheckBoxGroup::moveIndicatorWithList() {
    DynamicControlNode* current = getTab(_current);
    const int item = getListItemOfTab(_current);
    if (!_indicator || !current || item < 0 || _list->getItemCount() < 2 || designItemWidth <= 0) return;
    // A move started by relayout has priority; setting the position here as well would make the
    // two compete.
    if (_indicator->getActionByTag(kIndicatorMoveTag)) return;
    eng::ui::Widget* page = _list->getItem(item);
    if (!page) return;
    // How far the current page has left its centred place, in pages.
    const float shown = -_list->getInnerContainerPosition().x + _list->getContentSize().width / 2;
    // For 960 wide pages and list, a container at -1200 shows 1680 at its middle; page 1 has its
    // middle at 1440, so the result is 240 / 960 = 0.25, a quarter of the way to the next tab.
    const float moved = (shown - (page->getPositionX() + page->getContentSize().width / 2)) / designItemWidth;
    // The neighbour is taken from the list, so locked tabs between two pages are passed over. At
    // either end there is none and the indicator stays on its tab.
    const int neighbour = getTabOfListItem(item + (moved > 0 ? 1 : -1));
    float x = current->rect.midX();
    if (DynamicControlNode* next = getTab(neighbour)) {
        x += (next->rect.midX() - x) * std::min(1.0f, std::fabs(moved));
    }
    _indicator->setPositionX(x);
}

void UIDynamicCheckBoxGroup::onChildCreateComplete() {
    UIBase::onChildCreateComplete();
    // Forced because the current tab has not changed, yet its page must be scrolled to and the bar
    // laid out.
    if (_list) setCurrentLayerByIndex(_current, true);
}

// Applies the form's screen fit: 2 and 3 scale the bar, 1 keeps its size and lays it out again,
// and other values change nothing.
void UIDynamicCheckBoxGroup::onFormReadyLogic() {
    UIBase::onFormReadyLogic();
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const int fit = layout.getBlockDataByType(getFormName(), getElementName(), FormDataScreenFit);
    if (fit < 1 || fit > 3) return;
    if (fit >= 2) {
        const UIManager* manager = UIManager::getInstance();
        const eng::Rect& r = getLayoutRect();
        // Scales the layout's own size, not the present one, so a repeated call does not multiply
        // the factors.
        setContentSize(eng::Size(r.size.width * manager->getScreenScaleX(), r.size.height * manager->getScreenScaleY()));
    }
    refit();
    _dirty = !_tabs.empty();
}

// Drops the skip entries kept under the page names, so they do not outlast the bar's stay in the
// scene.
void UIDynamicCheckBoxGroup::onExit() {
    UIManager* manager = UIManager::getInstance();
    for (const std::string& name : _pageNames) {
        if (!name.empty()) manager->unRegisterSkipEnterActionElement(name, name);
    }
    UIBase::onExit();
}

} // namespace qk
