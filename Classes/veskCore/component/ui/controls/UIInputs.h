#pragma once

#include <string>

#include "eng/ui/EditBox.h"
#include "eng/ui/Slider.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// Control type 11: an engine slider.
class UISlider : public CreateT<UISlider, UIBase> {
public:
    UISlider(const std::string& form, const std::string& element, const UISourceControlData& data);
    eng::ui::Slider* getSlider() const { return _slider.get(); }
    void setEnableUserTouch(bool enable) override;

private:
    eng::RefPtr<eng::ui::Slider> _slider;
};

// Control type 13: an engine text field; none without a background picture.
class UIEditBox : public CreateT<UIEditBox, UIBase> {
public:
    UIEditBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    eng::ui::EditBox* getEditBox() const { return _box.get(); }
    void setText(const std::string& text);

private:
    eng::RefPtr<eng::ui::EditBox> _box;
};

} // namespace qk
