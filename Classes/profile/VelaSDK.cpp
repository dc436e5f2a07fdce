/*
 * Carries calls from the game to static Java methods and brings the Java side's results back.
 * Outgoing operations go through the jni call helpers, which give an optional answer that is
 * turned into a plain default here. Incoming results enter through the exported natives on a Java
 * thread, are copied into a job for the main thread, and reach the registered callback through the
 * deliver functions. The slots and the event list have no lock; they rely on being used from the
 * main thread only. Payment and rewarded-ad results wait for a callback, while the other results
 * are dropped when theirs is not set.
 */
#include "profile/VelaSDK.h"

#include <deque>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/jni_types.h"

namespace {

// The job can run after the caller has returned, so it must capture values and not references to
// locals or Java objects.
void toMainThread(std::function<void()> job) {
    eng::Director::instance()->getScheduler()->performInMainThread(std::move(job));
}

// A result slot whose results wait, in order, while it is empty.
template <class A, class B>
class WaitingSlot {
public:
    // Only the pointer is kept, so the name must outlive the slot; a string literal does.
    explicit WaitingSlot(const char* what) : _what(what) {}

    // Early results are posted as separate jobs in arrival order instead of being run here, so the
    // callback never starts inside the call that registers it. Each job holds its own copy, which
    // is why the queue can be cleared at once. An empty callback returns early and leaves the
    // waiting results in place. If the slot is emptied again before a job runs, deliver() puts
    // that result back in the queue.
    void set(std::function<void(A, B)> callback) {
        _slot = std::move(callback);
        if (!_slot) return;
        for (const auto& r : _waiting) toMainThread([this, r] { deliver(r.first, r.second); });
        _waiting.clear();
    }

    void deliver(A a, B b) {
        if (_slot) {
            // The callback may register another one or empty the slot while it runs; calling a
            // copy keeps the running callable alive.
            auto slot = _slot;
            slot(a, b);
            return;
        }
        // Room is made before the new result is added, so the queue never exceeds its limit: with
        // 64 waiting, the next one pushes out the first.
        if (_waiting.size() >= VelaSDK::kMaxWaitingResults) {
            _waiting.pop_front();
            eng::logAt(eng::LogLevel::Warning, "qk",
                       "VelaSDK: too many %s results wait for their slot; the oldest dropped", _what);
        }
        _waiting.emplace_back(a, b);
    }

    void reset() {
        _slot = nullptr;
        _waiting.clear();
    }

private:
    const char* _what;
    std::function<void(A, B)> _slot;
    std::deque<std::pair<A, B>> _waiting;
};

struct Slots {
    // These two keep results that arrive before their callback; the plain slots below them do not.
    WaitingSlot<int, int> payment{"payment"};
    WaitingSlot<bool, int> rewardAd{"rewarded-ad"};
    VelaSDK::AdCallback adShown;
    VelaSDK::AdCallback adClosed;
    VelaSDK::LoginCallback login;
};

// Main thread only.
Slots& slots() {
    // Lives for the rest of the process, so the pointer to a waiting slot held by a queued job
    // stays valid.
    static Slots s;
    return s;
}

std::vector<std::pair<std::string, std::string>>& sent() {
    static std::vector<std::pair<std::string, std::string>> events;
    return events;
}

// Copies the text and lets go of the Java characters at once.
std::string copyText(jstring text, std::size_t cap = jni::kMaxStringBytes) {
    // A null Java string becomes empty text. The cap below counts bytes, not characters.
    std::string out = text ? jni::fromJava(text) : std::string();
    if (out.size() > cap) out.resize(cap);
    return out;
}

const char* const kVela = VelaSDK::kClassName;
namespace vela = jni::vela;

} // namespace

void VelaSDK::pay(int payId) { jni::callStaticVoid(kVela, vela::pay.name, vela::pay.signature, payId); }

std::string VelaSDK::getPaymentDatas() {
    return jni::callStaticString(kVela, vela::getPaymentDatas.name, vela::getPaymentDatas.signature)
        .value_or(std::string());
}

