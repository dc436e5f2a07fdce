/*
 * Turns a touch inside a circle into a stick position, from which direction, strength and angle
 * are worked out on request. The touch handlers only move _stick and run the callbacks; update()
 * then lets the two animations glide after it and counts the frames that time double taps. The
 * four-button variant shares initStick() and the touch handling, but shows four pads instead of a
 * base and a knob. It compares strength and angle with each pad's sector at a fixed interval and
 * switches the pad's animation when the result changes.
 */
#include "veskCore/component/ui/controls/UIJoyStick.h"

#include <algorithm>
#include <cmath>

#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Touch.h"
#include "veskCore/component/ui/UIManager.h"

namespace qk {

namespace {

AniPlayer* playerOf(const std::string& form, const std::string& element, int idValue, int actionValue, int modeValue) {
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    // A negative id means that the layout names no animation; the caller then gets null and adds
    // no child.
    const int id = layout.getBlockDataByType(form, element, idValue);
    if (id < 0) return nullptr;
    const int mode = std::max(0, layout.getBlockDataByType(form, element, modeValue));
    return AniPlayer::create(layout.getAniFileNameByUIAniID(id), layout.getBlockDataByType(form, element, actionValue),
                             0, true, AniPlayStateLoop, mode);
}

} // namespace

bool UIJoyStick::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initStick(form, element, data)) return false;
    _base = playerOf(form, element, FormDataAniId, FormDataAniAction, FormDataAniPlayMode);
    _knob = playerOf(form, element, FormDataAni2Id, FormDataAni2Action, FormDataAni2PlayMode);
    if (_base) addChild(_base.get(), 0);
    if (_knob) addChild(_knob.get(), 1);
    return true;
}

