/*
 * Splits a UTF-8 text into letters once, at construction, stepping from lead byte to lead byte
 * without checking the continuation bytes between them.
 */
#include "veskCore/component/text/UTFString.h"

#include <algorithm>

UTFString::UTFString(const std::string& text) : _source(text) { parseString(); }

std::size_t UTFString::letterLength(unsigned char lead) {
    if (isEnglishChar(lead)) return 1;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // Only 0xF8 to 0xFF get the 1 here, as 0xF0 to 0xF7 returned above.
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1; // a continuation byte without its lead
}

void UTFString::parseString() {
    _letters.clear();
    std::size_t at = 0;
    while (at < _source.size()) {
        const std::size_t n = std::min(letterLength(static_cast<unsigned char>(_source[at])), _source.size() - at);
        _letters.push_back(_source.substr(at, n));
        at += n;
    }
}

std::string UTFString::substr(std::size_t start, std::size_t count) const {
    std::string out;
    if (start >= _letters.size()) return out;
    // Clipping count first keeps start + count from overflowing.
    const std::size_t end = start + std::min(count, _letters.size() - start);
    for (std::size_t i = start; i < end; ++i) out += _letters[i];
    return out;
}
