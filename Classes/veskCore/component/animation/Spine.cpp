/*
 * Wraps one skeleton child in a scene node and passes playback, lookup and flip calls on to it.
 * The factories obtain the skeleton first and give up with null when there is none, so a finished
 * node has a skeleton to forward to. Listener setters wrap the caller's function in a lambda that
 * goes through post, which moves the call to the scheduler's main-thread queue; the immediate
 * completion callback is the exception and runs on the spot.
 */
#include "veskCore/component/animation/Spine.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "skel/Animation.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace qk {

Spine* Spine::create(const std::string& fileName) {
    SkeletonAnimation* skeleton = SkeletonAnimation::createWithFile(fileName);
    if (!skeleton) return nullptr;
    return eng::finishCreate(new (std::nothrow) Spine(), [&](Spine* s) { return s->initWithSkeleton(skeleton); });
}

// The class id selects the skeleton data and the action id the animation to start. The node is
// returned even if setAnimation yields no entry, so a non-null result does not prove that
// something is playing.
Spine* Spine::create(const AnimationID& id) {
    SkeletonAnimation* skeleton =
        SkeletonAnimation::createWithData(EditorDataManager::getInstance()->getSpineAnimationDataBy(id.classId));
    if (!skeleton) return nullptr;
    Spine* spine =
        eng::finishCreate(new (std::nothrow) Spine(), [&](Spine* s) { return s->initWithSkeleton(skeleton); });
    if (spine) spine->setAnimation(0, id);
    return spine;
}

bool Spine::initWithSkeleton(SkeletonAnimation* skeleton) {
    if (!init() || !skeleton) return false;
    // A plain pointer: the child link made on the next line is what keeps the skeleton alive. The
    // forwarding methods use it without a null check, so it must stay a child for as long as this
    // node is used.
    _skeleton = skeleton;
    addChild(skeleton);
    // Lets opacity and colour set on this node reach the skeleton below it.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Only the skeleton is cloned; this node's own position, scale and other node settings are not
// carried over. Null when the skeleton cannot be cloned because it owns its data.
Spine* Spine::clone() const {
    SkeletonAnimation* skeleton = _skeleton->clone();
    if (!skeleton) return nullptr;
    return eng::finishCreate(new (std::nothrow) Spine(), [&](Spine* s) { return s->initWithSkeleton(skeleton); });
}

skel::TrackEntry* Spine::setAnimation(int trackIndex, const AnimationID& id) {
    return setAnimation(trackIndex, id, id.playState == 0);
}

skel::TrackEntry* Spine::setAnimation(int trackIndex, const AnimationID& id, bool loop) {
    // The class id serves only to turn the action id into a name. The skeleton keeps the data it
    // was built with, so the name has to exist there. With no data for the class, the track is
    // left as it was.
    std::shared_ptr<SpineAnimationData> data = EditorDataManager::getInstance()->getSpineAnimationDataBy(id.classId);
    if (!data) return nullptr;
    return setAnimation(trackIndex, data->getActionNameByIndex(id.actionId), loop);
}

skel::TrackEntry* Spine::setAnimation(int trackIndex, const std::string& name, bool loop) {
    return _skeleton->setAnimation(trackIndex, name, loop);
}

skel::TrackEntry* Spine::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    return _skeleton->addAnimation(trackIndex, name, loop, delay);
}

void Spine::clearTrack(int trackIndex) { _skeleton->clearTrack(trackIndex); }

void Spine::breakTrack(int trackIndex) {
    // The entry stays on its track, so the current pass plays to its end instead of being cut off
    // as clearTrack would do.
    if (skel::TrackEntry* entry = _skeleton->getCurrent(trackIndex)) entry->setLoop(false);
}

// Stops the skeleton's own update and leaves its time scale alone, so resuming goes on at the
// speed set before.
void Spine::pauseAnimation() { _skeleton->unscheduleUpdate(); }
void Spine::resumeAnimation() { _skeleton->scheduleUpdate(); }

float Spine::getEventTime(skel::TrackEntry* entry, const std::string& name) const {
    const skel::Event* event = findEvent(entry, name);
    // A result of 0 is ambiguous: the event may be missing or its key may lie at the very start.
    return event ? event->getTime() : 0.0f;
}

float Spine::getAnimationDuration(const std::string& name) const {
    const skel::Animation* animation = findAnimation(name);
    return animation ? animation->getDuration() : 0.0f;
}

