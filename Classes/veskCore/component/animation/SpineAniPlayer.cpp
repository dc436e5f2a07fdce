/*
 * Plays one action of a class's shared animation data through a skeleton child that can be
 * replaced during the player's life. init resolves the action name and builds the skeleton;
 * without data or a name the player still exists but has no child, which is why the other methods
 * test for it. resetAnimation either restarts on the same skeleton through setActionID or retires
 * it and runs init again. Time advances in the skeleton's own scheduled update, while visit sets
 * the speed for it.
 */
#include "veskCore/component/animation/SpineAniPlayer.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "skel/AnimationState.h"
#include "skel/Attachment.h"
#include "skel/Bone.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/Slot.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace qk {

namespace {

constexpr float kSettleSeconds = 0.016f;

} // namespace

// Read when init builds a skeleton, so a change affects skeletons built afterwards and not those
// already on screen.
bool SpineAniPlayer::bOpacityIsModifyRGB = true;

// The two unnamed integers are ignored. An unknown class id does not make init fail: the result is
// then a player without a skeleton.
SpineAniPlayer* SpineAniPlayer::create(int classId, int actionId, int, bool selfUpdate, int playState, int) {
    std::shared_ptr<SpineAnimationData> data = EditorDataManager::getInstance()->getSpineAnimationDataBy(classId);
    return eng::finishCreate(new (std::nothrow) SpineAniPlayer(), [&](SpineAniPlayer* p) {
        if (!p->init(data, actionId, playState)) return false;
        p->setSelfUpdate(selfUpdate);
        return true;
    });
}

SpineAniPlayer* SpineAniPlayer::create(const std::string& fileName, int actionId, int, bool selfUpdate,
                                       int playState, int) {
    std::shared_ptr<SpineAnimationData> data = EditorDataManager::getInstance()->getSpineAnimationDataBy(fileName);
    return eng::finishCreate(new (std::nothrow) SpineAniPlayer(), [&](SpineAniPlayer* p) {
        if (!p->init(data, actionId, playState)) return false;
        p->setSelfUpdate(selfUpdate);
        return true;
    });
}

