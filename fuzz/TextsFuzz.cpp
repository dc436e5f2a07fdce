// Input: the bytes of an "i18n/i18n.bin". A failed load leaves no languages;
// every lookup answers with a text, and switching to a listed tag works even
// without its language file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/MultiLanguageManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::MultiLanguageManager* texts = qk::MultiLanguageManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = texts->initWithStream(stream);
    const auto tags = texts->getExistLanguageTag();
    if (!loaded) check(tags.empty() && texts->getCategoryNumbers()[0].empty());
    check(texts->getCurrentLanguageIndex() == (tags.empty() ? -1 : 0));
    for (const auto& category : texts->getCategoryNumbers()) {
        for (const auto& entry : category) {
            check(texts->isStringExists(entry.first));
            check(texts->getString(entry.first, 1, true) == entry.first);
        }
    }
    for (size_t i = 0; i < tags.size() && i < 4; ++i) {
        check(texts->changeLanguageByTag(tags[i]));
        check(texts->getCurrentLanguageIndex() >= 0 && texts->getCurrentLanguageIndex() <= static_cast<int>(i));
        for (const auto& fonts : texts->getFonts()) {
            for (const std::string& font : fonts.second) texts->getCurrentLanguageFontPath(font);
        }
    }
    qk::MultiLanguageManager::destroyInstance();
    return 0;
}
