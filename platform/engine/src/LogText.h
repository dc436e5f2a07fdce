#pragma once

#include <cstddef>
#include <string>

namespace eng {

// A caller's text (a path, a URL) as a log line may carry it: control bytes,
// DEL and backslashes escaped ("\n", "\t", "\x1b", "\\"), cut to maxBytes of
// the original with "..." after.
std::string logSafe(const std::string& text, std::size_t maxBytes = 1024);

} // namespace eng
