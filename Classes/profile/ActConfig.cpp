/*
 * Fetches the remaining time and season of activities by tag and keeps them usable when the server
 * can't be reached. A good reply fills _received, is saved in the user store and calls the reset
 * function of each tag whose season changed. A failed one is sent again until the attempt limit,
 * after which the stored copy is loaded into _saved and the tag is marked as using it. Reading and
 * setting the remaining time then go to whichever map is in use for the tag.
 */
#include "profile/ActConfig.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "eng/Http.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "profile/net/Network.h"
#include "veskCore/component/JsonUtils.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr const char* kSaveSuffix = "_LastSave";

// Keeps negative numbers out of the saved text, where "-" is the separator.
int32_t clampAtZero(int32_t v) { return std::max<int32_t>(0, v); }

} // namespace

// Allows letters, digits and underscores up to kMaxTagBytes, which also keeps out the "|" that
// separates tags in loadLastSaveActConfigs. A tag may not end in the save suffix, so "abc" passes
// and "abc_LastSave" doesn't.
bool ActConfig::isValidTag(const std::string& tag) {
    if (tag.empty() || tag.size() > kMaxTagBytes) return false;
    for (char c : tag) {
        // The cast matters: std::isalnum is undefined for negative char values other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    const std::string suffix = kSaveSuffix;
    return !(tag.size() >= suffix.size() && tag.compare(tag.size() - suffix.size(), suffix.size(), suffix) == 0);
}

void ActConfig::resquestActConfig(const std::string& tag) {
    if (!isValidTag(tag)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "requestActConfig: tag refused");
        return;
    }
    // Recorded before sending, because readReply drops every tag that isn't in this set.
    _requested.insert(tag);
    Network::resquestActConfig(tag, [this, tag](eng::HttpClient*, eng::HttpResponse* response) { onReply(tag, response); });
}

// Keeps one function per tag, the latest; an empty one is ignored and leaves the earlier one in
// place.
void ActConfig::registerResetFunc(const std::string& tag, std::function<void()> function) {
    if (function) _resetFunctions[tag] = std::move(function);
}

void ActConfig::callResetFunc(const std::string& tag) {
    auto it = _resetFunctions.find(tag);
    if (it == _resetFunctions.end()) return;
    // The function may register another one for its tag.
    std::function<void()> function = it->second;
    function();
}

// Returns 0 both for a finished activity and for a tag without an entry.
int32_t ActConfig::getActSurplusTime(const std::string& tag) const {
    const auto fallback = _fallbackInUse.find(tag);
    const auto& map = (fallback != _fallbackInUse.end() && fallback->second) ? _saved : _received;
    auto it = map.find(tag);
    return it == map.end() ? 0 : it->second.surplusTime;
}

bool ActConfig::isFallbackInUse(const std::string& tag) const {
    auto it = _fallbackInUse.find(tag);
    return it != _fallbackInUse.end() && it->second;
}

// Changes only an entry that exists. In fallback it also moves the saved time on by one per call
// and writes to the store now and then: with a limit of 10, on calls 11, 21, 31 and so on.
void ActConfig::setActSurplusTime(const std::string& tag, int32_t seconds) {
    if (!isFallbackInUse(tag)) {
        auto it = _received.find(tag);
        if (it != _received.end()) it->second.surplusTime = seconds;
        return;
    }
    auto it = _saved.find(tag);
    if (it == _saved.end()) return;
    it->second.surplusTime = seconds;
    it->second.third += 1;
    int& count = _updatesSinceSave[tag];
    if (count >= kUpdatesPerSave) {
        saveLastSaveActConfig(tag, it->second.surplusTime, it->second.season, it->second.third);
        count = 0;
    }
    count += 1;
}

// Stores remaining time, season and time as one text: 120, 4 and 1000 become "120-4-1000".
void ActConfig::saveLastSaveActConfig(const std::string& tag, int32_t remaining, int32_t season, int64_t third) {
    if (!isValidTag(tag)) return;
    eng::UserStore::instance()->setString(
        lastSaveKey(tag), qk::Tools::format("%d-%d-%lld", clampAtZero(remaining), clampAtZero(season),
                                            static_cast<long long>(std::max<int64_t>(0, third))));
}

void ActConfig::saveLastSaveActConfigs() {
    for (const auto& [tag, config] : _saved) saveLastSaveActConfig(tag, config.surplusTime, config.season, config.third);
}

