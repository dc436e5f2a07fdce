#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Http.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "support/LoopbackServer.h"

namespace {

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using Type = eng::HttpRequest::Type;
using Reply = testsupport::LoopbackServer::Reply;
using std::chrono::milliseconds;

constexpr std::size_t kCap = eng::HttpCurlTransport::kMaxBodyBytes;

// What a callback saw, copied out so that it can be checked after the frame.
struct Seen {
    std::string tag;
    long code = 0;
    bool succeed = false;
    std::string body;
    // What the body holds on to.
    std::size_t bodyCapacity = 0;
    std::string error;
    std::vector<std::string> headers;
    std::string replyHeader;
    std::thread::id thread;
    bool duringSend = false;
    bool duringFrame = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        ASSERT_TRUE(server.ok());
        client()->setTimeoutForConnect(2);
        client()->setTimeoutForRead(4);
    }
    void TearDown() override { eng::resetForTests(); }

    static HttpClient* client() { return HttpClient::instance(); }

    // Sends and drops our own reference at once, as the game does. The label
    // names the reply in `seen`; it is the request's tag unless one is given.
    void send(const std::string& label, Type type, const std::string& url, const std::string& body = "",
              const std::vector<std::string>& headers = {}, const std::string& tag = "",
              bool refuseOtherHost = false) {
        auto* request = new HttpRequest();
        request->setTag(tag.empty() ? label : tag);
        request->setRequestType(type);
        request->setUrl(url);
        if (!body.empty()) request->setRequestData(body);
        request->setHeaders(headers);
        request->setRefuseRedirectToOtherHost(refuseOtherHost);
        request->setResponseCallback([this, label](HttpClient* c, HttpResponse* r) {
            EXPECT_EQ(c, client());
            Seen s;
            s.tag = label;
            s.code = r->getResponseCode();
            s.succeed = r->isSucceed();
            s.body = r->getResponseDataString();
            s.bodyCapacity = r->getResponseData().capacity();
            s.error = r->getErrorBuffer();
            s.headers = r->getResponseHeaders();
            s.replyHeader = r->getResponseHeader("x-reply");
            s.thread = std::this_thread::get_id();
            s.duringSend = inSend;
            s.duringFrame = inFrame;
            seen.push_back(std::move(s));
        });
        inSend = true;
        client()->send(request);
        inSend = false;
        request->release();
    }

    void frame() {
        inFrame = true;
        eng::Director::instance()->runFrame(1 / 60.f);
        inFrame = false;
    }

    // Everything sent has finished; the next frame delivers it.
    void settle() {
        ASSERT_TRUE(client()->waitIdleForTests(20));
        frame();
    }

    const Seen* find(const std::string& tag) const {
        for (const Seen& s : seen) {
            if (s.tag == tag) return &s;
        }
        return nullptr;
    }

    testsupport::LoopbackServer server;
    std::vector<Seen> seen;
    bool inSend = false;
    bool inFrame = false;
};

struct OutcomeCase {
    const char* name;
    Reply reply;
    double readTimeout;
    bool refused;
    long code;
    bool succeed;
    std::size_t bodySize;
    std::string errorFragment;
};

