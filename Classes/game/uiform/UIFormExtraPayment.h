#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The sale form "seasonal": the first campaign on sale that can be bought,
// with its image in "or4"; "bt1" buys it.
class UIFormExtraPayment : public qk::CreateSimpleT<UIFormExtraPayment, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "seasonal";
    static constexpr const char* kImageName = "payImg";

    explicit UIFormExtraPayment(const qk::CustomControlCreateFuncParameters& parameters);

    // The offered pay id; 0 when the form shows no offer.
    int getPayId() const { return _payId; }

private:
    int _payId = 0;
};

} // namespace vesk
