#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "veskCore/component/SingletonT.h"

namespace eng {
class Image;
class Texture2D;
} // namespace eng

namespace qk {

// The packed images of frame clips: "vfs/<name>.bin" beside the ".png" path
// the data names. JInt32 length, JInt32 kind, then the bytes: kind 1 a whole
// image file, kind 0 a PNG without its signature and closing IEND chunk.
class EncryptManager : public SingletonT<EncryptManager> {
public:
    static constexpr int kWholeFile = 1;
    static constexpr int kBarePng = 0;

    // The cached texture under the ".bin" key, else the decoded file, cached
    // under that key; null when it is missing or does not decode.
    eng::Texture2D* addEncryptImage(const std::string& imagePath);

    // The path with its extension (from the last ".") replaced by ".bin".
    static std::string packedKey(const std::string& imagePath);
    // False for a length below 0 or beyond the data, another kind, or bytes
    // that do not decode.
    static bool decode(const uint8_t* data, std::size_t size, eng::Image& out);

private:
    friend class SingletonT<EncryptManager>;
    EncryptManager() = default;
};

} // namespace qk