TEST_F(HttpClientTest, OutcomesOfRealTransfers) {
    Reply delayed;
    delayed.delay = milliseconds(1500);
    Reply slow;
    slow.body = "late";
    slow.delay = milliseconds(250);
    Reply overFixed;
    overFixed.body.assign(kCap + 1, 'x');
    Reply overChunked = overFixed;
    overChunked.chunked = true;
    Reply atCapChunked;
    atCapChunked.body.assign(kCap, 'y');
    atCapChunked.chunked = true;
    // Past half the cap in pieces that do not add up to a power of two.
    Reply underCapChunked;
    underCapChunked.body.assign(kCap - 1000, 'z');
    underCapChunked.chunked = true;

    const std::vector<OutcomeCase> cases = {
        {"success", Reply{200, "hello", {}, "text/plain", {}, false}, 4, false, 200, true, 5, ""},
        {"2xx other than 200", Reply{201, "made", {}, "text/plain", {}, false}, 4, false, 201, true, 4, ""},
        {"empty body", Reply{200, "", {}, "text/plain", {}, false}, 4, false, 200, true, 0, ""},
        {"no content", Reply{204, "", {}, "text/plain", {}, false}, 4, false, 204, true, 0, ""},
        {"not found keeps its body", Reply{404, "missing", {}, "text/plain", {}, false}, 4, false, 404, false, 7,
         "HTTP 404"},
        {"server error", Reply{503, "busy", {}, "text/plain", {}, false}, 4, false, 503, false, 4, "HTTP 503"},
        {"3xx without a location", Reply{304, "", {}, "text/plain", {}, false}, 4, false, 304, false, 0,
         "HTTP 304"},
        {"refused", Reply{}, 4, true, -1, false, 0, "onnect"},
        {"time-out", delayed, 0.3, false, -1, false, 0, "timed out"},
        {"slow reply within the time-out", slow, 4, false, 200, true, 4, ""},
        {"announced body over the cap", overFixed, 10, false, -1, false, 0, "over 16777216 bytes"},
        {"chunked body over the cap", overChunked, 10, false, -1, false, 0, "over 16777216 bytes"},
        {"chunked body at the cap", atCapChunked, 10, false, 200, true, kCap, ""},
        {"chunked body just under the cap", underCapChunked, 10, false, 200, true, kCap - 1000, ""},
    };

    const int closedPort = testsupport::LoopbackServer::closedPort();
    ASSERT_GT(closedPort, 0);
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = seen.size();
        const std::string path = "/case/" + std::to_string(&c - cases.data());
        server.route("GET", path, c.reply);
        client()->setTimeoutForRead(c.readTimeout);
        const std::string url =
            c.refused ? "http://127.0.0.1:" + std::to_string(closedPort) + path : server.url(path);
        send(c.name, Type::Get, url);
        settle();
        ASSERT_EQ(seen.size(), before + 1);
        const Seen& s = seen.back();
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.succeed, c.succeed);
        EXPECT_EQ(s.body.size(), c.bodySize);
        if (c.errorFragment.empty()) {
            EXPECT_EQ(s.error, "");
        } else {
            EXPECT_NE(s.error.find(c.errorFragment), std::string::npos) << s.error;
        }
    }
    EXPECT_EQ(find("success")->body, "hello");
    EXPECT_EQ(find("not found keeps its body")->body, "missing");
    EXPECT_LE(find("chunked body at the cap")->bodyCapacity, kCap) << "held past the cap";
    EXPECT_LE(find("chunked body just under the cap")->bodyCapacity, kCap) << "held past the cap";
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, RepliesOfOneTagComeOnTheMainThreadInSendOrderOnlyDuringAFrame) {
    Reply slowest{200, "slowest", {}, "text/plain", milliseconds(400), false};
    Reply slower{200, "slower", {}, "text/plain", milliseconds(150), false};
    server.route("GET", "/slowest", slowest);
    server.route("GET", "/slower", slower);
    server.route("GET", "/fast", Reply{200, "fast", {}, "text/plain", {}, false});
    server.route("GET", "/gone", Reply{410, "", {}, "text/plain", {}, false});
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::closedPort()) + "/";

    // One tag: one at a time, replies in send order.
    send("1", Type::Get, server.url("/slowest"), "", {}, "order");
    send("2", Type::Get, server.url("/fast"), "", {}, "order");
    send("3", Type::Get, refused, "", {}, "order");
    send("4", Type::Get, server.url("/slower"), "", {}, "order");
    send("5", Type::Get, server.url("/gone"), "", {}, "order");
    EXPECT_EQ(client()->pendingCount(), 5u);

    ASSERT_TRUE(client()->waitIdleForTests(20));
    // All finished and queued, yet nothing delivered outside a frame.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(eng::Director::instance()->getScheduler()->pendingMainThreadJobsForTests(), 5u);
    EXPECT_EQ(client()->pendingCount(), 5u);

    frame();
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::string> order = {"1", "2", "3", "4", "5"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].tag, order[i]);
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
        EXPECT_FALSE(seen[i].duringSend);
        EXPECT_TRUE(seen[i].duringFrame);
    }
    EXPECT_EQ(seen[0].body, "slowest");
    EXPECT_EQ(seen[2].code, -1);
    EXPECT_EQ(seen[4].code, 410);
    EXPECT_EQ(client()->pendingCount(), 0u);

    // Exactly once.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(HttpClientTest, ReleasedRequestLivesUntilItsOnlyCallback) {
    server.route("GET", "/r", Reply{200, "ok", {}, "text/plain", milliseconds(50), false});
    const long liveBefore = eng::Ref::liveCountForTests();

    // The game's handlers watch their targets through weak handles.
    eng::Node* target = eng::Node::create();
    target->retain();
    eng::WeakRef<eng::Node> watched(target);

    auto* request = new HttpRequest();
    eng::WeakRef<HttpRequest> requestAlive(request);
    request->setTag("dropped");
    request->setUrl(server.url("/r"));
    int calls = 0;
    std::string tagInCallback;
    bool targetSeen = true;
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        ++calls;
        tagInCallback = response->getHttpRequest()->getTag();
        EXPECT_GE(response->getHttpRequest()->referenceCount(), 1u);
        targetSeen = watched.get() != nullptr;
    });
    client()->send(request);
    request->release();
    target->release();
    eng::AutoreleasePool::drain();
    ASSERT_TRUE(requestAlive.get() != nullptr);
    EXPECT_EQ(watched.get(), nullptr);

    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tagInCallback, "dropped");
    EXPECT_FALSE(targetSeen);
    EXPECT_EQ(requestAlive.get(), nullptr);
    frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(eng::Ref::liveCountForTests(), liveBefore);
}

