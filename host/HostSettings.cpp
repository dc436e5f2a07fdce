/*
 * Turns the text of a JSON settings file into a HostSettings. loadHostSettings reads the file
 * block by block under the size cap and hands the text to parseHostSettings, which walks the
 * members of the top object and passes each known one to a reader for its shape: plain text,
 * two-word switch, web address, host list or remote configuration. A reader checks the value and
 * returns false with error set, which ends the parse at once. Results gather in a local
 * HostSettings that replaces the caller's in one move at the end, so a half-read file never shows.
 */
#include "HostSettings.h"

#include <fstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace host {

namespace {

using Value = rapidjson::Value;

// The limit counts bytes, not characters, and a text of just that length still passes. The copy
// uses the stored length, so a zero byte written as an escape in the JSON does not cut the text
// short. out changes on success alone, and an empty string is accepted, so a caller that needs
// content must test for it.
bool readText(const Value& v, const char* key, std::size_t limit, std::string& out, std::string& error) {
    if (!v.IsString()) {
        error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    if (v.GetStringLength() > limit) {
        error = std::string("\"") + key + "\" is longer than " + std::to_string(limit) + " bytes";
        return false;
    }
    out.assign(v.GetString(), v.GetStringLength());
    return true;
}

// "fail" or "succeed"; succeed is set for the latter.
// A setting of two words: on is true for the second.
bool readMode(const Value& v, const char* key, const char* offWord, const char* onWord, bool& on,
              std::string& error) {
    std::string mode;
    if (!readText(v, key, 16, mode, error)) return false;
    if (mode != offWord && mode != onWord) {
        error = std::string("\"") + key + "\" must be \"" + offWord + "\" or \"" + onWord + "\"";
        return false;
    }
    // The word is one of the two by now, so one comparison decides: for rewardedAdMode, "none"
    // stores false and "watched" stores true. A refused word returns earlier and leaves on as the
    // caller had it.
    on = mode == onWord;
    return true;
}

// True when each character is an ASCII letter, a digit or one listed in extra. The ranges are
// spelled out so that the locale plays no part. An empty text passes, which is why readHostList
// tests for empty itself, while an empty language or activityClass is let through.
bool onlyChars(const std::string& text, const char* extra) {
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        for (const char* e = extra; !ok && *e; ++e) ok = c == *e;
        if (!ok) return false;
    }
    return true;
}

bool readAddress(const Value& v, const char* key, std::string& out, std::string& error) {
    std::string text;
    if (!readText(v, key, kMaxSettingTextBytes, text, error)) return false;
    if (!text.empty() && text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) {
        error = std::string("\"") + key + "\" must start with http:// or https://";
        return false;
    }
    // Without the unsigned cast, bytes of 0x80 and above would be negative where char is signed,
    // and would be refused as control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            error = std::string("\"") + key + "\" holds spaces or control characters";
            return false;
        }
    while (!text.empty() && text.back() == '/') text.pop_back();
    out = text;
    return true;
}

// Counts levels from the remote value itself, not from the top of the settings file.
constexpr int kMaxRemoteValueDepth = 64;

// Stops at the cap, so the check itself cannot recurse deeply.
bool depthWithin(const Value& v, int remaining) {
    // A value reached with nothing remaining fails, whatever it is. With 2 remaining, [[]] passes
    // because the inner array is reached with 1, but [[1]] fails because the number is reached
    // with 0.
    if (remaining <= 0) return false;
    if (v.IsObject()) {
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            if (!depthWithin(it->value, remaining - 1)) return false;
    } else if (v.IsArray()) {
        for (const Value& e : v.GetArray())
            if (!depthWithin(e, remaining - 1)) return false;
    }
    return true;
}

