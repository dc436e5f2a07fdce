/*
 * Turns eight hex digits, or six where the caller allows it, into a Color with channels from 0 to
 * 1.
 */
#include "skel/Color.h"

namespace skel {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool Color::parse(const std::string& text, Color& out, bool alphaOptional) {
    if (text.size() != 8 && !(alphaOptional && text.size() == 6)) return false;
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        int hi = hexDigit(text[i * 2]);
        int lo = hexDigit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make 0 to 255: "80" is 8 * 16 + 0 = 128, about 0.502 as a channel.
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

} // namespace skel
