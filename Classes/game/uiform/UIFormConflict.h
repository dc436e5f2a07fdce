#pragma once

#include <functional>
#include <map>
#include <string>

#include "profile/FBLogic.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The save-conflict form "fb_confl": the device's progress beside the cloud
// copy. "bt3" takes the cloud copy, "bt2" keeps the device's and pushes it,
// "bt1" closes and leaves the conflict open.
class UIFormConflict : public qk::CreateSimpleT<UIFormConflict, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "fb_confl";

    explicit UIFormConflict(const qk::CustomControlCreateFuncParameters& parameters);
    void initCloudData(const CloudDataKit& kit);
    // Runs once, when any button closes the form.
    void initButton(std::function<void()> onClose);

    // What each label shows, by layout name.
    const std::map<std::string, std::string>& getTexts() const { return _texts; }

private:
    void close();
    void showTexts();

    CloudDataKit _cloud;
    std::function<void()> _onClose;
    std::map<std::string, std::string> _texts;
    bool _closed = false;
};

} // namespace vesk
