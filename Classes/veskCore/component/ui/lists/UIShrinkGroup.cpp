/*
 * Folds named child controls into one point and spreads them out again, following a checkbox and,
 * optionally, a system variable that unlocks them one by one. initWith reads the settings and
 * queues delayInitBy, which finds the controls and hooks the checkbox; update does nothing until
 * that has run. After that, checkbox changes go through doChildShrinkLogic and variable changes
 * through update, both relying on the same unfolded flag, fold point and button list.
 */
#include "veskCore/component/ui/lists/UIShrinkGroup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace qk {

namespace {

// Shared by the button moves and the checkbox's touch hold, so a new one replaces the one still
// running on that node and other actions are left alone.
constexpr int kMoveTag = 7101;

// "name,required,order"; false when the triple is malformed.
bool readTriple(const std::string& text, std::string& name, int& required, int& order) {
    // "shop,5,2" gives name shop, required 5 and order 2. An empty name or fewer than two commas
    // fails.
    const std::size_t a = text.find(',');
    const std::size_t b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos || a == 0) return false;
    name = text.substr(0, a);
    char* end = nullptr;
    const long r = std::strtol(text.c_str() + a + 1, &end, 10);
    // The number has to end exactly at the second comma, so "shop,5x,2" is rejected; the order
    // must likewise reach the end of the text.
    if (end != text.c_str() + b) return false;
    const long o = std::strtol(text.c_str() + b + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + b + 1) return false;
    required = static_cast<int>(std::clamp<long>(r, INT_MIN, INT_MAX));
    order = static_cast<int>(std::clamp<long>(o, INT_MIN, INT_MAX));
    return true;
}

void moveTo(eng::Node* node, const eng::Vec2& to, float seconds, bool bounce, bool hideAtEnd) {
    node->stopActionByTag(kMoveTag);
    eng::ActionInterval* move = eng::MoveTo::create(seconds, to);
    eng::ActionInterval* eased = bounce ? static_cast<eng::ActionInterval*>(eng::EaseBounceOut::create(move))
                                        : static_cast<eng::ActionInterval*>(eng::EaseSineOut::create(move));
    eng::Action* action = hideAtEnd ? static_cast<eng::Action*>(eng::Sequence::create(eased, eng::Hide::create()))
                                    : static_cast<eng::Action*>(eased);
    // The tag sits on the outermost action, so stopping it also cancels a pending hide. Otherwise
    // a button unfolded again in the middle of folding could still vanish.
    action->setTag(kMoveTag);
    node->runAction(action);
}

} // namespace

bool UIShrinkGroup::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    setAnchorType(AnchorCenter);
    setContentSize(getLayoutRect().size);
    const std::string checkBox = layout.getString(data, 2);
    const std::string buttons = layout.getString(data, 3);
    // A negative index means no variable, which leaves every button unlocked.
    _variable = layout.getInt(data, 4, -1);
    _duration = std::max(0.0f, layout.getFloat(data, 5));
    _anchorName = layout.getString(data, 6);
    eng::WeakRef<UIBase> self = getSelfWatcher();
    // Setup needs the parent and the named controls, so it is queued instead of run here. The weak
    // reference turns it into a no-op if the group is gone by then.
    eng::Director::instance()->getScheduler()->performInMainThread([self, checkBox, buttons]() {
        if (auto* group = dynamic_cast<UIShrinkGroup*>(self.get())) group->delayInitBy(checkBox, buttons);
    });
    scheduleUpdate();
    return true;
}