TEST_F(HttpClientTest, RedirectsUpToFiveAndOnlyToHttp) {
    // /hop/N answers with a redirect to /hop/N-1; /hop/0 is the end.
    for (int n = 0; n <= 6; ++n) {
        Reply r;
        if (n == 0) {
            r.body = "arrived";
            r.headers = {{"X-Reply", "final"}};
        } else {
            r.status = 302;
            r.headers = {{"Location", server.url("/hop/" + std::to_string(n - 1))}, {"X-First", "hop"}};
        }
        server.route("GET", "/hop/" + std::to_string(n), r);
    }
    server.route("GET", "/to-file", Reply{302, "", {{"Location", "file:///etc/passwd"}}, "text/plain", {}, false});
    server.route("GET", "/to-ftp",
                 Reply{302, "", {{"Location", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/"}},
                       "text/plain", {}, false});

    send("five", Type::Get, server.url("/hop/5"));
    send("six", Type::Get, server.url("/hop/6"));
    send("file", Type::Get, server.url("/to-file"));
    send("ftp", Type::Get, server.url("/to-ftp"));
    settle();

    const Seen* five = find("five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->code, 200);
    EXPECT_EQ(five->body, "arrived");
    // Headers are the final response's only.
    EXPECT_EQ(five->replyHeader, "final");
    for (const std::string& h : five->headers) EXPECT_EQ(h.find("X-First"), std::string::npos) << h;

    for (const char* tag : {"six", "file", "ftp"}) {
        const Seen* s = find(tag);
        ASSERT_NE(s, nullptr) << tag;
        EXPECT_EQ(s->code, -1) << tag;
        EXPECT_FALSE(s->succeed) << tag;
        EXPECT_TRUE(s->body.empty()) << tag;
        EXPECT_FALSE(s->error.empty()) << tag;
    }
    EXPECT_NE(find("six")->error.find("edirect"), std::string::npos) << find("six")->error;
    // Refused by protocol, not merely unanswered.
    EXPECT_NE(find("file")->error.find("\"file\""), std::string::npos) << find("file")->error;
    EXPECT_NE(find("ftp")->error.find("\"ftp\""), std::string::npos) << find("ftp")->error;
}

TEST(HttpRedirectRule, TheSchemeMayOnlyRiseAndOnlyTheNamedHostGetsTheCallersData) {
    using Step = eng::HttpCurlTransport::RedirectStep;
    struct Case {
        const char* origin;
        const char* from;
        const char* to;
        bool refuseOtherHost;
        Step step;
        const char* why;
    };
    const Case cases[] = {
        {"http://a.test/x", "http://a.test/x", "http://a.test/y", false, Step::Follow, ""},
        {"http://a.test/x", "http://a.test/x", "https://a.test/y", false, Step::Follow, ""},
        {"http://A.Test/x", "http://A.Test/x", "http://a.test:80/y", false, Step::Follow, ""},
        {"http://u:p@a.test/", "http://u:p@a.test/", "http://a.test/", false, Step::Follow, ""},
        {"http://a.test/", "http://b.test/", "http://a.test/back", false, Step::Follow, ""},
        {"http://a.test/", "http://a.test/", "https://a.test/", true, Step::Follow, ""},
        {"http://a.test/", "http://a.test/", "http://b.test/", false, Step::FollowWithoutCallerData, ""},
        {"http://a.test:8080/", "http://a.test:8080/", "http://a.test:9090/", false, Step::FollowWithoutCallerData, ""},
        {"http://a.test:8080/", "http://a.test:8080/", "https://a.test:8443/", false, Step::FollowWithoutCallerData,
         ""},
        {"http://a.test/", "http://a.test/", "http://a.test.evil.test/", false, Step::FollowWithoutCallerData, ""},
        {"http://a.test/", "http://a.test/", "http://a.test@evil.test/", false, Step::FollowWithoutCallerData, ""},
        {"https://a.test/", "https://a.test/", "https://b.test/", false, Step::FollowWithoutCallerData, ""},
        {"http://a.test/", "http://a.test/", "http://b.test/", true, Step::Refuse, "another host"},
        {"https://a.test/", "https://a.test/", "http://a.test/", false, Step::Refuse, "https to http"},
        {"http://a.test/", "https://a.test/", "http://a.test/", false, Step::Refuse, "https to http"},
        {"http://a.test/", "http://a.test/", "ftp://a.test/", false, Step::Refuse, "\"ftp\""},
        {"http://a.test/", "http://a.test/", "file:///etc/passwd", false, Step::Refuse, "\"file\""},
        {"http://a.test/", "http://a.test/", "not a url", false, Step::Refuse, "not a URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        std::string why;
        EXPECT_EQ(eng::HttpCurlTransport::redirectStep(c.origin, c.from, c.to, c.refuseOtherHost, &why), c.step);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

struct RedirectCase {
    const char* name;
    int status;
    Type type;
    bool toOtherHost;
    bool refuseOtherHost;
    // What the second hop brings, when there is one.
    const char* method;
    bool header;
    bool body;
};

TEST_F(HttpClientTest, ARedirectToAnotherHostCarriesNoneOfTheCallersHeadersOrBody) {
    testsupport::LoopbackServer other("127.0.0.2");
    ASSERT_TRUE(other.ok());
    const RedirectCase cases[] = {
        {"302 to another host", 302, Type::Get, true, false, "GET", false, false},
        {"307 to another host keeps the method only", 307, Type::Post, true, false, "POST", false, false},
        {"308 to another host keeps the method only", 308, Type::Put, true, false, "PUT", false, false},
        {"303 to another host", 303, Type::Post, true, false, "GET", false, false},
        {"307 on the same host keeps everything", 307, Type::Post, false, false, "POST", true, true},
        {"302 on the same host makes a POST a GET", 302, Type::Post, false, false, "GET", true, false},
        {"refused where the request asks", 302, Type::Get, true, true, nullptr, false, false},
        {"the same host where the request refuses others", 307, Type::Post, false, true, "POST", true, true},
    };
    for (const RedirectCase& c : cases) {
        const std::string to = "/to/" + std::to_string(&c - cases);
        testsupport::LoopbackServer& target = c.toOtherHost ? other : server;
        target.route(c.method ? c.method : "GET", to, Reply{200, "arrived", {}, "text/plain", {}, false});
        server.route(httpMethodName(c.type), "/from" + to,
                     Reply{c.status, "", {{"Location", target.url(to)}}, "text/plain", {}, false});
        send(c.name, c.type, server.url("/from" + to), c.type == Type::Get ? "" : "secret-body",
             {"X-Api-Key: key-123"}, "", c.refuseOtherHost);
    }
    settle();

    auto arrived = [](const testsupport::LoopbackServer& s, const std::string& path) {
        for (const auto& r : s.requests()) {
            if (r.path == path) return std::optional<testsupport::LoopbackServer::Request>(r);
        }
        return std::optional<testsupport::LoopbackServer::Request>();
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string to = "/to/" + std::to_string(&c - cases);
        const auto second = arrived(c.toOtherHost ? other : server, to);
        const Seen* s = find(c.name);
        ASSERT_NE(s, nullptr);
        if (!c.method) {
            EXPECT_FALSE(second.has_value());
            EXPECT_EQ(s->code, -1);
            EXPECT_NE(s->error.find("another host"), std::string::npos) << s->error;
            continue;
        }
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(s->body, "arrived");
        EXPECT_EQ(second->method, c.method);
        EXPECT_EQ(second->header("X-Api-Key"), c.header ? "key-123" : "");
        EXPECT_EQ(second->body, c.body ? "secret-body" : "");
    }
    EXPECT_EQ(other.requestCount(), 4u);
}

TEST_F(HttpClientTest, AHungRequestHoldsBackOnlyTheRequestsOfItsTag) {
    server.route("GET", "/hung", Reply{200, "late", {}, "text/plain", milliseconds(20000), false});
    server.route("GET", "/quick", Reply{200, "quick", {}, "text/plain", {}, false});
    client()->setTimeoutForRead(30);
    send("hung", Type::Get, server.url("/hung"), "", {}, "slow");
    send("behind", Type::Get, server.url("/quick"), "", {}, "slow");
    send("quick", Type::Get, server.url("/quick"), "", {}, "fast");
    // Real transfers on other threads: frames until the quick reply lands, within a generous bound.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!find("quick") && std::chrono::steady_clock::now() < giveUp) {
        frame();
        std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_NE(find("quick"), nullptr) << "the quick request waited behind the hung one";
    ASSERT_TRUE(server.waitForRequests(2, milliseconds(10000)));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(server.requestCount(), 2u) << "the request of the hung one's tag waits for it";
    EXPECT_EQ(client()->pendingCount(), 2u);
    HttpClient::resetForTests();
}

TEST_F(HttpClientTest, TheQueueIsBoundedAndARefusalKeepsItsPlaceAmongItsTag) {
    server.route("GET", "/hung", Reply{200, "late", {}, "text/plain", milliseconds(20000), false});
    client()->setTimeoutForRead(30);
    send("hung", Type::Get, server.url("/hung"), "", {}, "h");
    ASSERT_TRUE(server.waitForRequests(1, milliseconds(10000)));
    for (std::size_t i = 0; i < HttpClient::kMaxQueuedRequests; ++i) {
        send("waiting " + std::to_string(i), Type::Get, server.url("/quick"), "", {}, "h");
    }
    eng::test::LogCapture log;
    send("over, same tag", Type::Get, server.url("/quick"), "", {}, "h");
    send("over, own tag", Type::Get, server.url("/quick"), "", {}, "x");
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "over, own tag");
    EXPECT_EQ(seen[0].code, -1);
    EXPECT_EQ(seen[0].error, "too many requests waiting");
    EXPECT_EQ(log.count("not sent"), 2u);
    EXPECT_EQ(client()->pendingCount(), HttpClient::kMaxQueuedRequests + 2);
    EXPECT_EQ(server.requestCount(), 1u);
    HttpClient::resetForTests();
}

TEST_F(HttpClientTest, BadUrlsFailWithoutTouchingTheNetwork) {
    const std::string port = std::to_string(server.port());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no URL"},
        {"file:///etc/passwd", "unsupported URL scheme"},
        {"ftp://127.0.0.1:" + port + "/", "unsupported URL scheme"},
        {"gopher://127.0.0.1:" + port + "/", "unsupported URL scheme"},
        {"127.0.0.1:" + port + "/plain", "unsupported URL scheme"},
        {"http://127.0.0.1:" + port + std::string("/a\0b", 4), "malformed URL"},
        {"http://127.0.0.1:" + port + "/" + std::string(70 * 1024, 'a'), "malformed URL"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) send(std::to_string(i), Type::Get, cases[i].first);
    settle();
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Seen* s = find(std::to_string(i));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->code, -1) << i;
        EXPECT_EQ(s->error, cases[i].second) << i;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

struct SendCase {
    const char* name;
    Type type;
    std::string target;
    std::string body;
    std::vector<std::string> headers;
    std::string method;
    std::string contentType;
};

TEST_F(HttpClientTest, MethodsBodiesAndHeadersArriveAsSent) {
    const std::string binary("\x00\x01\xff\r\n\x00tail", 10);
    const std::string big(2 * 1024 * 1024 + 3, 'b');
    const std::vector<SendCase> cases = {
        {"post without headers is a form", Type::Post, "/form", "a=1&b=two%20", {}, "POST",
         "application/x-www-form-urlencoded"},
        {"post with its own type", Type::Post, "/json", "{\"x\":1}", {"Content-Type: application/json"}, "POST",
         "application/json"},
        {"binary post", Type::Post, "/bin", binary, {"Content-Type: application/octet-stream"}, "POST",
         "application/octet-stream"},
        // The server refuses forms over 8 KB, so this one is typed.
        {"large post in one go", Type::Post, "/big", big, {"Content-Type: application/octet-stream"}, "POST",
         "application/octet-stream"},
        {"put", Type::Put, "/put", "v=2", {}, "PUT", "application/x-www-form-urlencoded"},
        {"delete", Type::Delete, "/del", "", {}, "DELETE", ""},
        {"get with query and header", Type::Get, "/get?id=7&x=%2F", "", {"X-Token: abc"}, "GET", ""},
    };
    for (const SendCase& c : cases) {
        const std::string path = c.target.substr(0, c.target.find('?'));
        server.route(c.method, path, Reply{200, c.name, {}, "text/plain", {}, false});
        send(c.name, c.type, server.url(c.target), c.body, c.headers);
    }
    settle();

    // Different tags: they may arrive in any order.
    const auto got = server.requests();
    ASSERT_EQ(got.size(), cases.size());
    auto arrived = [&](const std::string& target) -> const testsupport::LoopbackServer::Request& {
        const std::string path = target.substr(0, target.find('?'));
        for (const auto& r : got) {
            if (r.path == path) return r;
        }
        static const testsupport::LoopbackServer::Request none;
        ADD_FAILURE() << path << " never arrived";
        return none;
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& r = arrived(c.target);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header("Content-Type"), c.contentType);
        EXPECT_FALSE(r.hasHeader("Expect"));
        ASSERT_NE(find(c.name), nullptr);
        EXPECT_EQ(find(c.name)->body, c.name);
    }
    EXPECT_EQ(arrived("/get").query, "id=7&x=%2F");
    EXPECT_EQ(arrived("/get").header("X-Token"), "abc");
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsDropped) {
    server.route("GET", "/h", Reply{});
    eng::test::LogCapture log;
    send("h", Type::Get, server.url("/h"), "", {"X-A: 1\r\nX-Injected: 2", "X-Kept: 3"});
    settle();
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].hasHeader("X-Injected"));
    EXPECT_FALSE(got[0].hasHeader("X-A"));
    EXPECT_EQ(got[0].header("X-Kept"), "3");
    EXPECT_TRUE(log.contains("dropped a header"));
}

TEST_F(HttpClientTest, LogKeepsMethodUrlCodeAndErrorButNoSecrets) {
    server.route("POST", "/fail", Reply{500, "token=server-secret", {}, "text/plain", {}, false});
    eng::test::LogCapture log;
    const std::string base = "http://user:pass-secret@127.0.0.1:" + std::to_string(server.port());
    send("f", Type::Post, base + "/fail?session=query-secret#frag-secret", "password=body-secret",
         {"Authorization: Bearer header-secret"});
    settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 500);
    const std::string expected = "POST http://127.0.0.1:" + std::to_string(server.port()) + "/fail -> 500 (HTTP 500)";
    EXPECT_TRUE(log.contains(expected));
    for (const auto& e : log.entries()) EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
}

TEST_F(HttpClientTest, ResetStopsTheWorkerAndDropsEveryPendingReply) {
    Reply stalled{200, "never", {}, "text/plain", milliseconds(20000), false};
    server.route("GET", "/stalled", stalled);
    server.route("GET", "/quick", Reply{});
    client()->setTimeoutForRead(30);

    // One reply already queued, one transfer stalled, one of its tag waiting behind it.
    send("queued", Type::Get, server.url("/quick"));
    ASSERT_TRUE(client()->waitIdleForTests(20));
    send("stalled", Type::Get, server.url("/stalled"), "", {}, "lane");
    send("behind", Type::Get, server.url("/quick"), "", {}, "lane");
    ASSERT_TRUE(server.waitForRequests(2, milliseconds(5000)));
    EXPECT_FALSE(client()->waitIdleForTests(0.05));
    EXPECT_EQ(client()->pendingCount(), 3u);

    const long liveBefore = eng::Ref::liveCountForTests();
    const auto started = std::chrono::steady_clock::now();
    HttpClient::resetForTests();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(client()->pendingCount(), 0u);
    EXPECT_EQ(eng::Ref::liveCountForTests(), liveBefore - 3);
    EXPECT_TRUE(client()->waitIdleForTests(0));

    EXPECT_EQ(client()->getTimeoutForConnect(), HttpClient::kDefaultConnectTimeout);
    EXPECT_EQ(client()->getTimeoutForRead(), HttpClient::kDefaultReadTimeout);

    // A fresh worker serves the next request; the stale reply still sitting
    // in the main-thread queue must not land on it.
    server.route("GET", "/after", Reply{200, "fresh", {}, "text/plain", {}, false});
    send("after", Type::Get, server.url("/after"));
    settle();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "after");
    EXPECT_EQ(seen[0].body, "fresh");
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(HttpClientTest, ExitWithATransferInFlightJoinsTheWorker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    server.route("GET", "/stalled", Reply{200, "never", {}, "text/plain", milliseconds(20000), false});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            client()->setTimeoutForRead(30);
            send("stalled", Type::Get, server.url("/stalled"));
            send("beside", Type::Get, server.url("/stalled"));
            send("behind", Type::Get, server.url("/stalled"), "", {}, "stalled");
            // Both running: the server is past reading them when the process exits.
            server.waitForRequests(2, milliseconds(5000));
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    // A worker that ignored the shutdown would hold the exit for the whole stall.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(HttpClientTest, TimeoutsAreKeptAndNonsenseIgnored) {
    client()->setTimeoutForConnect(5);
    client()->setTimeoutForRead(7.5);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        client()->setTimeoutForConnect(bad);
        client()->setTimeoutForRead(bad);
    }
    EXPECT_EQ(client()->getTimeoutForConnect(), 5);
    EXPECT_EQ(client()->getTimeoutForRead(), 7.5);
}

