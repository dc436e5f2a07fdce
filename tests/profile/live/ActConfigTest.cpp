/*
 * Runs ActConfig against a loopback HTTP server and checks what it reports and what it leaves in
 * the user store. The fixture rebuilds the ActConfig instance around each test and sends its
 * requests to the local server. A saved copy reads "remaining-season-time", so the expected
 * remaining times follow from that string and the clock the test sets. When replies fail, that
 * copy is the fallback.
 */
#include <gtest/gtest.h>

#include "../ServicesFixture.h"
#include "eng/UserStore.h"
#include "profile/ActConfig.h"
#include "support/GameServerRoutes.h"

namespace profiletest {
namespace {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

class LoopbackActConfigTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ActConfig::destroyInstance();
        ASSERT_TRUE(server.ok());
        SDKConfig::setServers(server.url("/"), "");
    }
    void TearDown() override {
        ActConfig::destroyInstance();
        ServicesTest::TearDown();
    }
    ActConfig* act() { return ActConfig::getInstance(); }
    eng::UserStore* store() { return eng::UserStore::instance(); }

    // Requests "streak" and waits until n replies were handled.
    void requestStreak(std::size_t n) {
        // The count runs from the last clearRequests(), so a second call in one test passes 2.
        act()->resquestActConfig("streak");
        // Both conditions are needed: the server counts a request before the client has handled
        // its reply, and nothing may be pending for a moment between two attempts.
        ASSERT_TRUE(runUntil([&] {
            return server.requestCount() >= n && eng::HttpClient::instance()->pendingCount() == 0;
        }));
        settleHttp();
    }

    LoopbackServer server;
};

TEST_F(LoopbackActConfigTest, ThreeFailedRepliesOfEveryKindEndInTheSavedFallbackAfterExactlyThreeRequests) {
    const LoopbackServer::Reply failures[] = {
        routes::reply(500, "{}"),
        routes::reply(200, "not json"),
        routes::reply(200, "{\"status\":1}"),
        routes::reply(200, routes::actConfigBody("streak", 900, 4, 0)),
    };
    for (const auto& failure : failures) {
        // A fresh instance has to take its fallback from the store, not from the previous reply's
        // state.
        ActConfig::destroyInstance();
        server.clearRequests();
        // 600 remaining, season 3, saved at 1000. At clock 1300, 300 have passed, so 300 remain.
        store()->setString("ActTag_streak_LastSave", "600-3-1000");
        clock->set(1300);
        server.route("GET", routes::kActConfig, failure);
        requestStreak(3);
        EXPECT_EQ(server.requestCount(), 3u) << failure.body;
        EXPECT_TRUE(act()->isFallbackInUse("streak"));
        EXPECT_EQ(act()->getActSurplusTime("streak"), 300);
        EXPECT_EQ(store()->getInt("ActTag_streak", -1), -1) << "a failure stores no season";
    }
}

TEST_F(LoopbackActConfigTest, ANewSeasonCallsTheResetOnceAndOnlyRequestedTagsAreKept) {
    int resets = 0;
    act()->registerResetFunc("streak", [&] {
        ++resets;
        // Resending or registering from inside the reset must not deadlock.
        act()->registerResetFunc("streak", [&] { ++resets; });
    });
    // Season 2 is stored and the reply says 3. That difference triggers the reset.
    store()->setInt("ActTag_streak", 2);
    clock->set(5000);
    server.route("GET", routes::kActConfig,
                 routes::reply(200, "{\"status\":1,\"msg\":\"\",\"data\":[{\"tag\":\"streak\",\"ttl\":-5,\"season\":3},"
                                    "{\"tag\":\"other\",\"ttl\":7,\"season\":1},{\"tag\":\"x_LastSave\",\"ttl\":1,"
                                    "\"season\":1},{\"tag\":\"streak\",\"ttl\":\"9\",\"season\":3},7]}"));
    requestStreak(1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(store()->getInt("ActTag_streak", -1), 3);
    // The later "streak" entry has a text ttl of "9" and is skipped; otherwise this would begin
    // with 9.
    EXPECT_EQ(store()->getString("ActTag_streak_LastSave", ""), "0-3-5000") << "ttl clamped at 0";
    EXPECT_FALSE(store()->has("ActTag_other"));
    EXPECT_FALSE(store()->has("ActTag_x_LastSave_LastSave"));
    EXPECT_FALSE(act()->isFallbackInUse("streak"));

    requestStreak(2);
    EXPECT_EQ(resets, 1) << "the same season again";
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(LoopbackActConfigTest, SavedCopiesAreCheckedOnLoadAndRefreshedOnceAMinuteInFallback) {
    struct Case {
        const char* saved;
        int64_t now;
        bool used;
        int remaining;
    };
    // Time past the saved remainder gives 0 but the copy still counts as used, and a clock before
    // the save time gives no more than the saved 600. A missing field, a non-number or a value too
    // large for an int rejects the copy.
    const Case cases[] = {
        {"600-3-1000", 1300, true, 300}, {"600-3-1000", 2000, true, 0},  {"600-3-1000", 900, true, 600},
        {"600-3", 2000, false, 0},       {"600-x-1000", 1300, false, 0},
        {"99999999999-3-1", 2, false, 0},
    };
    for (const Case& c : cases) {
        ActConfig::destroyInstance();
        store()->setString("ActTag_streak_LastSave", c.saved);
        clock->set(static_cast<double>(c.now));
        act()->loadLastSaveActConfigs("streak|bad/../tag");
        EXPECT_EQ(act()->isFallbackInUse("streak"), c.used) << c.saved;
        EXPECT_EQ(act()->getActSurplusTime("streak"), c.remaining) << c.saved;
    }

    ActConfig::destroyInstance();
    store()->setString("ActTag_streak_LastSave", "600-3-1000");
    clock->set(1000);
    act()->loadLastSaveActConfigs("streak");
    // The 61 calls go from 600 down to 540. The expected time is 1000 plus one per call, although
    // the clock is not moved here.
    for (int i = 0; i < 61; ++i) act()->setActSurplusTime("streak", 600 - i);
    EXPECT_EQ(store()->getString("ActTag_streak_LastSave", ""), "540-3-1061");
    act()->checkUseSaveConfigs();
    EXPECT_EQ(store()->getString("ActTag_streak_LastSave", ""), "540-3-1061");
}

} // namespace
} // namespace profiletest
