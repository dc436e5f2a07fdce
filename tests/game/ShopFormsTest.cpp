/*
 * Opens the shop and gift pop-ups by name, taps their buttons and checks what the player sees,
 * owns and is offered afterwards. A test first puts the user or a manager into the state it needs,
 * then opens the form and runs frames before reading nodes by name. Product rows are read by
 * walking the node tree, so list checks cover what is really built. The pop-ups and managers are
 * singletons that outlive a single case, so loops remove the forms between passes and teardown
 * clears the rest.
 */
#include "MetaFormFixture.h"

#include "app/CommonTools.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/RenderView.h"
#include "veskCore/component/Tools.h"

#include <functional>
#include <vector>

#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "game/meta/UIFormGifts.h"
#include "game/meta/UIFormShops.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/UIFormPropShop.h"
#include "profile/ads/VideoManager.h"
#include "profile/pay/PaymentLogic.h"

namespace gametest {
namespace {

class ShopFormsTest : public MetaFormTest {
protected:
    // Pop-ups go first, with one frame to finish the removal, while the managers and the base
    // fixture they may use still exist.
    void TearDown() override {
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        // One test removes the ads on this singleton; destroying it keeps that state out of the
        // next test.
        VideoManager::destroyInstance();
        MetaFormTest::TearDown();
    }
    // The listed products in list order.
    static std::vector<vesk::ShopItemNode*> listed(qk::UIBase* shop) {
        std::vector<vesk::ShopItemNode*> found;
        // A std::function rather than a plain lambda, because it has to call itself. It goes depth
        // first in child order and does not descend into a product row, which gives the list
        // order.
        std::function<void(eng::Node*)> walk = [&](eng::Node* node) {
            if (auto* item = dynamic_cast<vesk::ShopItemNode*>(node)) found.push_back(item);
            else for (eng::Node* child : node->getChildren()) walk(child);
        };
        // The form must have a child tb3, since walk does not check its node for null.
        walk(shop->getChildByName("tb3"));
        return found;
    }
    static std::vector<int> payIds(qk::UIBase* shop) {
        std::vector<int> ids;
        for (vesk::ShopItemNode* item : listed(shop)) ids.push_back(item->getItem().payId);
        return ids;
    }
    // Gives nullptr when the product is not listed. shownIn accepts that, so the two can be nested
    // without a check between them.
    static vesk::ShopItemNode* item(qk::UIBase* shop, int payId) {
        for (vesk::ShopItemNode* i : listed(shop))
            if (i->getItem().payId == payId) return i;
        return nullptr;
    }
    // A null row, a missing child and a hidden child all count as not shown.
    static bool shownIn(vesk::ShopItemNode* item, const char* name) {
        eng::Node* n = item ? item->getControl()->getChildByName(name) : nullptr;
        return n && n->isVisible();
    }
};

// The demo's pop-ups take every touch on the screen, so none reaches the
// screen beneath (a map's level button), and their close buttons close them.
TEST_F(ShopFormsTest, DemoPopUpsKeepTouchesFromTheScreenBeneathAndClose) {
    int beneath = 0;
    eng::Node* under = eng::Node::create();
    // Order -1 puts the node behind the rest of the scene, so a pop-up opened later lies in front
    // of its listener.
    scene->addChild(under, -1);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&beneath](eng::Touch*, eng::Event*) {
        ++beneath;
        return true;
    };
    under->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, under);
    const eng::Vec2 empty(20, 20);
    auto touch = [&] {
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Began, 0, empty);
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Ended, 0, empty);
        frames(1);
    };
    touch();
    // Without this baseline a count of 0 further down would prove nothing, as the listener might
    // not work at all.
    ASSERT_EQ(beneath, 1) << "with nothing open the touch arrives";
    const struct {
        const char* form;
        const char* close;  // nullptr: closed by its own code only
    } cases[] = {
        {"shop", "bt9"}, {"life_shop", "bt1"}, {"gift_1", "bt1"}, {"gift_2", "bt1"},
        {"retry", "bt1"}, {"notice", "bt2"}, {"pause", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // The baseline touch left the count at 1, so it is cleared for each form.
        beneath = 0;
        qk::UIBase* form = open<qk::UIBase>(c.form);
        ASSERT_NE(form, nullptr);
        // Thirty frames pass before the touch and again after the close tap, so a form may take
        // that long to open or go.
        frames(30);
        touch();
        EXPECT_EQ(beneath, 0);
        if (c.close) {
            tap(form, c.close);
            frames(30);
            EXPECT_EQ(qk::UIManager::getInstance()->getPopUpFormBase(c.form), nullptr) << "closed";
        }
        // Also removes the pause form, which gets no close tap here. Left open, it could take the
        // touch meant to test the next form.
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(2);
    }
}

