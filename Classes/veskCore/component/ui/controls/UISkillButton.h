/*
 * Declares the skill button control and the data record it displays. The owner supplies a function
 * through setShowDataFunction; update() calls it with a record to fill and the stored number, then
 * compares the result with _shown. The setters that override UIBase also reach the inner button.
 */
#pragma once

#include <functional>
#include <string>

#include "eng/Label.h"
#include "veskCore/component/AnimationID.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace qk {

// Control type 9: a button showing a skill picture, a disabled overlay and a count, refreshed every frame.
class UISkillButton : public CreateT<UISkillButton, UIBase> {
public:
    // The defaults describe a freshly built control: no overlay and no count. Changing them
    // without changing initWith would make update() miss the first difference.
    struct UISkillShowData {
        AnimationID animation;
        bool enabled = true;
        int count = 0;
    };
    // Fills the data to show; the number is the control's stored number.
    using ShowDataFunction = std::function<void(UISkillButton*, UISkillShowData&, int)>;

    UISkillButton() = default;
    UISkillButton(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    // Replaces the earlier function. Until one is set, or after an empty one is passed, update()
    // returns at once and the display stays as it is.
    void setShowDataFunction(ShowDataFunction function) { _showData = std::move(function); }
    UIButton* getButton() const { return _button.get(); }
    AniPlayer* getOverlay() const { return _overlay.get(); }
    eng::Label* getCountLabel() const { return _count.get(); }
    int getStoredNumber() const { return _number; }
    const UISkillShowData& getShownData() const { return _shown; }

    void setTouchEnterCallback(UITouchCallback callback) override;
    void setTouchingCallback(UITouchCallback callback) override;
    void setTouchEndCallback(UITouchCallback callback) override;
    void setTouchDoubleCallback(UITouchCallback callback) override;
    void setTouchCancelCallback(UITouchCallback callback) override;
    void setTouchEnable(bool enable) override;
    void setEnableUserTouch(bool enable) override;
    void setContentSize(const eng::Size& size) override;
    void setVisible(bool visible) override;
    void update(float dt) override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    void showEnabled(bool enabled);
    void showCount(int count);

    eng::RefPtr<UIButton> _button;
    eng::RefPtr<AniPlayer> _overlay;
    eng::RefPtr<eng::Label> _count;
    ShowDataFunction _showData;
    // The values last put on screen, kept for comparison in update().
    UISkillShowData _shown;
    int _number = 0;
};

} // namespace qk
