/*
 * Runs the bridge against the desktop Java side, which answers queries from its settings, logs
 * other calls, and sends callbacks from its own Java thread. The exported callbacks below note
 * their arrival on that thread in a shared record and queue a job, which notes the delivery when
 * the Director runs a frame. Tests therefore call, then settle() to wait for the Java thread, and
 * then check arrivals or run a frame to check deliveries. The last tests cover the saved device id
 * and a side destroyed on its own thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "JavaTestFixture.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/DesktopJavaSide.h"

namespace {

using jni::JValue;

// What the test callbacks saw: on arrival (Java thread) and on delivery (main thread).
struct Record {
    // Guards the arrival lists, which the Java thread writes while the test may be reading.
    std::mutex mutex;
    std::vector<std::string> arrived;
    std::vector<std::thread::id> arrivalThreads;
    std::vector<std::string> delivered; // main thread only
    std::vector<uint64_t> deliveredFrames;

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        arrived.clear();
        arrivalThreads.clear();
        delivered.clear();
        deliveredFrames.clear();
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::string> arrivals() {
        std::lock_guard<std::mutex> lock(mutex);
        return arrived;
    }
};
// Global because the exported callbacks are plain C functions with no object through which to
// reach the test.
Record g_record;

// Does what the game's callbacks do: note nothing but a job for the main thread.
void arrive(std::string what) {
    {
        std::lock_guard<std::mutex> lock(g_record.mutex);
        g_record.arrived.push_back(what);
        g_record.arrivalThreads.push_back(std::this_thread::get_id());
    }
    eng::Director::instance()->getScheduler()->performInMainThread([what] {
        // Takes no lock: these lists are touched on the main thread, where the frame's queue step
        // runs this job.
        g_record.delivered.push_back(what);
        g_record.deliveredFrames.push_back(eng::Director::instance()->getFrameCount());
    });
}

// Shows a jboolean that is neither 0 nor 1 as "junk", so a badly decoded argument does not pass
// for true.
std::string flag(jboolean b) { return b == JNI_TRUE ? "true" : b == JNI_FALSE ? "false" : "junk"; }

} // namespace

// Test stand-ins for the game's exported callbacks, with the table's argument types.
extern "C" JNIEXPORT void Java_com_android_client_Vela_pr(JNIEnv*, jclass, jint payId, jint result) {
    arrive("pr(" + std::to_string(payId) + "," + std::to_string(result) + ")");
}

extern "C" JNIEXPORT void Java_com_android_client_Vela_rr(JNIEnv*, jclass, jboolean ok, jint kind) {
    arrive("rr(" + flag(ok) + "," + std::to_string(kind) + ")");
}

extern "C" JNIEXPORT void Java_com_android_client_Vela_sns(JNIEnv*, jclass, jint kind, jboolean ok, jint extra) {
    arrive("sns(" + std::to_string(kind) + "," + flag(ok) + "," + std::to_string(extra) + ")");
}

namespace {

class DesktopSide : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        jni::resetForTests();
        javatest::logThroughEngine();
        g_record.clear();
        // The process id keeps test runs at the same time from sharing a folder, and so a device
        // id file.
        dir = std::filesystem::path(::testing::TempDir()) / ("jni_desktop_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // Lets the Java thread finish before the bridge and the record are reset under it. One
        // test drops the side itself, hence the null check.
        if (desktop) desktop->settle();
        jni::resetForTests();
        desktop.reset();
        EXPECT_EQ(jni::liveLocalRefsForTests(), 0);
        EXPECT_EQ(jni::liveStringCharsForTests(), 0);
        eng::resetForTests();
        std::filesystem::remove_all(dir);
    }

    // The fixture and the bridge each hold a reference. Installing again replaces both, so the
    // previous side goes here unless something else still holds it.
    void install(jni::DesktopSettings settings) {
        desktop = std::make_shared<jni::DesktopJavaSide>(std::move(settings));
        jni::setJavaSide(desktop);
    }

    static jni::DesktopSettings demoSettings() {
        jni::DesktopSettings s;
        s.applicationId = "com.demo.puzzle";
        s.api = "21";
        s.languageCode = "pt-BR";
        s.country = "BR";
        s.version = "1.4.2";
        s.remoteConfig = {{"shop_cfg", "{\"sale\":1}"}, {"empty", ""}};
        return s;
    }

    // nullopt would mean that the method is missing; an index with no value gives an empty string.
    std::optional<std::string> config(jint index) {
        return jni::callStaticString(jni::kVelaClass, "getConfig", "(I)Ljava/lang/String;", index);
    }

    std::filesystem::path dir;
    std::shared_ptr<jni::DesktopJavaSide> desktop;
};

TEST_F(DesktopSide, AnswersOfflineFromItsSettings) {
    install(demoSettings());
    // Five indexes have values from the settings. The rest, down to the negative and extreme ones,
    // must answer empty. Index 11, the device id, has its own test.
    const std::pair<jint, const char*> configs[] = {
        {1, "com.demo.puzzle"}, {3, "21"}, {6, "pt-BR"}, {7, "BR"}, {9, "1.4.2"},
        {0, ""}, {2, ""}, {4, ""}, {5, ""}, {8, ""}, {10, ""}, {12, ""}, {-1, ""}, {INT_MAX, ""}, {INT_MIN, ""},
    };
    for (const auto& [index, expected] : configs) EXPECT_EQ(config(index), expected) << "getConfig(" << index << ")";

    const char* remote = "(Ljava/lang/String;)Ljava/lang/String;";
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString", remote, "shop_cfg"), "{\"sale\":1}");
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString", remote, "unknown"), "");
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString", remote, ""), "");

    for (const char* has : {"hasRewardAd", "hasFull", "hasBanner"})
        EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, has, "(Ljava/lang/String;)Z", "passlevel"), false) << has;
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "isLogin", "()Z"), false);
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "me", "()Ljava/lang/String;"), "");
    EXPECT_EQ(jni::callStaticBool(jni::activityClassName(), "checkShaderEffectOpen", "()Z"), false);

    // Without this wait a callback still on its way would be missed and the check would pass too
    // early.
    desktop->settle();
    EXPECT_TRUE(g_record.arrivals().empty()) << "queries call nothing back";

    // A side takes its settings when it is built, so a changed setting needs a new install.
    jni::DesktopSettings open = demoSettings();
    open.shaderEffectsOpen = true;
    install(open);
    EXPECT_EQ(jni::callStaticBool(jni::activityClassName(), "checkShaderEffectOpen", "()Z"), true);
}

TEST_F(DesktopSide, EmptySettingsAnswerEmpty) {
    install(jni::DesktopSettings{});
    for (jint index : {1, 3, 6, 7, 9}) EXPECT_EQ(config(index), "") << index;
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;",
                                    "shop_cfg"),
              "");
}

TEST_F(DesktopSide, OtherCallsAreLoggedAsBridgeLines) {
    install(demoSettings());
    eng::test::LogCapture capture;
    const char* kv = "(Ljava/lang/String;Ljava/lang/String;)V";
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "trackEvent", kv, "enter_level_3", "default,default"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "showFullAd", "(Ljava/lang/String;)V", "passlevel"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "showBanner", "(I)V", 1));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "closeBanner", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "logout", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "rate", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "query", "(I)V", 5));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "cancelLocalMessage", "(Ljava/lang/String;)V", "lives"));
    // Both answers and logs: the caller gets an empty string and the call still leaves a bridge
    // line.
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getPaymentDatas", "()Ljava/lang/String;"), "");
    EXPECT_EQ(config(1), "com.demo.puzzle");

    const char* lines[] = {
        "[bridge] trackEvent(\"enter_level_3\", \"default,default\")",
        "[bridge] showFullAd(\"passlevel\")",
        "[bridge] showBanner(1)",
        "[bridge] closeBanner()",
        "[bridge] logout()",
        "[bridge] rate()",
        "[bridge] query(5)",
        "[bridge] cancelLocalMessage(\"lives\")",
        "[bridge] getPaymentDatas()",
    };
    for (const char* line : lines) EXPECT_TRUE(capture.contains(line)) << line;
    // Ten calls were made but nine lines are expected, because getConfig is answered without a
    // line. The exact count also catches a call that is logged twice.
    EXPECT_EQ(capture.count("[bridge]"), std::size(lines)) << "answered queries are not logged";
}

TEST_F(DesktopSide, CallbacksRunInOrderOnItsJavaThreadAndReachTheMainThreadNextStep) {
    install(demoSettings());
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 8));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "showRewardAd", "(Ljava/lang/String;I)V", "revive", 2));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "login", "()V"));
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 9));
    ASSERT_TRUE(desktop->settle());

    // With these settings pay(8) reports back its id and 1 for failure, and the ad call returns
    // its second argument, 2, with false. The order is that of the calls, although the callbacks
    // differ.
    const std::vector<std::string> expected = {"pr(8,1)", "rr(false,2)", "sns(1,false,0)", "pr(9,1)"};
    EXPECT_EQ(g_record.arrivals(), expected);
    // Read without the lock, which is fine after settle(): the Java thread has no callbacks left
    // to run.
    for (std::thread::id t : g_record.arrivalThreads) EXPECT_NE(t, std::this_thread::get_id());
    EXPECT_TRUE(g_record.delivered.empty()) << "nothing runs before a queue step";
    EXPECT_EQ(eng::Director::instance()->getScheduler()->pendingMainThreadJobsForTests(), expected.size());

    eng::Director::instance()->runFrame();
    EXPECT_EQ(g_record.delivered, expected);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0) << "the Java thread's native frames kept references";
}

TEST_F(DesktopSide, APurchaseSettingMakesPaySucceed) {
    jni::DesktopSettings s = demoSettings();
    // The second number turns from 1, as in the test above, to 0, so 0 is the success code.
    s.purchasesSucceed = true;
    install(s);
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 7));
    ASSERT_TRUE(desktop->settle());
    EXPECT_EQ(g_record.arrivals(), std::vector<std::string>{"pr(7,0)"});
}

TEST_F(DesktopSide, ALoginSettingLogsInUntilLogout) {
    auto loggedIn = [] { return jni::callStaticBool(jni::kVelaClass, "isLogin", "()Z").value_or(false); };
    // The "-" stands for a missing method, so it cannot be mistaken for the empty answer of a
    // logged-out player.
    auto me = [] { return jni::callStaticString(jni::kVelaClass, "me", "()Ljava/lang/String;").value_or("-"); };
    install(demoSettings());
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "login", "()V"));
    ASSERT_TRUE(desktop->settle());
    EXPECT_FALSE(loggedIn()) << "a failed login leaves the player logged out";
    EXPECT_EQ(me(), "");

    jni::DesktopSettings s = demoSettings();
    s.loginSucceeds = true;
    // Waits for the old side before the record is cleared, so that none of its callbacks can land
    // among the new side's.
    ASSERT_TRUE(desktop->settle());
    g_record.clear();
    install(s);
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "login", "()V"));
    ASSERT_TRUE(desktop->settle());
    EXPECT_EQ(g_record.arrivals(), std::vector<std::string>{"sns(1,true,0)"});
    EXPECT_TRUE(loggedIn());
    EXPECT_NE(me().find("\"id\""), std::string::npos);
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "logout", "()V"));
    // No settle() is needed first: logout takes effect within the call itself.
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(me(), "");
}

TEST_F(DesktopSide, SettledCallbacksLandInTheNextFramesQueueStep) {
    install(demoSettings());
    eng::Scheduler* scheduler = eng::Director::instance()->getScheduler();
    uint64_t askedInFrame = 0;
    // Runs in the first frame's queue step, say frame n. The callback it causes comes from the
    // Java thread, and the settle() at the top of the next loop waits for it, so its job is queued
    // in time for frame n + 1.
    scheduler->performInMainThread([&] {
        askedInFrame = eng::Director::instance()->getFrameCount();
        jni::callStaticVoid(jni::kVelaClass, "showRewardAd", "(Ljava/lang/String;I)V", "freevideo", 1);
    });
    // The host's loop: settle, then a frame.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(desktop->settle());
        eng::Director::instance()->runFrame();
    }
    // One delivery after three frames: the last frame must not bring it again.
    ASSERT_EQ(g_record.delivered, std::vector<std::string>{"rr(false,1)"});
    EXPECT_EQ(g_record.deliveredFrames[0], askedInFrame + 1);
}

TEST_F(DesktopSide, SettleWaitsForEveryPostedJob) {
    install(jni::DesktopSettings{});
    std::atomic<int> done{0};
    for (int i = 0; i < 200; ++i)
        desktop->postToJavaThread([&done, i, this] {
            // Job 0 adds one more while settle() may already be waiting, so the total is 200 + 1 =
            // 201. A wait that counted just the jobs posted at its start could return too soon.
            if (i == 0) desktop->postToJavaThread([&done] { ++done; }); // posted from the Java thread itself
            ++done;
        });
    ASSERT_TRUE(desktop->settle());
    EXPECT_EQ(done.load(), 201);
}

TEST_F(DesktopSide, TheDeviceIdIsKeptInTheWritableFolder) {
    // An id is exactly 32 lower-case hex digits.
    auto isId = [](const std::string& s) {
        return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    jni::DesktopSettings s;
    s.writableFolder = dir.string();
    install(s);
    const std::string first = config(11).value_or("");
    EXPECT_TRUE(isId(first)) << first;
    EXPECT_EQ(config(11), first);
    EXPECT_TRUE(std::filesystem::exists(dir / jni::DesktopJavaSide::kDeviceIdFile));

    // A new side on the same folder must read the id back from the file, since nothing is left in
    // memory from the old one.
    install(s); // the next run
    EXPECT_EQ(config(11), first);

    std::filesystem::create_directories(dir / "other");
    // The folder may end in a slash, and a different folder gets an id of its own.
    s.writableFolder = (dir / "other").string() + "/";
    install(s);
    const std::string other = config(11).value_or("");
    EXPECT_TRUE(isId(other));
    EXPECT_NE(other, first);

    // A damaged file gets a fresh id rather than being echoed.
    for (const char* junk : {"../../etc/passwd", "", "0123456789ABCDEF0123456789ABCDEF",
                             "0123456789abcdef0123456789abcdef0"}) {
        // Each round overwrites the id saved by the one before, and the new side then has to judge
        // the file. The near misses are 32 digits in upper case and 33 in lower case, so both the
        // alphabet and the length must be checked.
        std::ofstream(dir / jni::DesktopJavaSide::kDeviceIdFile, std::ios::trunc) << junk;
        s.writableFolder = dir.string();
        install(s);
        const std::string id = config(11).value_or("");
        EXPECT_TRUE(isId(id)) << junk << " -> " << id;
        EXPECT_NE(id, junk);
    }

    // No folder: an id for this run only.
    install(jni::DesktopSettings{});
    const std::string loose = config(11).value_or("");
    EXPECT_TRUE(isId(loose));
    // Asked twice, because with no file the id has to be remembered by the side itself.
    EXPECT_EQ(config(11), loose);
}


// The last reference can end up on the Java thread: a callback there calls into
// the bridge, which holds the side for the length of the call, while the main
// thread drops the side. The side then goes on that thread, which must not
// join itself.
TEST_F(DesktopSide, TheLastReferenceMayDropOnItsOwnJavaThread) {
    install(jni::DesktopSettings{});
    // These fix the order of the two threads: inside says that the bridge call is under way, letGo
    // allows it to end, and finished says that it has returned.
    std::promise<void> inside, letGo, finished;
    std::atomic<bool> held{false};
    // A slow log sink, as a real one can be: it holds the bridge's call open.
    jni::setLogFunction([&](jni::LogLevel, const std::string& text) {
        // exchange lets one trackEvent line through to the wait. A second would call set_value on
        // a promise already set, which throws.
        if (text.find("trackEvent") == std::string::npos || held.exchange(true)) return;
        inside.set_value();
        letGo.get_future().wait();
    });
    desktop->postToJavaThread([&] {
        jni::callStaticVoid(jni::kVelaClass, "trackEvent", "(Ljava/lang/String;Ljava/lang/String;)V", "a", "b");
        finished.set_value();
    });
    // The references must be dropped while the call is open, so the main thread waits here until
    // the log sink has been reached.
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    jni::setJavaSide(nullptr);
    // Now neither the bridge nor the fixture holds the side, and the open call has the last
    // reference. It goes on the Java thread once letGo is set.
    desktop.reset();
    letGo.set_value();
    // The time limit turns a thread stuck joining itself into a failed test instead of a hang.
    EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The sink refers to this test's local variables, so it must be replaced before they go out of
    // scope.
    javatest::logThroughEngine();
}

} // namespace