bool VelaSDK::hasRewardAd(const std::string& tag) {
    // No answer from Java counts as no ad being ready.
    return jni::callStaticBool(kVela, vela::hasRewardAd.name, vela::hasRewardAd.signature, tag).value_or(false);
}

void VelaSDK::showRewardAd(const std::string& tag, int kind) {
    jni::callStaticVoid(kVela, vela::showRewardAd.name, vela::showRewardAd.signature, tag, kind);
}

bool VelaSDK::hasFullAd(const std::string& tag) {
    return jni::callStaticBool(kVela, vela::hasFull.name, vela::hasFull.signature, tag).value_or(false);
}

void VelaSDK::showFullAd(const std::string& tag) {
    jni::callStaticVoid(kVela, vela::showFullAd.name, vela::showFullAd.signature, tag);
}

bool VelaSDK::hasBanner(const std::string& tag) {
    return jni::callStaticBool(kVela, vela::hasBanner.name, vela::hasBanner.signature, tag).value_or(false);
}

void VelaSDK::showBanner(int position) {
    jni::callStaticVoid(kVela, vela::showBanner.name, vela::showBanner.signature, position);
}

void VelaSDK::closeBanner() { jni::callStaticVoid(kVela, vela::closeBanner.name, vela::closeBanner.signature); }

std::string VelaSDK::getConfig(int index) {
    return jni::callStaticString(kVela, vela::getConfig.name, vela::getConfig.signature, index)
        .value_or(std::string());
}

std::string VelaSDK::getRemoteConfigString(const std::string& key, const std::string& defaultValue) {
    auto text = jni::callStaticString(kVela, vela::getRemoteConfigString.name, vela::getRemoteConfigString.signature,
                                      key);
    // An empty answer counts as no value, so a key set to empty text remotely also gives the
    // caller's default.
    return text && !text->empty() ? *text : defaultValue;
}

void VelaSDK::trackEvent(const std::string& name) { trackEvent(name, "default,default"); }

void VelaSDK::trackEvent(const std::string& name, const std::string& text) {
    eng::log("trackEvent %s %s", name.c_str(), text.c_str());
    auto& events = sent();
    // With 64 events kept, the next one removes the oldest. The event is recorded before the Java
    // call, so it is listed even when the Java method is missing.
    if (events.size() >= kKeptEvents) events.erase(events.begin());
    events.emplace_back(name, text);
    jni::callStaticVoid(kVela, vela::trackEvent.name, vela::trackEvent.signature, name, text);
}

void VelaSDK::login(LoginCallback callback) {
    // Stored before the Java call so that a quick result finds it. A second login before the first
    // result replaces the callback, and the earlier one never runs.
    slots().login = std::move(callback);
    jni::callStaticVoid(kVela, vela::login.name, vela::login.signature);
}

void VelaSDK::logout() { jni::callStaticVoid(kVela, vela::logout.name, vela::logout.signature); }

bool VelaSDK::isLogin() {
    return jni::callStaticBool(kVela, vela::isLogin.name, vela::isLogin.signature).value_or(false);
}

std::string VelaSDK::me() {
    return jni::callStaticString(kVela, vela::me.name, vela::me.signature).value_or(std::string());
}

void VelaSDK::rateUs() { jni::callStaticVoid(kVela, vela::rate.name, vela::rate.signature); }

void VelaSDK::query(int value) { jni::callStaticVoid(kVela, vela::query.name, vela::query.signature, value); }

void VelaSDK::cancelLocalNotification(const std::string& key) {
    jni::callStaticVoid(kVela, vela::cancelLocalMessage.name, vela::cancelLocalMessage.signature, key);
}

void VelaSDK::registerPaymentCallback(PaymentCallback callback) { slots().payment.set(std::move(callback)); }

void VelaSDK::registerRewardAdCallback(RewardAdCallback callback) { slots().rewardAd.set(std::move(callback)); }

void VelaSDK::registerAdShowdCallback(AdCallback callback) { slots().adShown = std::move(callback); }

void VelaSDK::deliverPayment(int result, int payId) { slots().payment.deliver(result, payId); }

void VelaSDK::deliverRewardAd(bool ok, int kind) { slots().rewardAd.deliver(ok, kind); }

