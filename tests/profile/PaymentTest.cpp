/*
 * Delivers payment results through VelaSDK and checks what the player is granted and what is
 * stored, shown and broadcast. SetUp has an order to keep: the base resets the services, the
 * profile loads, the shop rows are read, and only then does PaymentLogic start listening. The
 * display callback stands in for the award form and notes the pay id and the number of goods.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "game/uiform/EventSystemManager.h"
#include "profile/UserExtendRef.h"
#include "profile/pay/PaymentLogic.h"

namespace profiletest {
namespace {

class PaymentTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        user = start();
        // Good 0 is gold counted in tens, so 50 in row 5 arrives as 500. The two flags are the
        // daily limit, set for 11, and ad removal, set for 12.
        loadTables({
            {5, {B::good(0, 50)}},
            {7, {B::good(0, 20), B::good(3, 1)}},
            {8, {B::good(0, 100), B::good(1, 2)}},
            {9, {B::good(0, 30), B::good(2, 1)}},
            {11, {B::good(0, 10)}, true, false},
            {12, {B::good(0, 10)}, false, true},
        });
        PaymentLogic::init();
        PaymentLogic::setAwardDisplay(
            [this](int payId, const std::vector<vesk::Goods>& goods) { shown.emplace_back(payId, goods.size()); });
    }
    void TearDown() override {
        // The callback holds this fixture, so it is taken out before the fixture goes.
        PaymentLogic::setAwardDisplay(nullptr);
        ServicesTest::TearDown();
    }

    void pay(int payId, int result = 0) { VelaSDK::deliverPayment(result, payId); }

    UserManager* user = nullptr;
    std::vector<std::pair<int, std::size_t>> shown;
};

TEST_F(PaymentTest, EachPaidProductIsGrantedOnceAtTheResult) {
    struct Case {
        int payId;
        int gold;
        int item;
        int itemCount;
        bool marked;
        bool displayed;
        const char* broadcast;
    };
    // Item 0 means the pack has gold only, and a null broadcast means none is checked, not that
    // none is sent. Pack 9 grants its goods but is neither marked in the pay info nor displayed.
    const Case cases[] = {
        {5, 500, 0, 0, true, true, "CancelShopView"},
        {7, 200, 3, 1, true, true, nullptr},
        {8, 1000, 1, 2, true, true, "RefreshShopList"},
        {9, 300, 2, 1, false, false, "PaySuccess_ReviveGiftPack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payId);
        shown.clear();
        ProfileRefresh::clearForTests();
        // One profile runs through all the cases, so each measures from its own starting amounts.
        const int gold = user->getGolds();
        const int items = c.item ? user->getUserPropNumber(c.item) : 0;
        pay(c.payId);
        EXPECT_EQ(user->getGolds(), gold + c.gold);
        if (c.item) {
            EXPECT_EQ(user->getUserPropNumber(c.item), items + c.itemCount);
        }
        // This is a plain text search: "5_" would also be found in "15_". Keep ids with the same
        // ending out of the table.
        EXPECT_EQ(raw("UserDefault_Pay_Info").find(std::to_string(c.payId) + "_") != std::string::npos, c.marked)
            << raw("UserDefault_Pay_Info");
        EXPECT_EQ(shown.size(), c.displayed ? 1u : 0u);
        if (c.broadcast) {
            const auto& sent = ProfileRefresh::sentForTests();
            EXPECT_NE(std::find(sent.begin(), sent.end(), c.broadcast), sent.end()) << c.broadcast;
        }
        frame();
        EXPECT_EQ(user->getGolds(), gold + c.gold) << "a later frame grants nothing more";
    }
    EXPECT_EQ(raw("UserDefault_NewbieGiftAlreadyGet"), "1") << "the beginner pack is bought";
    EXPECT_TRUE(user->getUserExtendRef()->getTodayRevive()) << "the revive pack is today's, form open or not";
}

TEST_F(PaymentTest, FailuresAndUnknownPayIdsChangeNothing) {
    const int gold = user->getGolds();
    eng::test::LogCapture log;
    // A known product with a failed result, twice, then a good result for an id that no row has.
    pay(5, 1);
    pay(5, -1);
    pay(42);
    EXPECT_EQ(user->getGolds(), gold);
    EXPECT_EQ(raw("UserDefault_Pay_Info"), "-");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(log.contains("pay id 42 names no product"));
    EXPECT_TRUE(VelaSDK::sentEventsForTests().empty()) << "not a first purchase";
}

TEST_F(PaymentTest, TheFirstPurchaseIsReportedOnceAndTheRowFlagsAreRecorded) {
    // With the flag down, the payment for 11 sends the event and the one for 12 must not send it
    // again.
    user->getUserExtendRef()->setFirstPay(false);
    pay(11);
    pay(12);
    const auto& events = VelaSDK::sentEventsForTests();
    ASSERT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.first == "firstpurchase_passlevels"; }),
              1);
    EXPECT_TRUE(user->getUserExtendRef()->getTodayBuy(11));
    EXPECT_FALSE(user->getUserExtendRef()->getTodayBuy(12));
    EXPECT_TRUE(VideoManager::getInstance()->isADFree());
    EXPECT_EQ(raw("UserDefault_ADFree"), "1");
}

} // namespace
} // namespace profiletest
