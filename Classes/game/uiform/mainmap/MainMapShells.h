#pragma once

#include <string>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// Forms the main map opens whose insides come with later systems; each
// keeps what it is called with.

// "event": the event page.
class UIFormEvent : public qk::CreateSimpleT<UIFormEvent, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "event";
    explicit UIFormEvent(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}
    void refersh() { ++refreshes; }
    int refreshes = 0;
};

} // namespace vesk
