#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "eng/Ref.h"

namespace eng {

class Image;
class Texture2D;

// The director's textures, one per resolved path or key. The cache holds one
// reference to each entry until it is removed. Main thread only.
class TextureCache {
public:
    // The 4 x 4 white texture that untextured sprites draw with.
    static constexpr const char* kWhiteTextureKey = "/eng/white-4x4";

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // One texture per resolved path; null for a missing or undecodable file,
    // logged once per path ("texture not loaded: %s").
    Texture2D* addImage(const std::string& path);
    // The texture already under key when there is one (the image is then not
    // looked at); otherwise a new texture from the image. Null for an empty
    // image or an empty key.
    Texture2D* addImage(const Image* image, const std::string& key);
    // Loads now; the callback gets the texture (or null) from the main-thread
    // queue, in the next frame, as a real loader thread would deliver it.
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);

    // By key, then by the key's resolved path. Never logs.
    Texture2D* getTextureForKey(const std::string& key) const;
    Texture2D* getWhiteTexture();

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops the entries nothing else holds.
    void removeUnusedTextures();
    std::size_t getTextureCount() const { return _textures.size(); }

    // Empty cache, and the missing files may be logged again.
    void resetForTests();

private:
    std::map<std::string, Texture2D*> _textures;
    std::set<std::string> _reportedMissing;
};

} // namespace eng
