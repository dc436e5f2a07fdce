/*
 * Passes each refresh name to the form manager and logs it in a list that drops its oldest entry
 * when full, for the test functions to read and clear.
 */
#include "profile/ProfileRefresh.h"

#include "veskCore/component/ui/UIManager.h"

namespace ProfileRefresh {

namespace {
std::vector<std::string>& sent() {
    static std::vector<std::string> names;
    return names;
}
} // namespace

void send(const std::string& name) {
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(name, true);
    auto& names = sent();
    if (names.size() >= kKept) names.erase(names.begin());
    names.push_back(name);
}

const std::vector<std::string>& sentForTests() { return sent(); }

void clearForTests() { sent().clear(); }

} // namespace ProfileRefresh
