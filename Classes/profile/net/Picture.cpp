/*
 * Downloads pictures, keeps them as files and turns their bytes into textures. The steps are
 * separate: download hands over raw bytes that were checked for size only, and store or addTexture
 * then decodes them before keeping anything. pathFor supplies the file path that store and
 * isStored take, and an empty path makes both return false.
 */
#include "profile/net/Picture.h"

#include <cctype>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/TextureCache.h"
#include "profile/net/Http.h"

namespace Picture {

// Dots and slashes are dropped, so a name cannot lead out of the folder: "a/b-1" becomes "ab1".
// Names that differ only in dropped characters share a file.
std::string safeName(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= kMaxNameBytes) break;
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

std::string pathFor(const std::string& name) {
    const std::string safe = safeName(name);
    if (safe.empty()) return std::string();
    return eng::FileUtils::instance()->getWritablePath() + safe + ".png";
}

bool decodes(const eng::Data& bytes) {
    if (bytes.empty() || bytes.size() > kMaxBytes) return false;
    eng::Image image;
    return image.initWithImageData(bytes);
}

bool store(const std::string& path, const eng::Data& bytes) {
    if (path.empty() || !decodes(bytes)) return false;
    return eng::FileUtils::instance()->writeBytes(path, bytes);
}

bool isStored(const std::string& path) {
    if (path.empty() || !eng::FileUtils::instance()->exists(path)) return false;
    // Reads and decodes the whole file on each call, which is costly for frequent checks.
    return decodes(eng::FileUtils::instance()->readBytes(path));
}

eng::Texture2D* addTexture(const eng::Data& bytes, const std::string& key) {
    if (key.empty() || bytes.empty() || bytes.size() > kMaxBytes) return nullptr;
    eng::Image image;
    if (!image.initWithImageData(bytes)) return nullptr;
    return eng::Director::instance()->getTextureCache()->addImage(&image, key);
}

void download(const std::string& url, const char* what, double connectTimeout, Bytes reply) {
    // Only the connect time-out is the caller's; the read time-out stays at Http's default.
    Http::request(eng::HttpRequest::Type::Get, url, std::string(), what,
                  [reply](eng::HttpClient*, eng::HttpResponse* response) {
                      if (!reply) return;
                      if (!response) return reply(eng::Data(), "no response");
                      if (!response->isSucceed()) return reply(eng::Data(), response->getErrorBuffer());
                      if (response->getResponseData().size() > kMaxBytes) return reply(eng::Data(), "too large");
                      // The error text is empty for a success, while the failures above pass empty
                      // bytes.
                      reply(response->getResponseData(), std::string());
                  },
                  connectTimeout);
}

} // namespace Picture
