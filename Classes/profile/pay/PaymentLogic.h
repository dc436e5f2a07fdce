#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/runData/Goods.h"

// Turns a successful purchase into its effects. The goods of a pay id are
// granted here, once, at the payment result; what the player is shown
// afterwards only shows them.
class PaymentLogic {
public:
    static constexpr int32_t kPreRegistrationGift = 7;
    static constexpr int32_t kBeginnerPack = 8;
    static constexpr int32_t kRevivePack = 9;

    // Shows goods already granted (the award form, display only; "gift_2"
    // for pay id 7). Set by the screens.
    using AwardDisplay = std::function<void(int32_t payId, const std::vector<vesk::Goods>& goods)>;
    static void setAwardDisplay(AwardDisplay display);

    // Registers the purchase-result handler with the bridge.
    static void init();
    // Main thread: one purchase result (0 success).
    static void onPayResult(int32_t result, int32_t payId);
    // Grants the goods of the pay id, marks it fulfilled, shows them.
    static void getAward(int32_t payId);
};
