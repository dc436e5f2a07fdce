#pragma once

#include <functional>
#include <string>

namespace eng {
class Texture2D;
}

namespace qk {

// The game's requests to its servers.
class ServerFunction {
public:
    using TextureCompletion = std::function<void(eng::Texture2D*)>;

    // Fetches a picture into the texture cache under its address; the
    // completion runs on a later main-thread turn, never inside the call.
    // For now every fetch answers "no texture".
    static void cacheImage(const std::string& url, TextureCompletion completion);
    // Makes the rich text's network pictures go through cacheImage.
    static void installRichTextImageFetch();
};

} // namespace qk
