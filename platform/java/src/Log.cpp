#include "jni/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

#include "Internal.h"

namespace jni {

namespace {

constexpr std::size_t kMaxOnceKeys = 4096;

struct LogState {
    std::mutex mutex;
    LogFunction function;
    std::set<std::string> seen;
};

LogState& state() {
    // Never destroyed: threads may still log while the process exits.
    static LogState* s = new LogState;
    return *s;
}

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

} // namespace

void setLogFunction(LogFunction function) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.function = std::move(function);
}

void log(LogLevel level, const char* fmt, ...) {
    if (!fmt) return;
    char buf[kLogLineLimit + 1];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) buf[0] = '\0';
    std::string text(buf);

    LogFunction function;
    {
        LogState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        function = s.function;
    }
    // Called unlocked: the engine's log has its own lock and may be slow.
    if (function) function(level, text);
    else std::fprintf(stderr, "[%s] jni: %s\n", levelName(level), text.c_str());
}

namespace internal {

bool firstTime(const std::string& key) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.seen.count(key)) return false;
    // Past the cap every key counts as seen, so a flood stays quiet.
    if (s.seen.size() >= kMaxOnceKeys) return false;
    s.seen.insert(key);
    return true;
}

void resetLog() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.function = nullptr;
    s.seen.clear();
}

} // namespace internal
} // namespace jni
