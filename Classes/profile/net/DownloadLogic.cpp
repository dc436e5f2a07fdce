/*
 * Fetches replacement levels in two stages: one POST for the list, then one GET for each usable
 * entry. init sends the first request, its reply goes through _downloadLevels to _downloadLevel,
 * and a finished file is queued for LevelManager under its sub_version. The class holds no state;
 * what a later stage needs travels in the callbacks. Sizes, entry count and file origin are
 * checked on the way, and a failed check drops only the reply or entry concerned.
 */
#include "profile/net/DownloadLogic.h"

#include "board/model/LevelManager.h"
#include "eng/Log.h"
#include "profile/net/NetAddress.h"
#include "profile/net/SDKConfig.h"
#include "veskCore/component/Tools.h"

namespace {

// No "status", or a non-zero number.
bool statusOk(const rapidjson::Value& object) {
    // A status of 0, or one sent as text such as "1", counts as a failure.
    auto it = object.FindMember("status");
    if (it == object.MemberEnd()) return true;
    return it->value.IsNumber() && it->value.GetDouble() != 0;
}

// The result starts empty, and _downloadLevel takes an empty text as a field that was not given.
std::string textMember(const rapidjson::Value& object, const char* key) {
    std::string out;
    rapidjson::Utils::read(object, key, out);
    return out;
}

} // namespace

void DownloadLogic::init() {
    if (SDKConfig::serverUrl.empty()) {
        eng::logAt(eng::LogLevel::Debug, "qk", "DownloadLogic: no game server; the built-in levels stay");
        return;
    }
    using NetAddress::percentEncode;
    // Encoding keeps a '&' or '=' inside a value from being read as a new field.
    _send(SDKConfig::serverUrl + kListPath,
          "&appid=" + percentEncode(SDKConfig::appid) + "&version=" + percentEncode(SDKConfig::version),
          [](eng::HttpClient*, eng::HttpResponse* response) {
              if (!response || !response->isSucceed()) return;
              // Checked on the raw data, before it is copied into a string and parsed.
              if (response->getResponseData().size() > kMaxListBytes) {
                  eng::logAt(eng::LogLevel::Warning, "qk", "DownloadLogic: the level list is too large");
                  return;
              }
              _downloadLevels(response->getResponseDataString());
          });
}

void DownloadLogic::_send(const std::string& url, const std::string& body, Http::Reply callback) {
    Http::request(eng::HttpRequest::Type::Post, url, body, "DownloadLogic", std::move(callback));
}

void DownloadLogic::_downloadLevels(const std::string& reply) {
    rapidjson::Document doc;
    if (!rapidjson::Utils::read(reply, doc) || !doc.IsObject() || !statusOk(doc)) return;
    auto data = doc.FindMember("data");
    if (data == doc.MemberEnd() || !data->value.IsArray()) return;
    std::size_t seen = 0;
    for (const rapidjson::Value& entry : data->value.GetArray()) {
        // Unusable entries count as well. With a limit of 512, entries 0 to 511 are handled, and
        // the next one logs once and ends the loop.
        if (seen++ >= kMaxEntries) {
            eng::logAt(eng::LogLevel::Warning, "qk", "DownloadLogic: entries past %zu not read", kMaxEntries);
            break;
        }
        _downloadLevel(entry);
    }
}

void DownloadLogic::_downloadLevel(const rapidjson::Value& entry) {
    if (!entry.IsObject() || !statusOk(entry)) return;
    const rapidjson::Value* fields = &entry;
    auto inner = entry.FindMember("data");
    // The fields may sit in a nested "data" object or directly in the entry; a "data" that is not
    // an object leaves the entry itself in use. The status is read from the outer entry only.
    if (inner != entry.MemberEnd() && inner->value.IsObject()) fields = &inner->value;
    const std::string version = textMember(*fields, "sub_version");
    const std::string url = textMember(*fields, "file_url");
    if (version.empty() || url.empty()) return;
    if (version.size() > kMaxVersionBytes) {
        eng::logAt(eng::LogLevel::Warning, "qk", "DownloadLogic: a sub_version is too long");
        return;
    }
    // The address comes out of a reply, so its origin must be checked before the request is made.
    if (!isLevelFileAddress(url)) return;
    _downloadFile(url, [version](eng::HttpClient*, eng::HttpResponse* response) {
        if (!response || !response->isSucceed()) return;
        if (response->getResponseData().size() > kMaxFileBytes) {
            eng::logAt(eng::LogLevel::Warning, "qk", "DownloadLogic: a level file is too large");
            return;
        }
        std::string body = response->getResponseDataString();
        // The lambda runs later, so it holds its own copies of version and body and nothing of the
        // response.
        qk::Tools::pushFunctionToVelaThread([version, body] {
            LevelManager::getInstance()->replaceLevel(version, body);
        });
    });
}

void DownloadLogic::_downloadFile(const std::string& url, Http::Reply callback) {
    Http::request(eng::HttpRequest::Type::Get, url, std::string(), "DownloadLogic", std::move(callback));
}

bool DownloadLogic::isLevelFileAddress(const std::string& url) {
    if (!NetAddress::allowed(url, "DownloadLogic")) return false;
    const NetAddress::Origin origin = NetAddress::originOf(url);
    const NetAddress::Origin server = NetAddress::originOf(SDKConfig::serverUrl);
    const NetAddress::Origin content = NetAddress::originOf(SDKConfig::contentHost);
    // Scheme, host and port must all agree; https with port 443 written out equals https without a
    // port. An unset server or content host has an empty origin and matches nothing.
    if ((!server.empty() && origin == server) || (!content.empty() && origin == content)) return true;
    eng::logAt(eng::LogLevel::Warning, "qk", "DownloadLogic: refused a level file from %s", origin.host.c_str());
    return false;
}
