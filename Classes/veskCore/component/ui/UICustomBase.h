#pragma once

#include "veskCore/component/ui/UIBase.h"

namespace qk {

// The base of every form class: its constructor takes the creation
// parameters and runs initWith, which builds the form's layout tree.
class UICustomBase : public UIBase {
public:
    UICustomBase() = default;
    explicit UICustomBase(const CustomControlCreateFuncParameters& parameters) { initWith(parameters); }

protected:
    void initWith(const CustomControlCreateFuncParameters& parameters);
};

} // namespace qk
