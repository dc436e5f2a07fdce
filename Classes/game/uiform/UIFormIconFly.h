#pragma once

#include <functional>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace eng {
class Node;
}
namespace vesk {
struct EventConfigInfo;
}

// "icon_fly": the icon of a newly open event, or of dress-up, flies to its
// tab on the main screen; the form removes itself when the flight ends.
class UIFormIconFly : public qk::CreateSimpleT<UIFormIconFly, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "icon_fly";
    static constexpr int kStartAction = 147;
    static constexpr int kEndAction = 148;
    static constexpr float kFlyTime = 0.8f;

    explicit UIFormIconFly(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}
    void initUI(const vesk::EventConfigInfo& info);
    // Without a main screen, or with nothing to fly, the callback runs at once.
    void flyIcon(eng::Node* node, const vesk::EventConfigInfo& info, std::function<void()> callback);
};
