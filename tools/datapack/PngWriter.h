#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// How a fixture PNG is stored. Pixels always come in as RGBA8, top row first;
// the writer converts them: grey takes the red channel, a palette collects the
// distinct colours (with tRNS for alpha), 16-bit repeats each byte (v * 257),
// low grey depths keep the top bits.
struct PngFormat {
    enum class Color { RGBA, RGB, Grey, GreyAlpha, Palette };
    Color color = Color::RGBA;
    int bitDepth = 8; // RGBA/RGB/GreyAlpha: 8 or 16; Grey: 1, 2, 4, 8, 16; Palette: 1, 2, 4, 8
    bool interlaced = false;
};

// The PNG bytes, or empty with an error for sizes that do not match, an
// unsupported depth, or more colours than the palette depth holds.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height, const PngFormat& format,
                               std::string* error = nullptr);
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height);
// One colour everywhere.
std::vector<uint8_t> solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Through eng::FileUtils' atomic write (absolute path).
bool writePngFile(const std::string& path, const std::vector<uint8_t>& pngBytes);

} // namespace datapack
