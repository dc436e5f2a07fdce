#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "jni/Native.h"
#include "profile/pay/PaymentLogic.h"

namespace profiletest {
namespace {

// The Java class, in JNI's slash form, whose native methods the tests call as Java would.
constexpr const char* kVela = "com/android/client/Vela";

class BridgeTest : public ServicesTest {};

TEST_F(BridgeTest, AMissingMethodAnswersItsDefault) {
    side->returns("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;", "");
    EXPECT_EQ(VelaSDK::getRemoteConfigString("show_banner", "{\"show\":false}"), "{\"show\":false}")
        << "an empty answer gives the caller's default";
    side->returns("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;", "{\"show\":true}");
    EXPECT_EQ(VelaSDK::getRemoteConfigString("show_banner", "x"), "{\"show\":true}");

    for (const char* name : {"hasRewardAd", "hasFull", "hasBanner"}) side->remove(name, "(Ljava/lang/String;)Z");
    side->remove("isLogin", "()Z");
    side->remove("getConfig", "(I)Ljava/lang/String;");
    side->remove("getPaymentDatas", "()Ljava/lang/String;");
    side->remove("me", "()Ljava/lang/String;");
    side->remove("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;");
    side->remove("pay", "(I)V");
    side->remove("showRewardAd", "(Ljava/lang/String;I)V");
    side->remove("trackEvent", "(Ljava/lang/String;Ljava/lang/String;)V");
    // The two config reads above were recorded too, and would spoil the check for no calls at the
    // end.
    side->clearCalls();

    EXPECT_FALSE(VelaSDK::hasRewardAd("freevideo"));
    EXPECT_FALSE(VelaSDK::hasFullAd("freevideo"));
    EXPECT_FALSE(VelaSDK::hasBanner("freevideo"));
    EXPECT_FALSE(VelaSDK::isLogin());
    EXPECT_EQ(VelaSDK::getConfig(1), "");
    EXPECT_EQ(VelaSDK::getPaymentDatas(), "");
    EXPECT_EQ(VelaSDK::me(), "");
    EXPECT_EQ(VelaSDK::getRemoteConfigString("streakmoves", "5"), "5");
    // Calls without a result are dropped quietly when their method is missing, yet the event still
    // enters the test record, with "default,default" filled in for the argument left out.
    VelaSDK::pay(5);
    VelaSDK::showRewardAd("freevideo", 1);
    VelaSDK::trackEvent("kept");
    EXPECT_TRUE(side->calls().empty());
    ASSERT_FALSE(VelaSDK::sentEventsForTests().empty()) << "the test record is kept without the method";
    EXPECT_EQ(VelaSDK::sentEventsForTests().back(), std::make_pair(std::string("kept"), std::string("default,default")));
}

TEST_F(BridgeTest, CallsReachTheJavaMethodsWithTheirArguments) {
    side->returns("getConfig", "(I)Ljava/lang/String;", "cfg");
    VelaSDK::pay(8);
    VelaSDK::showRewardAd("freevideo", 2);
    VelaSDK::showFullAd("passlevel");
    VelaSDK::showBanner(4);
    VelaSDK::trackEvent("first_open");
    VelaSDK::cancelLocalNotification("life");
    EXPECT_EQ(VelaSDK::getConfig(9), "cfg");

    std::vector<std::string> seen;
    // Turns each call into one line such as name(arg,arg). The checks look for parts of a line, so
    // they do not depend on how describe() writes a value. The count is asserted first because the
    // lines are then read by index.
    for (const auto& c : side->calls()) {
        std::string line = c.name + "(";
        for (std::size_t i = 0; i < c.args.size(); ++i) line += (i ? "," : "") + c.args[i].describe();
        seen.push_back(line + ")");
    }
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].substr(0, 4), "pay(");
    EXPECT_NE(seen[1].find("freevideo"), std::string::npos);
    EXPECT_NE(seen[4].find("default,default"), std::string::npos);
    EXPECT_NE(seen[5].find("life"), std::string::npos);
}

TEST_F(BridgeTest, AResultFromAJavaThreadGrantsOnlyInTheNextQueueStep) {
    UserManager* user = start();
    loadTables({{5, {B::good(0, 50)}}});
    PaymentLogic::init();
    const int gold = user->getGolds();

    side->onJavaThread([] { EXPECT_TRUE(jni::callNative(kVela, "pr", "(II)V", 5, 0)); });
    // Gold and the stored payment info must both be untouched until frame(), so that game state
    // changes on one thread only. The second frame() shows that the job has left the queue.
    EXPECT_EQ(user->getGolds(), gold) << "nothing runs on the Java thread";
    EXPECT_EQ(raw("UserDefault_Pay_Info"), "-");

    frame();
    EXPECT_EQ(user->getGolds(), gold + 500);
    EXPECT_NE(raw("UserDefault_Pay_Info"), "-");
    frame();
    EXPECT_EQ(user->getGolds(), gold + 500) << "granted once";
}

