/*
 * Runs the host for real frames against a loopback server and checks the traffic both ways: the
 * level data the game fetches and the statistics it posts when a level ends. The fixture puts
 * level 12 into the assets folder and the server offers the same level as version 12.7, so the
 * version held after the run shows that the server's list was used. The test reads singletons
 * after run() returns; the fixture clears them later.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostReset.h"
#include "HostOptions.h"
#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "jni/JavaSide.h"
#include "profile/DcUtil.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/SDKConfig.h"
#include "support/GameServerRoutes.h"
#include "support/LevelBuilder.h"
#include "support/LoopbackGuard.h"

namespace {

namespace routes = testsupport::routes;
using testsupport::LevelBuilder;

// Both copies of the level share this board and differ in their moves: 20 in the assets folder, 4
// on the server.
LevelBuilder level12(int moves) {
    return LevelBuilder(12).board({"1 1 1", "1 1 1", "1 1 1"}).colours(4).moves(moves).target("1_1", 10);
}

class HostServices : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        dir = std::filesystem::path(::testing::TempDir()) / ("host_services_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets" / "data");
        testsupport::LevelFile file;
        file.add(level12(20));
        std::ofstream(dir / "assets" / "data" / "levels.json") << file.json();
    }
    void TearDown() override {
        reset();
        std::filesystem::remove_all(dir);
    }
    static void reset() { resetHostRunState(); }

    std::filesystem::path dir;
};

TEST_F(HostServices, ARunAgainstALocalServerFetchesTheLevelsAndTalksToTheBridge) {
    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    routes::levelList(server, routes::levelListBody({{"12.7", server.url("/files/12.json")}}));
    routes::levelFile(server, "/files/12.json", level12(4).entry());
    // No settingsPath is set in the options, so this also checks that the host picks up
    // settings.json from the assets folder.
    std::ofstream(dir / "assets" / "settings.json")
        << "{\"applicationId\": \"com.host.puzzle\", \"version\": \"3.1\", \"gameServer\": \"" << server.url("/")
        << "\", \"statisticsServer\": \"" << server.url(routes::kStatistics) << "\"}";

    host::HostOptions o;
    o.assetsDir = (dir / "assets").string();
    o.writableDir = (dir / "writable").string();
    o.frames = 120; // two seconds of real frames: time for the loopback replies
    o.quiet = false;
    // The capture has to exist before run(), because the bridge call checked below is made during
    // the start.
    eng::test::LogCapture log;
    std::ostringstream out;
    host::Host h(o, out);
    testsupport::installLoopbackGuard();
    ASSERT_EQ(h.run(), 0) << out.str();

    // The file gives the address with a trailing slash and the game must hold it without one.
    EXPECT_EQ(SDKConfig::serverUrl, server.url(""));
    EXPECT_EQ(SDKConfig::statisticsServer, server.url(routes::kStatistics));
    EXPECT_TRUE(log.contains("[bridge] trackEvent(\"event_graph\"")) << "the start's user summary";
    // A snapshot, whose size is also the baseline for the wait below: after 2 requests, for
    // example, the statistics post must be the third.
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    const auto list = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.path == routes::kLevelList; });
    ASSERT_NE(list, requests.end());
    // Both values come from the settings file, so this follows them from there to the request.
    EXPECT_EQ(list->body, "&appid=com.host.puzzle&version=3.1");
    ASSERT_NE(LevelManager::getInstance()->get(12), nullptr);
    EXPECT_EQ(LevelManager::getInstance()->get(12)->version, "12.7");

    // A level's end posts its statistics to the endpoint as it is.
    DcUtil::startLevel(12, 0, true, "12.7");
    DcUtil::exitLevel();
    ASSERT_TRUE(server.waitForRequests(requests.size() + 1, std::chrono::seconds(20)));
    EXPECT_EQ(server.requests().back().path, routes::kStatistics);
    eng::HttpClient::instance()->waitIdleForTests(20);
}

} // namespace
