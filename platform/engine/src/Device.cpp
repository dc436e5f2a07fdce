/*
 * Keeps the process-wide record of system language, requested URLs and accelerometer switches in
 * one function-local static that the setters and getters share. Opening a URL or switching the
 * accelerometer only writes to that record, and the journal getters return copies of it, so a
 * caller's vector does not follow later changes.
 */
#include "eng/Device.h"

#include <cctype>

#include "eng/Log.h"

namespace eng {

namespace {

// The order must follow the Language enumerators from 0, because indexes are cast both ways. The
// assert checks only the count, so two swapped codes would still compile.
constexpr const char* kCodes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru",
                                  "ko", "ja", "hu", "pt", "ar", "pl", "tr"};
constexpr int kKnownLanguages = static_cast<int>(sizeof kCodes / sizeof kCodes[0]);
static_assert(kKnownLanguages == static_cast<int>(Language::Other), "a code per known language");

struct DeviceState {
    Language language = Language::English;
    std::string otherCode;
    std::vector<std::string> openedURLs;
    bool accelerometer = false;
    std::vector<bool> accelerometerJournal;
};

DeviceState& state() {
    static DeviceState s;
    return s;
}

} // namespace

const char* Device::languageCode(Language language) {
    int i = static_cast<int>(language);
    // Language::Other equals the table size, so it falls outside the range and gives "" like an
    // invalid value.
    return i >= 0 && i < kKnownLanguages ? kCodes[i] : "";
}

Language Device::systemLanguage() { return state().language; }

std::string Device::systemLanguageCode() {
    const DeviceState& s = state();
    return s.language == Language::Other ? s.otherCode : languageCode(s.language);
}

// Only the first two characters are matched, ignoring case: "EN-us" becomes "en" and selects index
// 0. A shorter or unmatched code is kept whole under Language::Other.
void Device::setSystemLanguageCode(const std::string& code) {
    DeviceState& s = state();
    if (code.size() >= 2) {
        std::string prefix;
        for (int i = 0; i < 2; ++i)
            prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        for (int i = 0; i < kKnownLanguages; ++i) {
            if (prefix == kCodes[i]) {
                s.language = static_cast<Language>(i);
                s.otherCode.clear();
                return;
            }
        }
    }
    s.language = Language::Other;
    s.otherCode = code;
}

void Device::setSystemLanguageForTests(Language language) {
    int i = static_cast<int>(language);
    state().language = i >= 0 && i < kKnownLanguages ? language : Language::Other;
    state().otherCode.clear();
}

bool Device::openURL(const std::string& url) {
    if (url.empty()) {
        logAt(LogLevel::Warning, kLogTag, "device: openURL with an empty URL ignored");
        return false;
    }
    state().openedURLs.push_back(url);
    return true;
}

std::vector<std::string> Device::openedURLsForTests() { return state().openedURLs; }

void Device::setAccelerometerEnabled(bool enabled) {
    state().accelerometer = enabled;
    // Repeated values are recorded too: enabling twice and disabling once leaves three entries.
    state().accelerometerJournal.push_back(enabled);
}

bool Device::isAccelerometerEnabled() { return state().accelerometer; }

std::vector<bool> Device::accelerometerJournalForTests() { return state().accelerometerJournal; }

void Device::resetForTests() { state() = DeviceState(); }

} // namespace eng