void ActConfig::loadLastSaveActConfigs(const std::string& tags) {
    if (tags.empty()) return;
    for (const std::string& tag : qk::Tools::split(tags, "|")) {
        if (!isValidTag(tag)) continue;
        const std::string text = eng::UserStore::instance()->getString(lastSaveKey(tag), "");
        if (text.empty()) continue;
        const std::vector<std::string> parts = qk::Tools::split(text, "-");
        if (parts.size() < 3) continue;
        int32_t remaining = 0, season = 0, third = 0;
        // All three fields must be whole, non-negative numbers. One bad field discards the copy,
        // and the tag isn't switched to fallback.
        if (!StoredList::parseWholeInt(parts[0], remaining) || !StoredList::parseWholeInt(parts[1], season) ||
            !StoredList::parseWholeInt(parts[2], third) || remaining < 0 || season < 0 || third < 0) {
            eng::logAt(eng::LogLevel::Warning, "qk", "loadLastSaveActConfigs: the saved copy of %s is not valid",
                       tag.c_str());
            continue;
        }
        const int64_t elapsed = qk::Tools::currentTime() - third;
        // Takes off the time since the copy was saved: 3600 left at time 1000 and read at 1600
        // gives 3000, and never less than 0. If the clock went back, the elapsed time is negative
        // and the saved value is kept, not raised.
        const int64_t left = elapsed >= 1 ? std::max<int64_t>(0, remaining - elapsed) : remaining;
        _saved[tag] = Config{static_cast<int32_t>(left), season, third};
        _fallbackInUse[tag] = true;
    }
}

void ActConfig::checkUseSaveConfigs() { saveLastSaveActConfigs(); }

bool ActConfig::readReply(const std::string& body, std::map<std::string, Config>& out) const {
    rapidjson::Document doc;
    // The size is tested first, so an oversized body isn't parsed.
    if (body.size() > kMaxReplyBytes || !rapidjson::Utils::read(body, doc) || !doc.IsObject()) {
        eng::log("requestActConfig server error");
        return false;
    }
    int status = 0;
    std::string msg;
    if (!rapidjson::Utils::read(doc, "status", status) || !rapidjson::Utils::read(doc, "msg", msg)) {
        eng::log("requestActConfig error:%.512s", body.c_str());
        return false;
    }
    eng::log("requestActConfig status:%d msg:%.256s", status, msg.c_str());
    auto data = doc.FindMember("data");
    if (status != 1 || data == doc.MemberEnd() || !data->value.IsArray()) return false;
    std::size_t seen = 0;
    for (const rapidjson::Value& element : data->value.GetArray()) {
        // Counts skipped elements as well, so the limit bounds the work and not just the results.
        if (seen++ >= kMaxElements) break;
        if (!element.IsObject()) continue;
        std::string tag;
        int ttl = 0, season = 0;
        if (!rapidjson::Utils::read(element, "tag", tag) || !rapidjson::Utils::read(element, "ttl", ttl) ||
            !rapidjson::Utils::read(element, "season", season)) {
            continue;
        }
        if (!isValidTag(tag) || !_requested.count(tag)) continue;
        // A tag listed twice keeps its last entry, and a negative ttl becomes 0.
        out[tag] = Config{clampAtZero(ttl), clampAtZero(season), 0};
    }
    return true;
}

void ActConfig::onReply(const std::string& tag, eng::HttpResponse* response) {
    // A missing response becomes code -1, which keeps it out of the branch below that reads the
    // body.
    const int code = response ? static_cast<int>(response->getResponseCode()) : -1;
    bool resend = false;
    bool fallback = false;
    // Follow-up work is collected under the lock and done after it is released. std::mutex isn't
    // recursive, so a reset function or request that led back into onReply on this thread would
    // otherwise deadlock.
    std::vector<std::string> resets;
    {
        std::lock_guard<std::mutex> hold(_lock);
        const int attempts = ++_attempts[tag];
        eng::log("requestActConfig tags:%s  code:%d errorinfo: %.256s", tag.c_str(), code,
                 response ? response->getErrorBuffer().c_str() : "");
        std::map<std::string, Config> replied;
        bool ok = false;
        if (code != 200) {
            eng::log("requestActConfig connect timeout");
        } else {
            const std::string body = response->getResponseDataString();
            eng::log("requestActConfig tags:%s json:%.512s", tag.c_str(), body.c_str());
            ok = readReply(body, replied);
        }
        if (!ok) {
            // With a limit of 3, failed attempts 1 and 2 are sent again and the third loads the
            // stored copy.
            fallback = attempts >= kAttemptsBeforeFallback;
            resend = !fallback;
        } else {
            for (const auto& [name, config] : replied) _received[name] = config;
            auto* store = eng::UserStore::instance();
            for (const auto& [name, config] : _received) {
                // Received seasons are at least 0, so the default of -1 makes a tag with no stored
                // season count as changed. The new season is stored at once, and the same one
                // doesn't reset again at the next reply.
                if (store->getInt(seasonKey(name), -1) != config.season) {
                    resets.push_back(name);
                    store->setInt(seasonKey(name), config.season);
                }
                saveLastSaveActConfig(name, config.surplusTime, config.season, qk::Tools::currentTime());
            }
        }
    }
    if (fallback) loadLastSaveActConfigs(tag);
    if (resend) resquestActConfig(tag);
    for (const std::string& name : resets) callResetFunc(name);
}
