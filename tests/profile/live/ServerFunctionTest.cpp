/*
 * Checks image fetching and the country lookup of ServerFunction against a loopback server. An
 * image address passes the host list first, then the texture cache or a download answers, and the
 * result reaches the caller through a callback. Counting the server's requests shows which fetches
 * were answered without the network.
 */
#include <gtest/gtest.h>

#include "../ServicesFixture.h"
#include "eng/Director.h"
#include "eng/TextureCache.h"
#include "profile/ServerFunction.h"
#include "support/GameServerRoutes.h"
#include "support/PngBytes.h"

namespace profiletest {
namespace {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

class LoopbackServerFunctionTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        qk::ServerFunction::destroyInstance();
        ASSERT_TRUE(server.ok());
        // The entry is a bare host with no port. A refused address below uses the server's own
        // port on another host, so the host decides.
        SDKConfig::imageHosts = {"127.0.0.1"};
        const eng::Data png = testsupport::pngBytes(testsupport::Pixels::solid(4, 3, 9, 9, 9));
        server.route("GET", "/good.png", routes::reply(200, std::string(png.begin(), png.end())));
        server.route("GET", "/bad.png", routes::reply(200, "not a picture"));
    }
    void TearDown() override {
        qk::ServerFunction::destroyInstance();
        ServicesTest::TearDown();
    }

    struct Answer {
        bool called = false;
        eng::Texture2D* texture = nullptr;
    };
    // The callback writes into a local variable, so this waits for it before returning.
    Answer fetch(const std::string& url) {
        Answer answer;
        qk::ServerFunction::cacheImage(url, [&](eng::Texture2D* t) {
            answer.called = true;
            answer.texture = t;
        });
        // This holds for cached and refused addresses too, so callers can rely on the callback
        // coming after their own code.
        EXPECT_FALSE(answer.called) << "never inside the call";
        EXPECT_TRUE(runUntil([&] { return answer.called; })) << url;
        return answer;
    }
    static eng::TextureCache* textures() { return eng::Director::instance()->getTextureCache(); }

    LoopbackServer server;
};

TEST_F(LoopbackServerFunctionTest, GoodBytesAreCachedUnderTheAddressAndBadOnesNeverRetried) {
    const std::string good = server.url("/good.png");
    Answer first = fetch(good);
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(textures()->getTextureForKey(good), first.texture);
    EXPECT_EQ(fetch(good).texture, first.texture);
    EXPECT_EQ(server.requestCount(), 1u) << "the cached texture answers";

    const std::string bad = server.url("/bad.png");
    EXPECT_EQ(fetch(bad).texture, nullptr);
    EXPECT_EQ(textures()->getTextureForKey(bad), nullptr);
    EXPECT_EQ(fetch(bad).texture, nullptr);
    // A missing page fails by its status, the bad image by its bytes although it is served with
    // 200.
    EXPECT_EQ(fetch(server.url("/missing.png")).texture, nullptr);
    // One request each for the good, the bad and the missing address; the repeated fetches add
    // none.
    EXPECT_EQ(server.requestCount(), 3u) << "a failed address is not asked again";
}

TEST_F(LoopbackServerFunctionTest, AddressesOffTheListAreNeverContacted) {
    const std::string refused[] = {
        "http://127.0.0.2:" + std::to_string(server.port()) + "/good.png",
        "https://pictures.example.com/a.png",
        "file:///etc/passwd",
        "",
    };
    for (const std::string& url : refused) EXPECT_EQ(fetch(url).texture, nullptr) << url;
    // An empty list permits no host at all, not any host.
    SDKConfig::imageHosts.clear();
    EXPECT_EQ(fetch(server.url("/good.png")).texture, nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LoopbackServerFunctionTest, TheCountryCodeIsReadOnlyFromAStringMember) {
    struct Case {
        const char* body;
        const char* code;
    };
    // The code has to be a short text under "countryCode" in a top-level object. Another key, a
    // number, an enclosing array or a long text leaves it empty.
    const Case cases[] = {
        {"{\"countryCode\":\"DE\"}", "DE"}, {"{\"country\":\"DE\"}", ""},     {"{\"countryCode\":49}", ""},
        {"[{\"countryCode\":\"DE\"}]", ""}, {"not json", ""},                   {"{\"countryCode\":\"a long text\"}", ""},
    };
    qk::ServerFunction* sf = qk::ServerFunction::getInstance();
    sf->getCountryCode();
    settleHttp();
    EXPECT_EQ(server.requestCount(), 0u) << "no lookup without the setting";
    SDKConfig::geoIpServer = server.url("/json");
    for (const Case& c : cases) {
        // A new instance starts without a code, so an earlier "DE" can't show up in a later case.
        qk::ServerFunction::destroyInstance();
        server.route("GET", "/json", routes::reply(200, c.body));
        qk::ServerFunction::getInstance()->getCountryCode();
        settleHttp();
        EXPECT_EQ(qk::ServerFunction::getInstance()->countryCode(), c.code) << c.body;
    }
}

} // namespace
} // namespace profiletest
