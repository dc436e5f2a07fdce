/*
 * Turns a packed image file into a cached texture. The path is first mapped to its ".bin" key, the
 * cache is asked for that key, and only on a miss is the file read, decoded and stored under it. A
 * failed decode stores nothing, so a later call tries again.
 */
#include "veskCore/component/animation/EncryptManager.h"

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/TextureCache.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const uint8_t kIendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

} // namespace

std::string EncryptManager::packedKey(const std::string& imagePath) {
    const std::size_t dot = imagePath.rfind('.');
    if (dot == std::string::npos) return imagePath;
    // "ui/hero.png" becomes "ui/hero.bin"; a path without a dot is its own key.
    return imagePath.substr(0, dot) + ".bin";
}

bool EncryptManager::decode(const uint8_t* data, std::size_t size, eng::Image& out) {
    InputStream stream(data, size);
    const int32_t length = stream.ReadJInt32();
    const int32_t kind = stream.ReadJInt32();
    // The sign is tested before the cast, because a negative length would become a huge unsigned
    // number. Bytes beyond the stated length are ignored.
    if (!stream.valid() || length < 0 || static_cast<std::size_t>(length) > stream.remaining()) return false;
    const uint8_t* body = data + stream.position();
    const std::size_t n = static_cast<std::size_t>(length);
    if (kind == kWholeFile) return out.initWithImageData(body, n);
    if (kind != kBarePng) return false;
    eng::Data png;
    // Room for all three parts at once: a body of 100 bytes needs 8 + 100 + 12 = 120.
    png.reserve(n + sizeof kPngSignature + sizeof kIendChunk);
    png.insert(png.end(), kPngSignature, kPngSignature + sizeof kPngSignature);
    png.insert(png.end(), body, body + n);
    png.insert(png.end(), kIendChunk, kIendChunk + sizeof kIendChunk);
    return out.initWithImageData(png);
}

eng::Texture2D* EncryptManager::addEncryptImage(const std::string& imagePath) {
    const std::string key = packedKey(imagePath);
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    if (eng::Texture2D* texture = cache->getTextureForKey(key)) return texture;
    eng::FileUtils* files = eng::FileUtils::instance();
    if (key.empty() || !files->exists(key)) return nullptr;
    const eng::Data bytes = files->readBytes(key);
    eng::Image image;
    if (!decode(bytes.data(), bytes.size(), image)) return nullptr;
    return cache->addImage(&image, key);
}

} // namespace qk
