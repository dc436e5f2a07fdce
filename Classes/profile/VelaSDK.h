#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The game's side of the Java bridge: each operation calls one static method
// of the bridge class, and the exported callbacks (VelaSDK.cpp) re-post the
// Java side's results to the main thread, where the registered slots run.
// A missing Java method makes an operation do nothing and answer its default.
class VelaSDK {
public:
    static constexpr const char* kClassName = "com/android/client/Vela";
    static constexpr const char* kTagStart = "start";
    static constexpr const char* kTagPause = "pause";
    static constexpr const char* kTagPassLevel = "passlevel";
    static constexpr const char* kTagCustom = "custom";
    static constexpr const char* kTagStartAd = "startad";
    static constexpr const char* kTagHomeCustom = "homecustom";

    using PaymentCallback = std::function<void(int result, int payId)>;
    using RewardAdCallback = std::function<void(bool ok, int kind)>;
    using AdCallback = std::function<void(int kind, const std::string& tag)>;
    using LoginCallback = std::function<void(bool ok)>;

    static void pay(int payId);
    static std::string getPaymentDatas();
    static bool hasRewardAd(const std::string& tag);
    static void showRewardAd(const std::string& tag, int kind);
    static bool hasFullAd(const std::string& tag);
    static void showFullAd(const std::string& tag);
    static bool hasBanner(const std::string& tag);
    static void showBanner(int position);
    static void closeBanner();
    static std::string getConfig(int index);
    // The caller's default when the method is missing or answers "".
    static std::string getRemoteConfigString(const std::string& key, const std::string& defaultValue);
    static void trackEvent(const std::string& name);
    static void trackEvent(const std::string& name, const std::string& text);
    // The callable is kept as the login slot first; it runs at most once.
    static void login(LoginCallback callback);
    static void logout();
    static bool isLogin();
    static std::string me();
    static void rateUs();
    static void query(int value);
    static void cancelLocalNotification(const std::string& key);

    // Main thread. Results that came before their slot was set wait for it
    // and are handed over in the next queue step.
    static void registerPaymentCallback(PaymentCallback callback);
    static void registerRewardAdCallback(RewardAdCallback callback);
    static void registerAdShowdCallback(AdCallback callback);

    // Main thread: what the exported callbacks post.
    static void deliverPayment(int result, int payId);
    static void deliverRewardAd(bool ok, int kind);
    static void deliverAdShown(int kind, const std::string& tag);
    static void deliverAdClosed(int kind, const std::string& tag);
    static void deliverSocial(int kind, bool ok, int extra);

    // Results kept for a slot not yet set; older ones beyond this are dropped (logged).
    static constexpr std::size_t kMaxWaitingResults = 64;
    // Ad tags longer than this are cut.
    static constexpr std::size_t kMaxTagBytes = 256;

    // The last events sent, oldest first (at most kKeptEvents).
    static constexpr std::size_t kKeptEvents = 64;
    static const std::vector<std::pair<std::string, std::string>>& sentEventsForTests();
    static void clearEventsForTests();
    // Empties every slot and every waiting result.
    static void resetForTests();
};
