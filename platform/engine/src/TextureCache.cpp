/*
 * Loads images into textures once and shares them by key, which is the resolved path for files and
 * the caller's own key for images made in memory. The cache owns one reference per texture and
 * returns borrowed pointers, so a caller that outlives a removal must retain. A texture whose
 * reference count is one is held by the cache alone, which is how unused ones are found. Failures
 * are remembered in _reportedMissing to keep the log quiet.
 */
#include "eng/TextureCache.h"

#include <new>
#include <vector>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/Texture2D.h"

namespace eng {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

Texture2D* TextureCache::addImage(const std::string& path) {
    std::string full = FileUtils::instance()->fullPath(path);
    if (!full.empty()) {
        auto it = _textures.find(full);
        if (it != _textures.end()) return it->second;
    }
    Image image;
    // Decoded from the bytes, so a bad file is reported here once rather than on every try.
    if (full.empty() || !image.initWithImageData(FileUtils::instance()->readBytes(full))) {
        // A file that does not resolve is remembered under the name asked for, a broken one under
        // its full path. Each try still looks again, so a file that turns up later loads.
        const std::string& reportKey = full.empty() ? path : full;
        if (_reportedMissing.insert(reportKey).second) {
            logAt(LogLevel::Warning, kLogTag, "texture not loaded: %s", path.c_str());
        }
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    texture->setKeyForEngine(full);
    _textures[full] = texture; // the cache keeps the first reference
    // Forgotten on success, so a later failure of the same file is logged anew.
    _reportedMissing.erase(full);
    return texture;
}

Texture2D* TextureCache::addImage(const Image* image, const std::string& key) {
    if (key.empty()) return nullptr;
    auto it = _textures.find(key);
    // An existing key wins: the image passed in is not compared or used, and may even be null.
    if (it != _textures.end()) return it->second;
    if (!image) return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(*image)) {
        texture->release();
        logAt(LogLevel::Warning, kLogTag, "texture not made from an empty image: %s", key.c_str());
        return nullptr;
    }
    texture->setKeyForEngine(key);
    _textures[key] = texture;
    return texture;
}

// Just the delivery is deferred: the image is read and decoded during this call. The callback gets
// null when loading failed.
void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    Texture2D* texture = addImage(path);
    if (!callback) return;
    // Held across the wait, so a removal before delivery cannot free it.
    RefPtr<Texture2D> held(texture);
    Director::instance()->getScheduler()->performInMainThread([held, callback]() { callback(held.get()); });
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    // The plain key goes first, since a key such as that of the white texture is no path; a file
    // name matches after it is resolved.
    std::string full = FileUtils::instance()->fullPath(key);
    if (full.empty()) return nullptr;
    it = _textures.find(full);
    return it == _textures.end() ? nullptr : it->second;
}

Texture2D* TextureCache::getWhiteTexture() {
    auto it = _textures.find(kWhiteTextureKey);
    if (it != _textures.end()) return it->second;
    // 4 by 4 pixels of four bytes, all 0xFF, which is opaque white. The texture copies them, so
    // this buffer may go out of scope, and after a removal the next call builds a new one.
    std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
    Image image;
    if (!image.initWithRawData(white.data(), white.size(), 4, 4, 8)) return nullptr;
    return addImage(&image, kWhiteTextureKey);
}

// Searches by pointer and releases only on a match, so a texture the cache does not hold keeps its
// count.
void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            _textures.erase(it);
            texture->release();
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    Texture2D* texture = getTextureForKey(key);
    if (texture) removeTexture(texture);
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture2D*> old;
    // Emptied before the releases, so code run by a texture's destruction does not meet a
    // half-cleared map.
    old.swap(_textures);
    for (auto& kv : old) kv.second->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->referenceCount() == 1) {
            Texture2D* texture = it->second;
            // erase returns the next position, which keeps the loop valid after the removal.
            it = _textures.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::resetForTests() {
    removeAllTextures();
    // Without this a warning already given in one test would be missing from the next.
    _reportedMissing.clear();
}

} // namespace eng
