/*
 * Builds a slider and a text field from layout data, each by adding an engine widget as a child of
 * the control. The constructors run initWith() first and then read the widget's settings from the
 * data by index. When a step fails the constructor returns early and the widget pointer stays
 * null, so the later setters check the pointer before using it.
 */
#include "veskCore/component/ui/controls/UIInputs.h"

#include "eng/ui/Scale9Sprite.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace qk {

namespace {

// An enumeration value of the data, or the first one when out of range.
template <typename E>
E enumOf(int value, E last) {
    return value >= 0 && value <= static_cast<int>(last) ? static_cast<E>(value) : static_cast<E>(0);
}

} // namespace

UISlider::UISlider(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initWith(form, element, data)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _slider = eng::ui::Slider::create();
    if (!_slider) return;
    // Value 4 switches the bar picture on or off, while the progress and thumb pictures below are
    // loaded whenever their names are not empty.
    if (layout.getUInt(data, 4) != 0) _slider->loadBarTexture(layout.getString(data, 3));
    const std::string progress = layout.getString(data, 5);
    if (!progress.empty()) _slider->loadProgressBarTexture(progress);
    const std::string thumb = layout.getString(data, 6);
    if (!thumb.empty()) _slider->loadSlidBallTextures(thumb);
    _slider->setContentSize(getLayoutRect().size);
    // The maximum is set before the position, so the position is taken against its own range; 100
    // applies when the data has no value 8.
    _slider->setMaxPercent(layout.getInt(data, 8, 100));
    _slider->setPercent(layout.getInt(data, 7));
    addChild(_slider.get());
}

void UISlider::setEnableUserTouch(bool enable) {
    // The engine slider keeps its own enabled state, so it has to be switched together with the
    // control's.
    UIBase::setEnableUserTouch(enable);
    if (_slider) _slider->setEnabled(enable);
}

UIEditBox::UIEditBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initWith(form, element, data)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::string background = layout.getString(data, 3);
    eng::ui::Scale9Sprite* picture = background.empty() ? nullptr : eng::ui::Scale9Sprite::create(background);
    if (!picture) return;
    _box = eng::ui::EditBox::create(getLayoutRect().size, picture);
    if (!_box) return;
    _box->setPlaceHolder(layout.getString(data, 5));
    _box->setFontColor(colorFromARGB(layout.getUInt(data, 6)));
    _box->setPlaceholderFontColor(colorFromARGB(layout.getUInt(data, 7)));
    _box->setFontSize(layout.getInt(data, 8));
    _box->setPlaceholderFontSize(layout.getInt(data, 9));
    // Zero or a negative value leaves the field's own length limit in place.
    if (layout.getInt(data, 10) > 0) _box->setMaxLength(layout.getInt(data, 10));
    _box->setInputMode(enumOf(layout.getInt(data, 11), eng::ui::EditBox::InputMode::SingleLine));
    _box->setInputFlag(enumOf(layout.getInt(data, 12), eng::ui::EditBox::InputFlag::LowercaseAllCharacters));
    _box->setReturnType(enumOf(layout.getInt(data, 13), eng::ui::EditBox::KeyboardReturnType::Next));
    // The starting text goes in last, when the length limit, input mode and input flag are already
    // set.
    _box->setText(layout.getString(data, 4));
    addChild(_box.get());
}

void UIEditBox::setText(const std::string& text) {
    if (_box) _box->setText(text);
}

} // namespace qk
