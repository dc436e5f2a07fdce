/*
 * Builds the game's requests and hands them to the shared HttpClient. request is the common path,
 * which sets address, time-outs and redirect rule; send adds a tag that decides whether the reply
 * is still wanted. The pending tags form one set shared by all senders, so equal tags from
 * different callers are the same entry.
 */
#include "profile/net/Http.h"

#include <new>
#include <set>

#include "eng/Log.h"
#include "profile/net/NetAddress.h"

namespace {
// Main thread only.
std::set<std::string>& pendingTags() {
    static std::set<std::string> tags;
    return tags;
}
} // namespace

void Http::request(eng::HttpRequest::Type type, const std::string& url, const std::string& body, const char* what,
                   Reply reply, double connectTimeout, double readTimeout) {
    auto* request = new (std::nothrow) eng::HttpRequest();
    if (!request) return;
    request->setRequestType(type);
    request->setUrl(NetAddress::allowed(url, what) ? url : std::string());
    if (!body.empty()) request->setRequestData(body);
    request->setTimeouts(connectTimeout, readTimeout);
    // The address was checked before sending only, so a redirect must not lead on to a host that
    // was not.
    request->setRefuseRedirectToOtherHost(true);
    if (reply) request->setResponseCallback(std::move(reply));
    eng::HttpClient::instance()->send(request);
    // Gives up the reference held since new; request must not be used after this.
    request->release();
}

void Http::send(const std::string& url, const std::string& body, const std::string& tag, Reply reply) {
    auto& tags = pendingTags();
    if (tags.size() < kMaxPendingTags) {
        tags.insert(tag);
    } else if (!tags.count(tag)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "Http::send: too many pending tags; the reply of %.64s is dropped",
                   tag.c_str());
    }
    request(eng::HttpRequest::Type::Post, url, body, "Http::send",
            [tag, reply](eng::HttpClient* client, eng::HttpResponse* response) {
                if (!reply) return;
                // hasTag removes the tag as it tests it. Of two requests sent under one tag, the
                // first reply passes and the second is dropped, unless the tag was added again in
                // between.
                if (!tag.empty() && !hasTag(tag)) return;
                reply(client, response);
            });
}

void Http::removeTag(const std::string& tag) { pendingTags().erase(tag); }

bool Http::hasTag(const std::string& tag) { return pendingTags().erase(tag) > 0; }

void Http::resetForTests() { pendingTags().clear(); }
