/*
 * Fetches network pictures for the rich text and looks up the player's country. cacheImage()
 * answers from the texture cache, refuses an address that is not allowed or has failed before, or
 * passes it to fetch(), which stores the picture under its address or remembers the failure. The
 * country lookup is separate: it makes one request per call and keeps the code only when the whole
 * reply checks out. Reply callbacks test hasInstance() before they touch the singleton, as a reply
 * can come after it is gone.
 */
#include "profile/ServerFunction.h"

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/TextureCache.h"
#include "profile/net/Http.h"
#include "profile/net/NetAddress.h"
#include "profile/net/Picture.h"
#include "profile/net/SDKConfig.h"
#include "veskCore/component/JsonUtils.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace qk {

namespace {
// Defers an answer that is already known, so the caller of cacheImage() sees the same order as
// with a download: the call returns first, the completion follows.
void answerLater(ServerFunction::TextureCompletion completion, eng::Texture2D* texture) {
    if (!completion) return;
    eng::Director::instance()->getScheduler()->performInMainThread([completion, texture] { completion(texture); });
}
} // namespace

bool ServerFunction::isImageAddress(const std::string& url) {
    if (url.size() > kMaxUrlBytes) return false;
    const NetAddress::Origin origin = NetAddress::originOf(url);
    if (origin.empty()) return false;
    bool listed = false;
    // Listed hosts go through the same parser as the address, so both sides are compared in one
    // form. The match is on the whole host; a subdomain of a listed host does not pass.
    for (const std::string& host : SDKConfig::imageHosts) {
        listed = listed || NetAddress::originOf("https://" + host).host == origin.host;
    }
    // Plain http only to a listed loopback host, as every request.
    return listed && (origin.scheme == "https" || NetAddress::isLoopbackHost(origin.host));
}

void ServerFunction::cacheImage(const std::string& url, TextureCompletion completion) {
    ServerFunction* self = getInstance();
    // The cache is asked before the address rules, so a texture already held under this key is
    // returned whatever its address.
    if (eng::Texture2D* cached = eng::Director::instance()->getTextureCache()->getTextureForKey(url)) {
        return answerLater(std::move(completion), cached);
    }
    // Both refusals end in a null texture, and the log line leaves the address out.
    if (!isImageAddress(url) || self->_failed.count(url)) {
        eng::logAt(eng::LogLevel::Debug, "qk", "cacheImage: address not fetched");
        return answerLater(std::move(completion), nullptr);
    }
    self->fetch(url, std::move(completion));
}

void ServerFunction::installRichTextImageFetch() { UIRichTextSimple::setImageFetchFunction(&ServerFunction::cacheImage); }

// The callback captures the address and the completion but not this, so it does not depend on the
// singleton's lifetime.
void ServerFunction::fetch(const std::string& url, TextureCompletion completion) {
    Picture::download(url, "ServerFunction::cacheImage", Http::kConnectTimeout,
                      [url, completion](const eng::Data& bytes, const std::string& error) {
                          eng::Texture2D* texture = nullptr;
                          if (bytes.empty()) {
                              eng::log("Error buffer: %.256s", error.c_str());
                          } else {
                              texture = Picture::addTexture(bytes, url);
                          }
                          // Covers a failed download as well as bytes that gave no texture.
                          // Nothing here takes an address out again, so it stays refused as long
                          // as the instance lives.
                          if (!texture && hasInstance()) {
                              auto& failed = getInstance()->_failed;
                              // Once the set is full, further failures are not remembered and
                              // those addresses are requested again when asked for.
                              if (failed.size() < kMaxFailedAddresses) failed.insert(url);
                          }
                          // Runs on failure too, with null, and even when the singleton is gone.
                          if (completion) completion(texture);
                      });
}

// Every early return in the callback leaves the country code as it was.
void ServerFunction::getCountryCode() {
    if (SDKConfig::geoIpServer.empty()) return;
    Http::request(eng::HttpRequest::Type::Get, SDKConfig::geoIpServer, std::string(), "ServerFunction::getCountryCode",
                  [](eng::HttpClient*, eng::HttpResponse* response) {
                      if (!response) return eng::log("getCountryCode failed ,no Response");
                      if (!response->isSucceed()) {
                          return eng::log("getCountryCode failed : %.256s", response->getErrorBuffer().c_str());
                      }
                      const eng::Data& body = response->getResponseData();
                      // The size is checked before parsing, so an oversized reply is never parsed.
                      if (body.empty() || body.size() > kMaxGeoReplyBytes) return;
                      rapidjson::Document doc;
                      if (!rapidjson::Utils::read(response->getResponseDataString(), doc)) {
                          return eng::log("getCountryCode GetParseError %u\n", static_cast<unsigned>(doc.GetParseError()));
                      }
                      // FindMember needs an object; a valid JSON array or number would otherwise
                      // reach it.
                      if (!doc.IsObject()) return;
                      auto it = doc.FindMember("countryCode");
                      if (it == doc.MemberEnd() || !it->value.IsString()) return;
                      std::string code(it->value.GetString(), it->value.GetStringLength());
                      // A code over 8 bytes is dropped whole, not cut short.
                      if (code.size() > kMaxCountryBytes || !hasInstance()) return;
                      getInstance()->_countryCode = std::move(code);
                  });
}

} // namespace qk
