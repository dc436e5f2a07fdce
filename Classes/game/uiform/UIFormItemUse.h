#pragma once

#include <functional>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

struct Prop;

// The confirm bar "item_use" while a chosen booster waits for its target.
// The forced swap only offers cancel ("bt3"); any other booster cancel
// ("bt4") and confirm ("bt2"), which counts the booster daily task.
class UIFormItemUse : public qk::CreateSimpleT<UIFormItemUse, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "item_use";
    static constexpr int kForcedSwap = 10002;
    static constexpr int kBoosterTask = 2;
    using Answer = std::function<void()>;

    explicit UIFormItemUse(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithProp(const Prop* prop, Answer cancel, Answer confirm);
    const Prop* getProp() const { return _prop; }
    // What the buttons do; one answer per booster.
    void cancel();
    void confirm();

private:
    void answered();

    const Prop* _prop = nullptr;
    Answer _cancel;
    Answer _confirm;
    bool _answered = false;
};

} // namespace vesk
