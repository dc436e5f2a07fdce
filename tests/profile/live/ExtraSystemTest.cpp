/*
 * Follows sale campaigns from the server's list through image download and the choice of an offer
 * to the purchase record in the user store. The fixture serves the list by POST and the images by
 * GET from a loopback server, and loadTables() supplies the shop items a campaign needs to be
 * offered. ExtraSystem is destroyed and loaded again to act out a new start, while files and
 * stored records stay. The date parser is tested separately, without a server.
 */
#include <gtest/gtest.h>

#include "../ServicesFixture.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/TextureCache.h"
#include "eng/UserStore.h"
#include "app/CommonTools.h"
#include "app/RuntimeConfigManager.h"
#include "game/uiform/Control/LocalControls.h"
#include "game/uiform/UIFormExtraPayment.h"
#include "jni/ScriptedJavaSide.h"
#include "profile/ExtraSystem.h"
#include "support/FormFixture.h"
#include "profile/pay/PaymentLogic.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "support/GameServerRoutes.h"
#include "support/PngBytes.h"

namespace profiletest {
namespace {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

// The manual clock's day is 2021/1/1.
constexpr const char* kOnSale = "2020/12/31 10:00-2021/1/2 23:59";

class LoopbackExtraSystemTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ExtraSystem::destroyInstance();
        ASSERT_TRUE(server.ok());
        SDKConfig::setServers(server.url("/"), "");
        SDKConfig::appid = "com.game";
        // The good image is a real encoded PNG because images are decoded before they are kept.
        // The bad one also answers 200, so its failure comes from the bytes and not from the HTTP
        // status.
        const eng::Data png = testsupport::pngBytes(testsupport::Pixels::solid(8, 8, 200, 10, 10));
        server.route("GET", "/img/good.png", routes::reply(200, std::string(png.begin(), png.end())));
        server.route("GET", "/img/bad.png", routes::reply(200, "GIF89a nothing"));
    }
    void TearDown() override {
        ExtraSystem::destroyInstance();
        ServicesTest::TearDown();
    }

    std::string campaign(const std::string& id, const std::string& title, const std::string& image,
                         const std::string& dates = kOnSale) {
        // The second goods entry has no goods_num. It drops out on parsing, which is why the tests
        // expect the single pair {0, 50}.
        return "{\"cgid\":\"" + id + "\",\"atitle\":\"" + title + "\",\"imgurl\":\"" + server.url(image) +
               "\",\"saedate\":\"" + dates + "\",\"goods\":[{\"goods_id\":\"0\",\"goods_num\":\"50\"},{\"goods_id\":1}]}";
    }
    void offer(const std::string& elements) {
        server.route("POST", routes::kCampaigns, routes::reply(200, "{\"data\":[" + elements + "]}"));
    }
    void loadAndSettle() {
        ExtraSystem::getInstance()->loadAllExtaData();
        ASSERT_TRUE(runUntil([&] { return server.requestCount() >= 1; }));
        // The first settle finishes the list reply and the second the image downloads which that
        // reply starts.
        settleHttp();
        settleHttp();
    }
    static eng::Texture2D* texture(const std::string& key) {
        return eng::Director::instance()->getTextureCache()->getTextureForKey(key);
    }

    LoopbackServer server;
};