TEST_F(ShopFormsTest, ShortListShowsTwoOfEachKindAndMoreShowsTheFullOrder) {
    for (bool beginner : {false, true}) {
        SCOPED_TRACE(beginner);
        // The beginner offer is held by this manager. A new instance makes each pass start without
        // it, and the assertion below confirms that before the list is read.
        EventSystemManager::destroyInstance();
        if (beginner) EventSystemManager::getInstance()->unlockNewbieGift();
        ASSERT_EQ(EventSystemManager::getInstance()->hasNewbieGift(), beginner);
        auto* shop = open<vesk::UIFormGoldShop>("shop");
        ASSERT_NE(shop, nullptr);
        // With the offer the pack 8 stands first; the other products keep their order in both
        // cases.
        const std::vector<int> shortList = beginner ? std::vector<int>{8, 1, 2, 4, 5} : std::vector<int>{1, 2, 4, 5};
        EXPECT_EQ(payIds(shop), shortList) << "kind 2 never, the beginner pack beside the two packs";
        qk::UIBase* more = nullptr;
        // Looks for the bt1 inside the list entry whose form name is shoplist2, which is the
        // button that expands the list. The walk does not stop at a match, so the last one found
        // is used.
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* ui = dynamic_cast<qk::UIBase*>(n); ui && ui->getFormName() == "shoplist2" && ui->getChildByName("bt1"))
                more = ui->getChildByName("bt1");
            for (eng::Node* c : n->getChildren()) walk(c);
        };
        walk(shop->getChildByName("tb3"));
        ASSERT_NE(more, nullptr);
        tap(more);
        frames(1);
        EXPECT_TRUE(shop->isExpanded());
        // Expanding puts 3 after 2 and 6 after 5, in their places in the full order instead of at
        // the end.
        const std::vector<int> all = beginner ? std::vector<int>{8, 1, 2, 3, 4, 5, 6} : std::vector<int>{1, 2, 3, 4, 5, 6};
        EXPECT_EQ(payIds(shop), all);
        // Without the offer there is no row 8 and shownIn gives false, so the second operand lets
        // that pass through.
        EXPECT_TRUE(shownIn(item(shop, 8), "or6") || !beginner) << "the beginner mark";
        EXPECT_FALSE(shownIn(item(shop, 4), "or6"));
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(ShopFormsTest, GoldShowsInThousandsFromOneHundredThousand) {
    struct Case {
        int golds;
        const char* text;
    };
    // The border is tested from both sides: 99999 is still written in full, 100000 becomes 100k.
    for (const Case& c : {Case{0, "0"}, Case{99999, "99999"}, Case{100000, "100k"}, Case{123456, "123k"}}) {
        EXPECT_EQ(vesk::UIFormGoldShop::goldText(c.golds), c.text);
    }
    user->setGolds(123456);
    auto* shop = open<vesk::UIFormGoldShop>("shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(text(shop->getChildByName("tb4")), "123k");
    // A negative amount spends gold. 123456 - 100000 = 23456 is below the border again, so the
    // label must also return from the short form to the full number.
    user->addGolds(-100000);
    frames(1);
    EXPECT_EQ(text(shop->getChildByName("tb4")), "23456") << "it follows the gold";
}

TEST_F(ShopFormsTest, DailyPackSoldOutUntilTheResetAndNoBadgeWithAdsRemoved) {
    // Set before the form opens, so the row has to come up sold out without any refresh.
    user->getUserExtendRef()->setTodayBuy(4, true);
    auto* shop = open<vesk::UIFormGoldShop>("shop");
    ASSERT_NE(shop, nullptr);
    vesk::ShopItemNode* daily = item(shop, 4);
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(shownIn(daily, "or5"));
    EXPECT_FALSE(daily->getControl()->getChildByName("bt1")->getEnableUserTouch());
    EXPECT_TRUE(shownIn(item(shop, 5), "or4")) << "the ad-removal badge";
    EXPECT_FALSE(shownIn(item(shop, 1), "or4")) << "no ad-removal flag";

    user->getUserExtendRef()->resetTodayBuyList();
    VideoManager::getInstance()->freeAD();
    // The two calls above change data; the open form is told by this broadcast. The daily pointer
    // is used again afterwards, so the refresh has to update the existing rows and not replace
    // them.
    broadcast("CancelShopView");
    EXPECT_FALSE(shownIn(daily, "or5"));
    EXPECT_TRUE(daily->getControl()->getChildByName("bt1")->getEnableUserTouch());
    for (vesk::ShopItemNode* i : listed(shop)) EXPECT_FALSE(shownIn(i, "or4")) << i->getItem().payId;
}

TEST_F(ShopFormsTest, LifeShopRefillsToFiveAtOnceForNineHundred) {
    struct Case {
        int golds, lives;
        bool shop;
        int goldsAfter, livesAfter;
        bool closed;
    };
    // 899 is one gold short: the gold shop opens and nothing is spent. 900 is exactly enough and
    // leaves 0 gold and 5 lives. With 5 lives already, even 5000 gold buys nothing and the form
    // stays open.
    for (const Case& c : {Case{899, 2, true, 899, 2, false}, Case{900, 2, false, 0, 5, true},
                          Case{5000, 5, false, 5000, 5, false}}) {
        SCOPED_TRACE(testing::Message() << c.golds << " gold, " << c.lives << " lives");
        user->setGolds(c.golds);
        user->setEnergy(c.lives);
        user->getUserRef()->setEnergyUpdateTime(int32_t(qk::Tools::currentTime()));  // no life comes back meanwhile
        auto* lifeShop = open<vesk::UIFormEnergyShop>("life_shop");
        ASSERT_NE(lifeShop, nullptr);
        EXPECT_EQ(text(lifeShop->getChildByName("tb11")), "900");
        // tb5 appears at full lives and is hidden otherwise.
        EXPECT_EQ(visible(lifeShop, "tb5"), c.lives == 5);
        tap(lifeShop, "bt3");
        EXPECT_EQ(isOpen("shop"), c.shop);
        EXPECT_EQ(user->getGolds(), c.goldsAfter);
        EXPECT_EQ(user->getEnergy(), c.livesAfter) << "set before the form goes";
        EXPECT_EQ(isOpen("life_shop"), !c.closed);
        // The first case leaves both the life shop and the gold shop open. The next case expects
        // no gold shop, so both must go.
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(ShopFormsTest, BoosterShopSellsOneOrThreeAndSendsTheShortToTheGoldShop) {
    const vesk::Prop* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPropData>()->getProp("Order", 10004);
    ASSERT_NE(table, nullptr);
    // Works on a copy, so the price set below does not change the shared table for other tests.
    vesk::Prop prop = *table;
    prop.priceThree = 2000;
    struct Case {
        int golds;
        bool shop;
        int owned;
    };
    // The price for three is 2000, so 1999 is one short and gets the gold shop, while 2000 buys
    // three and leaves 0 gold.
    for (const Case& c : {Case{1999, true, 0}, Case{2000, false, 3}}) {
        SCOPED_TRACE(c.golds);
        user->setGolds(c.golds);
        // The same user runs through both cases, so the boosters are compared as a difference from
        // this count.
        const int before = user->getUserPropNumber(prop.itemType);
        auto* shop = open<vesk::UIFormPropShop>("item_shop");
        ASSERT_NE(shop, nullptr);
        // prop is declared outside the loop and the form is removed at the end of the pass, so the
        // pointer stays valid while the form is open.
        shop->initWithProp(&prop, 1);
        EXPECT_EQ(text(shop->getChildByName("tb8")), "2000");
        tap(shop, "bt3");
        EXPECT_EQ(isOpen("shop"), c.shop);
        EXPECT_EQ(user->getGolds(), c.shop ? c.golds : 0);
        EXPECT_EQ(user->getUserPropNumber(prop.itemType) - before, c.owned) << "granted with the spending";
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(ShopFormsTest, BeginnerPackFormClosesBeforeThePurchaseAndAFailedOneKeepsTheOffer) {
    EventSystemManager::getInstance()->unlockNewbieGift();
    ASSERT_TRUE(EventSystemManager::getInstance()->hasNewbieGift());
    auto* gift = open<vesk::UIFormNewbieGift>("gift_1");
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(sent("beginner_pack_show"), 1);
    tap(gift, "bt2");
    EXPECT_EQ(sent("beginner_pack_click"), 1);
    // No payment result has arrived yet, so it is the tap itself that closes the form.
    EXPECT_FALSE(isOpen("gift_1"));
    // The result is fed in by hand after the form has gone, so handling it must not depend on an
    // open form.
    PaymentLogic::onPayResult(1, PaymentLogic::kBeginnerPack);
    EXPECT_TRUE(EventSystemManager::getInstance()->hasNewbieGift());
}

TEST_F(ShopFormsTest, FreePreRegistrationGiftGrantsOncePerOpeningWithItsMark) {
    const int golds = user->getGolds();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        auto* gift = open<vesk::UIFormPreRegistGift>("gift_2");
        ASSERT_NE(gift, nullptr);
        CommonTools::removePopUp("gift_2");
        frames(5);
        // Both openings pay: 500 more after the first, 1000 after the second. The mark set by the
        // first does not stop the second grant.
        EXPECT_EQ(user->getGolds(), golds + 500 * opening);
        EXPECT_TRUE(user->getUserExtendRef()->isFirstPopForm(2));
    }
    auto* paid = open<vesk::UIFormPreRegistGift>("gift_2");
    ASSERT_NE(paid, nullptr);
    // Must be set before the form closes, since closing an unpaid one grants the gold. The total
    // therefore stays at the 1000 from the two free openings.
    paid->setPaid(true);
    CommonTools::removePopUp("gift_2");
    frames(2);
    EXPECT_EQ(user->getGolds(), golds + 1000) << "a paid gift was granted with its payment";
}

TEST_F(ShopFormsTest, PreRegistrationGiftEndedWhileShowingIsOfferedAgain) {
    const int golds = user->getGolds();
    ASSERT_NE(open<vesk::UIFormPreRegistGift>("gift_2"), nullptr);
    EXPECT_FALSE(user->getUserExtendRef()->isFirstPopForm(2)) << "not marked at opening";
    // Restarts with the form still open, so its closing step never runs. The returned user
    // replaces the old pointer for the checks below.
    user = restart();
    EXPECT_EQ(user->getGolds(), golds);
    // Gold and mark are missing together. A mark without the gold would cost the player the gift.
    EXPECT_FALSE(user->getUserExtendRef()->isFirstPopForm(2));
}

} // namespace
} // namespace gametest
