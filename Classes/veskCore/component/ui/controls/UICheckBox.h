#pragma once

#include <string>
#include <vector>

#include "eng/ui/LoadingBar.h"
#include "veskCore/component/Delegate.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace qk {

// What a check-box group needs of a box: its state, a silent setter, radio
// mode and the delegate told of every change (the box, by the user or not).
class UICheckable {
public:
    virtual ~UICheckable() = default;
    virtual bool isChecked() const = 0;
    virtual void setCheckedWithoutChangeCallFunc(bool checked) = 0;
    virtual void setRadioMode(bool radio) = 0;
    Delegate<UIBase*, bool> checkChangeDelegate;
};

// Splits "a|b|c"; an empty text or "empty" is no name.
std::vector<std::string> splitNames(const std::string& text);

// Control type 4 of the core: a percent over one loading bar (value 3 its picture, 4 the percent).
class UIProgressBar : public CreateT<UIProgressBar, UIBase> {
public:
    UIProgressBar() = default;
    UIProgressBar(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    virtual void setPercent(float percent, bool immediate = false);
    // A maximum of 0 or less shows 0 percent.
    void setPercent(float value, float maximum, bool immediate);
    virtual float getPercent() const { return _percent; }

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    eng::RefPtr<eng::ui::LoadingBar> _bar;
    float _percent = 0.0f;
};

// Control type 5 of the core: an animation box showing slot 0 when off and slot 1 when on; a tap toggles it.
class UICheckBox : public CreateT<UICheckBox, UIAniBox>, public UICheckable {
public:
    UICheckBox() = default;
    UICheckBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    bool isChecked() const override { return _checked; }
    void setChecked(bool checked, bool byUser, bool silent);
    void setChecked(bool checked);
    void setCheckedWithoutChangeCallFunc(bool checked) override;
    void setRadioMode(bool radio) override { _radio = radio; }

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    bool _checked = false;
    bool _radio = false;
    bool _touched = false;
};

// Control type 6 of the core: on the next main-thread turn its boxes named
// in value 3 become one radio group.
class UICheckBoxGroup : public CreateT<UICheckBoxGroup, UIAniBox> {
public:
    UICheckBoxGroup() = default;
    UICheckBoxGroup(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    const std::vector<std::string>& getBoxNames() const { return _names; }
    // The box of the list's position, or null.
    UICheckable* getBox(std::size_t position);

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);
    // The element as a box this group takes, or null.
    virtual UICheckable* bindable(UIBase* element) const;
    void bindBoxes();
    void setBoxNames(std::vector<std::string> names) { _names = std::move(names); }
    virtual void onBoxChanged(UIBase* box, bool byUser);

private:
    std::vector<std::string> _names;
};

// Control type 7: check boxes paired with pages (whole forms); checking a box shows its page.
class UIMultiLayerCheckBoxGroup : public CreateT<UIMultiLayerCheckBoxGroup, UICheckBoxGroup> {
public:
    UIMultiLayerCheckBoxGroup() = default;
    UIMultiLayerCheckBoxGroup(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    void setCurrentLayer(int index);
    void setCurrentLayerByCheckBoxName(const std::string& name);
    int getCurrentLayer() const { return _current; }
    UIBase* getLayer(int index) const;
    const std::vector<std::string>& getLayerNames() const { return _pageNames; }

    // Only the current page enters or leaves with the group; the others are registered as skipped first
    // (their registration is dropped on exit).
    void runEnterAction() override;
    void runOutAction() override;
    void onExit() override;
    void onChildCreateComplete() override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);
    void onBoxChanged(UIBase* box, bool byUser) override;

private:
    void showLayer(int index);
    void registerHiddenPages(std::size_t current);

    std::vector<std::string> _pageNames;
    std::vector<eng::RefPtr<UIBase>> _pages;
    bool _removeOld = false;
    int _pageZOrder = 0;
    int _current = -1;
};

} // namespace qk
