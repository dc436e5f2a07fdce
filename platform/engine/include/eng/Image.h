#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eng/Math.h"
#include "eng/Value.h"

namespace eng {

// Decoded pixels, always RGBA8 (straight alpha unless initWithRawData says
// otherwise). A plain value: loaders may build one off the main thread.
class Image {
public:
    enum class Format { Unknown, Png, Jpeg, Raw };

    // Either side above this, or zero, is refused before any pixel is allocated.
    static constexpr int kMaxSide = 8192;

    Image() = default;

    // PNG is decoded fully; JPEG gives its header size with white pixels.
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const uint8_t* data, std::size_t size);
    bool initWithImageData(const Data& data) { return initWithImageData(data.data(), data.size()); }
    // RGBA pixels with bitsPerComponent = 8; data must hold width * height * 4 bytes.
    bool initWithRawData(const uint8_t* data, std::size_t size, int width, int height, int bitsPerComponent,
                         bool premultiplied = false);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const Data& getData() const { return _data; }
    std::size_t getDataLen() const { return _data.size(); }
    Format getFileType() const { return _format; }
    int getBitsPerComponent() const { return 8; }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    bool hasAlpha() const { return true; }
    // The resolved path of initWithImageFile, else empty.
    const std::string& getFilePath() const { return _filePath; }
    // Transparent black outside the image.
    Color4B pixelAt(int x, int y) const;

    // Through FileUtils' atomic write; absolute paths only. isToRGB drops alpha.
    bool saveToPNG(const std::string& path, bool isToRGB = false) const;
    // The PNG bytes saveToPNG would write; empty for an empty image.
    Data encodePNG(bool isToRGB = false) const;

private:
    void clear();

    int _width = 0;
    int _height = 0;
    Data _data;
    Format _format = Format::Unknown;
    bool _premultiplied = false;
    std::string _filePath;
};

} // namespace eng
