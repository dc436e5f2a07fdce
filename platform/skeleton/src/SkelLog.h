#pragma once

#include <string>

namespace skel {

constexpr const char* kSkelLogTag = "skel";

// A warning logged the first time its key is seen (until resetForTests).
void logOnce(const std::string& key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void clearLogOnceForTests();

} // namespace skel