bool UIJoyStick::initStick(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    setAnchorType(AnchorCenter);
    setContentSize(getLayoutRect().size);
    // The radius is both the touch area and the limit of the stick's travel, and getStrength()
    // divides by its square.
    _radius = std::max(0.0f, getLayoutRect().size.width / 2);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return touchBegan(t); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { touchMoved(t); };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) { touchEnded(); };
    // A cancelled touch ends the drag like a lifted finger; otherwise the stick would stay pressed
    // and off centre.
    listener->onTouchCancelled = [this](eng::Touch*, eng::Event*) { touchEnded(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
    scheduleUpdate();
    return true;
}

bool UIJoyStick::touchBegan(eng::Touch* touch) {
    // _active is checked only when a touch begins, so InActive() refuses new touches but lets a
    // running drag go on.
    if (!_active || !isVisible()) return false;
    const eng::Vec2 at = convertToNodeSpace(touch->getLocation());
    if (at.lengthSquared() > _radius * _radius) return false;
    // The callbacks run foreign code that may release this control, so a reference is held until
    // the members are no longer used.
    eng::RefPtr<UIBase> keep(this);
    if (touchDoubleCallback()) {
        // The latch makes the tap after a double tap count as a fresh first one. With taps at
        // frames 100, 115 and 125, the second fires the callback (15 < 20), the third only clears
        // the latch, and a fourth at 135 fires again.
        if (_doubleLatch) {
            _doubleLatch = false;
        } else if (_frame - _lastTap < kDoubleTapFrames) {
            _doubleLatch = true;
            touchDoubleCallback()(this);
        }
        _lastTap = _frame;
    }
    _pressed = true;
    _stick = at;
    if (touchEnterCallback()) touchEnterCallback()(this);
    return true;
}

void UIJoyStick::touchMoved(eng::Touch* touch) {
    if (!_pressed) return;
    const eng::Vec2 at = convertToNodeSpace(touch->getLocation());
    // Outside the circle the stick keeps the finger's direction but stops at the rim: with radius
    // 100, a finger at (300, 400) gives (60, 80).
    _stick = at.lengthSquared() <= _radius * _radius ? at : at.normalized() * _radius;
}

void UIJoyStick::touchEnded() {
    if (!_pressed) return;
    eng::RefPtr<UIBase> keep(this);
    // The state is reset before the callback, so the callback already sees a released stick at the
    // centre.
    _pressed = false;
    _stick = eng::Vec2();
    if (touchEndCallback()) touchEndCallback()(this);
}

eng::Vec2 UIJoyStick::getDirection() const { return _stick.isZero() ? eng::Vec2() : _stick.normalized(); }

int UIJoyStick::getStrength() const {
    // Strength grows with the square of the distance: with radius 100, a stick 50 from the centre
    // gives 25, not 50. Pad thresholds are on this same scale.
    if (_radius <= 0) return 0;
    // A stick held on the circle is 100, whatever the rounding of its position.
    const float strength = _stick.lengthSquared() * 100 / (_radius * _radius) + 1e-3f;
    return std::clamp(static_cast<int>(strength), 0, 100);
}

float UIJoyStick::getDegree() const {
    // The layout tool's angle uses 3.14.
    float degree = std::atan2(_stick.x, _stick.y) * 180.0f / 3.14f;
    if (degree < 0) degree += 360.0f;
    return degree;
}

void UIJoyStick::update(float) {
    ++_frame;
    for (AniPlayer* player : {_base.get(), _knob.get()}) {
        // Each frame covers half of the remaining way, so a jump of 80 shows as 40, 60, 70. After
        // a release the same step brings the animations back to the centre.
        if (player) player->setPosition(player->getPosition() + (_stick - player->getPosition()) * 0.5f);
    }
    if (_pressed && touchingCallback()) touchingCallback()(this);
}

bool UIJoyStickWithFourButton::initWith(const std::string& form, const std::string& element,
                                        const UISourceControlData& data) {
    // Calling initStick() leaves the base and knob null, which UIJoyStick::update() skips.
    if (!initStick(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    for (int k = 0; k < 4; ++k) {
        // Centres and half widths alternate from value 4 to 11 and the thresholds follow from 12
        // to 15, so pad 3 reads 10, 11 and 15.
        _pads[k].centre = layout.getFloat(data, 4 + 2 * k);
        _pads[k].halfWidth = layout.getFloat(data, 5 + 2 * k);
        _pads[k].threshold = layout.getFloat(data, 12 + k);
    }
    const int id = layout.getBlockDataByType(form, element, FormDataAniId);
    _firstAction = layout.getBlockDataByType(form, element, FormDataAniAction);
    if (id >= 0 && _firstAction >= 0) {
        const std::string file = layout.getAniFileNameByUIAniID(id);
        const int sequence = std::max(0, layout.getBlockDataByType(form, element, FormDataAniPlayMode));
        for (int k = 0; k < 4; ++k) {
            // Each pad owns two consecutive actions, unlit then lit: with a first action of 10,
            // pad 2 uses 14 and 15.
            _pads[k].player = AniPlayer::create(file, _firstAction + 2 * k, sequence, true, AniPlayStateLoop);
            if (_pads[k].player) addChild(_pads[k].player.get(), 0);
        }
    }
    return true;
}

bool UIJoyStickWithFourButton::padWants(int pad) const {
    if (!isPressed() || pad < 0 || pad > 3) return false;
    const Pad& p = _pads[pad];
    if (static_cast<float>(getStrength()) < p.threshold) return false;
    const float degree = getDegree();
    const float reach = p.centre + p.halfWidth;
    // Pad 0 straddles the jump from 360 to 0, so either side may match: with centre 0 and half
    // width 45 it takes angles above 315 or below 45. The bounds are exclusive, as for the other
    // pads.
    if (pad == 0) return degree > 360.0f - reach || degree < reach;
    return degree > p.centre - p.halfWidth && degree < reach;
}

void UIJoyStickWithFourButton::update(float dt) {
    UIJoyStick::update(dt);
    _padClock += dt;
    if (_padClock < kPadInterval) return;
    _padClock = 0;
    for (int k = 0; k < 4; ++k) {
        const bool lit = padWants(k);
        // The action is set only on a change, since setting it at each check could restart the
        // looping animation. The lit flag is kept even for a pad without a player, so isPadLit()
        // still works.
        if (lit == _pads[k].lit) continue;
        _pads[k].lit = lit;
        if (_pads[k].player && _pads[k].player->getPlayer()) {
            _pads[k].player->getPlayer()->setActionID(_firstAction + 2 * k + (lit ? 1 : 0));
        }
    }
}

} // namespace qk