// Also called by resetAnimation on a live player, so the former skeleton must already be hidden
// and queued for removal: the pointer to it is dropped here.
bool SpineAniPlayer::init(std::shared_ptr<SpineAnimationData> data, int actionId, int playState) {
    if (!eng::Node::init()) return false;
    _playState = playState;
    _actionId = actionId;
    _data = std::move(data);
    _skeleton = nullptr;
    // Depends on the data and action id stored just above, so those assignments have to come
    // first.
    const std::string& name = getActionName();
    if (_data && !name.empty()) {
        SkeletonAnimation* skeleton = SkeletonAnimation::createWithData(_data);
        if (skeleton) {
            _skeleton = skeleton;
            skeleton->setCascadeColorEnabled(true);
            skeleton->setCascadeOpacityEnabled(true);
            skeleton->setOpacityModifyRGB(bOpacityIsModifyRGB);
            // Applying the state at once puts the skeleton into the action's opening pose, so it
            // is not first drawn in its setup pose.
            if (skeleton->setAnimation(0, name, playState != AniPlayStateOnce))
                skeleton->getState()->apply(*skeleton->getSkeleton());
            skeleton->update(0);
            skeleton->setPosition(eng::Vec2(0, 0));
            // resetAnimation comes through here with a fresh skeleton, which needs the player's
            // custom blend given to it again.
            if (_customBlend) skeleton->setBlendFunc(_blend);
            addChild(skeleton);
            installListeners();
        }
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void SpineAniPlayer::installListeners() {
    if (!_skeleton) return;
    // The skeleton can outlive the player, for example while resetAnimation's queued task holds
    // it, so the listener must not keep a plain pointer to the player.
    eng::WeakRef<SpineAniPlayer> self(this);
    _skeleton->setCompleteListener([self](skel::TrackEntry* entry) {
        SpineAniPlayer* player = self.get();
        if (!player) return;
        // Set before the callback on purpose: a callback that starts another action through
        // setActionID clears the flag, and setting it afterwards would mark the new action as
        // finished. Looping actions report each completed pass without setting it.
        if (player->_playState == AniPlayStateOnce) player->_playOver = true;
        player->callPlayOver(entry);
    });
}

const std::string& SpineAniPlayer::getActionName() const {
    // Gives the function something lasting to return by reference when there is no data.
    static const std::string kNone;
    return _data ? _data->getActionNameByIndex(_actionId) : kNone;
}

// The copy shares the data but gets its own skeleton, which starts the action from the beginning.
// Play rate, flip, skin and listeners are not passed on here.
BaseAniPlayer* SpineAniPlayer::clone(bool) const {
    return eng::finishCreate(new (std::nothrow) SpineAniPlayer(),
                             [&](SpineAniPlayer* p) { return p->init(_data, _actionId, _playState); });
}

void SpineAniPlayer::resetAnimation(const AnimationID& id) {
    std::shared_ptr<SpineAnimationData> data = EditorDataManager::getInstance()->getSpineAnimationDataBy(id.classId);
    // Compares the shared pointers, so the skeleton is reused only for the very same data object.
    // The forced call restarts the action even if its id is unchanged.
    if (data && data == _data) {
        _playState = id.playState;
        setActionID(id.actionId, true);
        return;
    }
    if (_skeleton) {
        _skeleton->setVisible(false);
        // Held until the queue runs, whatever happens to this player meanwhile.
        eng::RefPtr<SkeletonAnimation> old(_skeleton);
        // Removal waits for the queue because this method may be reached from the skeleton's own
        // completion callback, where taking it out at once could destroy it while it is still
        // running. Hiding it above keeps it from being drawn until then.
        eng::Director::instance()->getScheduler()->performInMainThread([old] { old->removeFromParent(); });
        _skeleton = nullptr;
    }
    init(data, id.actionId, id.playState);
}

void SpineAniPlayer::setActionID(int actionId, bool force, bool) {
    // Without force, asking for the current action changes nothing, so a running animation is not
    // restarted.
    if (!force && actionId == _actionId) return;
    _actionId = actionId;
    const std::string& name = getActionName();
    if (_skeleton && _data && !name.empty()) {
        skel::TrackEntry* entry = _skeleton->setAnimation(0, name, _playState != AniPlayStateOnce);
        _skeleton->update(0);
        if (entry) _skeleton->getState()->apply(*_skeleton->getSkeleton());
        // Moves the new action slightly past its start, after the opening pose has been applied.
        _skeleton->update(kSettleSeconds);
        // Taken after the action id has changed, so both nodes get the size of the new action's
        // box and not the old one's.
        const eng::Size size = getCollisionBox().size;
        setContentSize(size);
        _skeleton->setContentSize(size);
    }
    _playOver = false;
}

void SpineAniPlayer::setPlayState(int state, bool) {
    _playState = state;
    // The loop flag is handed over only when an animation is set, so a new play state needs a
    // forced restart, and the action begins again.
    setActionID(_actionId, true);
}

int SpineAniPlayer::getActionCount() const { return _data ? _data->getActionCount() : 0; }

void SpineAniPlayer::setFlippedX(bool flipped) {
    BaseAniPlayer::setFlippedX(flipped);
    skel::Skeleton* skeleton = _skeleton ? _skeleton->getSkeleton() : nullptr;
    // Negates only when the sign disagrees, which keeps the size of the scale: -0.5 with flipped
    // false becomes 0.5, and with flipped true stays -0.5.
    if (skeleton && (skeleton->getScaleX() < 0) != flipped) skeleton->setScaleX(-skeleton->getScaleX());
}

void SpineAniPlayer::breakTrack(int trackIndex) {
    skel::TrackEntry* entry = _skeleton ? _skeleton->getCurrent(trackIndex) : nullptr;
    if (entry) entry->setLoop(false);
}

eng::Rect SpineAniPlayer::getAttackBox() const { return _data ? _data->getAttackBox(getActionName(), 0) : eng::Rect(); }

eng::Rect SpineAniPlayer::getCollisionBox() const {
    return _data ? _data->getCollisionBox(getActionName(), 0) : eng::Rect();
}

void SpineAniPlayer::setPlayOverFunction(PlayOverFunction function) {
    BaseAniPlayer::setPlayOverFunction(std::move(function));
    installListeners();
}

// Attached to the current skeleton only: without one the call does nothing, and a skeleton built
// later does not receive the listener. The callback runs directly inside the event, not through
// the queue.
void SpineAniPlayer::setEventNameListener(EventNameListener listener) {
    if (!_skeleton) return;
    if (!listener) {
        _skeleton->setEventListener(nullptr);
        return;
    }
    _skeleton->setEventListener([listener](skel::TrackEntry*, skel::Event* event) {
        if (event) listener(event->getData().getName());
    });
}

void SpineAniPlayer::setCustomBlendFunc(const eng::BlendFunc& blend) {
    BaseAniPlayer::setCustomBlendFunc(blend);
    if (_skeleton) _skeleton->setBlendFunc(blend);
}

void SpineAniPlayer::setPlayRate(float rate) {
    BaseAniPlayer::setPlayRate(rate);
    if (_skeleton) _skeleton->setTimeScale(rate);
}

// Only the skin name is used; the function argument is ignored and an empty name keeps the present
// skin.
void SpineAniPlayer::setI18nFunc(I18nFunction, const std::string& skinName) {
    if (_skeleton && !skinName.empty()) _skeleton->setSkin(skinName);
}

bool SpineAniPlayer::setSkin(const std::string& name) { return _skeleton && _skeleton->setSkin(name); }

// Gives one polygon for each slot whose current attachment is a bounding box of that name; empty
// without a skeleton or root bone. Only the root's position and scale enter the result, not
// rotation or other bones.
BaseAniPlayer::Polygons SpineAniPlayer::getCollisionPolygons(const std::string& attachmentName) const {
    Polygons polygons;
    const skel::Skeleton* skeleton = _skeleton ? _skeleton->getSkeleton() : nullptr;
    const skel::Bone* root = skeleton ? skeleton->getRootBone() : nullptr;
    if (!root) return polygons;
    const float rx = root->getX(), ry = root->getY(), sx = root->getScaleX(), sy = root->getScaleY();
    for (const skel::Slot* slot : skeleton->getSlots()) {
        const skel::Attachment* attachment = slot->getAttachment();
        if (!attachment || attachment->getName() != attachmentName ||
            attachment->getType() != skel::AttachmentType::BoundingBox)
            continue;
        // The type test above is what makes this cast valid.
        const std::vector<float>& v = static_cast<const skel::VertexAttachment*>(attachment)->getVertices();
        std::vector<eng::Vec2> polygon;
        // Scales each point about the root: with root x 10 and scale 2, a vertex x of 15 becomes
        // 10 + 2 * 5 = 20. The bound skips an unpaired last value, so seven floats give three
        // points.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            polygon.emplace_back(rx + sx * (v[i] - rx), ry + sy * (v[i + 1] - ry));
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

void SpineAniPlayer::update(float) {
    // No time is advanced here: the skeleton is put on the scheduler and moves by itself from then
    // on, and while the flag is set further calls do nothing.
    if (_skeleton && !_skeletonUpdateScheduled) {
        _skeleton->scheduleUpdate();
        _skeletonUpdateScheduled = true;
    }
}

void SpineAniPlayer::visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) {
    if (_skeleton) {
        // Counts visits, not seconds: a value of 3 holds the time scale at 0 for three visits, and
        // the fourth restores the play rate. As the scale is written on every visit, one set
        // directly on the skeleton lasts only until the next.
        if (_freeze > 0) {
            --_freeze;
            _skeleton->setTimeScale(0);
        } else {
            _skeleton->setTimeScale(_playRate);
        }
    }
    BaseAniPlayer::visit(renderer, parentTransform, parentFlags);
}

} // namespace qk
