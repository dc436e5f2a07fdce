/*
 * Runs the ripples of exploding pieces over the board. addEffectPosition queues a ripple and its
 * callback at matching places in two deques, copies the ripples into the shader's array and
 * schedules the particles. update moves a shared clock on, hands it to the shader and retires
 * ripples from the front, running their callbacks. The render texture is switched on when a ripple
 * is added and off again by the first update that finds none left. The shader state must be loaded
 * before its properties are set, so a failed load ends the setup early.
 */
#include "boardview/BombEffect.h"

#include "boardview/GameBoardView.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/shader/RenderSystemManager.h"
#include "veskCore/component/shader/ShaderProgramFiles.h"
#include "veskCore/component/shader/ShaderRenderTexture.h"

namespace {

constexpr int kRowLine = 54;
constexpr int kColumnLine = 55;
constexpr int kWrap = 56;
constexpr int kWrapWithWrap = 10013;
constexpr double kEpsilon = 1e-6;

} // namespace

BombEffect* BombEffect::create() { return create(eng::Director::instance()->getWinSize()); }

BombEffect* BombEffect::create(const eng::Size& size) {
    return eng::finishCreate(new (std::nothrow) BombEffect(), [&](BombEffect* e) { return e->initWithSize(size); });
}

// The value goes into the fourth component of a ripple, where the shader reads its shape. A kind
// without a case gets 2, and that includes kWrapWithWrap, which differs from the others only by
// its particle group.
float BombEffect::TileConstToIndex(int kind) {
    switch (kind) {
    case kRowLine: return 4.0f;
    case kColumnLine: return 3.0f;
    case kWrap: return 1.0f;
    default: return 2.0f;
    }
}

const char* BombEffect::TileConstToParticalName(int kind) {
    switch (kind) {
    case kRowLine: return "town_hx";
    case kColumnLine: return "town_sx";
    case kWrap: return "town_poom";
    case kWrapWithWrap: return "town_poom_double";
    default: return nullptr;
    }
}

bool BombEffect::initWithSize(const eng::Size& size) {
    if (!init()) return false;
    _size = size;
    setContentSize(size);
    _renderTexture = qk::ShaderRenderTexture::create(int(size.width), int(size.height),
                                                     eng::Texture2D::PixelFormat::RGBA8888,
                                                     eng::RenderTexture::DepthStencilFormat::Depth24Stencil8);
    if (!_renderTexture) {
        eng::log("BombEffect: no render texture of %gx%g", double(size.width), double(size.height));
        return false;
    }
    addChild(_renderTexture, kTextureZOrder);
    _renderTexture->setAutoDraw(true);
    _renderTexture->setPosition(eng::Vec2(size.width / 2, size.height / 2));
    _renderTexture->setClearColor(eng::Color4F(0, 0, 0, 0));
    _renderTexture->setClearDepth(0);
    _renderTexture->setClearStencil(0);
    _renderTexture->setEnable(false);
    _state = qk::loadShaderProgramState("qvbomb");
    if (!_state) return false;
    if (eng::Sprite* sprite = getTextureSprite()) sprite->setProgramState(_state.get());
    checkReload();
    return true;
}

eng::Sprite* BombEffect::getTextureSprite() const { return _renderTexture ? _renderTexture->getSprite() : nullptr; }

// Runs its work once: later calls return at the flag, so the uniforms are not set again and the
// update is not scheduled twice.
void BombEffect::checkReload() {
    if (_prepared) return;
    initShaderProperty();
    scheduleUpdate();
    _prepared = true;
}