float Spine::getAnimationDuration(skel::TrackEntry* entry) const {
    return entry && entry->getAnimation() ? entry->getAnimation()->getDuration() : 0.0f;
}

std::string Spine::getAnimationName(int trackIndex) const {
    skel::TrackEntry* entry = _skeleton->getCurrent(trackIndex);
    return entry && entry->getAnimation() ? entry->getAnimation()->getName() : std::string();
}

int Spine::getAnimationsCount() const {
    const skel::SkeletonData* data = _skeleton->getSkeletonData();
    return data ? static_cast<int>(data->getAnimations().size()) : 0;
}

// Overwrites the scale instead of negating it: a skeleton scale of 0.5 becomes -1 or 1. The scale
// of this node is not touched.
void Spine::setSkeletonFlipX(bool flip) { getSkeleton()->setScaleX(flip ? -1.0f : 1.0f); }
void Spine::setSkeletonFlipY(bool flip) { getSkeleton()->setScaleY(flip ? -1.0f : 1.0f); }
// Returns the scale itself, so -1 means flipped and 1 means not flipped.
float Spine::getSkeletonFlipX() const { return getSkeleton()->getScaleX(); }

namespace {

// Captures no node: the listener may run after the call that removed it.
void post(const std::weak_ptr<int>& alive, skel::TrackEntry* entry, std::function<void(skel::TrackEntry*)> call) {
    // Keeps the entry's memory valid until the queued call runs, since the runtime may drop the
    // entry before then.
    eng::RefPtr<skel::TrackEntry> held(entry);
    eng::Director::instance()->getScheduler()->performInMainThread([alive, held, call] {
        // The weak pointer expires with the node, whose member is the only strong owner. Disposal
        // is checked separately because a held entry can still have been retired by the runtime. A
        // null entry passes this test and reaches the callback as null.
        if (alive.expired() || (held && held->isDisposed())) return;
        call(held.get());
    });
}

} // namespace

void Spine::setStartListener(EntryCallback callback) {
    // An empty function must not be wrapped: the lambda around it would count as a listener, and
    // calling the empty function later would throw.
    if (!callback) return _skeleton->setStartListener(nullptr);
    _skeleton->setStartListener([alive = lifetime(), callback](skel::TrackEntry* entry) { post(alive, entry, callback); });
}

void Spine::setEndListener(EntryCallback callback) {
    if (!callback) return _skeleton->setEndListener(nullptr);
    _skeleton->setEndListener([alive = lifetime(), callback](skel::TrackEntry* entry) { post(alive, entry, callback); });
}

void Spine::setEventListener(EventCallback callback) {
    if (!callback) return _skeleton->setEventListener(nullptr);
    _skeleton->setEventListener([alive = lifetime(), callback](skel::TrackEntry* entry, skel::Event* event) {
        // Event keys belong to the shared data, which outlives every node.
        post(alive, entry, [callback, event](skel::TrackEntry* e) { callback(e, event); });
    });
}

void Spine::setEventNameListener(EventNameCallback callback) {
    // Goes through the same skeleton setter as setEventListener, so the two replace each other and
    // an empty function here also removes a listener set there.
    if (!callback) return _skeleton->setEventListener(nullptr);
    _skeleton->setEventListener([alive = lifetime(), callback](skel::TrackEntry* entry, skel::Event* event) {
        // Copied while the event is at hand, so the queued call needs no event pointer.
        const std::string name = event ? event->getData().getName() : std::string();
        post(alive, entry, [callback, name](skel::TrackEntry* e) { callback(e, name); });
    });
}

void Spine::setCompleteListener(EntryCallback deferred, EntryCallback immediate) {
    if (!deferred && !immediate) return _skeleton->setCompleteListener(nullptr);
    _skeleton->setCompleteListener([alive = lifetime(), deferred, immediate](skel::TrackEntry* entry) {
        // Runs before the deferred call is queued, so with both set the immediate one comes first.
        if (immediate) immediate(entry);
        if (deferred) post(alive, entry, deferred);
    });
}

void Spine::setTrackCompleteListener(skel::TrackEntry* entry, EntryCallback callback) {
    if (!callback) return _skeleton->setTrackCompleteListener(entry, nullptr);
    _skeleton->setTrackCompleteListener(entry, [alive = lifetime(), callback](skel::TrackEntry* e) { post(alive, e, callback); });
}

} // namespace qk
