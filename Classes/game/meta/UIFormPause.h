#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The in-level pause menu "pause": sound, music, notification and tips
// switches (checked is off), continue and quit.
class UIFormPause : public qk::CreateSimpleT<UIFormPause, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "pause";
    explicit UIFormPause(const qk::CustomControlCreateFuncParameters& parameters);

private:
    void quit();
};

// The level-failed layout "retry"; it only asks for the fail interstitial.
class UIFormFail : public qk::CreateSimpleT<UIFormFail, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "retry";
    explicit UIFormFail(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
