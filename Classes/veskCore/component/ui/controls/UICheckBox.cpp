/*
 * Implements a progress bar, a check box and two groups that make check boxes exclusive, the
 * second of which also shows one page per box. A tap changes a box, the box calls its
 * checkChangeDelegate, and the group that subscribed in bindBoxes answers in onBoxChanged. Groups
 * then set boxes through the silent setter, so their own changes do not come back to them as new
 * events. Boxes and pages are matched by position in their name lists, so the order of both lists
 * matters.
 */
#include "veskCore/component/ui/controls/UICheckBox.h"

#include <algorithm>

#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Scheduler.h"
#include "eng/Touch.h"
#include "eng/ui/LoadingBar.h"
#include "veskCore/component/ui/UIManager.h"

namespace qk {

namespace {

// Names after the 64th are dropped.
constexpr std::size_t kMaxNames = 64;

} // namespace

// Empty parts are kept so that later names hold their positions: "a||b" gives "a", "" and "b". The
// word "empty" stands for no names at all, the same as an empty text.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> names;
    if (text.empty() || text == "empty") return names;
    std::size_t start = 0;
    while (names.size() < kMaxNames) {
        const std::size_t bar = text.find('|', start);
        names.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return names;
}

// --- UIProgressBar -----------------------------------------------------------

bool UIProgressBar::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::string picture = layout.getString(data, 3);
    if (!picture.empty()) _bar = eng::ui::LoadingBar::create(picture);
    if (_bar) {
        _bar->setScale9Enabled(true);
        _bar->setContentSize(getContentSize());
        addChild(_bar.get());
    }
    setPercent(static_cast<float>(layout.getInt(data, 4)), true);
    return true;
}

void UIProgressBar::setPercent(float percent, bool) {
    // The value is stored even when there is no bar picture.
    _percent = std::clamp(percent, 0.0f, 100.0f);
    if (_bar) _bar->setPercent(_percent);
}

void UIProgressBar::setPercent(float value, float maximum, bool immediate) {
    // 30 of 40 gives 75, and 50 of 40 gives 125, which the other overload limits to 100. A maximum
    // of zero or less gives 0 instead of a division by zero.
    setPercent(maximum > 0 ? value * 100 / maximum : 0.0f, immediate);
}

// --- UICheckBox --------------------------------------------------------------

bool UICheckBox::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIAniBox::initWith(form, element, commonValues(data))) return false;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
        // The result is remembered for the end of the touch, which acts only on a press that began
        // on this box.
        _touched = isVisible() && getEnableUserTouch() && getTouchRectInWorldTransform().containsPoint(t->getLocation());
        return _touched;
    };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        if (!_touched) return;
        _touched = false;
        if (!getTouchRectInWorldTransform().containsPoint(t->getLocation())) return;
        // A checked radio box cannot be tapped off; it is unchecked by its group when another box
        // is chosen.
        if (!_radio || !_checked) setChecked(!_checked, true, false);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
    // Holds the opposite of the wanted state on purpose. The one-argument setChecked ignores a
    // state that is already set, so without this the first animation would not start.
    _checked = !UIManager::getInstance()->getLayoutData().getInt(data, 3);
    setChecked(!_checked);
    return true;
}

// Does not compare with the old state, so the animation is set and the delegate called even if
// nothing changed; the shorter overloads do that check. The new state is stored before the
// delegate runs, so subscribers read the current value.
void UICheckBox::setChecked(bool checked, bool byUser, bool silent) {
    eng::RefPtr<UIBase> keep(this);
    _checked = checked;
    setAnimationIDByEditorAniID(checked ? EditorAniSecond : EditorAniMain, AniPlayStateLoop);
    if (!silent) checkChangeDelegate(this, byUser);
}

void UICheckBox::setChecked(bool checked) {
    if (checked != _checked) setChecked(checked, false, false);
}

void UICheckBox::setCheckedWithoutChangeCallFunc(bool checked) {
    if (checked != _checked) setChecked(checked, false, true);
}

// --- UICheckBoxGroup ---------------------------------------------------------