TEST_F(LoopbackExtraSystemTest, CampaignsArriveWithTheirImagesAndABoughtOneStaysRecorded) {
    loadTables({{9, {B::good(0, 100)}}, {12, {B::good(0, 200)}}});
    // Of these eight elements 12, 9 and 31 survive. Dropped are the title with path characters,
    // the id that is no number, the object with nothing but an id, the bare 7 and the second 9,
    // whose title "Again" must not replace the first.
    offer(campaign("12", "Spring", "/img/good.png") + "," + campaign("9", "Summer Sale", "/img/good.png") + "," +
          campaign("30", "../../etc", "/img/good.png") + "," + campaign("31", "Broken", "/img/bad.png") + "," +
          campaign("x", "NoId", "/img/good.png") + ",{\"cgid\":\"40\"},7," + campaign("9", "Again", "/img/good.png"));
    loadAndSettle();

    ExtraSystem* extra = ExtraSystem::getInstance();
    ASSERT_EQ(extra->getCampaigns().size(), 3u);
    const ExtraSystem::PayInfo& summer = extra->getCampaigns().at(9);
    // The name is the title with the id appended.
    EXPECT_EQ(summer.name, "Summer Sale9");
    EXPECT_EQ(summer.goods, (std::vector<vesk::Goods>{{0, 50}}));
    EXPECT_EQ(extra->getCampaigns().count(30), 0u) << "a title that reads as a path is refused";

    const std::string path = ExtraSystem::imagePath(summer);
    // The file name is the name without its space, then the id once more: "SummerSale9" + "9" +
    // ".png".
    EXPECT_EQ(path, eng::FileUtils::instance()->getWritablePath() + "SummerSale99.png");
    EXPECT_TRUE(eng::FileUtils::instance()->exists(path));
    EXPECT_NE(texture(ExtraSystem::imageKey(summer)), nullptr);
    // A picture that can't be decoded does not remove its campaign, but it leaves neither a file
    // nor a texture behind.
    const ExtraSystem::PayInfo& broken = extra->getCampaigns().at(31);
    EXPECT_FALSE(eng::FileUtils::instance()->exists(ExtraSystem::imagePath(broken))) << "decoded before written";
    EXPECT_EQ(texture(ExtraSystem::imageKey(broken)), nullptr);

    ASSERT_NE(extra->pickOffer(), nullptr);
    EXPECT_EQ(extra->pickOffer()->payId, 9);
    // Result 0 counts as a completed purchase. The record is the name without spaces, "-1" and a
    // comma, and from then on the next campaign, 12, is offered.
    PaymentLogic::onPayResult(0, 9);
    EXPECT_EQ(eng::UserStore::instance()->getString("PAYINFOSAVE", ""), "SummerSale9-1,");
    ASSERT_NE(extra->pickOffer(), nullptr);
    EXPECT_EQ(extra->pickOffer()->payId, 12);

    // The next start reads the record, and a present image is not fetched again.
    ExtraSystem::destroyInstance();
    // Clearing here limits the image count below to the second start.
    server.clearRequests();
    loadAndSettle();
    EXPECT_EQ(ExtraSystem::getInstance()->pickOffer()->payId, 12);
    std::size_t imageRequests = 0;
    for (const auto& r : server.requests()) imageRequests += r.path == "/img/good.png";
    EXPECT_EQ(imageRequests, 0u);
}

TEST_F(LoopbackExtraSystemTest, TheSaleFormShowsTheOfferedImageAndLocalPriceAndBuysOnlyWithTheImage) {
    testsupport::FormFixture forms;
    forms.form("seasonal");
    forms.element("or4", "", 100, 100, 300, 300);
    forms.element("bt1", "", 100, 500, 200, 80);
    // An element's type number picks from this list by position, so the first two entries must be
    // present for 2 to mean the text label.
    forms.controls.types = {{"UIAniBox", {3, 3, 3}}, {"UIButton", {3, 3, 3}}, {"UILabelTTF", {3, 3, 3, 1, 1, 3}}};
    forms.element("tb1", "", 100, 600, 200, 80);
    // element() appends to the form opened last, so this is "tb1", the price label.
    forms.controls.forms.back().elements.back().type = 2;
    forms.load();
    vesk::registerLocalControls();
    GameData::getInstance()->localPrices[9].price = "1,99 EUR";
    vesk::RuntimeConfigManager::getInstance()->registerUI();
    qk::UIManager::getInstance()->initUISystem(scene);
    loadTables({{9, {B::good(0, 100)}}, {12, {B::good(0, 200)}}});

    struct Case {
        const char* title;
        const char* image;
        bool shown;
    };
    // Both cases offer pay id 9 and differ in whether its image can be decoded. The titles differ
    // too, because the image file is named after the title: with the same title the second case
    // would find the first one's picture on disk.
    for (const Case c : {Case{"Summer", "/img/good.png", true}, Case{"Winter", "/img/bad.png", false}}) {
        SCOPED_TRACE(c.image);
        ExtraSystem::destroyInstance();
        offer(campaign("12", "Spring", "/img/good.png") + "," + campaign("9", c.title, c.image));
        loadAndSettle();

        auto* form = CommonTools::popUp<vesk::UIFormExtraPayment>("seasonal");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->getPayId(), c.shown ? 9 : 0);
        eng::Node* holder = form->getChildByName("or4");
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->getChildByName("payImg") != nullptr, c.shown);
        auto* price = form->getChildByName<qk::UILabelTTF>("tb1");
        ASSERT_NE(price, nullptr);
        // The price does not depend on the image, so it shows even where the form has no pay id to
        // buy.
        EXPECT_EQ(price->getString(), "1,99 EUR") << "the local price of pay id 9, image or not";
        qk::UIBase* buy = form->getChildByName("bt1");
        // Calls to the Java side add up over both cases, so the purchase is measured as a
        // difference.
        const std::size_t paidBefore = side->callsOf("pay").size();
        // The callback may be empty when the form has nothing to sell.
        if (buy->touchEndCallback()) buy->touchEndCallback()(buy);
        EXPECT_EQ(side->callsOf("pay").size(), paidBefore) << "posted to the next turn";
        frame();
        EXPECT_EQ(side->callsOf("pay").size(), paidBefore + (c.shown ? 1u : 0u));
        CommonTools::removePopUp("seasonal");
    }
    vesk::RuntimeConfigManager::destroyInstance();
}

