/*
 * Runs a shader transition between two pictures. Each create overload ends in the texture one,
 * whose init wraps the source in a SpriteWithShader child, sets the uniforms its type needs and
 * registers a per-frame callback that moves the time uniform and stops the effect at its end. play
 * starts that child's clock. setPlayOverCallBack and autoClose write the same stop callback of the
 * child, so the later call wins. The child is made only in init, so the other methods need a
 * successful create.
 */
#include "veskCore/component/shader/ChangeBackgroundEffect.h"

#include <cmath>

#include "eng/ActionInstant.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "eng/TextureCache.h"
#include "veskCore/component/shader/SpriteWithShader.h"

namespace qk {

namespace {

constexpr float kPi = 3.14159265358979f;
// The effect time is a float; a frame count that lands on an end must not stop early.
constexpr float kStopEpsilon = 1e-4f;

const float kErasureMatrix[16] = {
    -0.8660255f, 0.49999982f, 0, 0, -0.49999982f, -0.8660255f, 0, 0, 0, 0, 1, 0, 1.1999999f, 2.53f, 0, 1,
};

eng::Texture2D* textureOf(eng::Sprite* sprite) { return sprite ? sprite->getTexture() : nullptr; }

} // namespace

const char* ChangeBackgroundEffect::programOf(ChangeBGEffectType type) {
    switch (type) {
    case ChangeBGEffectType::Erasure: return "qverasure";
    case ChangeBGEffectType::ReverseErasure: return "qverasurereverse";
    case ChangeBGEffectType::Diffuse: return "qvdiffuseswith";
    case ChangeBGEffectType::Wave: return "qvwave";
    case ChangeBGEffectType::NoiseErasure: return "qverasurenoise";
    case ChangeBGEffectType::ClockErasure: return "qvclockerasure";
    }
    return "";
}

ChangeBackgroundEffect* ChangeBackgroundEffect::create(const std::string& source, const std::string& target,
                                                       int type) {
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    return create(cache->addImage(source), cache->addImage(target), type);
}

ChangeBackgroundEffect* ChangeBackgroundEffect::create(eng::Sprite* source, eng::Sprite* target, int type) {
    return create(textureOf(source), textureOf(target), type);
}

ChangeBackgroundEffect* ChangeBackgroundEffect::create(eng::Texture2D* source, eng::Texture2D* target, int type) {
    // Checked while still an int, because the switches in programOf and initWithTextures have no
    // case for other values.
    if (type < 0 || type > 5) return nullptr;
    return eng::finishCreate(new (std::nothrow) ChangeBackgroundEffect(), [&](ChangeBackgroundEffect* e) {
        return e->initWithTextures(source, target, ChangeBGEffectType(type));
    });
}

bool ChangeBackgroundEffect::initWithTextures(eng::Texture2D* source, eng::Texture2D* target,
                                              ChangeBGEffectType type) {
    if (!init()) return false;
    if (!source || !target) {
        eng::log("background transition %d: a picture is missing", int(type));
        return false;
    }
    _type = type;
    _sprite = SpriteWithShader::create(eng::Sprite::createWithTexture(source), programOf(type));
    if (!_sprite) return false;
    addChild(_sprite);
    const eng::Size visible = eng::Director::instance()->getVisibleSize();
    // Height over width of the visible area, where Diffuse and Wave end: 1280 x 720 gives 0.5625.
    // A zero width gives 1 instead of a division by zero.
    const float g = visible.width > 0 ? visible.height / visible.width : 1.f;
    const eng::Vec2 texSize(visible.width, visible.height);
    SpriteWithShader* s = _sprite;
    // Passes the effect time on unchanged and stops once it is past end. The sprite itself stores
    // this lambda, so a counted reference to it here would keep it alive for good.
    auto stopAfter = [s](float end) {
        return [s, end](float t) {
            s->setShaderProperty("time", t);
            if (t > end + kStopEpsilon) s->stopEffect();
        };
    };
    // Eases the effect time with a quarter cosine, slow at first and reaching g at t = g. With g =
    // 0.5, t = 0.25 gives 0.5 * (1 - cos 45°), about 0.146. The uniform is written before the end
    // test, so the last step still updates it.
    auto eased = [s, g](const char* uniform) {
        return [s, g, uniform](float t) {
            s->setShaderProperty(uniform, g * (1.f - std::cos(t / g * kPi / 2.f)));
            if (t > g + kStopEpsilon) s->stopEffect();
        };
    };
    switch (type) {
    case ChangeBGEffectType::Erasure:
    case ChangeBGEffectType::ReverseErasure:
        s->setShaderProperty("sourceTex", source);
        s->setShaderProperty("targetTex", target);
        s->setShaderProperty("edge", 0.3f);
        s->setShaderProperty("mat", eng::Mat4::fromRows(kErasureMatrix));
        s->setShaderProperty("time", type == ChangeBGEffectType::Erasure ? 0.f : -0.3f);
        s->registEffectCallFunc(nullptr, stopAfter(1.3f), nullptr);
        break;
    case ChangeBGEffectType::Diffuse:
        s->setShaderProperty("sourceTex", source);
        s->setShaderProperty("targetTex", target);
        s->setShaderProperty("u_TexSize", texSize);
        s->setShaderProperty("edge", 0.2f);
        s->registEffectCallFunc(nullptr, eased("time"), nullptr);
        break;
    case ChangeBGEffectType::Wave:
        s->setShaderProperty("s_TextureMap", source);
        s->setShaderProperty("s_targetTexture", target);
        s->setShaderProperty("u_TexSize", texSize);
        s->setShaderProperty("u_Boundary", 0.1f);
        s->setShaderProperty("edge", 0.2f);
        s->setShaderProperty("u_TouchXY", eng::Vec2(0.5f, 0.5f));
        s->registEffectCallFunc(nullptr, eased("u_Time"), nullptr);
        break;
    case ChangeBGEffectType::NoiseErasure: {
        s->setShaderProperty("sourceTex", source);
        eng::Texture2D* noise = eng::Director::instance()->getTextureCache()->addImage("shader/noise.png");
        if (noise) s->setShaderProperty("noiseTex", noise);
        s->setShaderProperty("targetTex", target);
        s->setShaderProperty("edge", 0.3f);
        s->registEffectCallFunc(nullptr, stopAfter(2.0f), nullptr);
        break;
    }
    case ChangeBGEffectType::ClockErasure: {
        s->setShaderProperty("sourceTex", source);
        s->setShaderProperty("targetTex", target);
        eng::Texture2D* clock = eng::Director::instance()->getTextureCache()->addImage("shader/clock.jpg");
        if (clock) s->setShaderProperty("clockTex", clock);
        s->setShaderProperty("theta", 1.0f);
        s->registEffectCallFunc(nullptr, stopAfter(1.25f), nullptr);
        break;
    }
    }
    return true;
}

// Only Erasure and NoiseErasure use the caller's values. The other types replace them, so they run
// for (end - start) / speed: ClockErasure for (1.25 - 0.15) / 1 = 1.1 seconds, ReverseErasure for
// (1.3 + 0.5) / 1 = 1.8 and Diffuse for g / 0.8.
void ChangeBackgroundEffect::play(float start, float speed) {
    switch (_type) {
    case ChangeBGEffectType::ReverseErasure: start = -0.5f, speed = 1.f; break;
    case ChangeBGEffectType::Diffuse: start = 0.f, speed = 0.8f; break;
    case ChangeBGEffectType::Wave: start = -0.05f, speed = 1.f; break;
    case ChangeBGEffectType::ClockErasure: start = 0.15f, speed = 1.f; break;
    default: break;
    }
    _sprite->playEffect(start, speed);
}

// Turns an offset from the sprite's middle into 0..1 coordinates: on a 200 x 100 sprite (0, 0)
// becomes (0.5, 0.5) and (100, -50) becomes (1, 0). An empty size is skipped, as it would divide
// by zero.
void ChangeBackgroundEffect::setTouchPosition(const eng::Vec2& position) {
    if (_type != ChangeBGEffectType::Diffuse && _type != ChangeBGEffectType::Wave) return;
    const eng::Size size = _sprite->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    _sprite->setShaderProperty("u_TouchXY", eng::Vec2((position.x + size.width / 2) / size.width,
                                                      (position.y + size.height / 2) / size.height));
}

// The nulls keep the update callback set at creation, which holds the end test. An empty callback
// likewise leaves the current one in place.
void ChangeBackgroundEffect::setPlayOverCallBack(std::function<void()> callback) {
    _sprite->registEffectCallFunc(nullptr, nullptr, std::move(callback));
}

void ChangeBackgroundEffect::autoClose() {
    // A child of this node stores the callback, so a strong reference would form a cycle and keep
    // the node alive.
    eng::WeakRef<ChangeBackgroundEffect> weak(this);
    _sprite->registEffectCallFunc(nullptr, nullptr, [weak]() {
        if (ChangeBackgroundEffect* effect = weak.get()) effect->close();
    });
}

// Stops the clock without calling the stop callback. With autoClose this runs inside the child's
// stopEffect, so the removal is left to an action.
void ChangeBackgroundEffect::close() {
    _sprite->unscheduleUpdate();
    runAction(eng::RemoveSelf::create());
}

} // namespace qk
