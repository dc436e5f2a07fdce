/*
 * Draws a sprite through a blur shader built from the source below. The radius and sample count
 * live both in fields and as uniforms: the setters write both, and initGLProgram copies the fields
 * into a new program state. That method runs at init and again whenever the renderer is recreated,
 * so the fields must hold the current values.
 */
#include "veskCore/component/shader/SpriteBlur.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Platform.h"
#include "eng/Program.h"
#include "eng/Texture2D.h"

namespace qk {

namespace {

// Averages the texels around each point, with weights that fall to zero at the radius. The step is
// radius / sampleNum, so each axis takes about 2 * sampleNum samples and the cost grows with its
// square: radius 4 and sampleNum 2 visit -4, -2, 0 and 2 with weights 0, 2, 4 and 2, which makes
// 16 reads and a total weight of 64. A radius of 0 or a sampleNum up to 1 reads one texel, which
// also avoids dividing by a zero count.
const char* const kBlurFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;

vec4 blur(vec2 p) {
    if (blurRadius > 0.0 && sampleNum > 1.0) {
        vec4 col = vec4(0);
        vec2 unit = 1.0 / resolution.xy;
        float r = blurRadius;
        float sampleStep = r / sampleNum;
        float count = 0.0;
        for (float x = -r; x < r; x += sampleStep) {
            for (float y = -r; y < r; y += sampleStep) {
                float weight = (r - abs(x)) * (r - abs(y));
                col += texture2D(CC_Texture0, p + vec2(x * unit.x, y * unit.y)) * weight;
                count += weight;
            }
        }
        return col / count;
    }
    return texture2D(CC_Texture0, p);
}

void main(void) {
    gl_FragColor = blur(v_texCoord) * v_fragmentColor;
}
)";

} // namespace

SpriteBlur::SpriteBlur() = default;

SpriteBlur::~SpriteBlur() {
    // The listener's callback holds a plain this, so it must not outlive the sprite.
    if (_rendererRecreated) eng::Director::instance()->getEventDispatcher()->removeEventListener(_rendererRecreated.get());
}

SpriteBlur* SpriteBlur::create(eng::Sprite* sprite, float radius, float sampleNum) {
    if (!sprite) return nullptr;
    return createWithTexture(sprite->getTexture(), radius, sampleNum);
}

SpriteBlur* SpriteBlur::createWithTexture(eng::Texture2D* texture, float radius, float sampleNum) {
    if (!texture) return nullptr;
    const eng::Rect rect(eng::Vec2(), texture->getContentSize());
    return eng::finishCreate(new (std::nothrow) SpriteBlur(), [&](SpriteBlur* sprite) {
        return sprite->initWithTexture(texture, rect, radius, sampleNum);
    });
}

bool SpriteBlur::initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, float radius, float sampleNum) {
    // Stored first because initGLProgram reads them below.
    _blurRadius = radius;
    _blurSampleNum = sampleNum;
    if (!eng::Sprite::initWithTexture(texture, rect)) return false;
    // A second init keeps the first listener, so one event does not rebuild the program twice.
    if (!_rendererRecreated) {
        _rendererRecreated = eng::Director::instance()->getEventDispatcher()->addCustomEventListener(
            eng::kEventRendererRecreated, [this](eng::EventCustom*) { initGLProgram(); });
    }
    initGLProgram();
    return true;
}

void SpriteBlur::initGLProgram() {
    using eng::Program;
    Program* program = Program::createWithSource(
        Program::builtinVertexSource(Program::Builtin::PositionTextureColorNoMvp), kBlurFragment);
    eng::ProgramState* state = eng::ProgramState::create(program);
    if (!state) return;
    setProgramState(state);
    const eng::Texture2D* texture = getTexture();
    // Pixels rather than points, so that 1 / resolution in the shader is one texel and the radius
    // counts texels.
    const eng::Size pixels = texture ? eng::Size(static_cast<float>(texture->getPixelsWide()),
                                                 static_cast<float>(texture->getPixelsHigh()))
                                     : getContentSize();
    state->setUniform("resolution", eng::Vec2(pixels.width, pixels.height));
    state->setUniform("blurRadius", _blurRadius);
    state->setUniform("sampleNum", _blurSampleNum);
}

void SpriteBlur::setBlurRadius(float radius) {
    _blurRadius = radius;
    if (eng::ProgramState* state = getProgramState()) state->setUniform("blurRadius", radius);
}

void SpriteBlur::setBlurSampleNum(float sampleNum) {
    _blurSampleNum = sampleNum;
    if (eng::ProgramState* state = getProgramState()) state->setUniform("sampleNum", sampleNum);
}

} // namespace qk
