#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The second award form "tips_1": its layout and a close button; nothing
// opens it with goods.
class UIFormAward : public qk::CreateSimpleT<UIFormAward, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "tips_1";

    explicit UIFormAward(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
