#pragma once

#include <cstdlib>
#include <string>

#include "eng/Log.h"

namespace fuzzsupport {

// A broken invariant is a finding: stop so the fuzzer keeps the input.
inline void check(bool ok) {
    if (!ok) std::abort();
}

// Readers log every bad input; at millions of inputs a second that is noise.
inline void silenceLogs() {
    static bool silenced = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)silenced;
}

} // namespace fuzzsupport
