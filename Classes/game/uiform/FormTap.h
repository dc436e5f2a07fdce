#pragma once

#include <functional>
#include <string>

#include "veskCore/component/ui/UIBase.h"

namespace vesk {

// Wires a tap on the form's child of that layout name; a missing child is skipped.
inline qk::UIBase* onTap(qk::UIBase* form, const std::string& name, std::function<void(qk::UIBase*)> tap) {
    qk::UIBase* child = form->getChildByName(name);
    if (child) child->setTouchEndCallback(std::move(tap));
    return child;
}

} // namespace vesk
