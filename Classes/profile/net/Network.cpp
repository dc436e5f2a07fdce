/*
 * Turns each call into a GET below SDKConfig::serverUrl and passes the reply on untouched, so
 * callers judge success and parse the body themselves.
 */
#include "profile/net/Network.h"

#include "profile/net/NetAddress.h"
#include "profile/net/SDKConfig.h"

namespace {
// The query is joined as it stands, so text values must be percent-encoded by the caller; numbers
// need no encoding. With an empty serverUrl the address has no scheme, NetAddress refuses it, and
// the reply arrives as a failure.
void get(const std::string& path, const std::string& query, const char* what, Http::Reply reply) {
    Http::request(eng::HttpRequest::Type::Get, SDKConfig::serverUrl + path + "?" + query, std::string(), what,
                  std::move(reply));
}
} // namespace

void Network::resquestActConfig(const std::string& tag, Http::Reply reply) {
    using NetAddress::percentEncode;
    get("/api/campaign/getCampaignFunctionInfo",
        "appid=" + percentEncode(SDKConfig::appid) + "&tag=" + percentEncode(tag) +
            "&version=" + percentEncode(SDKConfig::version),
        "Network::resquestActConfig", std::move(reply));
}

void Network::resqustChoose(int chapterId, int curtainId, Http::Reply reply) {
    get("/api/Choose/getPlayerChoose",
        "chapterId=" + std::to_string(chapterId) + "&curtainId=" + std::to_string(curtainId),
        "Network::resqustChoose", std::move(reply));
}

void Network::setChoose(int chapterId, int curtainId, int dialogue, int value, Http::Reply reply) {
    get("/api/Choose/setPlayerChoose",
        "chapterId=" + std::to_string(chapterId) + "&curtainId=" + std::to_string(curtainId) +
            "&dialogue=" + std::to_string(dialogue) + "&value=" + std::to_string(value),
        "Network::setChoose", std::move(reply));
}
