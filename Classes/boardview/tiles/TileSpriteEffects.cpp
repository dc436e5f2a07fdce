/*
 * Attaches particle, skeletal and frame-animation effects to a tile or a nearby node, and also
 * plays sounds, shakes nodes and builds curved flight paths. The particle, spine, player and
 * clipper helpers create their node and hand it to addEffect, which decides its parent and
 * position. When creation fails they return null, and a requested continuation can still be
 * scheduled after a short wait so that a chain of steps goes on. State numbers are translated to
 * particle and sound names through two lookup tables held by the tile.
 */
#include <cmath>
#include <memory>

#include "app/CommonTools.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/AudioEngine.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Random.h"
#include "eng/Scene.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

// How long a continuation waits when its effect could not be made.
constexpr float kMissingEffectSeconds = 0.1f;
constexpr float kPi = 3.14159265358979f;

// Runs its function once when it leaves the scene with the node it sits on.
class ExitWatch : public eng::Node {
public:
    // The watch is autoreleased, so it must be added to a node soon after creation to stay alive.
    static ExitWatch* create(std::function<void()> onExit) {
        auto* watch = new ExitWatch();
        watch->_onExit = std::move(onExit);
        watch->autorelease();
        return watch;
    }
    void onExit() override {
        eng::Node::onExit();
        // The function is moved to a local before the call because it may lead to this node being
        // destroyed or exited again. A moved-from function has an unspecified value, so the member
        // is also cleared explicitly.
        std::function<void()> f = std::move(_onExit);
        _onExit = nullptr;
        if (f) f();
    }

private:
    std::function<void()> _onExit;
};

// A callback that runs at most once, however many ways reach it.
std::function<void()> once(const std::function<void()>& callback) {
    // Copies of the returned function share this one slot, so the first copy to run empties it for
    // the others. An empty callback is accepted and simply does nothing.
    auto pending = std::make_shared<std::function<void()>>(callback);
    return [pending] {
        std::function<void()> f = std::move(*pending);
        *pending = nullptr;
        if (f) f();
    };
}

} // namespace

// Three placements: with no parent, or the tile itself, the effect sits at the tile's centre; with
// the tile's own parent, it becomes a sibling at the tile's position; under another node, it is
// centred in that node.
eng::Node* TileSprite::addEffect(eng::Node* parent, eng::Node* effect, int z) {
    if (!effect) return nullptr;
    // Holds a reference while the effect is detached, since its old parent may have been the only
    // owner. Removal without cleanup keeps its running actions.
    eng::RefPtr<eng::Node> keep(effect);
    if (effect->getParent()) effect->removeFromParentAndCleanup(false);
    if (!parent || parent == this) {
        effect->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        addChild(effect, z);
    } else if (parent == getParent()) {
        effect->setPosition(getPosition());
        parent->addChild(effect, z);
    } else {
        effect->setPosition(parent->getContentSize().width / 2.f, parent->getContentSize().height / 2.f);
        parent->addChild(effect, z);
    }
    return effect;
}

bool TileSprite::hasParticle(const std::string& name) {
    return qk::ExtendParticleDataManager::getInstance()->isParticleGroupExist(name);
}

// With callAnyway set, the callback still comes after a short wait when the group cannot be made;
// without it, a null result means the callback will not run.
qk::ParticleGroup* TileSprite::addParticleEffect(const std::string& name, eng::Node* parent, int z,
                                                 const Callback& callback, bool callAnyway) {
    qk::ParticleGroup* group = qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(name);
    if (!group) {
        if (callback && callAnyway) scheduleOnce(callback, kMissingEffectSeconds, parent ? parent : this);
        return nullptr;
    }
    addEffect(parent, group, z);
    if (callback) group->setFinishCallback([callback](qk::ParticleGroup*) { callback(); });
    return group;
}

qk::ParticleGroup* TileSprite::addParticleEffect(int32_t state, eng::Node* parent, int z, const Callback& callback,
                                                 bool callAnyway) {
    const auto name = _particleNames.find(state);
    // A state with no entry returns before a callback is scheduled, so callAnyway matters only for
    // mapped states.
    if (name == _particleNames.end()) return nullptr;
    return addParticleEffect(name->second, parent, z, callback, callAnyway);
}

qk::ParticleGroup* TileSprite::addAnyParticleEffect(const std::vector<std::string>& names, eng::Node* parent, int z,
                                                    const Callback& callback, bool callAnyway) {
    for (const std::string& name : names) {
        if (!hasParticle(name)) continue;
        // Passes false so that a failed candidate does not schedule the callback itself; the
        // single fallback below covers the case where no name works.
        if (qk::ParticleGroup* group = addParticleEffect(name, parent, z, callback, false)) return group;
    }
    if (callback && callAnyway) scheduleOnce(callback, kMissingEffectSeconds, parent ? parent : this);
    return nullptr;
}

void TileSprite::performRemoveParticleEffect(qk::ParticleGroup* group) {
    if (!group || !group->getParent()) return;
    group->setPauseEmissions(true);
    // Emission stops now but removal is queued, so the captured reference keeps the group alive
    // until the queued function runs.
    eng::RefPtr<qk::ParticleGroup> keep(group);
    qk::Tools::pushFunctionToVelaThread([keep] { keep->removeFromParent(); });
}

