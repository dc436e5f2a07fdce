#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The beginner pack offer "gift_1": "bt2" closes it and starts the purchase.
class UIFormNewbieGift : public qk::CreateSimpleT<UIFormNewbieGift, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "gift_1";
    explicit UIFormNewbieGift(const qk::CustomControlCreateFuncParameters& parameters);
    void initUI();
};

// The pre-registration gift "gift_2". Opened free (the pre-level form) it
// grants pay id 7's goods when it goes; opened after the payment granted
// them it only shows them.
class UIFormPreRegistGift : public qk::CreateSimpleT<UIFormPreRegistGift, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "gift_2";
    static constexpr int kFirstPopForm = 2;
    explicit UIFormPreRegistGift(const qk::CustomControlCreateFuncParameters& parameters);
    void initUI();
    // Paid: the goods were granted with the payment.
    void setPaid(bool paid) { _paid = paid; }

private:
    void grantAndShow();

    bool _paid = false;
    bool _done = false;
};

} // namespace vesk
