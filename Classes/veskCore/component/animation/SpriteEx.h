#pragma once

#include <string>

#include "eng/Sprite.h"

namespace qk {

// A layer sprite of the frame-clip player: a texture change keeps a program
// chosen for a custom fragment shader.
class SpriteEx : public eng::Sprite {
public:
    static constexpr const char* kWhiteImageKey = "/vesk_2x2_white_image";

    static SpriteEx* create();

    // As setTexture, but the program state goes back to the engine's default
    // only when shaderName is empty; a null texture is a 2 x 2 white image.
    void setTextureWithCustomGLShader(eng::Texture2D* texture, const std::string& shaderName);

protected:
    SpriteEx() = default;
};

} // namespace qk
