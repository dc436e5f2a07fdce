#pragma once

#include <string>
#include <vector>

#include "eng/Ref.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// Control type 16: buttons that fold into an anchor point and unfold from it when a check box
// changes; a quest variable decides which buttons are unlocked.
class UIShrinkGroup : public CreateT<UIShrinkGroup, UIBase> {
public:
    static constexpr int kControlType = 16;
    static constexpr int kMaxButtons = 64;

    struct Button {
        eng::RefPtr<UIBase> control;
        int required = 0;
        int order = 0;
        eng::Vec2 position; // unfolded
    };

    UIShrinkGroup() = default;
    UIShrinkGroup(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    // "name,required,order|…"; binds the check box of the parent control.
    void delayInitBy(const std::string& checkBoxName, const std::string& buttons);
    void doChildShrinkLogic(bool unfold, bool instant);
    void firstShowChild();
    void showChildInUpdate();
    void removeSpecifyChildByName(const std::string& element);
    void update(float dt) override;

    bool isSetUp() const { return _setUp; }
    bool isUnfolded() const { return _unfolded; }
    const std::vector<Button>& getButtons() const { return _buttons; }
    const eng::Vec2& getFoldPoint() const { return _foldPoint; }

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    // No variable unlocks every button.
    bool unlocked(const Button& button) const;
    int variableValue() const;

    std::vector<Button> _buttons;
    std::string _anchorName;
    int _variable = -1;
    int _lastValue = 0;
    bool _seenValue = false;
    float _duration = 0;
    bool _setUp = false;
    bool _unfolded = false;
    eng::Vec2 _foldPoint;
};

} // namespace qk
