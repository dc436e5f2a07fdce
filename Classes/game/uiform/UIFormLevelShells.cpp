/*
 * Keeps a booster record and two answer callbacks for a confirm form, and runs an answer only if
 * one was set.
 */
#include "game/uiform/UIFormLevelShells.h"

namespace vesk {

UIFormPropUse::UIFormPropUse(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}

void UIFormPropUse::initWithProp(const Prop* prop, Answer cancel, Answer confirm) {
    _prop = prop;
    _cancel = std::move(cancel);
    _confirm = std::move(confirm);
}

void UIFormPropUse::cancel() const {
    if (_cancel) _cancel();
}

void UIFormPropUse::confirm() const {
    if (_confirm) _confirm();
}

} // namespace vesk