// ---------------------------------------------------------------------------

class ScriptedHttpTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        scripted = std::make_shared<eng::ScriptedHttpTransport>();
        client()->setTransport(scripted);
    }
    std::shared_ptr<eng::ScriptedHttpTransport> scripted;
};

struct RouteCase {
    Type type;
    std::string url;
    long code;
    std::string body;
    std::string error;
};

TEST_F(ScriptedHttpTest, RulesPickTheMostSpecificLatestMatch) {
    scripted->replyPrefix(Type::Get, "https://api.test/", 200, "api");
    scripted->replyPrefix(Type::Get, "https://api.test/v2/", 200, "v2");
    scripted->reply(Type::Get, "https://api.test/v2/config", 200, "config");
    scripted->reply(Type::Get, "https://api.test/v2/config", 200, "config, again");
    scripted->reply(Type::Post, "https://api.test/v2/score", 201, "stored", {"X-Reply: yes"});
    scripted->fail(Type::Get, "https://api.test/down", "Could not resolve host");
    scripted->reply(Type::Get, "https://api.test/teapot", 418, "short and stout");

    const std::vector<RouteCase> cases = {
        {Type::Get, "https://api.test/v2/config", 200, "config, again", ""},
        {Type::Get, "https://api.test/v2/configx", 200, "v2", ""},
        {Type::Get, "https://api.test/v1/anything", 200, "api", ""},
        {Type::Post, "https://api.test/v2/score", 201, "stored", ""},
        {Type::Put, "https://api.test/v2/score", -1, "", "no route"},
        {Type::Get, "https://other.test/", -1, "", "no route"},
        {Type::Get, "https://api.test/down", -1, "", "Could not resolve host"},
        {Type::Get, "https://api.test/teapot", 418, "short and stout", "HTTP 418"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) send(std::to_string(i), cases[i].type, cases[i].url);
    frame();
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(seen[i].tag, std::to_string(i));
        EXPECT_EQ(seen[i].code, cases[i].code);
        EXPECT_EQ(seen[i].body, cases[i].body);
        EXPECT_EQ(seen[i].error, cases[i].error);
    }
    EXPECT_EQ(seen[3].replyHeader, "yes");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ScriptedHttpTest, RepliesComeInTheNextFrameAndTheLogKeepsWhatWasSent) {
    scripted->reply(Type::Post, "https://api.test/login", 200, "{\"ok\":true}");
    send("login", Type::Post, "https://api.test/login", "id=42&token=t", {"X-Device: d1"});
    send("unknown", Type::Get, "https://api.test/nothing");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(client()->pendingCount(), 2u);

    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].duringFrame);
    EXPECT_FALSE(seen[0].duringSend);
    EXPECT_EQ(seen[0].body, "{\"ok\":true}");
    EXPECT_EQ(seen[1].error, "no route");
    EXPECT_EQ(client()->pendingCount(), 0u);

    const auto log = scripted->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, Type::Post);
    EXPECT_EQ(log[0].url, "https://api.test/login");
    EXPECT_EQ(log[0].headers, std::vector<std::string>{"X-Device: d1"});
    EXPECT_EQ(log[0].body, "id=42&token=t");
    EXPECT_EQ(log[1].type, Type::Get);
    EXPECT_EQ(log[1].body, "");

    scripted->clearLog();
    EXPECT_EQ(scripted->requestCount(), 0u);
}

