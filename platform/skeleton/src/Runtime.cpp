/*
 * Logs a warning once per key: a set shared by the whole process, guarded by a mutex, remembers
 * the keys already seen.
 */
#include "skel/Runtime.h"

#include <cstdarg>
#include <mutex>
#include <set>

#include "SkelLog.h"
#include "eng/Log.h"

namespace skel {

namespace {
std::mutex gOnceMutex;
std::set<std::string>& reported() {
    static std::set<std::string> keys;
    return keys;
}
} // namespace

void logOnce(const std::string& key, const char* fmt, ...) {
    {
        std::lock_guard<std::mutex> lock(gOnceMutex);
        // insert reports false for a known key. The lock ends with this block, before the message
        // is formatted.
        if (!reported().insert(key).second) return;
    }
    va_list args;
    va_start(args, fmt);
    eng::logAtV(eng::LogLevel::Warning, kSkelLogTag, fmt, args);
    va_end(args);
}

void clearLogOnceForTests() {
    std::lock_guard<std::mutex> lock(gOnceMutex);
    reported().clear();
}

void resetForTests() { clearLogOnceForTests(); }

} // namespace skel
