#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

struct Prop;

// The booster shop "item_shop". For now it only keeps the booster and the
// skin it was opened with; the buying comes with the shops.
class UIFormPropShop : public qk::CreateSimpleT<UIFormPropShop, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "item_shop";

    explicit UIFormPropShop(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithProp(const Prop* prop, int skin);
    const Prop* getProp() const { return _prop; }
    int getSkin() const { return _skin; }

private:
    const Prop* _prop = nullptr;
    int _skin = 0;
};

} // namespace vesk