TEST_F(ScriptedHttpTest, ACallbackThatSendsAgainGetsItsReplyAFrameLater) {
    scripted->reply(Type::Get, "https://api.test/a", 200, "a");
    int frameNo = 0;
    std::vector<std::pair<std::string, int>> order;
    auto* first = new HttpRequest();
    first->setUrl("https://api.test/a");
    first->setResponseCallback([&](HttpClient* c, HttpResponse*) {
        order.emplace_back("first", frameNo);
        auto* again = new HttpRequest();
        again->setUrl("https://api.test/a");
        again->setResponseCallback([&](HttpClient*, HttpResponse*) { order.emplace_back("again", frameNo); });
        c->send(again);
        again->release();
    });
    client()->send(first);
    first->release();
    for (frameNo = 1; frameNo <= 3; ++frameNo) frame();
    const std::vector<std::pair<std::string, int>> expected = {{"first", 1}, {"again", 2}};
    EXPECT_EQ(order, expected);
}

TEST_F(ScriptedHttpTest, InlineRepliesWaitBehindTransfersOfTheirTagOnly) {
    client()->setTransport(nullptr);
    server.route("GET", "/slow", Reply{200, "real", {}, "text/plain", milliseconds(300), false});
    send("real", Type::Get, server.url("/slow"), "", {}, "lane");
    client()->setTransport(scripted);
    scripted->reply(Type::Get, "https://api.test/a", 200, "scripted");
    send("behind", Type::Get, "https://api.test/a", "", {}, "lane");
    send("beside", Type::Get, "https://api.test/a", "", {}, "other");
    frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "beside");
    settle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].tag, "real");
    EXPECT_EQ(seen[1].body, "real");
    EXPECT_EQ(seen[2].tag, "behind");
}

} // namespace
