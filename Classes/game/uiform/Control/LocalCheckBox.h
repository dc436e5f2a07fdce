/*
 * Declares a check box that holds one animation for each of three states, and a group that accepts
 * only such boxes. Both are built from a form name, an element name and the control's layout data,
 * which their constructors hand on to initWith. The box is also a UICheckable, the type under
 * which the group's bindable hands it back once the element's class has been checked.
 */
#pragma once

#include <string>

#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace vesk {

// Control type 5 of the game: an animation per state, an action per state and its own touch handling.
class LocalCheckBox : public qk::CreateT<LocalCheckBox, qk::UIBase>, public qk::UICheckable {
public:
    // _animations has room for exactly these values, 0 to 2, so a new slot needs a larger array as
    // well.
    enum Slot { SlotOff = 0, SlotOn = 1, SlotDisabled = 2 };
    static constexpr float kScrollSlop = 20.0f;

    LocalCheckBox() = default;
    LocalCheckBox(const std::string& form, const std::string& element, const qk::UISourceControlData& data) {
        initWith(form, element, data);
    }

    bool isChecked() const override { return _checked; }
    void setChecked(bool checked, bool byUser, bool silent);
    void setChecked(bool checked);
    void setCheckedWithoutChangeCallFunc(bool checked) override;
    void setCheckedForce(bool checked);
    void setRadioMode(bool radio) override { _radio = radio; }
    bool isBusy() const { return _busy; }
    void setAnimationID(const qk::AnimationID& id, int slot);
    void setSelect(bool selectable);
    void setAnchorType(int type) override;
    using qk::UIBase::setPosition;
    // An override of one overload hides the base's other setPosition forms; the using line above
    // keeps them callable on the box.
    void setPosition(const eng::Vec2& position) override;
    qk::AniPlayer* getAnimation(int slot) const;

protected:
    bool initWith(const std::string& form, const std::string& element, const qk::UISourceControlData& data);

private:
    void applyDisplayMode();
    bool touchBegan(eng::Touch* touch);
    void touchEnded(eng::Touch* touch);

    eng::RefPtr<qk::AniPlayer> _animations[3];
    bool _checked = false;
    bool _selectable = true;
    bool _radio = false;
    bool _busy = false;
    bool _touched = false;
    eng::Vec2 _pressOrigin;
    int _checkedActionId = -1;
    int _uncheckedActionId = -1;
    int _displayMode = 0;
};

// Control type 6 of the game: binds only the game's boxes.
class LocalCheckBoxGroup : public qk::CreateT<LocalCheckBoxGroup, qk::UICheckBoxGroup> {
public:
    LocalCheckBoxGroup() = default;
    LocalCheckBoxGroup(const std::string& form, const std::string& element, const qk::UISourceControlData& data) {
        initWith(form, element, data);
    }

protected:
    // A failed dynamic_cast gives null, so an element of another class is turned down here, even
    // if it is a UICheckable too.
    qk::UICheckable* bindable(qk::UIBase* element) const override { return dynamic_cast<LocalCheckBox*>(element); }
};

} // namespace vesk
