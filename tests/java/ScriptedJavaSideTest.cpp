/*
 * Calls static Java methods through the bridge's call functions and checks the answers, the
 * arguments and the list of calls that the scripted side keeps. The base fixture installs a new
 * side for each test, so handlers, removals and recorded calls do not carry over. One test goes
 * the other way as well: a handler calls a native, which leaves its trace in two globals.
 */
#include <gtest/gtest.h>

#include <thread>

#include "JavaTestFixture.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/Native.h"

namespace {

using jni::JValue;
using javatest::BridgeTest;

// Both globals are written by a plain function that has no test object to reach. They outlive a
// test, so a test that reads the count sets it to zero first.
std::thread::id g_pingThread;
int g_pings = 0;

} // namespace

// A native that a scripted method calls back before it returns, as Java may.
extern "C" JNIEXPORT void Java_test_Scripted_ping(JNIEnv*, jclass, jint times) {
    g_pingThread = std::this_thread::get_id();
    g_pings += times;
}

namespace {

class ScriptedSide : public BridgeTest {};

TEST_F(ScriptedSide, StartsWithDefaultAnswersForEveryTableMethod) {
    // The results can be empty, so comparing with false asks for a real answer of false; a failed
    // lookup would not be equal.
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "hasRewardAd", "(Ljava/lang/String;)Z", "startad"), false);
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "isLogin", "()Z"), false);
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "me", "()Ljava/lang/String;"), "");
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getConfig", "(I)Ljava/lang/String;", 1), "");
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "closeBanner", "()V"));
    EXPECT_EQ(side->calls().size(), 5u);
}

TEST_F(ScriptedSide, DefinedHandlersSeeArgumentsAndCallsAreKeptInOrder) {
    // The handler fills this by reference, so it has to live until the last call of showRewardAd.
    std::vector<JValue> seen;
    side->define("showRewardAd", "(Ljava/lang/String;I)V", [&](const std::vector<JValue>& args) {
        seen = args;
        return JValue();
    });
    side->returns("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;", "{\"open\":true}");

    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "showRewardAd", "(Ljava/lang/String;I)V", "freevideo", 1));
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString",
                                    "(Ljava/lang/String;)Ljava/lang/String;", std::string("shop")),
              "{\"open\":true}");
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "trackEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
                                    "enter_level_3", "default,default"));
    EXPECT_EQ(seen, (std::vector<JValue>{JValue("freevideo"), JValue(jint(1))}));

    const auto calls = side->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "showRewardAd");
    EXPECT_EQ(calls[1].name, "getRemoteConfigString");
    // The argument went in as a std::string, yet it is recorded as the same value a literal gives.
    EXPECT_EQ(calls[1].args, std::vector<JValue>{JValue("shop")});
    EXPECT_EQ(calls[2].sig, "(Ljava/lang/String;Ljava/lang/String;)V");
    EXPECT_EQ(calls[2].args, (std::vector<JValue>{JValue("enter_level_3"), JValue("default,default")}));
    ASSERT_EQ(side->callsOf("trackEvent").size(), 1u);

    side->clearCalls();
    EXPECT_TRUE(side->calls().empty());
}

TEST_F(ScriptedSide, RemoveMakesTheLookupFailUntilDefinedAgain) {
    side->remove("hasBanner", "(Ljava/lang/String;)Z");
    EXPECT_FALSE(jni::callStaticBool(jni::kVelaClass, "hasBanner", "(Ljava/lang/String;)Z", "home").has_value());
    EXPECT_TRUE(jni::callStaticBool(jni::kVelaClass, "hasFull", "(Ljava/lang/String;)Z", "home").has_value())
        << "only the removed method is gone";
    side->returns("hasBanner", "(Ljava/lang/String;)Z", true);
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "hasBanner", "(Ljava/lang/String;)Z", "home"), true);
    // Of the two hasBanner calls the first found no method, so only the second is recorded.
    EXPECT_EQ(side->callsOf("hasBanner").size(), 1u) << "the refused lookup is not a call";
}

TEST_F(ScriptedSide, OnJavaThreadRunsElsewhereAndJoins) {
    // Both variables are written on the other thread and read here without a lock; the join inside
    // onJavaThread is what orders the two.
    std::thread::id ran;
    int value = 0;
    side->onJavaThread([&] {
        ran = std::this_thread::get_id();
        value = 7;
        // Java threads call into the environment too.
        jni::callStaticVoid(jni::kVelaClass, "rate", "()V");
    });
    EXPECT_EQ(value, 7) << "joined before returning";
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_EQ(side->callsOf("rate").size(), 1u);
}

TEST_F(ScriptedSide, AHandlerMayCallANativeBeforeItReturns) {
    g_pings = 0;
    side->define("query", "(I)V", [](const std::vector<JValue>& args) {
        // The 3 given to callStaticVoid reaches the handler as args[0] and goes on to ping as its
        // count, so g_pings goes from 0 to 3.
        jni::callNative("test/Scripted", "ping", "(I)V", args.at(0).asInt());
        return JValue();
    });
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "query", "(I)V", 3));
    EXPECT_EQ(g_pings, 3);
    EXPECT_EQ(g_pingThread, std::this_thread::get_id()) << "natives run on the calling thread";
}

} // namespace
