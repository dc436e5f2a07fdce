#include "profile/VelaSDK.h"

#include "eng/Log.h"

namespace {
std::vector<std::pair<std::string, std::string>>& sent() {
    static std::vector<std::pair<std::string, std::string>> events;
    return events;
}
} // namespace

void VelaSDK::trackEvent(const std::string& name, const std::string& text) {
    eng::log("trackEvent %s %s", name.c_str(), text.c_str());
    auto& events = sent();
    if (events.size() >= kKeptEvents) events.erase(events.begin());
    events.emplace_back(name, text);
}

const std::vector<std::pair<std::string, std::string>>& VelaSDK::sentEventsForTests() { return sent(); }

void VelaSDK::clearEventsForTests() { sent().clear(); }
