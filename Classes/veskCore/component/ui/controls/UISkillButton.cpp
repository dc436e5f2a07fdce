/*
 * Runs a skill button made of an inner UIButton, an overlay animation and a count label. Each
 * update hands a copy of the last shown data to the show-data function and then touches only the
 * parts whose values changed. _shown is the record of what is on screen, so whatever changes a
 * part must update it too. Touch, size and visibility calls are passed on to the inner button,
 * which may be null.
 */
#include "veskCore/component/ui/controls/UISkillButton.h"

#include <algorithm>

#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace qk {

bool UISkillButton::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    setAnchorType(AnchorCenter);
    // The base version is called directly because the override would also resize the inner button,
    // which does not exist yet.
    UIBase::setContentSize(getLayoutRect().size);
    _button = UIButton::create(form, element, data);
    if (_button) {
        // Built from the same rectangle in the same parent space: keep only its offset from this control.
        _button->setPosition(_button->getPosition() - getPosition());
        _button->setVisible(true);
        addChild(_button.get(), 0);
    }
    const int overlayId = layout.getBlockDataByType(form, element, FormDataAni2Id);
    if (overlayId >= 0) {
        _overlay = AniPlayer::create(layout.getAniFileNameByUIAniID(overlayId),
                                     layout.getBlockDataByType(form, element, FormDataAni2Action), 0, true,
                                     AniPlayStateLoop, std::max(0, layout.getBlockDataByType(form, element,
                                                                                           FormDataAni2PlayMode)));
        if (_overlay) {
            // Hidden to match the default _shown.enabled of true. update() acts on differences
            // only, so the first look and the defaults must agree.
            _overlay->setVisible(false);
            addChild(_overlay.get(), 1);
        }
    }
    const std::string font = layout.getString(data, 9);
    eng::Label* label = font.empty() ? nullptr : eng::Label::createWithBMFont(font, "");
    // Also covers a bitmap font that could not be created, so the label below is not left null by
    // a bad font name.
    if (!label) label = eng::Label::createWithSystemFont("", eng::Label::kDefaultSystemFont, 12);
    if (const int size = layout.getInt(data, 10); size > 0) label->setBMFontSize(static_cast<float>(size));
    // A colour of 0 means the label keeps its own colour. Otherwise the alpha part goes to the
    // opacity, since setColor takes only red, green and blue.
    if (const uint32_t colour = layout.getUInt(data, 11)) {
        const eng::Color4B c = colorFromARGB(colour);
        label->setColor(eng::Color3B(c.r, c.g, c.b));
        label->setOpacity(c.a);
    }
    label->setVisible(false);
    _count = label;
    addChild(label, 2);
    _number = layout.getInt(data, 12);
    scheduleUpdate();
    return true;
}

void UISkillButton::update(float) {
    if (!_showData) return;
    // Starting from the shown values means that fields the function leaves alone count as
    // unchanged.
    UISkillShowData next = _shown;
    _showData(this, next, _number);
    const AnimationID& id = next.animation;
    // A negative class or action id is taken as no picture given, and the current one stays.
    if (id.classId >= 0 && id.actionId >= 0 &&
        (id.classId != _shown.animation.classId || id.actionId != _shown.animation.actionId)) {
        // Recorded now, before the posted call runs, so the next update does not post the same
        // change again.
        _shown.animation = id;
        eng::RefPtr<UIButton> button = _button;
        if (button) {
            // The lambda holds its own reference to the button, which keeps it alive until the
            // call runs even if this control has gone by then.
            eng::Director::instance()->getScheduler()->performInMainThread(
                [button, id]() { button->setAnimationID(id); });
        }
    }
    if (next.enabled != _shown.enabled) showEnabled(next.enabled);
    if (next.count != _shown.count) showCount(next.count);
}

void UISkillButton::showEnabled(bool enabled) {
    _shown.enabled = enabled;
    if (_overlay) _overlay->setVisible(!enabled);
}

void UISkillButton::showCount(int count) {
    _shown.count = count;
    _count->setString(std::to_string(count));
    // A count of zero or less is written but not shown.
    _count->setVisible(count > 0);
}

void UISkillButton::setTouchEnterCallback(UITouchCallback callback) {
    if (_button) _button->setTouchEnterCallback(std::move(callback));
}
void UISkillButton::setTouchingCallback(UITouchCallback callback) {
    if (_button) _button->setTouchingCallback(std::move(callback));
}
void UISkillButton::setTouchEndCallback(UITouchCallback callback) {
    if (_button) _button->setTouchEndCallback(std::move(callback));
}
void UISkillButton::setTouchDoubleCallback(UITouchCallback callback) {
    if (_button) _button->setTouchDoubleCallback(std::move(callback));
}
void UISkillButton::setTouchCancelCallback(UITouchCallback callback) {
    if (_button) _button->setTouchCancelCallback(std::move(callback));
}
void UISkillButton::setTouchEnable(bool enable) {
    if (_button) _button->setTouchEnable(enable);
}
void UISkillButton::setEnableUserTouch(bool enable) {
    UIBase::setEnableUserTouch(enable);
    if (_button) _button->setEnableUserTouch(enable);
}
void UISkillButton::setContentSize(const eng::Size& size) {
    UIBase::setContentSize(size);
    if (_button) _button->setContentSize(size);
}
void UISkillButton::setVisible(bool visible) {
    UIBase::setVisible(visible);
    if (_button) _button->setVisible(visible);
}

} // namespace qk
