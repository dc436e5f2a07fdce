/*
 * Wraps one animation player in a node and forwards calls to it, so that callers can keep the same
 * node while the player inside is exchanged. The create() overloads build a player and end in
 * initWithPlayer(), which adds it as a child. The shared state is the pointer to that player; it
 * can become null after resetAnimation(), so the forwarding methods check it first.
 */
#include "veskCore/component/animation/AniPlayer.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"

namespace qk {

// The null check lets the other overloads pass on a failed player creation as their own null
// result.
AniPlayer* AniPlayer::create(BaseAniPlayer* player) {
    if (!player) return nullptr;
    return eng::finishCreate(new (std::nothrow) AniPlayer(), [&](AniPlayer* p) { return p->initWithPlayer(player); });
}

AniPlayer* AniPlayer::create(const AnimationID& id) { return create(BaseAniPlayer::create(id)); }

AniPlayer* AniPlayer::create(int classId, int actionId, int sequence, bool selfUpdate, int playState, int playType) {
    return create(BaseAniPlayer::create(classId, actionId, sequence, selfUpdate, playState, playType));
}

AniPlayer* AniPlayer::create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                             int playState, int playType) {
    return create(BaseAniPlayer::create(fileName, actionId, sequence, selfUpdate, playState, playType));
}

bool AniPlayer::initWithPlayer(BaseAniPlayer* player) {
    if (!init()) return false;
    _player = player;
    addChild(player);
    // Cascading makes opacity and colour set on this node reach the player below it.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

int AniPlayer::getPlayerType() const { return _player ? _player->getPlayerType() : BaseAniPlayer::PlayerTypeNone; }

void AniPlayer::setPlayOverFunction(BaseAniPlayer::PlayOverFunction function) {
    if (_player) _player->setPlayOverFunction(std::move(function));
}

void AniPlayer::setEventNameListener(BaseAniPlayer::EventNameListener listener) {
    if (_player) _player->setEventNameListener(std::move(listener));
}

void AniPlayer::setCustomBlendFunc(const eng::BlendFunc& blend) {
    if (_player) _player->setCustomBlendFunc(blend);
}

void AniPlayer::setCheckI18nFunc(BaseAniPlayer::I18nFunction function, const std::string& skinName) {
    if (_player) _player->setI18nFunc(std::move(function), skinName);
}

eng::Rect AniPlayer::getCollisionBox() const { return _player ? _player->getCollisionBox() : eng::Rect(); }

// The flag is ignored. Of this node's own state only scale and rotation are carried over, so
// position and the like are up to the caller.
AniPlayer* AniPlayer::clone(bool) const {
    if (!_player) return nullptr;
    AniPlayer* copy = create(_player->clone(false));
    if (!copy) return nullptr;
    copy->setScale(getScaleX(), getScaleY());
    copy->setRotation(getRotation());
    return copy;
}

// The type is worked out from the id first, so a player that can show the new animation is kept
// along with its settings.
void AniPlayer::resetAnimation(const AnimationID& id) {
    if (_player && _player->getPlayerType() == BaseAniPlayer::getPlayerType(id)) {
        _player->resetAnimation(id);
        return;
    }
    if (_player) {
        // Hidden at once because its removal waits for the scheduler's queue, and until then it is
        // still a child.
        _player->setVisible(false);
        // Held until the queue runs, whatever happens to this node meanwhile.
        eng::RefPtr<BaseAniPlayer> old(_player);
        eng::Director::instance()->getScheduler()->performInMainThread([old] { old->removeFromParent(); });
        // If no new player can be made, the node stays empty and the forwarding methods fall back
        // to their defaults.
        _player = nullptr;
    }
    // Callbacks, blend function and i18n function were handed to the old player and are not stored
    // here, so they must be set again on the new one.
    if (BaseAniPlayer* player = BaseAniPlayer::create(id)) {
        _player = player;
        addChild(player);
    }
}

void AniPlayer::update(float dt) {
    if (_player) _player->update(dt);
}

const eng::Color3B& AniPlayer::getColor() const { return _player ? _player->getColor() : eng::Node::getColor(); }

// Goes to the player alone, which is also where getColor() reads from while there is one.
void AniPlayer::setColor(const eng::Color3B& color) {
    if (_player) {
        _player->setColor(color);
    }
}

} // namespace qk
