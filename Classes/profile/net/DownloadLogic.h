#pragma once

#include <cstddef>
#include <string>

#include "profile/net/Http.h"
#include "veskCore/component/JsonUtils.h"

// At each start, asks the game server for the level files newer than the
// built-in table and hands each downloaded level to LevelManager on the main
// thread, for the rest of the run. Every failure drops its request silently.
class DownloadLogic {
public:
    static constexpr const char* kListPath = "/api/Gamefile/getLevelFileAll";
    static constexpr std::size_t kMaxListBytes = 1024 * 1024;
    static constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 512;
    static constexpr std::size_t kMaxVersionBytes = 64;

    static void init();

    static void _send(const std::string& url, const std::string& body, Http::Reply callback);
    static void _downloadLevels(const std::string& reply);
    static void _downloadLevel(const rapidjson::Value& entry);
    static void _downloadFile(const std::string& url, Http::Reply callback);

    // A level file comes only from the game server's origin or the content host.
    static bool isLevelFileAddress(const std::string& url);
};
