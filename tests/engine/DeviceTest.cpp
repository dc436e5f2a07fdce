/*
 * These tests check the process-wide device state (language, opened URLs, accelerometer switch)
 * and the message box, which is logged and stored rather than shown. Setters stand in for the
 * host, getters and test journals are read back, and a reset returns everything to its defaults.
 * Because that state is static, it has to be cleared around each test.
 */
#include "eng/Device.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Log.h"
#include "eng/MessageBox.h"

namespace {

using eng::Device;
using eng::Language;

class DeviceTest : public testing::Test {
protected:
    // Resetting on both sides keeps a test independent of what ran before it and leaves nothing
    // behind for the next one.
    void SetUp() override { Device::resetForTests(); }
    void TearDown() override { Device::resetForTests(); }
};

TEST_F(DeviceTest, HostCodesPickTheLanguageByTheirFirstTwoLetters) {
    struct Case {
        std::string code;
        Language language;
        std::string reported;
    };
    // Letter case and whatever follows the first two letters do not matter for a known language:
    // "De-at" gives German and reports "de". An unknown code is reported exactly as given, so
    // "sv-SE" keeps its region. The two-NUL entry passes its length explicitly, since a plain
    // literal would end at the first NUL.
    const Case cases[] = {
        {"pt-BR", Language::Portuguese, "pt"},
        {"zh_CN", Language::Chinese, "zh"},
        {"zh-Hant-TW", Language::Chinese, "zh"},
        {"EN", Language::English, "en"},
        {"De-at", Language::German, "de"},
        {"tr", Language::Turkish, "tr"},
        {"sv-SE", Language::Other, "sv-SE"},
        {"e", Language::Other, "e"},
        {"", Language::Other, ""},
        {std::string("\0\0", 2), Language::Other, std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Device::setSystemLanguageCode(c.code);
        EXPECT_EQ(Device::systemLanguage(), c.language);
        EXPECT_EQ(Device::systemLanguageCode(), c.reported);
    }
}

TEST_F(DeviceTest, EveryKnownLanguageHasItsCode) {
    const std::pair<Language, const char*> table[] = {
        {Language::English, "en"}, {Language::Chinese, "zh"},    {Language::French, "fr"},
        {Language::Italian, "it"}, {Language::German, "de"},     {Language::Spanish, "es"},
        {Language::Dutch, "nl"},   {Language::Russian, "ru"},    {Language::Korean, "ko"},
        {Language::Japanese, "ja"}, {Language::Hungarian, "hu"}, {Language::Portuguese, "pt"},
        {Language::Arabic, "ar"},  {Language::Polish, "pl"},     {Language::Turkish, "tr"},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.second);
        // Starting from an unknown language means a setter that did nothing would fail here
        // instead of passing on the state left by the previous row.
        Device::setSystemLanguageCode("sv");
        Device::setSystemLanguageForTests(entry.first);
        EXPECT_EQ(Device::systemLanguage(), entry.first);
        EXPECT_EQ(Device::systemLanguageCode(), entry.second);
        // The code maps back to the same language.
        Device::setSystemLanguageCode(entry.second);
        EXPECT_EQ(Device::systemLanguage(), entry.first);
    }
    Device::setSystemLanguageCode("sv");
    Device::setSystemLanguageForTests(Language::Other);
    EXPECT_EQ(Device::systemLanguageCode(), "");
    // An enum value outside the known set reads back as Other.
    Device::setSystemLanguageForTests(static_cast<Language>(99));
    EXPECT_EQ(Device::systemLanguage(), Language::Other);
}

TEST_F(DeviceTest, UrlsAndAccelerometerSwitchesAreRecordedUntilReset) {
    EXPECT_EQ(Device::systemLanguage(), Language::English);
    EXPECT_EQ(Device::systemLanguageCode(), "en");

    EXPECT_TRUE(Device::openURL("https://example.invalid/a"));
    {
        // The capture is limited to this block. The refused empty URL logs one entry and is absent
        // from the list of opened URLs checked below.
        eng::test::LogCapture log;
        EXPECT_FALSE(Device::openURL(""));
        EXPECT_EQ(log.entries().size(), 1u);
    }
    EXPECT_TRUE(Device::openURL("market://details"));
    EXPECT_EQ(Device::openedURLsForTests(),
              (std::vector<std::string>{"https://example.invalid/a", "market://details"}));

    EXPECT_FALSE(Device::isAccelerometerEnabled());
    Device::setAccelerometerEnabled(true);
    // The journal records calls, not changes, so switching on twice leaves two true entries.
    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(Device::isAccelerometerEnabled());
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(Device::isAccelerometerEnabled());
    EXPECT_EQ(Device::accelerometerJournalForTests(), (std::vector<bool>{true, true, false}));

    // Moves the language off its default first, so that the check after the reset proves
    // something.
    Device::setSystemLanguageCode("ja-JP");
    Device::resetForTests();
    EXPECT_EQ(Device::systemLanguage(), Language::English);
    EXPECT_TRUE(Device::openedURLsForTests().empty());
    EXPECT_TRUE(Device::accelerometerJournalForTests().empty());
    EXPECT_FALSE(Device::isAccelerometerEnabled());
}

TEST(MessageBoxTest, IsLoggedAndKeptWithoutBlocking) {
    // The list of boxes is shared and this test has no fixture to reset it.
    eng::test::clearMessageBoxes();
    eng::test::LogCapture log;
    eng::messageBox("level 12 is missing", "Error");
    // Percent signs in the title and text must come out literally, as entries[1] confirms.
    eng::messageBox(std::string("100% done"), std::string("%s %d"));  // no format injection
    // Null title and text count as empty, which leaves only the prefix and the separator in the
    // log line.
    eng::messageBox(nullptr, nullptr);

    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, eng::LogLevel::Error);
    EXPECT_EQ(entries[0].tag, "eng");
    EXPECT_EQ(entries[0].text, "[message box] Error: level 12 is missing");
    EXPECT_EQ(entries[1].text, "[message box] %s %d: 100% done");
    EXPECT_EQ(entries[2].text, "[message box] : ");

    // The stored boxes keep title and text apart, without the prefix used in the log.
    const auto boxes = eng::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "level 12 is missing");
    eng::test::clearMessageBoxes();
    EXPECT_TRUE(eng::test::messageBoxes().empty());
}

} // namespace
