#pragma once

#include <functional>
#include <string>

#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace vesk {

// Wires a tap on the form's child of that layout name; a missing child is skipped.
inline qk::UIBase* onTap(qk::UIBase* form, const std::string& name, std::function<void(qk::UIBase*)> tap) {
    qk::UIBase* child = form->getChildByName(name);
    if (child) child->setTouchEndCallback(std::move(tap));
    return child;
}

// Shows text on the form's label of that layout name; false when there is none.
inline bool setLabelText(qk::UIBase* form, const std::string& name, const std::string& text) {
    auto* label = dynamic_cast<qk::UILabelBase*>(form->getChildByName(name));
    if (label) label->setString(text);
    return label != nullptr;
}

} // namespace vesk
