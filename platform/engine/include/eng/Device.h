#pragma once

#include <string>
#include <vector>

namespace eng {

enum class Language {
    English,
    Chinese,
    French,
    Italian,
    German,
    Spanish,
    Dutch,
    Russian,
    Korean,
    Japanese,
    Hungarian,
    Portuguese,
    Arabic,
    Polish,
    Turkish,
    Other,
};

// The host's view of the phone. Starts in English ("en"). Main thread only.
class Device {
public:
    static Language systemLanguage();
    // The two-letter code of a known language; for Other, the code as the host set it.
    static std::string systemLanguageCode();
    // Host setting. The first two letters pick the language, in any case:
    // "pt-BR" is Portuguese, "zh_CN" Chinese.
    static void setSystemLanguageCode(const std::string& code);
    // Other gives the code "".
    static void setSystemLanguageForTests(Language language);
    // "en" for English ... "tr" for Turkish; "" for Other.
    static const char* languageCode(Language language);

    // Recorded only; false for an empty URL, which is not recorded.
    static bool openURL(const std::string& url);
    static std::vector<std::string> openedURLsForTests();

    // No motion events exist; the switch is only recorded.
    static void setAccelerometerEnabled(bool enabled);
    static bool isAccelerometerEnabled();
    // Every call, repeats included.
    static std::vector<bool> accelerometerJournalForTests();

    static void resetForTests();
};

} // namespace eng
