#include "profile/ProfileRefresh.h"

namespace ProfileRefresh {

namespace {
std::vector<std::string>& sent() {
    static std::vector<std::string> names;
    return names;
}
} // namespace

void send(const std::string& name) {
    auto& names = sent();
    if (names.size() >= kKept) names.erase(names.begin());
    names.push_back(name);
}

const std::vector<std::string>& sentForTests() { return sent(); }

void clearForTests() { sent().clear(); }

} // namespace ProfileRefresh
