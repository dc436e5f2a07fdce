#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The platform bridge, as far as the board calls it. Until the bridge is
// wired, events are logged and kept for tests.
class VelaSDK {
public:
    static void trackEvent(const std::string& name, const std::string& text);

    // The last events sent, oldest first (at most kKeptEvents).
    static constexpr std::size_t kKeptEvents = 64;
    static const std::vector<std::pair<std::string, std::string>>& sentEventsForTests();
    static void clearEventsForTests();
};
