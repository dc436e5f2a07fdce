#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "eng/Value.h"

namespace eng {
class Texture2D;
}

// Downloaded pictures (profile pictures, campaign images): their file names
// in the writable folder, the download and the checks before anything is kept.
namespace Picture {

constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxNameBytes = 64;

// The letters and digits of the text, at most kMaxNameBytes; what names a file.
std::string safeName(const std::string& text);
// The writable folder + safeName(name) + ".png"; empty when nothing is left of the name.
std::string pathFor(const std::string& name);

// Whether the bytes decode as a picture; nothing above kMaxBytes does.
bool decodes(const eng::Data& bytes);
// Decoded first, then written under a temporary name and renamed.
bool store(const std::string& path, const eng::Data& bytes);
// A file that does not decode counts as absent.
bool isStored(const std::string& path);
// Decoded bytes into the texture cache under key (an existing texture is kept); null when they do not decode.
eng::Texture2D* addTexture(const eng::Data& bytes, const std::string& key);

// A GET of the address; the reply gets the body only for a success within
// kMaxBytes, else empty bytes. Each request carries its own time-outs.
using Bytes = std::function<void(const eng::Data& bytes, const std::string& error)>;
void download(const std::string& url, const char* what, double connectTimeout, Bytes reply);

} // namespace Picture
