#pragma once

#include <functional>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

struct Prop;

// The booster confirm "item_use": keeps the booster and both answers; its
// buttons come with the booster forms.
class UIFormPropUse : public qk::CreateSimpleT<UIFormPropUse, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "item_use";
    using Answer = std::function<void()>;

    explicit UIFormPropUse(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithProp(const Prop* prop, Answer cancel, Answer confirm);
    const Prop* getProp() const { return _prop; }
    void cancel() const;
    void confirm() const;

private:
    const Prop* _prop = nullptr;
    Answer _cancel;
    Answer _confirm;
};

} // namespace vesk