// Remote values are texts; an object or array is kept as its JSON text so the
// file can hold configurations as they are.
bool readRemoteConfig(const Value& v, std::map<std::string, std::string>& out, std::string& error) {
    if (!v.IsObject()) {
        error = "\"remoteConfig\" must be an object";
        return false;
    }
    // Counts members as written, so repeated keys count each time although the map keeps one of
    // them.
    if (v.MemberCount() > kMaxRemoteConfigEntries) {
        error = "\"remoteConfig\" has more than " + std::to_string(kMaxRemoteConfigEntries) + " entries";
        return false;
    }
    // Filled apart from out, so a bad entry halfway through leaves the caller's map as it was.
    std::map<std::string, std::string> values;
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (key.empty() || key.size() > kMaxSettingTextBytes) {
            error = "\"remoteConfig\" has an empty or overlong key";
            return false;
        }
        std::string text;
        if (it->value.IsString()) {
            text.assign(it->value.GetString(), it->value.GetStringLength());
        } else if (it->value.IsObject() || it->value.IsArray()) {
            // Must come before Accept below: the parser works iteratively and takes any depth, but
            // Accept calls itself for each nested level and could exhaust the stack.
            if (!depthWithin(it->value, kMaxRemoteValueDepth)) {
                error = "\"remoteConfig\" value of \"" + key.substr(0, 64) + "\" is nested too deeply";
                return false;
            }
            // The writer emits compact JSON, so the spacing of the file is lost: { "a" : 1 } is
            // stored as {"a":1}.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            it->value.Accept(writer);
            text.assign(buffer.GetString(), buffer.GetSize());
        } else {
            error = "\"remoteConfig\" value of \"" + key.substr(0, 64) + "\" must be a string, object or array";
            return false;
        }
        // Measured on the text that is stored, so for an object or array it is the compact form
        // that counts, not its size in the file.
        if (text.size() > kMaxRemoteConfigValueBytes) {
            error = "\"remoteConfig\" value of \"" + key.substr(0, 64) + "\" is too long";
            return false;
        }
        // A key that appears twice keeps its last value.
        values[key] = std::move(text);
    }
    out = std::move(values);
    return true;
}

// Accepts an array of bare names, without scheme, port or path, since ':' and '/' are not among
// the allowed characters. An empty array is valid and yields no hosts. Order and duplicates are
// kept as written.
bool readHostList(const Value& v, const char* key, std::vector<std::string>& out, std::string& error) {
    if (!v.IsArray() || v.Size() > kMaxImageHosts) {
        error = std::string("\"") + key + "\" must be an array of at most " + std::to_string(kMaxImageHosts) +
                " host names";
        return false;
    }
    // Collected locally, because an entry may fail after earlier ones have passed.
    std::vector<std::string> hosts;
    for (const Value& item : v.GetArray()) {
        std::string host;
        if (!readText(item, key, 253, host, error)) return false;
        if (host.empty() || !onlyChars(host, ".-")) {
            error = std::string("\"") + key + "\" entries must be host names such as img.example.com";
            return false;
        }
        hosts.push_back(host);
    }
    out = std::move(hosts);
    return true;
}

} // namespace

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
// The member names and defaults are written out by hand; a change to the chain in
// parseHostSettings or to the defaults in HostSettings has to be repeated here.
const char* hostSettingsHelp() {
    return "Settings file: a JSON object; every member is optional and none is built in.\n"
           "  \"applicationId\": \"com.example.game\"     application id (bridge configuration 1)\n"
           "  \"version\": \"1.0.0\"                      application version (configuration 9)\n"
           "  \"api\": \"1\"                              api value (configuration 3)\n"
           "  \"language\": \"en\"                        device language (configuration 6); --language wins\n"
           "  \"country\": \"US\"                         device country (configuration 7)\n"
           "  \"purchaseMode\": \"fail\" or \"succeed\"     how offline purchases end (default fail)\n"
           "  \"rewardedAdMode\": \"none\" or \"watched\"   whether rewarded ads are ready and watched (default none)\n"
           "  \"loginMode\": \"fail\" or \"succeed\"        how the social login ends (default fail)\n"
           "  \"activityClass\": \"org/example/App\"      the Java activity class\n"
           "  \"shaderMode\": \"off\" or \"on\"            whether it turns the shader effects on (default off)\n"
           "  \"remoteConfig\": {\"key\": value, ...}     remote configuration texts; objects and\n"
           "                                          arrays are kept as their JSON text\n"
           "  \"gameServer\": \"https://host\"            game server base address\n"
           "  \"statisticsServer\": \"https://host/path\" statistics endpoint, used as given\n"
           "  \"contentHost\": \"https://host\"           also serves level files (optional)\n"
           "  \"geoIpServer\": \"https://host/json\"      country lookup address (optional)\n"
           "  \"imageHosts\": [\"img.example.com\"]       hosts network pictures may come from\n"
           "Plain http is refused except to a loopback host (127.0.0.1, localhost).\n"
           "Without a server address the network services stay quiet. The device id\n"
           "(configuration 11) is kept in the writable folder.\n";
}

