/*
 * Declares a shop form that holds one booster record and sells it through buyProp, which also
 * works without a button tap.
 */
#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

struct Prop;

// The booster shop "item_shop": one booster or three for gold.
class UIFormPropShop : public qk::CreateSimpleT<UIFormPropShop, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "item_shop";

    explicit UIFormPropShop(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithProp(const Prop* prop, int skin);
    const Prop* getProp() const { return _prop; }
    int getSkin() const { return _skin; }
    void buyProp(bool one);

private:
    void chooseBoard(int mode);
    void setButtonsTouchable(bool touchable);

    // Not owned, so the record must outlive the form; while it is null, buyProp does nothing.
    const Prop* _prop = nullptr;
    int _skin = 0;
    bool _bought = false;
};

} // namespace vesk
