#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostOptions.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Scheduler.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/JavaSide.h"
#include "profile/VelaSDK.h"

namespace {

// Global because the callbacks below are lambdas without captures and cannot reach a test's local
// variables.
std::vector<std::string> g_delivered;
// Runs parallel to g_delivered: entry i is the frame in which delivery i arrived.
std::vector<uint64_t> g_deliveredFrames;

// Main thread: what reached a slot, and in which frame.
void record(const std::string& what) {
    g_delivered.push_back(what);
    g_deliveredFrames.push_back(eng::Director::instance()->getFrameCount());
}

} // namespace

namespace {

using host::HostOptions;

class HostJavaSide : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before a test queues work on the scheduler, as a reset afterwards could
        // discard it.
        eng::resetForTests();
        jni::resetForTests();
        g_delivered.clear();
        g_deliveredFrames.clear();
        dir = std::filesystem::path(::testing::TempDir()) / ("host_java_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets");
    }
    void TearDown() override {
        jni::resetForTests();
        eng::resetForTests();
        std::filesystem::remove_all(dir);
    }

    // The settings path stays unset, so the host looks for settings.json in the assets folder,
    // where a test may or may not have put one.
    HostOptions options(long frames) {
        HostOptions o;
        o.assetsDir = (dir / "assets").string();
        o.writableDir = (dir / "writable").string();
        o.frames = frames;
        o.fast = true;
        o.quiet = true;
        return o;
    }

    std::filesystem::path dir;
};

TEST_F(HostJavaSide, AnswersFromTheSettingsFileAndDeliversCallbacksInTheNextFrame) {
    // Must be on disk before the host runs. The activity class differs from jni::kVelaClass, so
    // the checkShaderEffectOpen call shows that the name is taken from here.
    std::ofstream(dir / "assets" / "settings.json") << R"({
        "applicationId": "com.host.puzzle", "version": "3.1.0", "language": "de",
        "purchaseMode": "succeed", "activityClass": "org/host/Main",
        "remoteConfig": {"daily": {"open": true}}, "gameServer": "https://game.example.test"
    })";

    // Filled by reference from the queued call, so it has to outlive h.run().
    struct Seen {
        std::string appId, version, language, deviceId, daily;
        std::optional<bool> shader;
        uint64_t frame = 0;
    } seen;
    // Runs in the first frame's queue step, as a game call would.
    eng::Director::instance()->getScheduler()->performInMainThread([&seen] {
        // One method serves several values, chosen by number: 1 is the application id, 9 the
        // version, 6 the language and 11 the device id. The fallback "?" marks a call that got no
        // answer, as distinct from an empty one.
        const char* config = "(I)Ljava/lang/String;";
        seen.appId = jni::callStaticString(jni::kVelaClass, "getConfig", config, 1).value_or("?");
        seen.version = jni::callStaticString(jni::kVelaClass, "getConfig", config, 9).value_or("?");
        seen.language = jni::callStaticString(jni::kVelaClass, "getConfig", config, 6).value_or("?");
        seen.deviceId = jni::callStaticString(jni::kVelaClass, "getConfig", config, 11).value_or("?");
        seen.daily = jni::callStaticString(jni::kVelaClass, "getRemoteConfigString",
                                           "(Ljava/lang/String;)Ljava/lang/String;", "daily")
                         .value_or("?");
        seen.shader = jni::callStaticBool("org/host/Main", "checkShaderEffectOpen", "()Z");
        // Kept as the base for the delivery check: both callbacks are expected in this frame plus
        // one.
        seen.frame = eng::Director::instance()->getFrameCount();
        // The game's own callbacks deliver through its slots.
        VelaSDK::registerRewardAdCallback([](bool ok, int kind) {
            record(std::string("rr(") + (ok ? "true" : "false") + "," + std::to_string(kind) + ")");
        });
        VelaSDK::registerPaymentCallback([](int result, int payId) {
            record("pr(" + std::to_string(payId) + "," + std::to_string(result) + ")");
        });
        // Both requests follow the registrations, so the slots are filled by the time the results
        // are delivered.
        jni::callStaticVoid(jni::kVelaClass, "showRewardAd", "(Ljava/lang/String;I)V", "freevideo", 1);
        jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 8);
    });

    std::ostringstream out;
    // Four frames leave room for the requests in the first one and the deliveries in the next.
    host::Host h(options(4), out);
    ASSERT_EQ(h.run(), 0) << out.str();
    EXPECT_NE(out.str().find("settings from"), std::string::npos) << out.str();
    EXPECT_EQ(h.settings().gameServer, "https://game.example.test");

    EXPECT_EQ(seen.appId, "com.host.puzzle");
    EXPECT_EQ(seen.version, "3.1.0");
    EXPECT_EQ(seen.language, "de");
    EXPECT_EQ(seen.deviceId.size(), 32u);
    EXPECT_EQ(seen.daily, "{\"open\":true}");
    // The value is an optional, so this also fails when the call found no method at all.
    EXPECT_EQ(seen.shader, false) << "the activity class comes from the settings";

    // The payment callback receives the result first, but the text puts the id first: result 0 for
    // payment 8 reads "pr(8,0)". The order also shows that deliveries keep the order of the
    // requests.
    const std::vector<std::string> expected = {"rr(false,1)", "pr(8,0)"};
    EXPECT_EQ(g_delivered, expected);
    ASSERT_EQ(g_deliveredFrames.size(), 2u);
    EXPECT_EQ(g_deliveredFrames[0], seen.frame + 1) << "a callback landed outside the next frame's queue step";
    EXPECT_EQ(g_deliveredFrames[1], seen.frame + 1);
    EXPECT_EQ(jni::javaSide(), nullptr) << "the host leaves no Java side behind";
}

