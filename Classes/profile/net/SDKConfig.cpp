/*
 * Holds the identity values and server addresses in static fields that two separate calls fill:
 * setServers takes addresses from its caller, initSDKConfig pulls identity values from VelaSDK by
 * number. Neither writes the other's fields, so the two may run in either order.
 */
#include "profile/net/SDKConfig.h"

#include "profile/VelaSDK.h"

std::string SDKConfig::appid;
std::string SDKConfig::uuid;
std::string SDKConfig::serverUrl;
std::string SDKConfig::statisticsServer;
std::string SDKConfig::contentHost;
std::string SDKConfig::geoIpServer;
std::vector<std::string> SDKConfig::imageHosts;
std::string SDKConfig::api;
std::string SDKConfig::land;
std::string SDKConfig::language;
std::string SDKConfig::version;

namespace {
// Drops a whole run of slashes, so "host//" becomes "host" and "/" becomes empty. The argument is
// a copy, so the caller's string is untouched.
std::string withoutTrailingSlash(std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}
} // namespace

// geoIpServer and imageHosts are not set here; they keep whatever was assigned to them directly.
void SDKConfig::setServers(const std::string& gameServer, const std::string& statistics, const std::string& content) {
    serverUrl = withoutTrailingSlash(gameServer);
    statisticsServer = statistics;
    contentHost = withoutTrailingSlash(content);
}

void SDKConfig::initSDKConfig() {
    appid = VelaSDK::getConfig(1);
    uuid = VelaSDK::getConfig(11);
    api = VelaSDK::getConfig(3);
    land = VelaSDK::getConfig(7);
    language = VelaSDK::getConfig(6);
    version = VelaSDK::getConfig(9);
}

void SDKConfig::resetForTests() {
    appid.clear();
    uuid.clear();
    serverUrl.clear();
    statisticsServer.clear();
    contentHost.clear();
    geoIpServer.clear();
    imageHosts.clear();
    api.clear();
    land.clear();
    language.clear();
    version.clear();
}