TEST_F(BridgeTest, AResultBeforeItsSlotWaitsForIt) {
    UserManager* user = start();
    loadTables({{5, {B::good(0, 50)}}});
    const int gold = user->getGolds();
    std::vector<std::pair<bool, int>> rewards;

    // Both results arrive before anyone has registered. The two frames that follow must neither
    // grant nor lose them.
    side->onJavaThread([] {
        jni::callNative(kVela, "pr", "(II)V", 5, 0);
        jni::callNative(kVela, "rr", "(ZI)V", true, 2);
    });
    frame();
    frame();
    EXPECT_EQ(user->getGolds(), gold);

    // Registering only fills the slot. If it delivered the waiting result at once, the callback
    // would run inside the caller's own setup code.
    PaymentLogic::init();
    VelaSDK::registerRewardAdCallback([&rewards](bool ok, int kind) { rewards.emplace_back(ok, kind); });
    EXPECT_EQ(user->getGolds(), gold) << "handed over in the queue step, not inside the registration";
    frame();
    EXPECT_EQ(user->getGolds(), gold + 500);
    EXPECT_EQ(rewards, (std::vector<std::pair<bool, int>>{{true, 2}}));
    frame();
    EXPECT_EQ(user->getGolds(), gold + 500);
    EXPECT_EQ(rewards.size(), 1u);
}

TEST_F(BridgeTest, TheLoginSlotRunsOnceAndOnlyForKindOne) {
    std::vector<bool> results;
    VelaSDK::login([&results](bool ok) { results.push_back(ok); });
    EXPECT_EQ(side->callsOf("login").size(), 1u);
    // The results keep their order in the queue: kind 2 is not for the login slot, the first kind
    // 1 uses the slot up, and the failure after it has nobody to tell.
    side->onJavaThread([] {
        jni::callNative(kVela, "sns", "(IZI)V", 2, true, 0);
        jni::callNative(kVela, "sns", "(IZI)V", 1, true, 0);
        jni::callNative(kVela, "sns", "(IZI)V", 1, false, 0);
    });
    EXPECT_TRUE(results.empty());
    frame();
    EXPECT_EQ(results, std::vector<bool>{true}) << "kind 2 passes by, and the second result finds no slot";
}

TEST_F(BridgeTest, TextCallbacksCopyAndReleaseTheirStrings) {
    std::vector<std::pair<int, std::string>> shown;
    side->onJavaThread([] {
        // Sent before a callback is registered, but still delivered, since registration comes
        // before the frame() that runs the job. The text must be copied by then, as the Java
        // string is only good during the native call.
        jni::callNative(kVela, "aws", "(ILjava/lang/String;)V", 3, "before");
        jni::callNative(kVela, "awd", "(ILjava/lang/String;)V", 4, "closed");
        for (const char* name : {"nd", "sr", "url", "awc", "lar", "pe", "ps"})
            EXPECT_TRUE(jni::callNative(kVela, name, "(Ljava/lang/String;)V", "text")) << name;
        EXPECT_TRUE(jni::callNative(kVela, "lb", "(Ljava/lang/String;Ljava/lang/String;)V", "a", "b"));
        for (const char* name : {"hal", "gr", "pv"}) EXPECT_TRUE(jni::callNative(kVela, name, "()V")) << name;
    });
    VelaSDK::registerAdShowdCallback([&shown](int kind, const std::string& tag) { shown.emplace_back(kind, tag); });
    // The 1000 characters live in a temporary that is gone once the call returns, so the job needs
    // its own copy, which is cut to kMaxTagBytes.
    side->onJavaThread(
        [] { jni::callNative(kVela, "aws", "(ILjava/lang/String;)V", 5, std::string(1000, 'x').c_str()); });
    frame();
    ASSERT_EQ(shown.size(), 2u) << "the slot is looked up when the job runs";
    EXPECT_EQ(shown[0], std::make_pair(3, std::string("before")));
    EXPECT_EQ(shown[1].second.size(), VelaSDK::kMaxTagBytes);
}

} // namespace
} // namespace profiletest