TEST_F(HostJavaSide, WithoutASettingsFileTheAnswersAreEmpty) {
    std::string appId = "?";
    // Starts from "?" and falls back to "?", so the empty string expected below can only come from
    // an answered call.
    eng::Director::instance()->getScheduler()->performInMainThread([&appId] {
        appId = jni::callStaticString(jni::kVelaClass, "getConfig", "(I)Ljava/lang/String;", 1).value_or("?");
    });
    std::ostringstream out;
    host::Host h(options(2), out);
    ASSERT_EQ(h.run(), 0) << out.str();
    EXPECT_EQ(appId, "");
    EXPECT_TRUE(h.settings().gameServer.empty());
    EXPECT_EQ(out.str().find("settings from"), std::string::npos);
}

TEST_F(HostJavaSide, AnExplicitSettingsFileWinsAndABadOneStopsTheHost) {
    // Both files are valid and differ in the id, so the value read back tells which one was used.
    std::ofstream(dir / "assets" / "settings.json") << R"({"applicationId": "beside"})";
    std::ofstream(dir / "mine.json") << R"({"applicationId": "mine"})";
    std::ofstream(dir / "bad.json") << R"({"applicationId": )";

    HostOptions o = options(1);
    o.settingsPath = (dir / "mine.json").string();
    std::ostringstream out;
    host::Host h(o, out);
    ASSERT_EQ(h.run(), 0) << out.str();
    EXPECT_EQ(h.settings().applicationId, "mine");

    // One file exists but its JSON is cut off, the other does not exist. Either way the host
    // returns 2, names the file and leaves no Java side registered.
    for (const char* name : {"bad.json", "missing.json"}) {
        o.settingsPath = (dir / name).string();
        std::ostringstream bad;
        EXPECT_EQ(host::Host(o, bad).run(), 2) << name;
        EXPECT_NE(bad.str().find(name), std::string::npos) << bad.str();
        EXPECT_EQ(jni::javaSide(), nullptr);
    }
}

} // namespace