qk::Spine* TileSprite::addSpineEffect(bool loop, const std::string& file, const std::string& animation,
                                      const Callback& callback, const EventCallback& eventCallback,
                                      eng::Node* parent, int z, float delay) {
    qk::Spine* node = file.empty() ? nullptr : qk::Spine::create(file);
    if (!node || !node->findAnimation(animation)) {
        if (callback) scheduleOnce(callback, kMissingEffectSeconds);
        return nullptr;
    }
    addEffect(parent, node, z);
    node->setAnimation(0, animation, loop);
    if (eventCallback) {
        node->setEventNameListener(
            [eventCallback](skel::TrackEntry*, const std::string& event) { eventCallback(event); });
    }
    // The completion listener and the exit watch share this wrapper. When a one-shot effect
    // completes, the callback runs first and the later removal finds the slot empty. A looping
    // effect has no completion listener here, so its callback runs only on leaving the scene.
    const Callback done = once(callback);
    // Also a one-shot effect that leaves the scene before it ends calls back, once.
    node->addChild(ExitWatch::create(done));
    if (!loop) {
        node->setCompleteListener([node, done, delay](skel::TrackEntry*) {
            // The callback may detach the node, so this reference keeps it valid for the removal
            // step below.
            eng::RefPtr<qk::Spine> keep(node);
            node->setCompleteListener(nullptr);
            done();
            if (delay > 0.f) {
                node->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::RemoveSelf::create()));
            } else {
                node->removeFromParent();
            }
        });
    }
    return node;
}

qk::Spine* TileSprite::addSpineEffect(bool loop, const std::string& file, const std::string& animation,
                                      const Callback& callback, const std::map<std::string, Callback>& events,
                                      eng::Node* parent, int z, float delay) {
    EventCallback byName;
    // An empty map leaves byName unset, so the other overload installs no event listener. Events
    // without an entry are ignored.
    if (!events.empty()) {
        byName = [events](const std::string& event) {
            const auto it = events.find(event);
            if (it != events.end() && it->second) it->second();
        };
    }
    return addSpineEffect(loop, file, animation, callback, byName, parent, z, delay);
}

qk::AniPlayer* TileSprite::addAniPlayerEffect(const qk::AnimationID& id, eng::Node* parent, int z,
                                              const Callback& callback) {
    qk::AniPlayer* player = qk::AniPlayer::create(id);
    if (!player) {
        if (callback) scheduleOnce(callback, kMissingEffectSeconds);
        return nullptr;
    }
    addEffect(parent, player, z);
    // Only playState 1 makes the player remove itself, 0.1 seconds after the callback; otherwise
    // it stays until removed elsewhere.
    const bool once = id.playState == 1;
    player->setPlayOverFunction([player, callback, once](void*) {
        if (callback) callback();
        if (once) {
            player->runAction(eng::Sequence::create(eng::DelayTime::create(kMissingEffectSeconds),
                                                    eng::RemoveSelf::create()));
        }
    });
    return player;
}

eng::ClippingNode* TileSprite::addClipper(eng::Node* parent, int z) {
    const eng::Size size = getContentSize();
    eng::LayerColor* stencil = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255), size.width, size.height);
    eng::ClippingNode* clipper = eng::ClippingNode::create(stencil);
    if (!clipper) return nullptr;
    clipper->setContentSize(size);
    // The centre anchor matches the centre position given by addEffect: on a 100 by 80 tile the
    // clipper sits at (50, 40) and covers exactly the tile. The size is taken once and does not
    // follow later changes.
    clipper->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    addEffect(parent, clipper, z);
    return clipper;
}

int TileSprite::playSound(int32_t state, bool loop) {
    const auto name = _soundNames.find(state);
    // Returns -1 for an unmapped state, which stopSound ignores, so callers can pass the id on
    // unchecked.
    if (name == _soundNames.end()) return -1;
    return playSound(name->second, loop);
}

int TileSprite::playSound(const std::string& name, bool loop) {
    return qk::SoundManager::getInstance()->playSound(name, loop);
}

void TileSprite::stopSound(int id) {
    if (id != -1) eng::AudioEngine::stop(id);
}

void TileSprite::shake(eng::Node* node, float duration, float interval, float delay) {
    if (_shakeEnabled && node) CommonTools::shakeNode(node, duration, interval, delay);
}

void TileSprite::shake(float duration, float interval, float delay) {
    shake(eng::Director::instance()->getRunningScene(), duration, interval, delay);
}

// Each control point is the half-way vector from its end, projected onto itself turned by the
// angle. From (0, 0) to (200, 0) at 60 degrees with sideSign 1, control2 is (175, -43.3). With
// sign true control1 is (25, 43.3), giving an S shape; with false it is (25, -43.3), a one-sided
// arc. At 90 degrees the projections shrink to zero and the path is straight.
TileSprite::Curve TileSprite::bezierCurve(const eng::Vec2& from, const eng::Vec2& to, float angle, bool sign,
                                          int sideSign) {
    const eng::Vec2 m = from.midpoint(to);
    const float turn = angle * kPi / 180.f * float(sideSign);
    const eng::Vec2 a = m - from;
    const eng::Vec2 b = m - to;
    Curve curve;
    curve.control1 = from + a.project(a.rotateByAngle(eng::Vec2::ZERO, sign ? turn : -turn));
    curve.control2 = to + b.project(b.rotateByAngle(eng::Vec2::ZERO, turn));
    return curve;
}

eng::ActionInterval* TileSprite::bezierTo(float duration, const eng::Vec2& from, const eng::Vec2& to, float angle,
                                          bool sign) {
    // The random side flips both turns together, mirroring the path across the straight line
    // without changing its shape. The action starts from where its node stands, so from should
    // equal that position.
    const int side = eng::random()->randomInt(0, 1) == 0 ? 1 : -1;
    const Curve curve = bezierCurve(from, to, angle, sign, side);
    return eng::BezierTo::create(duration, eng::BezierConfig{curve.control1, curve.control2, to});
}