void UIShrinkGroup::delayInitBy(const std::string& checkBoxName, const std::string& buttons) {
    if (_setUp) return;
    _buttons.clear();
    for (const std::string& triple : splitNames(buttons)) {
        // Only accepted buttons count towards the limit; malformed triples and unknown names are
        // skipped.
        if (_buttons.size() >= static_cast<std::size_t>(kMaxButtons)) break;
        Button button;
        std::string name;
        if (!readTriple(triple, name, button.required, button.order)) continue;
        button.control = getChildByName<UIBase>(name);
        if (!button.control) continue;
        // The position found here is the unfolded place that later moves return to, so it must be
        // read before anything moves the control.
        button.position = button.control->getPosition();
        button.control->setVisible(false);
        _buttons.push_back(button);
    }
    // Buttons with equal order keep their sequence from the text.
    std::stable_sort(_buttons.begin(), _buttons.end(),
                     [](const Button& a, const Button& b) { return a.order < b.order; });
    if (UIBase* anchor = getChildByName<UIBase>(_anchorName)) _foldPoint = anchor->getPosition();
    auto* parent = dynamic_cast<UIBase*>(getParent());
    UIBase* box = parent ? parent->findChildByName(getFormName(), checkBoxName) : nullptr;
    if (auto* checkable = dynamic_cast<UICheckable*>(box)) {
        _unfolded = checkable->isChecked();
        eng::WeakRef<UIBase> self = getSelfWatcher();
        // The new state is read from the checkbox itself, not from the delegate's arguments.
        checkable->checkChangeDelegate += [self, box](UIBase*, bool) {
            auto* group = dynamic_cast<UIShrinkGroup*>(self.get());
            auto* state = dynamic_cast<UICheckable*>(box);
            if (!group || !state) return;
            // The box takes no taps while its group moves.
            box->stopActionByTag(kMoveTag);
            // Touch comes back after the same duration the buttons take to move. A further change
            // replaces this hold and starts the wait afresh.
            eng::Action* hold = eng::Sequence::create(
                eng::CallFunc::create([box]() { box->setEnableUserTouch(false); }),
                eng::DelayTime::create(group->_duration),
                eng::CallFunc::create([box]() { box->setEnableUserTouch(true); }));
            hold->setTag(kMoveTag);
            box->runAction(hold);
            group->doChildShrinkLogic(state->isChecked(), false);
        };
    }
    _setUp = true;
    // With a variable set, the first display is left to update, which has to read the value first.
    if (_variable < 0 && _unfolded) firstShowChild();
}

bool UIShrinkGroup::unlocked(const Button& button) const {
    // The requirement is inclusive: a button requiring 5 opens at 5. The variable isn't read when
    // its index is negative.
    return _variable < 0 || button.required <= variableValue();
}

int UIShrinkGroup::variableValue() const {
    return EditorDataManager::getInstance()->getSystemVariateValue(_variable);
}

void UIShrinkGroup::doChildShrinkLogic(bool unfold, bool instant) {
    _unfolded = unfold;
    for (const Button& b : _buttons) {
        UIBase* c = b.control.get();
        if (!unlocked(b)) {
            c->setVisible(false);
            continue;
        }
        // A move still running would go on changing the position set below.
        c->stopActionByTag(kMoveTag);
        if (instant || _duration <= 0) {
            c->setPosition(unfold ? b.position : _foldPoint);
            c->setVisible(unfold);
        } else if (unfold) {
            // Unfolding restarts from the fold point, even if the button was only partly folded.
            c->setPosition(_foldPoint);
            c->setVisible(true);
            moveTo(c, b.position, _duration, false, false);
        } else {
            // Folding starts from wherever the button is now, and it stays visible until the move
            // ends.
            moveTo(c, _foldPoint, _duration, false, true);
        }
    }
}

void UIShrinkGroup::firstShowChild() {
    for (const Button& b : _buttons) {
        const bool show = _unfolded && unlocked(b);
        b.control->setVisible(show);
        if (show) b.control->setPosition(b.position);
    }
}

// Newly unlocked buttons slide out from the fold point, while those already visible get a bouncing
// move to their own place. While folded nothing moves; doChildShrinkLogic checks the locks again
// at the next unfolding.
void UIShrinkGroup::showChildInUpdate() {
    if (!_unfolded) return;
    for (const Button& b : _buttons) {
        if (!unlocked(b)) continue;
        UIBase* c = b.control.get();
        if (!c->isVisible()) {
            c->setPosition(_foldPoint);
            c->setVisible(true);
            moveTo(c, b.position, _duration, false, false);
        } else {
            moveTo(c, b.position, _duration, true, false);
        }
    }
}

void UIShrinkGroup::removeSpecifyChildByName(const std::string& element) {
    eng::WeakRef<UIBase> self = getSelfWatcher();
    // Erasing is queued, so a caller that is looping over the buttons keeps its iterators valid.
    // Only the list entry goes; the control isn't detached from its parent here.
    eng::Director::instance()->getScheduler()->performInMainThread([self, element]() {
        auto* group = dynamic_cast<UIShrinkGroup*>(self.get());
        if (!group) return;
        auto& buttons = group->_buttons;
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [&element](const Button& b) { return b.control->getElementName() == element; }),
                      buttons.end());
    });
}

void UIShrinkGroup::update(float) {
    if (!_setUp || _variable < 0) return;
    const int value = variableValue();
    if (_seenValue && value == _lastValue) return;
    _lastValue = value;
    // The first reading places buttons without animation, whatever the value; the flag is needed
    // because that reading could equal the initial _lastValue. If 3 is read first and 5 later, 3
    // goes to firstShowChild and 5 to showChildInUpdate.
    if (!_seenValue) {
        _seenValue = true;
        firstShowChild();
    } else {
        showChildInUpdate();
    }
}

} // namespace qk
