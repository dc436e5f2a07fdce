/*
 * Copies text byte by byte into a printable form, so that one value cannot break a log line in
 * two.
 */
#include "LogText.h"

namespace eng {

std::string logSafe(const std::string& text, std::size_t maxBytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // The limit counts input bytes, so escaping can make the result longer: byte 0x1b alone
    // becomes the four characters \x1b, from digits 1 and 11.
    const std::size_t n = text.size() < maxBytes ? text.size() : maxBytes;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    if (n < text.size()) out += "...";
    return out;
}

} // namespace eng
