#pragma once

#include <functional>
#include <string>

namespace jni {

enum class LogLevel { Debug, Info, Warning, Error };

// The bridge depends on nothing, so it logs through this hook; the host points
// it at the engine's log. Thread-safe. An empty function restores the default
// (stderr).
using LogFunction = std::function<void(LogLevel level, const std::string& text)>;
void setLogFunction(LogFunction function);

void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Longer lines are cut.
constexpr std::size_t kLogLineLimit = 4096;

} // namespace jni
