#pragma once

#include <string>
#include <vector>

// The identity values that go with every request, and the server addresses.
// The addresses are settings (the host sets them before the library starts);
// nothing is built in, and with none the network services stay quiet.
class SDKConfig {
public:
    static std::string appid;
    static std::string uuid;
    // The game server's base address: scheme and host, no trailing slash.
    static std::string serverUrl;
    // The statistics endpoint, used as it is.
    static std::string statisticsServer;
    // Where level files may also come from besides the game server (scheme
    // and host); empty: only the game server.
    static std::string contentHost;
    // The geo-IP service's JSON address; empty: no country lookup.
    static std::string geoIpServer;
    // The only hosts (names, no scheme) network pictures are fetched from, over https; empty: none.
    static std::vector<std::string> imageHosts;
    static std::string api;
    static std::string land;
    static std::string language;
    static std::string version;

    // Before the library starts; a trailing slash is dropped.
    static void setServers(const std::string& gameServer, const std::string& statistics,
                           const std::string& content = std::string());
    // Fills the identity values from the bridge's numbered configuration;
    // the addresses stay as set.
    static void initSDKConfig();
    static void resetForTests();
};
