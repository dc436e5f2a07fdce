/*
 * Stands in for the Java half of the bridge on desktop, answering static calls from settings and a
 * little stored state. Calls that Java would answer later, such as purchases, post a job to a
 * single worker thread, which then calls the native callback. Worker state sits in a shared
 * JavaThread block, so the thread can outlast the object that started it. The device id is created
 * on first use and kept in a file when a writable folder is set.
 */
#include "jni/DesktopJavaSide.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "jni/BridgeMethods.h"
#include "jni/Log.h"
#include "jni/Native.h"

namespace jni {

namespace {

constexpr std::size_t kDeviceIdLength = 32;
constexpr std::size_t kLoggedArgumentBytes = 128;

// A missing argument reads as a default JValue, so callers need no size check. The static object
// keeps the returned reference valid.
const JValue& argument(const std::vector<JValue>& args, std::size_t i) {
    static const JValue none;
    return i < args.size() ? args[i] : none;
}

bool isDeviceId(const std::string& text) {
    if (text.size() != kDeviceIdLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string newDeviceId() {
    std::random_device device;
    std::string id;
    static const char digits[] = "0123456789abcdef";
    while (id.size() < kDeviceIdLength) {
        unsigned bits = device();
        // Each draw gives up to eight digits, lowest four bits first: 0x1234abcd becomes
        // "dcba4321", and four draws fill the 32 places.
        for (int i = 0; i < 8 && id.size() < kDeviceIdLength; ++i, bits >>= 4) id += digits[bits & 15u];
    }
    return id;
}

std::string joinPath(const std::string& folder, const std::string& file) {
    if (folder.empty() || folder.back() == '/') return folder + file;
    return folder + "/" + file;
}

std::string readDeviceId(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    // The two spare bytes leave room for a "\r\n" ending. With 32 digits and "\n", gcount is 33
    // and trimming leaves 32; longer content stays too long and is rejected.
    char buf[kDeviceIdLength + 2] = {};
    in.read(buf, sizeof buf);
    std::string text(buf, static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return isDeviceId(text) ? text : "";
}

// Written beside the target and renamed over it, so a crash never leaves half an id.
bool writeDeviceId(const std::string& path, const std::string& id) {
    std::string temporary = path + ".tmp";
    {
        // This block closes the stream before the rename, and the flush makes a failed write show
        // up while the old file is still untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << id << '\n';
        out.flush();
        if (!out) return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string describeCall(const std::string& name, const std::vector<JValue>& args) {
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        std::string one = args[i].describe();
        if (one.size() > kLoggedArgumentBytes) one = one.substr(0, kLoggedArgumentBytes) + "...";
        text += one;
    }
    return text + ")";
}

} // namespace

// The lock is held while the thread starts, so javaThreadMain cannot run a job before thread and
// id are stored. The lambda copies the shared pointer and never captures this.
DesktopJavaSide::DesktopJavaSide(DesktopSettings settings)
    : _settings(std::move(settings)), _java(std::make_shared<JavaThread>()) {
    std::lock_guard<std::mutex> lock(_java->mutex);
    _java->thread = std::thread([java = _java] { javaThreadMain(java); });
    _java->id = _java->thread.get_id();
}

// Jobs still queued are dropped, while one already running is waited for unless it is the caller.
DesktopJavaSide::~DesktopJavaSide() {
    {
        std::lock_guard<std::mutex> lock(_java->mutex);
        _java->stopping = true;
        _java->queue.clear();
    }
    _java->wake.notify_all();
    // Wakes threads blocked in settle, whose condition also accepts stopping.
    _java->idle.notify_all();
    if (std::this_thread::get_id() == _java->id) {
        // Inside a callback on the Java thread: it cannot wait for itself. The
        // thread keeps what it needs and ends when the callback returns.
        _java->thread.detach();
    } else if (_java->thread.joinable()) {
        _java->thread.join();
    }
}

// Works only on the shared block, never on the DesktopJavaSide, which may be destroyed by the job
// it is running.
void DesktopJavaSide::javaThreadMain(const std::shared_ptr<JavaThread>& java) {
    std::unique_lock<std::mutex> lock(java->mutex);
    for (;;) {
        java->wake.wait(lock, [&] { return java->stopping || !java->queue.empty(); });
        if (java->stopping) return;
        std::function<void()> job = std::move(java->queue.front());
        java->queue.pop_front();
        // Covers the time when the job has left the queue but has not finished; without it settle
        // would take the empty queue for idle.
        java->busy = true;
        // Jobs run unlocked so that they can post further jobs without deadlock.
        lock.unlock();
        job();
        // The job's captures go before the lock is taken again: one may hold the last reference to the side.
        job = nullptr;
        lock.lock();
        java->busy = false;
        if (java->queue.empty()) java->idle.notify_all();
    }
}

// Empty functions, and anything posted after stopping is set, are dropped silently.
void DesktopJavaSide::postToJavaThread(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> lock(_java->mutex);
        if (_java->stopping) return;
        _java->queue.push_back(std::move(fn));
    }
    _java->wake.notify_one();
}

// Returns true once the queue is empty and no job runs, or when the side is stopping. On the Java
// thread it refuses at once, because the calling job itself keeps busy set.
bool DesktopJavaSide::settle(std::chrono::milliseconds timeout) {
    if (std::this_thread::get_id() == _java->id) {
        jni::log(LogLevel::Error, "DesktopJavaSide::settle called on its own Java thread");
        return false;
    }
    std::unique_lock<std::mutex> lock(_java->mutex);
    bool idle = _java->idle.wait_for(lock, timeout, [this] { return _java->stopping || (_java->queue.empty() && !_java->busy); });
    if (!idle) jni::log(LogLevel::Error, "the Java thread is still busy after %lld ms", (long long)timeout.count());
    return idle;
}

bool DesktopJavaSide::hasClass(const std::string& cls) const { return isBridgeClass(cls); }

bool DesktopJavaSide::hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) const {
    return isBridgeMethod(cls, name, sig);
}

std::string DesktopJavaSide::deviceId() {
    // Held through the file access too, so two first callers cannot create different ids.
    std::lock_guard<std::mutex> lock(_deviceMutex);
    if (!_deviceId.empty()) return _deviceId;
    if (_settings.writableFolder.empty()) {
        _deviceId = newDeviceId();
        return _deviceId;
    }
    std::string path = joinPath(_settings.writableFolder, kDeviceIdFile);
    _deviceId = readDeviceId(path);
    // A missing, unreadable or malformed file ends up here and is replaced by a new id.
    if (_deviceId.empty()) {
        _deviceId = newDeviceId();
        if (!writeDeviceId(path, _deviceId))
            jni::log(LogLevel::Warning, "cannot keep the device id in %s; it lasts for this run only",
                     _settings.writableFolder.c_str());
    }
    return _deviceId;
}

std::string DesktopJavaSide::config(jint index) {
    switch (index) {
    case 1: return _settings.applicationId;
    case 3: return _settings.api;
    case 6: return _settings.languageCode;
    case 7: return _settings.country;
    case 9: return _settings.version;
    case 11: return deviceId();
    default: return "";
    }
}

// Signatures are checked once at the top, so the branches below compare names only. Callbacks are
// posted rather than called here, which keeps native code from being re-entered on the caller's
// stack.
JValue DesktopJavaSide::invokeStatic(const std::string& cls, const std::string& name, const std::string& sig,
                                     const std::vector<JValue>& args) {
    if (!isBridgeMethod(cls, name, sig)) {
        jni::log(LogLevel::Error, "[bridge] call to %s.%s%s refused: not a bridge method", cls.c_str(),
                 name.c_str(), sig.c_str());
        return JValue();
    }
    if (cls != kVelaClass) return JValue(_settings.shaderEffectsOpen); // checkShaderEffectOpen

    if (name == vela::pay.name) {
        jint id = argument(args, 0).asInt();
        jint result = _settings.purchasesSucceed ? 0 : 1;
        // Captures plain values instead of this, so a running callback does not depend on the
        // side's settings.
        postToJavaThread([id, result] {
            callNative(kVelaClass, vela::native::pr.name, vela::native::pr.signature, id, result);
        });
        return JValue();
    }
    if (name == vela::showRewardAd.name) {
        // The kind is the second Java argument and is also passed second to the native, after
        // watched.
        jint kind = argument(args, 1).asInt();
        const bool watched = _settings.rewardedAdsWatched;
        postToJavaThread([kind, watched] {
            callNative(kVelaClass, vela::native::rr.name, vela::native::rr.signature, watched, kind);
        });
        return JValue();
    }
    if (name == vela::login.name) {
        const bool ok = _settings.loginSucceeds;
        // Set before the callback is posted, so isLogin already answers true inside it. A failed
        // login leaves an earlier one in place.
        if (ok) _loggedIn = true;
        postToJavaThread([ok] {
            callNative(kVelaClass, vela::native::sns.name, vela::native::sns.signature, jint(1), ok, jint(0));
        });
        return JValue();
    }
    if (name == vela::logout.name) _loggedIn = false; // and logged below
    if (name == vela::isLogin.name) return JValue(_loggedIn.load());
    if (name == vela::hasRewardAd.name) return JValue(_settings.rewardedAdsWatched);
    if (name == vela::hasFull.name || name == vela::hasBanner.name)
        return JValue(false);
    if (name == vela::me.name)
        return JValue(_loggedIn ? std::string(R"({"id":"1000000001","name":"Desktop Player"})") : std::string());
    if (name == vela::getConfig.name) return JValue(config(argument(args, 0).asInt()));
    if (name == vela::getRemoteConfigString.name) {
        auto it = _settings.remoteConfig.find(argument(args, 0).asString());
        return JValue(it == _settings.remoteConfig.end() ? std::string() : it->second);
    }

    // Accepted methods without a branch of their own, and logout, are only logged.
    jni::log(LogLevel::Info, "[bridge] %s", describeCall(name, args).c_str());
    return name == vela::getPaymentDatas.name ? JValue("") : JValue();
}

} // namespace jni
