// Input: the bytes of an "i18n/<tag>/data.bin". A failed read leaves no texts.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/MultiLanguageManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::InputStream stream(data, size);
    qk::MultiLanguageManager::CategoryTexts texts;
    const bool loaded = qk::MultiLanguageManager::readLanguageTexts(stream, texts);
    size_t count = 0;
    for (const auto& category : texts) count += category.size();
    // Counted over all categories, so empty categories may remain after a failed read.
    if (!loaded) check(count == 0);
    // Each text must account for at least 6 bytes of input, so 12 bytes can give two texts at
    // most.
    check(count * 6 <= size);
    return 0;
}
