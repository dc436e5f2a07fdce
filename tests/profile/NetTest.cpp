/*
 * Checks the address rules on their own, then sends requests through Http and Network to a
 * loopback server. Each reply becomes a "name code" string in one vector, so a single comparison
 * covers which replies came, in what order and with what code. Requests are only started by the
 * calls; settleHttp() has to run the frames that deliver the replies before anything is compared.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "profile/net/NetAddress.h"
#include "profile/net/Network.h"
#include "support/GameServerRoutes.h"

namespace profiletest {
namespace {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

class NetTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.ok());
        SDKConfig::setServers(server.url("/"), "");
    }

    // Records what reached the reply callable.
    Http::Reply recorder(const std::string& name) {
        // The callable keeps this, so it must not outlive the test; the base TearDown resets the
        // client first. A null response is recorded as code 0.
        return [this, name](eng::HttpClient*, eng::HttpResponse* r) {
            replies.push_back(name + " " + std::to_string(r ? r->getResponseCode() : 0));
        };
    }

    LoopbackServer server;
    std::vector<std::string> replies;
};

TEST(NetAddressTest, OnlyHttpsOrLoopbackHttpIsAllowed) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://game.example.com/api", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:99/", true},
        {"http://game.example.com/api", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"127.0.0.1/x", false},
        {"http://127.0.0.1:99999/", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NetAddress::allowed(c.address, "test"), c.allowed) << c.address;
    EXPECT_EQ(NetAddress::percentEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
    // Scheme and host ignore case, the path does not count, and a missing https port equals 443.
    EXPECT_TRUE(NetAddress::originOf("HTTPS://Game.Example.com") == NetAddress::originOf("https://game.example.com:443/a"));
}

TEST_F(NetTest, QueriesAreEncodedAndEveryValueStaysInItsOwnParameter) {
    server.route("GET", "/api/campaign/getCampaignFunctionInfo", routes::reply(200, "{}"));
    server.route("GET", "/api/Choose/setPlayerChoose", routes::reply(200, "{}"));
    SDKConfig::appid = "app id";
    // Unencoded, this value would add a parameter x of its own.
    SDKConfig::version = "1.0&x=1";
    Network::resquestActConfig("streak&tag=evil#", recorder("act"));
    Network::setChoose(3, 4, -1, 2, recorder("choose"));
    settleHttp();
    ASSERT_EQ(server.requestCount(), 2u);
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].query, "appid=app%20id&tag=streak%26tag%3Devil%23&version=1.0%26x%3D1");
    EXPECT_EQ(requests[1].query, "chapterId=3&curtainId=4&dialogue=-1&value=2");
    EXPECT_EQ(replies, (std::vector<std::string>{"act 200", "choose 200"}));
}

TEST_F(NetTest, PlainHttpBeyondLoopbackIsRefusedAndStillAnswered) {
    eng::test::LogCapture log;
    Http::request(eng::HttpRequest::Type::Get, "http://game.example.com/api", "", "test", recorder("far"));
    SDKConfig::setServers("http://game.example.com", "");
    Network::resqustChoose(1, 2, recorder("choose"));
    settleHttp();
    // A refusal answers through the same callable with -1, so a caller waiting for its reply is
    // not left hanging.
    EXPECT_EQ(replies, (std::vector<std::string>{"far -1", "choose -1"}));
    EXPECT_EQ(log.count("refused plain http to game.example.com"), 2u);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NetTest, ARemovedTagDropsItsReply) {
    // The delay keeps this reply outstanding while its tag is removed.
    server.route("POST", "/slow", routes::reply(200, "{}", std::chrono::milliseconds(300)));
    server.route("POST", "/fast", routes::reply(200, "{}"));
    Http::send(server.url("/slow"), "a=1", "wait", recorder("cancelled"));
    Http::removeTag("wait");
    Http::send(server.url("/fast"), "", "", recorder("untagged"));
    Http::send(server.url("/fast"), "", "twice", recorder("first"));
    // The tag is still in use by the request before, so this one reaches the server but its reply
    // is dropped. Requests with an empty tag are not held to that.
    Http::send(server.url("/fast"), "", "twice", recorder("second"));
    settleHttp();
    EXPECT_EQ(server.requestCount(), 4u) << "a cancelled request still goes out";
    EXPECT_EQ(replies, (std::vector<std::string>{"untagged 200", "first 200"}));
}

TEST_F(NetTest, EachRequestHasItsOwnTimeOuts) {
    server.route("GET", "/hang", routes::reply(200, "late", std::chrono::seconds(20)));
    server.route("GET", "/ok", routes::reply(200, "ok"));
    eng::HttpClient::instance()->setTimeoutForRead(60);
    // The route takes 20 seconds. The 0.5 given here ends this request with -1, where the client's
    // own 60 would have waited for the late answer.
    Http::request(eng::HttpRequest::Type::Get, server.url("/hang"), "", "test", recorder("hang"), 5, 0.5);
    Http::request(eng::HttpRequest::Type::Get, server.url("/ok"), "", "test", recorder("ok"));
    settleHttp();
    EXPECT_EQ(replies, (std::vector<std::string>{"hang -1", "ok 200"}));
    EXPECT_EQ(eng::HttpClient::instance()->getTimeoutForRead(), 60) << "the client's own stays";
}

} // namespace
} // namespace profiletest
