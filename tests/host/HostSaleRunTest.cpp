/*
 * Plays a scripted session of the demo game against a loopback HTTP server, then searches the
 * host's printed text for the sale pop-up and its picture. The order of the setup matters: the
 * server must be up before its address can go into the campaign reply and the settings file, and
 * both must be in place before the run. Singletons outlive a run, so they are cleared before and
 * after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostReset.h"
#include "HostOptions.h"
#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "jni/JavaSide.h"
#include "profile/ExtraSystem.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/SDKConfig.h"
#include "support/GameServerRoutes.h"
#include "support/LoopbackGuard.h"
#include "support/PngBytes.h"

namespace {

namespace routes = testsupport::routes;

// Adds the ExtraSystem singleton, which the shared reset does not cover.
void resetGame() {
    resetHostRunState();
    ExtraSystem::destroyInstance();
}

// The demo game against a local game server (after another start in this
// process, whose tables must not linger) that offers one sale campaign:
// the map's sale button opens "seasonal" with the campaign's picture.
TEST(HostSaleRun, TheMapsSaleButtonShowsTheServersCampaignWithItsPicture) {
    resetGame();
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("host_sale_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    // A real encoded PNG, since the game has to decode the download before a sprite can show it.
    const eng::Data png = testsupport::pngBytes(testsupport::Pixels::solid(64, 48, 30, 160, 90));
    server.route("GET", "/img/sale.png", routes::reply(200, std::string(png.begin(), png.end())));
    // The picture's address comes from the server's own url(), so the second download returns to
    // this server. The dates run from 2020 to 2099 to keep the campaign open on whatever day the
    // test runs.
    server.route("POST", routes::kCampaigns,
                 routes::reply(200, "{\"data\":[{\"cgid\":\"2\",\"atitle\":\"Winter\",\"imgurl\":\"" +
                                        server.url("/img/sale.png") +
                                        "\",\"saedate\":\"2020/1/1 00:00-2099/12/31 23:59\","
                                        "\"goods\":[{\"goods_id\":\"0\",\"goods_num\":\"300\"}]}]}"));
    std::ofstream(dir / "settings.json") << "{\"applicationId\": \"com.host.puzzle\", \"gameServer\": \""
                                         << server.url("/") << "\"}";

    host::HostOptions o;
    o.assetsDir = DEMO_ASSETS_DIR;
    o.writableDir = (dir / "writable").string();
    o.settingsPath = (dir / "settings.json").string();
    o.profilePath = SCRIPTS_DIR "profiles/level7.json";
    o.scriptPath = SCRIPTS_DIR "map_sale.script";
    o.frames = 1200; // real frames: time for the loopback replies before the tap
    std::ostringstream out;
    testsupport::installLoopbackGuard();
    const int status = host::Host(o, out).run();
    const std::string text = out.str();
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("pop-up \"seasonal\" opens"), std::string::npos) << text;
    const auto form = text.find("vesk::UIFormExtraPayment");
    ASSERT_NE(form, std::string::npos) << text;
    // Searching from the form's position keeps a "payImg" printed before the form from passing the
    // check.
    EXPECT_NE(text.find("eng::Sprite name=\"payImg\"", form), std::string::npos) << "the campaign picture\n" << text;
    EXPECT_GE(server.requestCount(), 2u) << "the campaign list and its picture";

    // Pending HTTP work is waited for before the reset, so that a late reply does not meet
    // destroyed managers.
    eng::HttpClient::instance()->waitIdleForTests(20);
    resetGame();
    std::filesystem::remove_all(dir);
}

} // namespace
