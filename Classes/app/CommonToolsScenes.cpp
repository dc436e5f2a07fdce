/*
 * Switches scenes by state number and provides timed or visual effects that hang on a node. A
 * switch looks up the state's scene, optionally wraps it in a transition and hands it to the
 * director, while callers get the inner scene back. The route through the loading scene builds on
 * that result and on delayTimeDo to chain a second switch. The skeleton and touch effects convert
 * screen positions into the space of the node they are added to.
 */
#include <climits>

#include "app/CommonTools.h"
#include "app/scenes/BaseScene.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Touch.h"
#include "eng/Transition.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/particle/ParticleGroup.h"

std::deque<std::string> CommonTools::formNameStack;

namespace {
template <class Transition>
eng::Scene* switchTo(int state, float duration) {
    eng::Scene* scene = qk::GameStateManager::getInstance()->getScene(state);
    // Checked before anything changes, so an unknown state leaves both the running scene and
    // formNameStack alone.
    if (!scene) return nullptr;
    eng::logAt(eng::LogLevel::Info, "scene", "state %d \"%s\"", state, scene->getName().c_str());
    eng::Director* director = eng::Director::instance();
    if (duration > 0) {
        CommonTools::formNameStack.clear();
        if (eng::Scene* wrapped = Transition::create(duration, scene)) {
            director->replaceScene(wrapped);
            // Returns the scene itself, not the wrapper: replaceSceneWithLoading casts the result
            // to qk::BaseScene, which the transition object would not satisfy.
            return scene;
        }
    }
    // Also reached when the transition could not be created; the switch then happens without an
    // effect.
    director->replaceScene(scene);
    return scene;
}
} // namespace

eng::Scene* CommonTools::replaceScene(int state, float duration) {
    return switchTo<eng::TransitionFade>(state, duration);
}

eng::Scene* CommonTools::replaceScenePlain(int state, float duration) {
    return switchTo<eng::TransitionPlain>(state, duration);
}

void CommonTools::replaceSceneWithLoading(int state, float fadeToLoading, float fadeToTarget) {
    auto* loading = dynamic_cast<qk::BaseScene*>(replaceScene(5, fadeToLoading));
    // Without a loading scene of the expected class, the onward switch to the state is not
    // scheduled.
    if (!loading) return;
    loading->setEnterTransitionFinished([loading, state, fadeToTarget] {
        // The delay is an action on the loading scene itself, started only after its entrance has
        // finished, so the fade in does not eat into the 1 s.
        delayTimeDo(loading, 1.0f, [state, fadeToTarget] { replaceScene(state, fadeToTarget); });
    });
}

bool CommonTools::playOnScreenCentre(eng::Node* parent, const std::string& skeleton, const std::string& animation,
                                     std::function<void(qk::SkeletonAnimation*)> done) {
    qk::SkeletonAnimation* node = parent ? qk::SkeletonAnimation::createWithFile(skeleton) : nullptr;
    // Both loads are tested before addChild, so a failure leaves the parent unchanged and done is
    // not called.
    if (!node || !node->setAnimation(0, animation, false)) return false;
    eng::Director* director = eng::Director::instance();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const eng::Size size = director->getVisibleSize();
    // The visible area may start away from zero, so its origin is added before halving takes
    // effect: origin x 40 and width 640 give a centre of 360. The result is then converted from
    // world to parent coordinates.
    node->setPosition(parent->convertToNodeSpace(eng::Vec2(origin.x + size.width / 2, origin.y + size.height / 2)));
    parent->addChild(node, 100000);
    // The listener is stored in the node it refers to, so it holds a weak reference: a strong one
    // would keep the node alive through itself.
    eng::WeakRef<eng::Node> weak(node);
    node->setCompleteListener([weak, done = std::move(done)](skel::TrackEntry*) {
        auto* played = static_cast<qk::SkeletonAnimation*>(weak.get());
        if (!played) return;
        // Clearing the listener ends this lambda's captures: keep done first.
        const auto then = done;
        played->setCompleteListener(nullptr);
        if (then) then(played);
    });
    return true;
}

void CommonTools::delayTimeDo(eng::Node* node, float seconds, std::function<void()> callback) {
    // With no node to carry the action, the callback is dropped rather than run at once.
    if (!node) return;
    node->runAction(eng::Sequence::create(eng::DelayTime::create(seconds),
                                          eng::CallFunc::create([callback = std::move(callback)] {
                                              if (callback) callback();
                                          })));
}

void CommonTools::addScreenTouchParticle(eng::Node* scene, eng::EventDispatcher* dispatcher) {
    if (!scene || !dispatcher) return;
    eng::Layer* layer = eng::Layer::create();
    layer->setPosition(eng::Vec2(0, 0));
    // The largest int as z order puts the layer above siblings with a lower order, so the effect
    // is drawn over them.
    scene->addChild(layer, INT_MAX);
    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [layer](eng::Touch* touch, eng::Event*) {
        if (qk::ParticleGroup* group = qk::ParticleGroup::create("click_click", 0)) {
            group->setPosition(layer->convertToNodeSpace(touch->getLocation()));
            layer->addChild(group);
        }
        return true;
    };
    // The listener is tied to the layer, which is also the node its callback captures and adds
    // particles to.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
}