void BombEffect::initShaderProperty() {
    const float w = _size.width, h = _size.height;
    if (w <= 0 || h <= 0) return;
    qk::RenderSystemManager* lookups = qk::RenderSystemManager::getInstance();
    int unit = 0;
    auto texture = [&](const char* name, eng::Texture2D* tex) {
        // The unit goes up even when the lookup texture is null, so the later textures keep their
        // numbers. The main texture gets unit 1 and m_speedHoriTex unit 9, whether or not those
        // between them exist.
        ++unit;
        if (tex) _state->setTexture(name, unit, tex);
    };
    using T = qk::ReloadTexEnum;
    texture("m_mainTex", _renderTexture->getTexture());
    texture("m_amplitude", lookups->getTexture(T::Amplitude));
    texture("m_attenuationTex", lookups->getTexture(T::Attenuation));
    texture("m_attenuationTex2", lookups->getTexture(T::Attenuation2));
    _state->setUniform("m_scale", h / w);
    _state->setUniform("m_rscale", w / h);
    _state->setUniform("m_refractionStrength", 0.9f);
    _state->setUniform("m_outradius", 0.5f);
    _state->setUniform("speed", 0.8f);
    texture("m_excursionMap", lookups->getTexture(T::Excursion));
    texture("m_attenuationVertTex", lookups->getTexture(T::AttenuationCross));
    texture("m_speedVertTex", lookups->getTexture(T::Speed));
    texture("m_attenuationHoriMap", lookups->getTexture(T::AttenuationHori));
    texture("m_speedHoriTex", lookups->getTexture(T::SpeedHori));
    _state->setUniform("m_speed", 1.0f);
    // Half of a 126 by 91 area as fractions of the window: at scale 1 in a 720 by 1280 window
    // about 0.0875 by 0.0355. The scales are read at this moment, so a board fitted later does not
    // change the value.
    _state->setUniform("m_area", eng::Vec2(126.f * GameBoardView::GameBoardView_ScaleX / w * 0.5f,
                                           91.f * GameBoardView::GameBoardView_ScaleY / h * 0.5f));
}

void BombEffect::sendRipples() {
    // The array is padded with zero vectors to its full 99 entries; two ripples are followed by 97
    // zeros. It cannot grow past that, since addEffectPosition refuses a ripple when the slots are
    // full.
    _uniform.assign(_ripples.begin(), _ripples.end());
    if (_uniform.size() < kRippleSlots) _uniform.resize(kRippleSlots, eng::Vec4());
    _state->setUniform("pos_time", _uniform);
}

bool BombEffect::addEffectPosition(float x, float y, int kind, float delay, std::function<void()> callback) {
    if (_ripples.size() >= kRippleSlots) {
        eng::log("BombEffect: %zu ripples running; one more is dropped", _ripples.size());
        // The callback is handed to the scheduler instead of being called here, so the caller is
        // not re-entered from inside its own call.
        if (callback) eng::Director::instance()->getScheduler()->performInMainThread(std::move(callback));
        return false;
    }
    // With no ripple left the clock restarts at zero, which keeps the start times small enough for
    // the float they are stored in.
    if (_ripples.empty()) _rippleTime = 0;
    const float start = float(double(delay) + _rippleTime);
    _ripples.emplace_back(x, y, start, TileConstToIndex(kind));
    _callbacks.emplace_back(eng::Vec4(x, y, start, 3.0f), std::move(callback));
    sendRipples();

    if (const char* name = TileConstToParticalName(kind)) {
        const eng::Vec2 at(x * _size.width, y * _size.height);
        const std::string group = name;
        // The job may run after the effect is gone, so it holds the texture weakly and does
        // nothing once that is freed. The counter in the key keeps two ripples of the same kind
        // from sharing one job.
        eng::WeakRef<qk::ShaderRenderTexture> target(_renderTexture);
        scheduleOnce(
            [target, group, at](float) {
                qk::ShaderRenderTexture* rt = target.get();
                qk::ParticleGroup* effect =
                    rt ? qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(group, at) : nullptr;
                if (effect) rt->addChild(effect, kParticleZOrder);
            },
            delay, "ripple_particle_" + std::to_string(_particleJobs++));
    }
    _renderTexture->setEnable(true);
    return true;
}

void BombEffect::update(float dt) {
    // A callback may take the effect off the screen.
    eng::RefPtr<BombEffect> keep(this);
    if (_ripples.empty()) {
        _rippleTime = 0;
        _renderTexture->setEnable(false);
        return;
    }
    _rippleTime += kRippleSpeed * dt;
    _state->setUniform("m_time", float(_rippleTime));
    bool retired = false;
    // Just the front is tested, so ripples end in the order they were added. Without a delay one
    // ends after 0.8 / 0.8 = 1 second; the epsilon lets it end on that frame when rounding leaves
    // the sum a hair short.
    while (!_ripples.empty() && _rippleTime - double(_ripples.front().z) >= kRippleLife - kEpsilon) {
        _ripples.pop_front();
        std::function<void()> callback;
        if (!_callbacks.empty()) {
            callback = std::move(_callbacks.front().second);
            _callbacks.pop_front();
        }
        retired = true;
        // Both entries are popped before the call, so a callback may add a new ripple without
        // upsetting the pairing of the deques.
        if (callback) callback();
    }
    if (!retired) return;
    if (_ripples.empty()) {
        _uniform.clear();
        _state->setUniform("pos_time", std::vector<eng::Vec4>(kRippleSlots, eng::Vec4()));
    } else {
        sendRipples();
    }
}
