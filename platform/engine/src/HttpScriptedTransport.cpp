/*
 * Answers transfers from a list of canned rules instead of the network and logs what was asked.
 * The reply and fail methods append rules; perform() logs the request, picks the best match and
 * builds its result. One mutex guards both rules and log, so they can be changed or read while
 * another thread performs.
 */
#include "eng/Http.h"

namespace eng {

void ScriptedHttpTransport::addRule(Rule rule) {
    std::lock_guard<std::mutex> lock(_mutex);
    _rules.push_back(std::move(rule));
}

void ScriptedHttpTransport::reply(HttpRequest::Type type, const std::string& url, long status,
                                  const std::string& body, const std::vector<std::string>& headers) {
    // The two flags mean match by prefix and give no response.
    addRule({type, url, false, false, status, body, headers, std::string()});
}

void ScriptedHttpTransport::replyPrefix(HttpRequest::Type type, const std::string& prefix, long status,
                                        const std::string& body, const std::vector<std::string>& headers) {
    addRule({type, prefix, true, false, status, body, headers, std::string()});
}

void ScriptedHttpTransport::fail(HttpRequest::Type type, const std::string& url, const std::string& error) {
    addRule({type, url, false, true, -1, std::string(), {}, error});
}

void ScriptedHttpTransport::failPrefix(HttpRequest::Type type, const std::string& prefix, const std::string& error) {
    addRule({type, prefix, true, true, -1, std::string(), {}, error});
}

void ScriptedHttpTransport::clearRules() {
    std::lock_guard<std::mutex> lock(_mutex);
    _rules.clear();
}

// Returns a copy made under the lock, so the caller can walk it while further requests are logged.
std::vector<ScriptedHttpTransport::LoggedRequest> ScriptedHttpTransport::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _log;
}

std::size_t ScriptedHttpTransport::requestCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _log.size();
}

void ScriptedHttpTransport::clearLog() {
    std::lock_guard<std::mutex> lock(_mutex);
    _log.clear();
}

HttpTransferResult ScriptedHttpTransport::perform(const HttpTransfer& transfer) {
    // Held to the end, because best points into _rules and a rule added meanwhile could move the
    // elements.
    std::lock_guard<std::mutex> lock(_mutex);
    // Logged before matching, so requests without a rule are recorded too.
    _log.push_back({transfer.type, transfer.url, transfer.headers,
                    std::string(transfer.body.begin(), transfer.body.end())});

    // Exact rules outrank every prefix, longer prefixes outrank shorter ones.
    auto rank = [](const Rule& r) { return r.prefix ? r.url.size() : std::string::npos; };
    const Rule* best = nullptr;
    for (const Rule& rule : _rules) {
        if (rule.type != transfer.type) continue;
        const bool matches = rule.prefix ? transfer.url.compare(0, rule.url.size(), rule.url) == 0
                                         : transfer.url == rule.url;
        if (!matches) continue;
        // Later rules win ties, so a test can override an earlier answer.
        if (best && rank(rule) < rank(*best)) continue;
        // For "/a/b/c", the prefix "/a/b" ranks 4 and beats "/a" with 2, whichever was added
        // first.
        best = &rule;
    }

    HttpTransferResult result;
    if (!best) {
        result.error = "no route";
    } else if (best->noResponse || best->status <= 0) {
        // A reply rule with a status of 0 or less also ends here.
        result.error = best->error.empty() ? "no response" : best->error;
    } else {
        result.code = best->status;
        result.body.assign(best->body.begin(), best->body.end());
        result.headers = best->headers;
    }
    return result;
}

} // namespace eng