TEST_F(LoopbackExtraSystemTest, ACampaignWithoutAShopItemIsNeverOffered) {
    // Campaign 9 is on sale but has no shop item. Campaign 12 has one, but its sale starts on
    // 2021/1/2, the day after the clock's. Both are listed and neither can be offered.
    loadTables({{12, {B::good(0, 200)}}});
    offer(campaign("9", "Cheap", "/img/good.png") + "," + campaign("12", "Later", "/img/good.png", "2021/1/2-2021/1/3"));
    loadAndSettle();
    EXPECT_EQ(ExtraSystem::getInstance()->getCampaigns().size(), 2u);
    EXPECT_EQ(ExtraSystem::getInstance()->pickOffer(), nullptr);
}

TEST_F(LoopbackExtraSystemTest, HostileRepliesLeaveTheListAndTheStoreAsTheyWere) {
    // "C3" has no value part and is left out of the parsed map, while "0" and "false" both read as
    // not bought.
    eng::UserStore::instance()->setString("PAYINFOSAVE", "A1-1,B2-0,C3,D4-false,");
    // The padding in the first reply alone is kMaxReplyBytes long, which puts the whole over the
    // limit. The next two have the wrong JSON shape, and the last has a usable list under a
    // failing status.
    const LoopbackServer::Reply replies[] = {
        routes::reply(200, "{\"data\":[" + campaign("9", "Big", "/img/good.png") + "," +
                               std::string(ExtraSystem::kMaxReplyBytes, ' ') + "]}"),
        routes::reply(200, "{\"data\":{}}"),
        routes::reply(200, "[1,2]"),
        routes::reply(500, "{\"data\":[" + campaign("9", "Err", "/img/good.png") + "]}"),
    };
    for (const auto& reply : replies) {
        ExtraSystem::destroyInstance();
        server.clearRequests();
        server.route("POST", routes::kCampaigns, reply);
        loadAndSettle();
        EXPECT_TRUE(ExtraSystem::getInstance()->getCampaigns().empty()) << reply.body.substr(0, 40);
        // The text must stay the same to the letter, including the entry the parser skips, so
        // loading may not write the record back in a tidied form.
        EXPECT_EQ(eng::UserStore::instance()->getString("PAYINFOSAVE", ""), "A1-1,B2-0,C3,D4-false,");
        const auto& bought = ExtraSystem::getInstance()->getBought();
        EXPECT_EQ(bought, (std::map<std::string, bool>{{"A1", true}, {"B2", false}, {"D4", false}}));
    }
}

TEST(ExtraSystemDates, SaleWindowsAreInclusiveAndMalformedDatesNeverOnSale) {
    struct Case {
        const char* text;
        int first;
        int last;
    };
    // The arguments follow the C tm convention: years since 1900 and months from 0, so (124, 2, 1)
    // is 1 March 2024.
    const int march1 = Tools::getDays(124, 2, 1);
    // The expected values are whole days, so the times of day have no effect. Each side is judged
    // alone: a start without its day gives 0 while the end beside it is still read as march1 + 6.
    const Case cases[] = {
        {"2024/3/1 10:00-2024/3/7 23:59", march1, march1 + 6},
        {"2024/3/1", 0, 0},
        {"2024/3-2024/3/7", 0, march1 + 6},
        {"2024/13/1-2024/x/7", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> days = ExtraSystem::praseDate(c.text);
        // The parser may return fewer than two days; padding with 0 makes a missing side compare
        // like an unreadable one.
        days.resize(2, 0);
        EXPECT_EQ(days[0], c.first) << c.text;
        EXPECT_EQ(days[1], c.last) << c.text;
    }
}

} // namespace
} // namespace profiletest
