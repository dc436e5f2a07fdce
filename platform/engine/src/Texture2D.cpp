/*
 * Keeps a texture's pixels in main memory as four bytes each, together with its size, format and
 * sampling parameters. The constructor gives each texture an id and enters it in a registry shared
 * by the process, and the destructor takes it out again, so findForEngine can turn an id back into
 * a live texture. Pixels arrive through the init methods, or later through
 * setRenderedPixelsForEngine for a texture that was first given just a size.
 */
#include "eng/Texture2D.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include "eng/Image.h"
#include "eng/Log.h"

namespace eng {

namespace {
// Atomic, so textures built on different threads get different ids. Counting starts at 1, which
// leaves 0 free to mean no texture.
std::atomic<uint64_t> g_nextTextureId{1};

// Every live texture by id, so a frame record's ids can be turned back into pixels.
std::mutex& registryMutex() {
    // Built on first use, so a texture created during static initialisation finds the mutex ready;
    // the same holds for the map below.
    static std::mutex m;
    return m;
}
std::unordered_map<uint64_t, Texture2D*>& registry() {
    static std::unordered_map<uint64_t, Texture2D*> r;
    return r;
}
} // namespace

Texture2D* Texture2D::createWithImage(const Image& image, const std::string& key) {
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(image)) {
        // Gives up the reference that new came with; on success autorelease takes charge of it,
        // and a caller who wants to keep the texture must retain it.
        texture->release();
        return nullptr;
    }
    texture->setKeyForEngine(key);
    texture->autorelease();
    return texture;
}

Texture2D::Texture2D() : _id(g_nextTextureId++) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[_id] = this;
}

Texture2D::~Texture2D() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(_id);
}

// The pointer comes back without a reference, and the lock covers just the lookup.
Texture2D* Texture2D::findForEngine(uint64_t id) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second;
}

bool Texture2D::setRenderedPixelsForEngine(Data rgba) {
    // Needs a size set beforehand and a buffer that matches it exactly: 4 by 4 takes 64 bytes.
    if (_width <= 0 || _height <= 0 ||
        rgba.size() != static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4) {
        return false;
    }
    _data = std::move(rgba);
    _premultiplied = true;
    return true;
}

bool Texture2D::initWithImage(const Image& image) {
    if (!initWithData(image.getData().data(), image.getDataLen(), image.getWidth(), image.getHeight())) return false;
    // Set after initWithData, which resets the flag to false.
    _premultiplied = image.hasPremultipliedAlpha();
    return true;
}

bool Texture2D::initWithData(const uint8_t* rgba, std::size_t size, int width, int height) {
    // The side limits come before the product below, which is computed in size_t so it cannot
    // overflow an int.
    if (!rgba || width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide) return false;
    std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (size < need) return false;
    // Copies just the bytes needed, so a longer buffer is accepted and its tail ignored.
    _data.assign(rgba, rgba + need);
    _width = width;
    _height = height;
    _format = PixelFormat::RGBA8888;
    _premultiplied = false;
    return true;
}

// Sets a size without pixels; pixelAt answers transparent black until some are supplied.
bool Texture2D::initWithSize(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide) return false;
    _data.clear();
    _width = width;
    _height = height;
    _format = format;
    return true;
}

Color4B Texture2D::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height || _data.empty()) return Color4B(0, 0, 0, 0);
    // Rows are packed without gaps: in a texture 10 wide, pixel 3,2 starts at byte (2 * 10 + 3) *
    // 4 = 92.
    const uint8_t* p = _data.data() + (static_cast<std::size_t>(y) * _width + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

void Texture2D::setAliasTexParameters() {
    _params.minFilter = Filter::Nearest;
    _params.magFilter = Filter::Nearest;
}

void Texture2D::setAntiAliasTexParameters() {
    _params.minFilter = Filter::Linear;
    _params.magFilter = Filter::Linear;
}

const char* texWrapName(Texture2D::Wrap wrap) {
    switch (wrap) {
    case Texture2D::Wrap::Repeat: return "Repeat";
    case Texture2D::Wrap::MirroredRepeat: return "MirroredRepeat";
    case Texture2D::Wrap::ClampToEdge: return "ClampToEdge";
    case Texture2D::Wrap::ClampToBorder: return "ClampToBorder";
    }
    // Reached by a value outside the enum, for example one made by a cast.
    return "?";
}

const char* texFilterName(Texture2D::Filter filter) {
    return filter == Texture2D::Filter::Nearest ? "Nearest" : "Linear";
}

} // namespace eng
