/*
 * A sprite whose texture change leaves a custom program in place and never has to deal with a null
 * texture argument itself, because a small white texture, built once and kept in the texture
 * cache, stands in.
 */
#include "veskCore/component/animation/SpriteEx.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Image.h"
#include "eng/Program.h"
#include "eng/TextureCache.h"

namespace qk {

namespace {

eng::Texture2D* whiteImage() {
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    if (eng::Texture2D* texture = cache->getTextureForKey(SpriteEx::kWhiteImageKey)) return texture;
    // Four bytes for each of the 2 x 2 pixels, which gives 16; a change of size has to alter the
    // array and the dimensions together.
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    eng::Image image;
    if (!image.initWithRawData(white, sizeof white, 2, 2, 8)) return nullptr;
    return cache->addImage(&image, SpriteEx::kWhiteImageKey);
}

} // namespace

SpriteEx* SpriteEx::create() {
    return eng::finishCreate(new (std::nothrow) SpriteEx(), [](SpriteEx* s) { return s->init(); });
}

void SpriteEx::setTextureWithCustomGLShader(eng::Texture2D* texture, const std::string& shaderName) {
    if (!texture) texture = whiteImage();
    if (shaderName.empty()) {
        eng::Program* plain = eng::Program::builtin(eng::Program::Builtin::PositionTextureColorNoMvp);
        // The comparison avoids making a new program state when the plain program is already set.
        if (!getProgramState() || getProgramState()->getProgram() != plain)
            setProgramState(eng::ProgramState::create(plain));
    }
    setTexture(texture);
}

} // namespace qk
