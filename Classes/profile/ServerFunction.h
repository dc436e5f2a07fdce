#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "veskCore/component/SingletonT.h"

namespace eng {
class Texture2D;
}

namespace qk {

// The client of outside web services: the country lookup and the network
// pictures of the rich text.
class ServerFunction : public SingletonT<ServerFunction> {
    friend class SingletonT<ServerFunction>;

public:
    using TextureCompletion = std::function<void(eng::Texture2D*)>;

    static constexpr std::size_t kMaxGeoReplyBytes = 16 * 1024;
    static constexpr std::size_t kMaxCountryBytes = 8;
    static constexpr std::size_t kMaxFailedAddresses = 256;
    static constexpr std::size_t kMaxUrlBytes = 2048;

    // Fetches a picture into the texture cache under its address; only https
    // addresses on SDKConfig::imageHosts. The completion runs on a later
    // main-thread turn, never inside the call; an address that failed once
    // answers no texture without another request.
    static void cacheImage(const std::string& url, TextureCompletion completion);
    static bool isImageAddress(const std::string& url);
    // Makes the rich text's network pictures go through cacheImage.
    static void installRichTextImageFetch();

    // Asks the geo-IP service (SDKConfig::geoIpServer) for the country;
    // nothing without the setting.
    void getCountryCode();
    const std::string& countryCode() const { return _countryCode; }

private:
    ServerFunction() = default;
    void fetch(const std::string& url, TextureCompletion completion);

    std::string _countryCode;
    std::set<std::string> _failed;
};

} // namespace qk
