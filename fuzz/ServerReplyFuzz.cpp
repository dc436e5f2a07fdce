// Input: a game-server reply, read as the level-file list, as each ad
// placement's rules and as one downloaded level. Nothing is sent: there is
// no server address, so every file address is refused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/model/LevelManager.h"
#include "driver/FuzzSupport.h"
#include "eng/Http.h"
#include "profile/ads/VideoInfo.h"
#include "profile/net/DownloadLogic.h"

using fuzzsupport::check;

namespace {
template <class T>
void readRules(const rapidjson::Document& doc) {
    T rules;
    if (doc.IsObject()) rules.read(doc);
    check(!rules.toString().empty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);

    DownloadLogic::_downloadLevels(text);
    check(eng::HttpClient::instance()->pendingCount() == 0);

    rapidjson::Document doc;
    if (rapidjson::Utils::read(text, doc)) {
        readRules<PrevPropVideoInfo>(doc);
        readRules<ReviveVideoInfo>(doc);
        readRules<HomeInterVideoInfo>(doc);
        readRules<ExitInterVideoInfo>(doc);
        readRules<OpenInterVideoInfo>(doc);
        readRules<BannerVideoInfo>(doc);
        WinInterVideoInfo win;
        if (doc.IsObject()) win.read(doc);
        check(win.levels.size() <= WinInterVideoInfo::kMaxEntries);
    }

    LevelManager* levels = LevelManager::getInstance();
    if (levels->replaceLevel("fuzz", text)) {
        check(levels->size() == 1);
        Level* level = levels->levels().empty() ? nullptr : levels->get(levels->levels().begin()->first);
        check(level && level->error.empty() && level->version == "fuzz");
    }
    LevelManager::destroyInstance();
    return 0;
}