void VelaSDK::deliverAdShown(int kind, const std::string& tag) {
    // Works on a copy, so the callback can replace its own slot while running.
    if (auto slot = slots().adShown) slot(kind, tag);
}

void VelaSDK::deliverAdClosed(int kind, const std::string& tag) {
    if (auto slot = slots().adClosed) slot(kind, tag);
}

void VelaSDK::deliverSocial(int kind, bool ok, int extra) {
    (void)extra;
    // Only kind 1 is a login result; other kinds leave the login callback waiting.
    if (kind != 1) return;
    // Taken out first: a second login result finds the slot empty.
    LoginCallback slot = std::move(slots().login);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. This
    // happens before the call, so a callback that starts another login keeps its new slot.
    slots().login = nullptr;
    if (slot) slot(ok);
}

const std::vector<std::pair<std::string, std::string>>& VelaSDK::sentEventsForTests() { return sent(); }

void VelaSDK::clearEventsForTests() { sent().clear(); }

// Jobs already posted to the main thread are not withdrawn, so a result among them is still
// delivered after the reset.
void VelaSDK::resetForTests() {
    Slots& s = slots();
    s.payment.reset();
    s.rewardAd.reset();
    s.adShown = nullptr;
    s.adClosed = nullptr;
    s.login = nullptr;
    sent().clear();
}

// ---- the natives of the bridge class; they run on a Java thread and touch
// nothing but the main-thread queue ----

extern "C" {

// Java passes the pay id first and the result second, the reverse of deliverPayment: pr(7, 1)
// delivers result 1 for pay id 7.
JNIEXPORT void Java_com_android_client_Vela_pr(JNIEnv*, jclass, jint first, jint second) {
    // The Java side must report only verified purchases, each once: a result
    // carries no purchase id, so a repeat cannot be told from a new purchase.
    toMainThread([first, second] { VelaSDK::deliverPayment(second, first); });
}

JNIEXPORT void Java_com_android_client_Vela_rr(JNIEnv*, jclass, jboolean ok, jint kind) {
    const bool watched = ok != JNI_FALSE;
    toMainThread([watched, kind] { VelaSDK::deliverRewardAd(watched, kind); });
}

JNIEXPORT void Java_com_android_client_Vela_aws(JNIEnv*, jclass, jint kind, jstring tag) {
    // The text is copied before posting because the jstring is a local reference that ends when
    // this native returns.
    std::string text = copyText(tag, VelaSDK::kMaxTagBytes);
    toMainThread([kind, text] { VelaSDK::deliverAdShown(kind, text); });
}

JNIEXPORT void Java_com_android_client_Vela_awd(JNIEnv*, jclass, jint kind, jstring tag) {
    std::string text = copyText(tag, VelaSDK::kMaxTagBytes);
    toMainThread([kind, text] { VelaSDK::deliverAdClosed(kind, text); });
}

JNIEXPORT void Java_com_android_client_Vela_sns(JNIEnv*, jclass, jint kind, jboolean ok, jint extra) {
    const bool success = ok != JNI_FALSE;
    toMainThread([kind, success, extra] { VelaSDK::deliverSocial(kind, success, extra); });
}

// The natives from here on post nothing, so the game sees none of these events. They still have to
// be exported: Java throws UnsatisfiedLinkError when it calls a native method that has no function
// behind it.
JNIEXPORT void Java_com_android_client_Vela_nd(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_sr(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_url(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_awc(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_lar(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_pe(JNIEnv*, jclass, jstring a) { copyText(a); }
JNIEXPORT void Java_com_android_client_Vela_ps(JNIEnv*, jclass, jstring a) { copyText(a); }

JNIEXPORT void Java_com_android_client_Vela_lb(JNIEnv*, jclass, jstring a, jstring b) {
    copyText(a);
    copyText(b);
}

JNIEXPORT void Java_com_android_client_Vela_hal(JNIEnv*, jclass) {}
JNIEXPORT void Java_com_android_client_Vela_gr(JNIEnv*, jclass) {}
JNIEXPORT void Java_com_android_client_Vela_pv(JNIEnv*, jclass) {}

} // extern "C"
