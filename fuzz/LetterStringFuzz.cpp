// Input: a text as the story dialogue would type it. The letters join back to
// the text, and the steps end on the whole text with every tag kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "veskCore/component/text/RichUTFString.h"
#include "veskCore/component/text/UTFString.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const UTFString letters(text);
    std::string joined;
    for (const std::string& letter : letters.getLetters()) {
        check(!letter.empty() && letter.size() <= 4);
        joined += letter;
    }
    check(joined == text);
    check(letters.substr(0, letters.length()) == text);

    const RichUTFString rich(text);
    check(rich.getStepCount() <= RichUTFString::kMaxSteps);
    if (rich.getStepCount() == 0) {
        check(rich.getLetters(0).empty());
    } else {
        check(rich.getLetters(rich.getStepCount()) == rich.getString());
        for (size_t i = 0; i + 1 < rich.getStepCount() && i < 64; ++i)
            check(rich.getLetters(i).size() <= rich.getLetters(i + 1).size());
    }
    return 0;
}
