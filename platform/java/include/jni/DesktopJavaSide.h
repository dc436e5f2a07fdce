#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jni/JavaSide.h"

namespace jni {

// What the desktop host knows about the "device"; empty texts are answered as "".
struct DesktopSettings {
    std::string applicationId; // getConfig(1)
    std::string api;           // getConfig(3)
    std::string languageCode;  // getConfig(6)
    std::string country;       // getConfig(7)
    std::string version;       // getConfig(9)
    // Folder that keeps the device id of getConfig(11) across runs; with none
    // the id lasts for the process only.
    std::string writableFolder;
    std::map<std::string, std::string> remoteConfig;
    // Purchases report success (0) instead of failure (1).
    bool purchasesSucceed = false;
    // A rewarded ad is always ready and always watched to its end.
    bool rewardedAdsWatched = false;
    // login succeeds (then isLogin is true and me names a user) instead of failing.
    bool loginSucceeds = false;
    // The activity's checkShaderEffectOpen answers true.
    bool shaderEffectsOpen = false;
};

// The host's Java side: answers offline, and runs the callbacks that a phone
// would send later (payment, rewarded ad, login results) in call order on its
// own "Java thread", through jni::callNative. Thread-safe. It may be
// destroyed on any thread, its own included (a callback there can hold the
// last reference): there it does not wait for that thread, which ends once
// the callback returns.
class DesktopJavaSide : public JavaSide {
public:
    static constexpr const char* kDeviceIdFile = "jni_device_id";

    explicit DesktopJavaSide(DesktopSettings settings);
    // Callbacks not yet run are dropped; on another thread it waits for the one running.
    ~DesktopJavaSide() override;
    DesktopJavaSide(const DesktopJavaSide&) = delete;
    DesktopJavaSide& operator=(const DesktopJavaSide&) = delete;

    // Waits until the Java thread has run every callback posted so far (and
    // any they posted). False when that took longer than the timeout.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    bool hasClass(const std::string& cls) const override;
    bool hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) const override;
    JValue invokeStatic(const std::string& cls, const std::string& name, const std::string& sig,
                        const std::vector<JValue>& args) override;

    // Queues fn for the Java thread.
    void postToJavaThread(std::function<void()> fn);

private:
    // The queue and its thread, shared with that thread so that it can
    // outlive the side when the side goes on it.
    struct JavaThread {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<std::function<void()>> queue;
        bool busy = false;
        bool stopping = false;
        std::thread thread;
        std::thread::id id;
    };

    std::string config(jint index);
    std::string deviceId();
    static void javaThreadMain(const std::shared_ptr<JavaThread>& java);

    const DesktopSettings _settings;

    std::mutex _deviceMutex;
    std::string _deviceId;

    std::shared_ptr<JavaThread> _java;
    std::atomic<bool> _loggedIn{false};
};

} // namespace jni
