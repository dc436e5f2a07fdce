/*
 * Builds a check box or radio button from layout data, with looping animations for its off, on and
 * disabled looks. A tap runs from touchBegan to touchEnded and ends in the setChecked with three
 * arguments, which the other setters use too. That method stores the state, shows the matching
 * animation, reports the change and runs an optional action. While the action runs, _busy turns
 * touches away, and a box that is not selectable ignores both touches and state changes.
 */
#include "game/uiform/Control/LocalCheckBox.h"

#include <cmath>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Scheduler.h"
#include "eng/Touch.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace vesk {

bool LocalCheckBox::initWith(const std::string& form, const std::string& element,
                             const qk::UISourceControlData& data) {
    // The base goes first, since the rest relies on its set-up; if it fails, no animation or
    // listener is made.
    if (!qk::UIBase::initWith(form, element, data)) return false;
    const qk::UILayoutData& layout = qk::UIManager::getInstance()->getLayoutData();
    const bool localize = layout.getInt(data, 8) == 1;
    const int slots[3][3] = {{qk::FormDataAniId, qk::FormDataAniAction, qk::FormDataAniPlayMode},
                             {qk::FormDataAni2Id, qk::FormDataAni2Action, qk::FormDataAni2PlayMode},
                             {qk::FormDataAni3Id, qk::FormDataAni3Action, qk::FormDataAni3PlayMode}};
    for (int i = 0; i < 3; ++i) {
        const int id = layout.getBlockDataByType(form, element, slots[i][0]);
        // A look with no id in the layout leaves its slot null, which is why the other methods
        // test each slot before use.
        if (id < 0) continue;
        int mode = layout.getBlockDataByType(form, element, slots[i][2]);
        if (mode < 0) mode = 0;
        qk::AniPlayer* player = qk::AniPlayer::create(layout.getAniFileNameByUIAniID(id),
                                                      layout.getBlockDataByType(form, element, slots[i][1]), 0, true,
                                                      qk::AniPlayStateLoop, mode);
        if (!player) continue;
        if (localize) {
            player->setCheckI18nFunc(
                [](const std::string& text) { return qk::MultiLanguageManager::getInstance()->getString(text); });
        }
        _animations[i] = player;
        addChild(player, i);
    }
    // applyDisplayMode handles only the off and on looks, so the disabled one has to be hidden
    // here.
    if (_animations[SlotDisabled]) _animations[SlotDisabled]->setVisible(false);
    _checkedActionId = layout.getInt(data, 4, -1);
    _uncheckedActionId = layout.getInt(data, 5, -1);
    setEnableUserTouch(layout.getInt(data, 6, 1) == 1);
    _displayMode = layout.getInt(data, 7);
    // Sets the type it already has, just to centre the animations that were added above.
    setAnchorType(getAnchorType());
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return touchBegan(t); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { touchEnded(t); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
    // Comes last because it uses the animations, action ids and display mode read above. The
    // one-argument setter would return early when the state equals _checked and leave the looks
    // unset.
    setChecked(layout.getInt(data, 3) == 1, false, false);
    return true;
}

qk::AniPlayer* LocalCheckBox::getAnimation(int slot) const {
    return slot >= 0 && slot < 3 ? _animations[slot].get() : nullptr;
}

// In mode 1 the off look stays visible and the on look is added when checked. In mode 0 they
// replace each other. Any other mode leaves visibility alone.
void LocalCheckBox::applyDisplayMode() {
    qk::AniPlayer* off = _animations[SlotOff].get();
    qk::AniPlayer* on = _animations[SlotOn].get();
    if (_displayMode == 1) {
        if (off) off->setVisible(true);
        if (on) on->setVisible(_checked);
    } else if (_displayMode == 0) {
        if (off) off->setVisible(!_checked);
        if (on) on->setVisible(_checked);
    }
}

void LocalCheckBox::setChecked(bool checked, bool byUser, bool silent) {
    if (!_selectable) return;
    // The change delegate may drop the last outside reference to the box; this one keeps it alive
    // for the action code below.
    eng::RefPtr<qk::UIBase> keep(this);
    _checked = checked;
    applyDisplayMode();
    if (!silent) checkChangeDelegate(this, byUser);
    const int action = checked ? _checkedActionId : _uncheckedActionId;
    if (action == -1) return;
    qk::VelaActionDataManager* actions = qk::VelaActionDataManager::getInstance();
    // Only a finite action can be part of a sequence; for another kind the state has changed but
    // nothing is played.
    auto* run = dynamic_cast<eng::FiniteTimeAction*>(actions->getGameActionBy(action));
    if (!run) return;
    actions->setInitDataTo(this, action);
    eng::WeakRef<qk::UIBase> self = getSelfWatcher();
    // The callbacks live inside the action and hold the box weakly, so they neither keep it alive
    // nor touch it once it is gone.
    auto busy = [self](bool on) {
        return eng::CallFunc::create([self, on]() {
            if (auto* box = dynamic_cast<LocalCheckBox*>(self.get())) box->_busy = on;
        });
    };
    // Set at once because the sequence's first callback runs only when the action starts to play,
    // and a touch could arrive before that.
    _busy = true;
    runAction(eng::Sequence::create(busy(true), run, busy(false), nullptr));
}

void LocalCheckBox::setChecked(bool checked) {
    if (checked != _checked) setChecked(checked, false, false);
}

// Silent leaves out only the report to the delegate; the action for the new state still runs.
void LocalCheckBox::setCheckedWithoutChangeCallFunc(bool checked) {
    if (checked != _checked) setChecked(checked, false, true);
}

// Goes through even when the state is unchanged, so the report and the action are repeated.
void LocalCheckBox::setCheckedForce(bool checked) { setChecked(checked, false, false); }

void LocalCheckBox::setAnimationID(const qk::AnimationID& id, int slot) {
    // The disabled look cannot be replaced here.
    if (slot != SlotOff && slot != SlotOn) return;
    eng::WeakRef<eng::Node> old(_animations[slot].get());
    qk::AniPlayer* player = qk::AniPlayer::create(id);
    _animations[slot] = player;
    if (player) addChild(player, slot);
    // The old player stays a child until the queued call removes it. It is held weakly in case it
    // has gone by then.
    eng::Director::instance()->getScheduler()->performInMainThread([old]() {
        if (eng::Node* n = old.get()) n->removeFromParent();
    });
    // The new player has neither position nor visibility yet; these two calls give it the slot's.
    setAnchorType(getAnchorType());
    applyDisplayMode();
}

void LocalCheckBox::setSelect(bool selectable) {
    _selectable = selectable;
    for (int i = 0; i < 3; ++i) {
        if (_animations[i]) _animations[i]->setVisible(i == SlotDisabled);
    }
}

void LocalCheckBox::setAnchorType(int type) {
    // The centre is read after the base has applied the type, so the animations follow the
    // resulting touch area. Call this again whenever an animation is replaced.
    qk::UIBase::setAnchorType(type);
    const eng::Rect& touch = getTouchRect();
    const eng::Vec2 centre(touch.midX(), touch.midY());
    for (const auto& animation : _animations) {
        if (animation) animation->setPosition(centre);
    }
}

void LocalCheckBox::setPosition(const eng::Vec2& position) {
    qk::UIBase::setPosition(position);
    setBasePosition(position);
}

bool LocalCheckBox::touchBegan(eng::Touch* touch) {
    // Only the touch with id 0 counts, so a second finger cannot toggle the box.
    if (!qk::isShownUpward(this) || touch->getId() != 0) return false;
    // No press is taken while the box is playing its enter or out action.
    if (getActionByTag(kEnterActionTag) || getActionByTag(kOutActionTag)) return false;
    if (!getEnableUserTouch() || _busy || !_selectable) return false;
    if (!getTouchRectInWorldTransform().containsPoint(touch->getLocation())) return false;
    eng::RefPtr<qk::UIBase> keep(this);
    _touched = true;
    // Where the box itself stands at the press; touchEnded uses it to notice scrolling.
    _pressOrigin = convertToWorldSpace(eng::Vec2());
    if (touchEnterCallback()) touchEnterCallback()(this);
    return true;
}

void LocalCheckBox::touchEnded(eng::Touch* touch) {
    eng::RefPtr<qk::UIBase> keep(this);
    const bool touched = _touched;
    _touched = false;
    const eng::Vec2 origin = convertToWorldSpace(eng::Vec2());
    // Measures how far the box moved, not the finger. If its x goes from 100 to 160 during the
    // press, the 60 is compared with kScrollSlop, and reaching it on either axis cancels the tap.
    const bool scrolled = !qk::UIManager::getInstance()->isIgnoreScrollCheck() &&
                          (std::fabs(origin.x - _pressOrigin.x) >= kScrollSlop ||
                           std::fabs(origin.y - _pressOrigin.y) >= kScrollSlop);
    if (scrolled || !getTouchRectInWorldTransform().containsPoint(touch->getLocation())) {
        if (touchCancelCallback()) touchCancelCallback()(this);
        return;
    }
    if (touched && touchEndCallback()) touchEndCallback()(this);
    // A radio button can only be switched on by a tap; tapping a checked one changes nothing, so
    // clearing it is left to code.
    if (_radio) {
        if (!_checked) setChecked(true, true, false);
    } else {
        setChecked(!_checked, true, false);
    }
}

} // namespace vesk
