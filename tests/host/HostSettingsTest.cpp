/*
 * Pins down how a settings text becomes a HostSettings: what is accepted and in which form it is
 * stored, what is refused and with which message. The parser gets its text as a string, so these
 * tests need neither a file nor a running host. The last test covers the way in from the command
 * line, through the option that names the file and the usage text that describes its keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostOptions.h"
#include "HostSettings.h"

namespace {

using host::HostSettings;

TEST(HostSettings, ReadsEveryMember) {
    // In a raw string the backslashes reach the parser as typed, so "plain" is a JSON string with
    // escaped quotes inside.
    const std::string text = R"({
        "applicationId": "com.demo.puzzle", "version": "2.0.1", "api": "7",
        "language": "pt-BR", "country": "BR", "purchaseMode": "succeed", "loginMode": "succeed",
        "activityClass": "org/demo/game/MainActivity", "shaderMode": "on",
        "remoteConfig": {"plain": "{\"a\":1}", "object": {"b": [1, 2]}, "empty": ""},
        "gameServer": "https://game.example.test/", "statisticsServer": "http://stats.example.test/api/Dot/x",
        "geoIpServer": "https://geo.example.test/json", "imageHosts": ["img.example.test", "cdn-2.example.test"],
        "laterSetting": 5
    })";
    HostSettings s;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(host::parseHostSettings(text, s, error, warnings)) << error;
    EXPECT_EQ(s.applicationId, "com.demo.puzzle");
    EXPECT_EQ(s.version, "2.0.1");
    EXPECT_EQ(s.api, "7");
    EXPECT_EQ(s.language, "pt-BR");
    EXPECT_EQ(s.country, "BR");
    // Mode words turn into flags: "succeed" for purchases and login, "on" for the shader effects.
    EXPECT_TRUE(s.purchasesSucceed);
    EXPECT_TRUE(s.loginSucceeds);
    EXPECT_EQ(s.activityClass, "org/demo/game/MainActivity");
    EXPECT_TRUE(s.shaderEffects);
    EXPECT_EQ(s.remoteConfig.at("plain"), "{\"a\":1}");
    // The object is written out again in compact form: {"b": [1, 2]} loses its spaces and becomes
    // {"b":[1,2]}. A string member such as "plain" is unescaped and kept as plain text.
    EXPECT_EQ(s.remoteConfig.at("object"), "{\"b\":[1,2]}") << "objects are kept as their JSON text";
    EXPECT_EQ(s.remoteConfig.at("empty"), "");
    EXPECT_EQ(s.gameServer, "https://game.example.test") << "the trailing slash goes";
    EXPECT_EQ(s.statisticsServer, "http://stats.example.test/api/Dot/x");
    EXPECT_EQ(s.geoIpServer, "https://geo.example.test/json");
    EXPECT_EQ(s.imageHosts, (std::vector<std::string>{"img.example.test", "cdn-2.example.test"}));
    // An unknown key gives a warning and the read still succeeds. Exactly one warning also proves
    // that the other keys in the text are recognised.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("laterSetting"), std::string::npos);

    // An empty object is valid, as no member is required. Purchases and login stay off unless the
    // file turns them on.
    HostSettings empty;
    ASSERT_TRUE(host::parseHostSettings("{}", empty, error, warnings));
    EXPECT_TRUE(empty.applicationId.empty());
    EXPECT_TRUE(empty.gameServer.empty()) << "no address is built in";
    EXPECT_FALSE(empty.purchasesSucceed);
    EXPECT_FALSE(empty.loginSucceeds);
}

TEST(HostSettings, RejectsMalformedFilesWithTheReason) {
    // Pairs of input and a fragment the error must contain, which leaves the rest of the wording
    // free. The size rows use the limit plus one, the smallest input that is too large. Two rows
    // test nesting: 100 closed arrays are valid JSON but too deep for a setting, while 100000
    // unclosed brackets must end in an error and not exhaust the stack.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not valid JSON"},
        {"{\"version\": \"1\"", "not valid JSON"},
        {"{} []", "not valid JSON"},
        {"[]", "must be a JSON object"},
        {R"({"applicationId": 5})", "\"applicationId\" must be a string"},
        {R"({"purchaseMode": "maybe"})", "purchaseMode"},
        {R"({"loginMode": "later"})", "\"loginMode\" must be"},
        {R"({"shaderMode": true})", "\"shaderMode\" must be"},
        {R"({"language": "en; rm -rf"})", "\"language\""},
        {R"({"activityClass": "org.demo.Main"})", "\"activityClass\""},
        {R"({"remoteConfig": []})", "\"remoteConfig\" must be an object"},
        {R"({"remoteConfig": {"n": 3}})", "must be a string, object or array"},
        {R"({"gameServer": "ftp://x"})", "http://"},
        {R"({"gameServer": "https://a b"})", "spaces"},
        {R"({"imageHosts": "img.example.test"})", "\"imageHosts\" must be an array"},
        {R"({"imageHosts": ["https://img.example.test"]})", "host names"},
        {R"({"imageHosts": ["a/../b"]})", "host names"},
        {"{\"api\": \"" + std::string(host::kMaxSettingTextBytes + 1, 'x') + "\"}", "longer than"},
        {"{\"remoteConfig\": {\"deep\": " + std::string(100, '[') + std::string(100, ']') + "}}", "nested too deeply"},
        {std::string(100000, '['), "not valid JSON"},
        {std::string(host::kMaxSettingsFileBytes + 1, ' '), "larger than"},
    };
    for (const auto& [text, fragment] : cases) {
        HostSettings s;
        // A marker set beforehand: parsing must be all or nothing, so a caller can keep using its
        // settings after a failed read.
        s.applicationId = "kept";
        std::string error;
        std::vector<std::string> warnings;
        // Some rows are very long, so messages quote at most 80 characters of the input.
        EXPECT_FALSE(host::parseHostSettings(text, s, error, warnings)) << text.substr(0, 80);
        EXPECT_NE(error.find(fragment), std::string::npos) << text.substr(0, 80) << " -> " << error;
        EXPECT_EQ(s.applicationId, "kept") << "a failed read changed the settings";
    }
}

TEST(HostSettings, TheCommandLineTakesAFileAndTheHelpDescribesIt) {
    host::HostOptions o;
    std::string error;
    const char* args[] = {"game_host", "--assets", "a", "--settings", "s.json"};
    ASSERT_TRUE(host::parseHostOptions(5, args, o, error)) << error;
    EXPECT_EQ(o.settingsPath, "s.json");
    // The count of 4 ends right after --settings. Unlike the arguments of main, this array has no
    // closing null pointer, so the parser must rely on the count to see that the value is missing.
    const char* missing[] = {"game_host", "--assets", "a", "--settings"};
    host::HostOptions b;
    EXPECT_FALSE(host::parseHostOptions(4, missing, b, error));

    const std::string usage = host::hostUsage();
    for (const char* key : {"--settings", "applicationId", "purchaseMode", "remoteConfig", "gameServer",
                            "statisticsServer", "activityClass"})
        EXPECT_NE(usage.find(key), std::string::npos) << key;
}

} // namespace
