#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/FileUtils.h"
#include "eng/Image.h"

namespace testsupport {

// RGBA8 pixels, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    static Pixels solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        Pixels p{w, h, {}};
        p.rgba.reserve(static_cast<std::size_t>(w) * h * 4);
        for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, a});
        return p;
    }
};

// An RGBA8 PNG through the engine's own encoder.
inline eng::Data pngBytes(const Pixels& p) {
    eng::Image image;
    if (!image.initWithRawData(p.rgba.data(), p.rgba.size(), p.width, p.height, 8)) return {};
    return image.encodePNG();
}

inline eng::Data solidPngBytes(int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255, uint8_t a = 255) {
    return pngBytes(Pixels::solid(w, h, r, g, b, a));
}

// Files for a test, in memory, under "/assets" (which is also the search path).
inline std::shared_ptr<eng::MemoryFileSource> useMemoryAssets() {
    auto memory = std::make_shared<eng::MemoryFileSource>();
    eng::FileUtils::instance()->setFileSource(memory);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});
    return memory;
}

} // namespace testsupport
