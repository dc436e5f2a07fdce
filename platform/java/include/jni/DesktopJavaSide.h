#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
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
};

// The host's Java side: answers offline, and runs the callbacks that a phone
// would send later (payment, rewarded ad, login results) in call order on its
// own "Java thread", through jni::callNative. Thread-safe.
class DesktopJavaSide : public JavaSide {
public:
    static constexpr const char* kDeviceIdFile = "jni_device_id";

    explicit DesktopJavaSide(DesktopSettings settings);
    // Callbacks not yet run are dropped.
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
    std::string config(jint index);
    std::string deviceId();
    void javaThreadMain();

    const DesktopSettings _settings;

    std::mutex _deviceMutex;
    std::string _deviceId;

    std::mutex _queueMutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _queue;
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace jni
