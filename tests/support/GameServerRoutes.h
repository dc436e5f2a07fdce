/*
 * Gives a loopback server canned JSON answers for the level, statistics, campaign, user data and
 * story choice paths, so network code can be tested without a real host. Body builders turn plain
 * values into response text, and small helpers register that text under a fixed path and HTTP
 * method. A separate parser reads form-encoded request bodies, letting a test check what was sent.
 * Texts are pasted into the JSON unescaped, so they must not contain quotes or backslashes.
 */
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace testsupport {

// The game server's and the statistics endpoint's routes on a loopback server.
namespace routes {

constexpr const char* kLevelList = "/api/Gamefile/getLevelFileAll";
constexpr const char* kStatistics = "/api/Dot/LevelCountUseLevelInfo";
constexpr const char* kActConfig = "/api/campaign/getCampaignFunctionInfo";
constexpr const char* kCampaigns = "/api/campaign/getCampaignInfo";
constexpr const char* kPushUserData = "/api/rank/setUserData";
constexpr const char* kPullUserData = "/api/rank/getUserData";

// The status here is the HTTP one; the "status" inside a JSON body is set separately, so a test
// can combine HTTP 200 with a refusal in the body.
inline LoopbackServer::Reply reply(int status, std::string body, std::chrono::milliseconds delay = {}) {
    LoopbackServer::Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "application/json";
    r.delay = delay;
    return r;
}

struct LevelEntry {
    std::string subVersion;
    std::string fileUrl;
};

// {"status":1,"data":[{"sub_version":..,"file_url":..}, ...]}
inline std::string levelListBody(const std::vector<LevelEntry>& entries) {
    std::string out = "{\"status\":1,\"data\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The comma goes before every entry but the first, so an empty list gives a valid empty
        // array.
        if (i) out += ",";
        out += "{\"sub_version\":\"" + entries[i].subVersion + "\",\"file_url\":\"" + entries[i].fileUrl + "\"}";
    }
    return out + "]}";
}

inline void levelList(LoopbackServer& server, const std::string& body) {
    server.route("POST", kLevelList, reply(200, body));
}

inline void levelFile(LoopbackServer& server, const std::string& path, const std::string& body) {
    server.route("GET", path, reply(200, body));
}

inline void statistics(LoopbackServer& server) {
    server.route("POST", kStatistics, reply(200, "{\"status\":1}"));
}

// The decoded value of one member of a form-encoded body ("&a=1&b=2").
inline std::string formValue(const std::string& body, const std::string& name) {
    std::size_t at = 0;
    // For "&a=1&b=2" the parts are "", "a=1" and "b=2"; the empty one has no "=" and is skipped.
    // After the last part, at is 9, past the size of 8, which ends the loop.
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string part = body.substr(at, end - at);
        const std::size_t eq = part.find('=');
        if (eq != std::string::npos && part.substr(0, eq) == name) {
            std::string value;
            const std::string raw = part.substr(eq + 1);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // A "%" needs two characters after it to be decoded, so "%41" becomes "A" while a
                // trailing "%4" is kept as it is. A "+" is not turned into a blank.
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    value += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            // The first match wins when a name is repeated.
            return value;
        }
        at = end + 1;
    }
    // Differs from the empty string, so a test can tell a missing member from one sent without a
    // value.
    return "<absent>";
}

// {"status":1,"msg":"ok","data":[{"tag":..,"ttl":..,"season":..}]}
inline std::string actConfigBody(const std::string& tag, int ttl, int season, int status = 1) {
    return "{\"status\":" + std::to_string(status) + ",\"msg\":\"ok\",\"data\":[{\"tag\":\"" + tag +
           "\",\"ttl\":" + std::to_string(ttl) + ",\"season\":" + std::to_string(season) + "}]}";
}

// --- Story choices -------------------------------------------------------
constexpr const char* kSetChoose = "/api/Choose/setPlayerChoose";
constexpr const char* kGetChoose = "/api/Choose/getPlayerChoose";

// {"status":1,"msg":"success","data":{"dialogue_D":{"value_V":"text",..},..}}
// from (dialogue, 1-based value, text) triples.
struct ChooseShare {
    int dialogue;
    int value;
    std::string text;
};
inline std::string chooseBody(const std::vector<ChooseShare>& shares, int status = 1) {
    std::string out = "{\"status\":" + std::to_string(status) + ",\"msg\":\"success\",\"data\":{";
    // -1 means no dialogue object is open yet, so it cannot serve as a dialogue number.
    int open = -1;
    bool firstInner = true;
    for (const ChooseShare& s : shares) {
        // Shares of one dialogue must stand next to each other, because a change of number closes
        // the current object. Triples (1,2,"a"), (1,3,"b"), (2,1,"c") give dialogue_1 with value_2
        // and value_3, then dialogue_2 with value_1; returning to 1 later would write the
        // dialogue_1 key twice.
        if (s.dialogue != open) {
            if (open != -1) out += "},";
            out += "\"dialogue_" + std::to_string(s.dialogue) + "\":{";
            open = s.dialogue;
            firstInner = true;
        }
        if (!firstInner) out += ",";
        out += "\"value_" + std::to_string(s.value) + "\":\"" + s.text + "\"";
        firstInner = false;
    }
    // With no shares nothing was opened, and data stays an empty object.
    if (open != -1) out += "}";
    return out + "}}";
}

inline void chooseRoutes(LoopbackServer& server, const std::string& getBody,
                         const std::string& setBody = "{\"status\":1,\"msg\":\"success\"}", int getStatus = 200) {
    server.route("GET", kGetChoose, reply(getStatus, getBody));
    // Setting a choice is also a GET, and getStatus does not affect it: this route answers 200
    // even when the read is made to fail.
    server.route("GET", kSetChoose, reply(200, setBody));
}

} // namespace routes
} // namespace testsupport
