#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The login prompt "fb_login": "bt2" runs the login sequence; success
// broadcasts "FbLoginSuccess", a settled conflict goes back to the main map
// through the loading scene.
class UIFormFbLogin : public qk::CreateSimpleT<UIFormFbLogin, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "fb_login";

    explicit UIFormFbLogin(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
