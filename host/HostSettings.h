#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace host {

// The device and service settings the host plays the phone with, read from a
// JSON settings file beside the assets. Nothing is built in: every member is
// empty until a file sets it, and services without an address stay quiet.
struct HostSettings {
    std::string applicationId;  // the bridge's configuration 1
    std::string version;        // configuration 9
    std::string api;            // configuration 3
    std::string language;       // configuration 6 and the system language; --language wins
    std::string country;        // configuration 7
    bool purchasesSucceed = false;
    bool rewardedAdsWatched = false;
    bool loginSucceeds = false;
    bool shaderEffects = false; // the activity turns the shader effects on
    std::string activityClass;  // empty: the bridge's default
    std::map<std::string, std::string> remoteConfig;
    std::string gameServer;       // scheme and host, no trailing slash
    std::string statisticsServer; // the full address of the statistics endpoint
    std::string contentHost;      // where level files may also come from; empty: the game server only
    std::string geoIpServer;      // the country lookup's JSON address; empty: no lookup
    std::vector<std::string> imageHosts; // host names network pictures may come from; empty: none
};

constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;
constexpr std::size_t kMaxSettingTextBytes = 1024;
constexpr std::size_t kMaxRemoteConfigEntries = 1024;
constexpr std::size_t kMaxRemoteConfigValueBytes = 256 * 1024;
constexpr std::size_t kMaxImageHosts = 32;

// On failure returns false and sets error; out is then left as it was.
// Unknown members are not errors (later settings may be read by newer
// builds) and are listed in warnings.
bool parseHostSettings(const std::string& text, HostSettings& out, std::string& error,
                       std::vector<std::string>& warnings);
bool loadHostSettings(const std::string& path, HostSettings& out, std::string& error,
                      std::vector<std::string>& warnings);

// The file format, for --help.
const char* hostSettingsHelp();

} // namespace host
