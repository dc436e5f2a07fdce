#pragma once

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

constexpr const char* kLogTag = "eng";
constexpr const char* kAssertTag = "assert";
constexpr std::size_t kLogLineLimit = 16 * 1024;

// Thread-safe; lines longer than kLogLineLimit are cut.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logAt(LogLevel level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void logAtV(LogLevel level, const char* tag, const char* fmt, va_list args);

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& text)>;
// Replaces the sink (stderr by default); an empty function restores the default.
void setLogSink(LogSink sink);

const char* logLevelName(LogLevel level);

namespace test {

struct LogEntry {
    LogLevel level;
    std::string tag;
    std::string text;
};

// Collects every line logged while it lives, instead of printing it.
// Captures nest: the innermost one receives the lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    bool contains(const std::string& fragment) const;
    std::size_t count(const std::string& fragment) const;
    void clear();

private:
    friend void eng::logAtV(LogLevel, const char*, const char*, va_list);
    void push(LogEntry e);
    mutable std::mutex _mutex;
    std::vector<LogEntry> _entries;
    LogCapture* _previous = nullptr;
};

} // namespace test
} // namespace eng
