// Input: a width byte, then a tagged text as servers and players may send it.
// The layout ends within its caps at any width, and escaped text comes
// back as the very same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "eng/Engine.h"
#include "eng/Ref.h"
#include "veskCore/component/ui/richtext/RichText.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    fuzzsupport::silenceLogs();
    eng::resetForTests();
    const float width = static_cast<float>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int mode = 0; mode < 2; ++mode) {
        eng::RefPtr<qk::RichText> rich(qk::RichText::create());
        rich->setContentSize(eng::Size(width, 0));
        rich->setWrapMode(mode == 0 ? qk::RichText::WRAP_PER_WORD : qk::RichText::WRAP_PER_CHAR);
        rich->appendXML(text);
        rich->formatText();
        check(rich->getRenderElementsRowCount() <= static_cast<int>(qk::RichText::kMaxRows));
        check(rich->getElements().size() <= qk::RichText::kMaxElements);
    }
    eng::RefPtr<qk::RichText> plain(qk::RichText::create());
    plain->appendXML(qk::RichText::escape(text));
    std::string back;
    for (const auto& element : plain->getElements()) {
        check(element->getType() == qk::RichElement::Type::TEXT);
        back += static_cast<const qk::RichElementText&>(*element).text;
    }
    check(back == text);
    plain.reset();
    eng::resetForTests();
    return 0;
}
