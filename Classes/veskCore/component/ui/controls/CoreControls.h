#pragma once

#include <string>

#include "veskCore/component/ui/UIManager.h"

namespace qk {

// A creator building T from its layout element.
template <class T>
UIControlCreateFunc controlCreator() {
    return [](const std::string& form, const std::string& element, const UISourceControlData& data) -> UIBase* {
        return T::create(form, element, data);
    };
}

// Registers the creators of the core control types, the lists and the rich text among them.
void registerCoreControls();

} // namespace qk