bool UICheckBoxGroup::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIAniBox::initWith(form, element, commonValues(data))) return false;
    _names = splitNames(UIManager::getInstance()->getLayoutData().getString(data, 3));
    // The children do not exist yet, so binding waits for a later turn. The group may be gone by
    // then, hence the weak reference.
    eng::WeakRef<UIBase> self = getSelfWatcher();
    eng::Director::instance()->getScheduler()->performInMainThread([self]() {
        if (auto* group = dynamic_cast<UICheckBoxGroup*>(self.get())) group->bindBoxes();
    });
    return true;
}

UICheckable* UICheckBoxGroup::bindable(UIBase* element) const { return dynamic_cast<UICheckable*>(element); }

// Gives null for a position out of range, for a name with no child and for a child that is not
// checkable, so callers must test the result.
UICheckable* UICheckBoxGroup::getBox(std::size_t position) {
    if (position >= _names.size()) return nullptr;
    return bindable(getChildByName(_names[position]));
}

void UICheckBoxGroup::bindBoxes() {
    for (std::size_t i = 0; i < _names.size(); ++i) {
        UICheckable* box = getBox(i);
        if (!box) continue;
        box->setRadioMode(true);
        eng::WeakRef<UIBase> self = getSelfWatcher();
        box->checkChangeDelegate += [self](UIBase* changed, bool byUser) {
            if (auto* group = dynamic_cast<UICheckBoxGroup*>(self.get())) group->onBoxChanged(changed, byUser);
        };
    }
}

void UICheckBoxGroup::onBoxChanged(UIBase* changed, bool) {
    for (std::size_t i = 0; i < _names.size(); ++i) {
        UICheckable* box = getBox(i);
        if (!box) continue;
        // UICheckable is a separate base from UIBase, so the box is cast back before the pointers
        // are compared. The box that reported ends up checked and the others unchecked.
        box->setCheckedWithoutChangeCallFunc(dynamic_cast<UIBase*>(box) == changed);
    }
}

// --- UIMultiLayerCheckBoxGroup -----------------------------------------------

bool UIMultiLayerCheckBoxGroup::initWith(const std::string& form, const std::string& element,
                                         const UISourceControlData& data) {
    // Binds its boxes when its children are complete, not on the next turn as the plain group does.
    if (!UIAniBox::initWith(form, element, commonValues(data))) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    std::vector<std::string> boxes = splitNames(layout.getString(data, 3));
    _pageNames = splitNames(layout.getString(data, 4));
    // A page without a box could not be selected, so extra pages are cut: 2 boxes and 3 pages
    // leave 2 pages. Extra boxes are kept but select nothing.
    _pageNames.resize(std::min(_pageNames.size(), boxes.size()));
    // One slot for each page name, filled by showLayer when the page is first needed.
    _pages.resize(_pageNames.size());
    _removeOld = layout.getInt(data, 5) != 0;
    _pageZOrder = layout.getInt(data, 6);
    setBoxNames(std::move(boxes));
    return true;
}

void UIMultiLayerCheckBoxGroup::onChildCreateComplete() {
    UICheckBoxGroup::onChildCreateComplete();
    bindBoxes();
    // Opens the page of the first box that is already checked, or page 0 if none is.
    int first = 0;
    for (std::size_t i = 0; i < _pageNames.size(); ++i) {
        UICheckable* box = getBox(i);
        if (box && box->isChecked()) {
            first = static_cast<int>(i);
            break;
        }
    }
    setCurrentLayer(first);
}

// Unlike the plain group, it ignores a box that reports being unchecked and leaves the other boxes
// to showLayer, which moves the mark from the old box to the new one.
void UIMultiLayerCheckBoxGroup::onBoxChanged(UIBase* box, bool) {
    auto* checkable = dynamic_cast<UICheckable*>(box);
    if (checkable && checkable->isChecked()) setCurrentLayerByCheckBoxName(box->getElementName());
}

UIBase* UIMultiLayerCheckBoxGroup::getLayer(int index) const {
    if (index < 0 || index >= static_cast<int>(_pages.size())) return nullptr;
    return _pages[static_cast<std::size_t>(index)].get();
}

void UIMultiLayerCheckBoxGroup::setCurrentLayer(int index) {
    if (index < 0 || index >= static_cast<int>(_pageNames.size())) return;
    showLayer(index);
}

