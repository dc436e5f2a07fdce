#pragma once

#include <cstdint>
#include <string>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Value.h"

namespace eng {

class Image;

// A texture as the renderer would upload it. Headless, it keeps the decoded
// pixels (RGBA8) and the sampling settings so both can be checked.
// Points are pixels: the content size equals the pixel size.
class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB888, RGB565, RGBA4444, A8 };
    enum class Filter { Linear, Nearest };
    enum class Wrap { Repeat, MirroredRepeat, ClampToEdge, ClampToBorder };

    struct TexParams {
        Filter minFilter = Filter::Linear;
        Filter magFilter = Filter::Linear;
        Wrap wrapS = Wrap::ClampToEdge;
        Wrap wrapT = Wrap::ClampToEdge;
        bool operator==(const TexParams& o) const {
            return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT;
        }
    };

    // Autoreleased, or null for an empty image. The key stays empty unless given.
    static Texture2D* createWithImage(const Image& image, const std::string& key = "");

    // For `new` followed by one of the inits; the count starts at 1.
    Texture2D();

    bool initWithImage(const Image& image);
    // width * height * 4 bytes of RGBA8.
    bool initWithData(const uint8_t* rgba, std::size_t size, int width, int height);
    // A texture with a size and no kept pixels (render targets).
    bool initWithSize(int width, int height, PixelFormat format = PixelFormat::RGBA8888);

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    Size getContentSize() const { return Size(static_cast<float>(_width), static_cast<float>(_height)); }
    Size getContentSizeInPixels() const { return getContentSize(); }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultiplied; }

    // Process-wide, never reused, never 0.
    uint64_t getId() const { return _id; }
    // The cache key (resolved path, address or fixed key), or "rt:<id>" for a render target.
    const std::string& getKey() const { return _key; }
    // Caches and render textures name their textures.
    void setKeyForEngine(const std::string& key) { _key = key; }

    // RGBA8 rows, bottom row last as in the file. A render target has none
    // until a rasterizer draws into it; then its rows are premultiplied and
    // bottom row first, as the phone's GPU keeps them.
    const Data& getData() const { return _data; }
    // A rasterizer's pixels for a render target: width * height * 4 bytes,
    // premultiplied, bottom row first. False (nothing kept) for another size.
    bool setRenderedPixelsForEngine(Data rgba);
    // The live texture of that id, or null (the rasterizer finds a command's texture so).
    static Texture2D* findForEngine(uint64_t id);
    Color4B pixelAt(int x, int y) const;

    void setTexParameters(const TexParams& params) { _params = params; }
    const TexParams& getTexParameters() const { return _params; }
    // Nearest filtering, wrap modes untouched.
    void setAliasTexParameters();
    // Linear filtering, wrap modes untouched.
    void setAntiAliasTexParameters();
    void setBorderColor(const Color4F& color) { _borderColor = color; }
    const Color4F& getBorderColor() const { return _borderColor; }

protected:
    ~Texture2D() override;

private:
    int _width = 0;
    int _height = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultiplied = false;
    uint64_t _id = 0;
    std::string _key;
    Data _data;
    TexParams _params;
    Color4F _borderColor = Color4F(0, 0, 0, 0);
};

const char* texWrapName(Texture2D::Wrap wrap);
const char* texFilterName(Texture2D::Filter filter);

} // namespace eng
