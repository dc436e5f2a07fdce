/*
 * Log lines are formatted into a bounded buffer and then go to exactly one place: the innermost
 * active capture, else the installed sink, else stderr. One recursive mutex guards the choice of
 * target and the delivery, while each capture has its own mutex for its entries.
 */
#include "eng/Log.h"

#include <cstdio>

namespace eng {

namespace {
// Function-local statics are built on first use, so logging also works from other files' static
// initialisers. The mutex is recursive so that a sink may log or replace the sink on the same
// thread without deadlock.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex m;
    return m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
test::LogCapture*& currentCapture() {
    static test::LogCapture* c = nullptr;
    return c;
}
} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void logAtV(LogLevel level, const char* tag, const char* fmt, va_list args) {
    char buf[kLogLineLimit + 1];
    // Text longer than kLogLineLimit is cut, and the extra byte in buf holds the terminator. A
    // negative result means formatting failed, and the line then goes out empty.
    int n = std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", args);
    if (n < 0) buf[0] = '\0';
    std::string text(buf);
    std::string tagText = tag ? tag : kLogTag;

    std::lock_guard<std::recursive_mutex> lock(logMutex());
    if (test::LogCapture* capture = currentCapture()) {
        capture->push({level, tagText, std::move(text)});
        return;
    }
    if (sink()) {
        sink()(level, tagText, text);
        return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", logLevelName(level), tagText.c_str(), text.c_str());
}

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logAtV(LogLevel::Info, kLogTag, fmt, args);
    va_end(args);
}

void logAt(LogLevel level, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logAtV(level, tag, fmt, args);
    va_end(args);
}

void setLogSink(LogSink s) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    sink() = std::move(s);
}

namespace test {

// Captures nest: each remembers the one it displaced, and its destructor puts that one back.
LogCapture::LogCapture() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    _previous = currentCapture();
    currentCapture() = this;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    if (currentCapture() == this) currentCapture() = _previous;
}

void LogCapture::push(LogEntry e) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.push_back(std::move(e));
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries;
}

// Takes no lock itself, because count locks the same non-recursive mutex.
bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

// Counts entries, not occurrences: a line holding the fragment twice adds 1. An empty fragment
// matches every entry.
std::size_t LogCapture::count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::size_t n = 0;
    for (const auto& e : _entries)
        if (e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
}

} // namespace test
} // namespace eng