void UIMultiLayerCheckBoxGroup::setCurrentLayerByCheckBoxName(const std::string& name) {
    const std::vector<std::string>& boxes = getBoxNames();
    const auto at = std::find(boxes.begin(), boxes.end(), name);
    if (at == boxes.end()) return;
    const auto index = static_cast<std::size_t>(at - boxes.begin());
    if (index < _pageNames.size()) showLayer(static_cast<int>(index));
}

// Swaps pages in a fixed order: the old page leaves, the manager's skip list is updated, the new
// page is built if its slot is empty and enters, and the boxes follow. _current changes last
// because the earlier steps use it to find the old page and box. Callers check the index range.
void UIMultiLayerCheckBoxGroup::showLayer(int index) {
    if (index == _current) return;
    eng::RefPtr<UIBase> keep(this);
    UIManager* manager = UIManager::getInstance();
    const auto next = static_cast<std::size_t>(index);
    if (UIBase* old = getLayer(_current)) {
        if (_removeOld) {
            // Inside a tap: the page leaves on the next turn, and is built again when it is selected again.
            eng::WeakRef<UIBase> page(old);
            _pages[static_cast<std::size_t>(_current)] = nullptr;
            eng::Director::instance()->getScheduler()->performInMainThread([page]() {
                if (UIBase* p = page.get()) p->removeFromParent();
            });
        } else {
            // Puts the outgoing page just under the incoming one while both are visible. With a
            // page order of 10 and a layout order of 2, the old page gets 11 and the new one 12.
            old->setLocalZOrder(_pageZOrder + getLayoutZOrder() - 1);
            old->runOutAction();
        }
    }
    registerHiddenPages(next);
    if (!_pages[next]) {
        if (UIBase* page = manager->createFormByName(_pageNames[next], false)) {
            _pages[next] = page;
            addElement(page);
            // A new page is laid out for the group's base position. If the group has since moved
            // from (100, 50) to (120, 50), the page's base position is shifted by (20, 0) as well.
            const eng::Vec2 moved = getPosition() - getBasePosition();
            page->setBasePosition(page->getBasePosition() + moved);
        }
    }
    if (UIBase* page = _pages[next].get()) {
        page->setLocalZOrder(_pageZOrder + getLayoutZOrder());
        page->runEnterAction();
    }
    // Both boxes are set silently; a normal change would call onBoxChanged and enter showLayer
    // again before _current is updated.
    if (UICheckable* oldBox = _current >= 0 ? getBox(static_cast<std::size_t>(_current)) : nullptr) {
        oldBox->setCheckedWithoutChangeCallFunc(false);
    }
    if (UICheckable* newBox = getBox(next)) newBox->setCheckedWithoutChangeCallFunc(true);
    _current = index;
}

void UIMultiLayerCheckBoxGroup::registerHiddenPages(std::size_t current) {
    UIManager* manager = UIManager::getInstance();
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        // Only pages already built are registered. With A and B built, C not, and B current, A is
        // registered, B is taken off the list and C is left alone.
        if (i != current && _pages[i]) manager->registerSkipEnterActionElement(_pageNames[i], _pageNames[i]);
    }
    if (current < _pageNames.size()) manager->unRegisterSkipEnterActionElement(_pageNames[current], _pageNames[current]);
}

void UIMultiLayerCheckBoxGroup::runEnterAction() {
    // Brings the skip list up to date before the base class starts the action.
    if (_current >= 0) registerHiddenPages(static_cast<std::size_t>(_current));
    UICheckBoxGroup::runEnterAction();
}

void UIMultiLayerCheckBoxGroup::runOutAction() {
    if (_current >= 0) registerHiddenPages(static_cast<std::size_t>(_current));
    UICheckBoxGroup::runOutAction();
}

void UIMultiLayerCheckBoxGroup::onExit() {
    UIManager* manager = UIManager::getInstance();
    // The list is kept by the shared manager under page names, so entries left behind would
    // outlive this group. Names that were not registered are passed too.
    for (const std::string& name : _pageNames) manager->unRegisterSkipEnterActionElement(name, name);
    UICheckBoxGroup::onExit();
}

} // namespace qk
