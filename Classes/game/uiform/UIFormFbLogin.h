#pragma once

#include <functional>
#include <string>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The login prompt "fb_login": "bt2" runs the login sequence; success
// broadcasts "FbLoginSuccess".
class UIFormFbLogin : public qk::CreateSimpleT<UIFormFbLogin, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "fb_login";

    explicit UIFormFbLogin(const qk::CustomControlCreateFuncParameters& parameters);

    // After a conflict the game goes back to the main map; the scenes set how.
    using AfterConflict = std::function<void()>;
    static void setAfterConflict(AfterConflict afterConflict);
};

} // namespace vesk
