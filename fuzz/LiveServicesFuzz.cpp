// Input: a reply of the live services, read as the campaign list, as a
// social user record and as a sale window. Nothing is sent: there is no
// server address.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "profile/ExtraSystem.h"
#include "profile/FBLogic.h"

using fuzzsupport::check;

namespace {
bool lettersAndDigits(const std::string& text) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);

    ExtraSystem* extra = ExtraSystem::getInstance();
    extra->prasePayInfo(text);
    check(extra->getCampaigns().size() <= ExtraSystem::kMaxCampaigns);
    for (const auto& [id, info] : extra->getCampaigns()) {
        check(id > 0 && info.payId == id && info.goods.size() <= ExtraSystem::kMaxGoods);
        const std::string key = ExtraSystem::imageKey(info);
        check(!key.empty() && lettersAndDigits(key));
    }
    ExtraSystem::destroyInstance();

    FBInfo user;
    if (FBLogic::parseUserInfo(text, user)) check(!user.id.empty() && lettersAndDigits(user.id));

    check(ExtraSystem::praseDate(text).size() <= 2);
    return 0;
}
