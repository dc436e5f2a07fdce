/*
 * Shows one scene replacing another over a set time, itself acting as a scene that draws the two
 * it holds. A transition is initialised with the incoming scene, started with the outgoing one,
 * then counts frame time in update until it asks the director to finish it. Progress from 0 to 1
 * is derived from that elapsed time, and the fade picks both its scene and its overlay opacity
 * from it.
 */
#include "eng/Transition.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Log.h"

namespace eng {

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return finishCreate(new (std::nothrow) TransitionScene(),
                        [&](TransitionScene* t) { return t->initWithDuration(duration, scene); });
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!Scene::init()) return false;
    if (!scene || dynamic_cast<TransitionScene*>(scene)) {
        logAt(LogLevel::Warning, kLogTag, "transition: needs a plain incoming scene");
        return false;
    }
    // NaN passes a plain "< 0" test, and with it the end check in update would never be true.
    if (!std::isfinite(duration) || duration < 0) {
        logAt(LogLevel::Warning, kLogTag, "transition: duration %g refused", static_cast<double>(duration));
        return false;
    }
    _duration = duration;
    // Retained only after the checks pass, so a refused transition holds no reference; the
    // destructor releases it.
    scene->retain();
    _inScene = scene;
    return true;
}

TransitionScene::~TransitionScene() {
    // Torn down mid-way (engine reset): both scenes still need their exits.
    // One that never started leaves its scene untouched.
    if (_started && !_finished) {
        for (Scene* s : {_inScene, _outScene}) {
            if (!s) continue;
            if (s->isRunning()) s->onExit();
            s->cleanup();
        }
    }
    if (_outScene) _outScene->release();
    if (_inScene) _inScene->release();
}

float TransitionScene::getProgress() const {
    // A zero duration counts as complete, which also avoids dividing by zero.
    if (_duration <= 0) return 1.0f;
    return static_cast<float>(std::min(1.0, std::max(0.0, _elapsed / _duration)));
}

void TransitionScene::startForEngine(Scene* outScene) {
    // Not retained here, yet released by the destructor: the caller hands over its reference. May
    // be null when no scene was showing.
    _outScene = outScene;
    _started = true;
    _elapsed = 0;
    // Paused until the director's onEnter, which comes before the scheduler step of the switch frame.
    scheduleUpdate();
}

Scene* TransitionScene::finishForEngine() {
    _finished = true;
    unscheduleUpdate();
    Scene* out = _outScene;
    // Cleared so the destructor does not release it; the reference passes to the caller.
    _outScene = nullptr;
    return out;
}

void TransitionScene::update(float dt) {
    if (!_started || _finished) return;
    _elapsed += dt;
    // The tolerance stops rounding in the summed frame times from costing an extra frame. A zero
    // duration ends on the first update.
    if (_elapsed >= _duration - kTimeEpsilon) Director::instance()->finishTransitionForEngine(this);
}

void TransitionScene::visitScene(Scene* scene, Renderer& renderer, const Mat4& parentTransform,
                                 uint32_t parentFlags) {
    if (scene) scene->visit(renderer, parentTransform, parentFlags);
}

void TransitionScene::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitScene(_inScene, renderer, parentTransform, parentFlags);
    Scene::visit(renderer, parentTransform, parentFlags);
}

TransitionPlain* TransitionPlain::create(float duration, Scene* scene) {
    return finishCreate(new (std::nothrow) TransitionPlain(),
                        [&](TransitionPlain* t) { return t->initWithDuration(duration, scene); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return finishCreate(new (std::nothrow) TransitionFade(),
                        [&](TransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    _color = color;
    _layer = LayerColor::create(Color4B(color, 0));
    if (!_layer) return false;
    _layer->setName("transition-fade");
    addChild(_layer);
    return true;
}

uint8_t TransitionFade::getFadeOpacity() const {
    const float p = getProgress();
    // Rises to full at half time, then falls: progress 0.25 and 0.75 both give 0.5, stored as 128.
    const float f = p < 0.5f ? p * 2 : (1 - p) * 2;
    return static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, f)) * 255));
}

void TransitionFade::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The outgoing scene until half time (the incoming one when there was none).
    const bool firstHalf = getProgress() < 0.5f && _outScene;
    visitScene(firstHalf ? _outScene : _inScene, renderer, parentTransform, parentFlags);
    // Set before Scene::visit draws the layer over the chosen scene. The layer is opaque around
    // half time, which hides the swap.
    _layer->setOpacity(getFadeOpacity());
    Scene::visit(renderer, parentTransform, parentFlags);
}

} // namespace eng
