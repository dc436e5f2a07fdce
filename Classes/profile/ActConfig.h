#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "veskCore/component/SingletonT.h"

namespace eng {
class HttpResponse;
}

// Season and remaining time of the time-limited activities, per tag, from the
// game server, with the last copy saved as the fallback after three failed
// replies. A new season calls the tag's reset function once.
class ActConfig : public qk::SingletonT<ActConfig> {
    friend class qk::SingletonT<ActConfig>;

public:
    struct Config {
        int32_t surplusTime = 0;
        int32_t season = 0;
        int64_t third = 0;
    };

    static constexpr std::size_t kMaxTagBytes = 32;
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr std::size_t kMaxElements = 64;
    static constexpr int kAttemptsBeforeFallback = 3;
    static constexpr int kUpdatesPerSave = 60;

    // Letters, digits and "_", at most kMaxTagBytes, not ending in "_LastSave".
    static bool isValidTag(const std::string& tag);

    void resquestActConfig(const std::string& tag);
    void registerResetFunc(const std::string& tag, std::function<void()> function);
    void callResetFunc(const std::string& tag);
    int32_t getActSurplusTime(const std::string& tag) const;
    void setActSurplusTime(const std::string& tag, int32_t seconds);
    void saveLastSaveActConfig(const std::string& tag, int32_t remaining, int32_t season, int64_t third);
    void saveLastSaveActConfigs();
    // Tags joined by "|".
    void loadLastSaveActConfigs(const std::string& tags);
    void checkUseSaveConfigs();

    void setBackgroundTime(int64_t seconds) { _backgroundTime = seconds; }
    int64_t getBackgroundTime() const { return _backgroundTime; }
    bool isFallbackInUse(const std::string& tag) const;

    static std::string seasonKey(const std::string& tag) { return "ActTag_" + tag; }
    static std::string lastSaveKey(const std::string& tag) { return "ActTag_" + tag + "_LastSave"; }

private:
    ActConfig() = default;
    void onReply(const std::string& tag, eng::HttpResponse* response);
    // The reply's configurations, or false when it counts as a failed request.
    bool readReply(const std::string& body, std::map<std::string, Config>& out) const;

    std::mutex _lock;
    std::map<std::string, Config> _received;
    std::map<std::string, std::function<void()>> _resetFunctions;
    std::map<std::string, int> _attempts;
    std::map<std::string, bool> _fallbackInUse;
    std::map<std::string, int> _updatesSinceSave;
    std::map<std::string, Config> _saved;
    int64_t _backgroundTime = 0;
    std::set<std::string> _requested;
};