// The result is not merged with what out held: a member absent from the text comes back empty or
// false. warnings is appended to, not cleared, and may have gained entries even when the parse
// fails later on.
bool parseHostSettings(const std::string& text, HostSettings& out, std::string& error,
                       std::vector<std::string>& warnings) {
    // Tested here as well as in loadHostSettings, since this function can be called with text that
    // came from no file.
    if (text.size() > kMaxSettingsFileBytes) {
        error = "settings file larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
        return false;
    }
    rapidjson::Document doc;
    // Iterative, so deep nesting cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    // An empty text ends here as a parse error; the smallest valid file is {}, which gives all
    // defaults.
    if (doc.HasParseError()) {
        error = std::string("not valid JSON at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the settings must be a JSON object";
        return false;
    }

    HostSettings s;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const Value& v = it->value;
        bool ok = true;
        // Keys match exactly and case-sensitively. A repeated member is read again and the later
        // value wins; a second remoteConfig replaces the first map whole. A key that matches no
        // branch leaves ok true and adds a warning, cut to 64 bytes, until the list holds 32
        // entries.
        if (key == "applicationId") ok = readText(v, "applicationId", kMaxSettingTextBytes, s.applicationId, error);
        else if (key == "version") ok = readText(v, "version", kMaxSettingTextBytes, s.version, error);
        else if (key == "api") ok = readText(v, "api", kMaxSettingTextBytes, s.api, error);
        else if (key == "country") ok = readText(v, "country", kMaxSettingTextBytes, s.country, error);
        else if (key == "language") {
            ok = readText(v, "language", 32, s.language, error);
            if (ok && !onlyChars(s.language, "-_")) {
                error = "\"language\" must be a code such as en or pt-BR";
                ok = false;
            }
        } else if (key == "purchaseMode") {
            ok = readMode(v, "purchaseMode", "fail", "succeed", s.purchasesSucceed, error);
        } else if (key == "rewardedAdMode") {
            ok = readMode(v, "rewardedAdMode", "none", "watched", s.rewardedAdsWatched, error);
        } else if (key == "loginMode") {
            ok = readMode(v, "loginMode", "fail", "succeed", s.loginSucceeds, error);
        } else if (key == "shaderMode") {
            ok = readMode(v, "shaderMode", "off", "on", s.shaderEffects, error);
        } else if (key == "activityClass") {
            ok = readText(v, "activityClass", 256, s.activityClass, error);
            if (ok && !onlyChars(s.activityClass, "/_$")) {
                error = "\"activityClass\" must be a class name such as org/example/AppActivity";
                ok = false;
            }
        } else if (key == "remoteConfig") ok = readRemoteConfig(v, s.remoteConfig, error);
        else if (key == "gameServer") ok = readAddress(v, "gameServer", s.gameServer, error);
        else if (key == "statisticsServer") ok = readAddress(v, "statisticsServer", s.statisticsServer, error);
        else if (key == "contentHost") ok = readAddress(v, "contentHost", s.contentHost, error);
        else if (key == "geoIpServer") ok = readAddress(v, "geoIpServer", s.geoIpServer, error);
        else if (key == "imageHosts") ok = readHostList(v, "imageHosts", s.imageHosts, error);
        else if (warnings.size() < 32) warnings.push_back("unknown member \"" + key.substr(0, 64) + "\" ignored");
        // Stops at the first bad member, so error describes that one and is not overwritten by a
        // later one.
        if (!ok) return false;
    }
    out = std::move(s);
    return true;
}

bool loadHostSettings(const std::string& path, HostSettings& out, std::string& error,
                      std::vector<std::string>& warnings) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read settings " + path;
        return false;
    }
    std::string text;
    char buf[64 * 1024];
    // The last block is usually short: read then reports failure though gcount is above zero, and
    // the second test keeps those bytes. A file of 100000 bytes comes as 65536, then 34464, then
    // nothing, which ends the loop.
    while (file.read(buf, sizeof buf) || file.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(file.gcount()));
        // Tested after each block, so an endless or huge input is given up at most one block past
        // the cap.
        if (text.size() > kMaxSettingsFileBytes) {
            error = path + ": larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
            return false;
        }
    }
    // parseHostSettings knows no file name, so the path is put in front of its message here.
    if (!parseHostSettings(text, out, error, warnings)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace host
