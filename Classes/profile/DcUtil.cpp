#include "profile/DcUtil.h"

#include "eng/Log.h"
#include "profile/VelaSDK.h"

namespace {
std::vector<GamePropsType>& used() {
    static std::vector<GamePropsType> kinds;
    return kinds;
}
} // namespace

void DcUtil::usePropInLevel(GamePropsType kind) {
    eng::log("usePropInLevel %d", int(kind));
    auto& kinds = used();
    if (kinds.size() >= kKeptUses) kinds.erase(kinds.begin());
    kinds.push_back(kind);
}

void DcUtil::trackEvent(const std::string& name, const std::string& text) { VelaSDK::trackEvent(name, text); }

const std::vector<GamePropsType>& DcUtil::usedPropsForTests() { return used(); }

void DcUtil::clearForTests() { used().clear(); }
