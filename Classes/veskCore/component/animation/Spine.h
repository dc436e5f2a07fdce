#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Node.h"
#include "veskCore/component/AnimationID.h"
#include "veskCore/component/animation/SkeletonAnimation.h"

namespace qk {

// A node holding one skeleton animation node for its whole life. Its
// listeners never run inside the runtime's update: each call is posted to
// the main-thread queue, holding its entry, and skipped when this node is
// gone by then or the entry has been disposed.
class Spine : public eng::Node {
public:
    using EntryCallback = std::function<void(skel::TrackEntry*)>;
    using EventCallback = std::function<void(skel::TrackEntry*, skel::Event*)>;
    using EventNameCallback = std::function<void(skel::TrackEntry*, const std::string&)>;

    static Spine* create(const std::string& fileName);
    // Plays the id's action on track 0.
    static Spine* create(const AnimationID& id);

    Spine* clone() const;
    SkeletonAnimation* getSkeletonAnimation() const { return _skeleton; }

    // Loops unless the id's play state is 1.
    skel::TrackEntry* setAnimation(int trackIndex, const AnimationID& id);
    skel::TrackEntry* setAnimation(int trackIndex, const AnimationID& id, bool loop);
    skel::TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    skel::TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    void clearTrack(int trackIndex = 0);
    skel::TrackEntry* reverseAnimation(int trackIndex) { return _skeleton->reverseAnimation(trackIndex); }
    skel::TrackEntry* nextAnimation(int trackIndex) { return _skeleton->nextAnimation(trackIndex); }
    void setTimeScale(float scale) { _skeleton->setTimeScale(scale); }
    float getTimeScale() const { return _skeleton->getTimeScale(); }
    float getTime() const { return _skeleton->getTime(); }
    void setTime(float seconds) { _skeleton->setTime(seconds); }
    bool setSkin(const std::string& name) { return _skeleton->setSkin(name); }
    skel::AnimationState* getState() const { return _skeleton->getState(); }
    skel::Skeleton* getSkeleton() const { return _skeleton->getSkeleton(); }
    skel::Animation* findAnimation(const std::string& name) const { return _skeleton->findAnimation(name); }
    skel::Bone* findBone(const std::string& name) const { return _skeleton->findBone(name); }
    skel::Slot* findSlot(const std::string& name) const { return _skeleton->findSlot(name); }
    skel::Skin* findSkin(const std::string& name) const { return _skeleton->findSkin(name); }
    skel::EventData* findEventData(const std::string& name) const { return _skeleton->findEventData(name); }
    skel::Event* findEvent(skel::TrackEntry* entry, const std::string& name) const {
        return _skeleton->findEvent(entry, name);
    }
    skel::Event* findSoundEvent(skel::TrackEntry* entry) const { return _skeleton->findSoundEvent(entry); }
    eng::Node* getSlotNode(const std::string& slot) { return _skeleton->getSlotNode(slot); }
    ClippingNode* getClipNode(const std::string& slot) { return _skeleton->getClipNode(slot); }
    eng::Node* findSlotNode(const std::string& slot) const { return _skeleton->findSlotNode(slot); }
    eng::Vec2 getSlotPosition(const std::string& slot) const { return _skeleton->getSlotPosition(slot); }
    eng::Vec2 getBonePosition(const std::string& bone) const { return _skeleton->getBonePosition(bone); }
    void setAliasTexParameters() { _skeleton->setAliasTexParameters(); }

    // The current entry of the track stops looping.
    void breakTrack(int trackIndex);
    void pauseAnimation();
    void resumeAnimation();
    // The time of the entry's first key of that event; 0 when it has none.
    float getEventTime(skel::TrackEntry* entry, const std::string& name) const;
    float getAnimationDuration(const std::string& name) const;
    float getAnimationDuration(skel::TrackEntry* entry) const;
    std::string getAnimationName(int trackIndex) const;
    int getAnimationsCount() const;
    void setSkeletonFlipX(bool flip);
    void setSkeletonFlipY(bool flip);
    float getSkeletonFlipX() const;

    bool addSlotChild(const std::string& slot, eng::Node* node) { return _skeleton->addSlotChild(slot, node); }
    eng::Node* getSlotChild(const std::string& slot) const { return _skeleton->getSlotChild(slot); }
    void removeSlotChild(const std::string& slot, bool cleanup) { _skeleton->removeSlotChild(slot, cleanup); }
    eng::RefPtr<eng::Node> shiftSlotChild(const std::string& slot, bool cleanup) {
        return _skeleton->shiftSlotChild(slot, cleanup);
    }
    std::vector<eng::Node*> getSlotChildren(const std::string& slot) const { return _skeleton->getSlotChildren(slot); }
    void removeSlotAllChildren(const std::string& slot, bool cleanup) {
        _skeleton->removeSlotAllChildren(slot, cleanup);
    }

    // An empty function removes the listener.
    void setStartListener(EntryCallback callback);
    void setEndListener(EntryCallback callback);
    void setEventListener(EventCallback callback);
    // Passes the event definition's name.
    void setEventNameListener(EventNameCallback callback);
    // The immediate callback runs inside the runtime's completion; the deferred one at the next queue turn.
    void setCompleteListener(EntryCallback deferred, EntryCallback immediate = nullptr);
    void setTrackCompleteListener(skel::TrackEntry* entry, EntryCallback callback);

protected:
    Spine() = default;
    bool initWithSkeleton(SkeletonAnimation* skeleton);

private:
    std::weak_ptr<int> lifetime() const { return _lifetime; }

    SkeletonAnimation* _skeleton = nullptr; // a child
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

} // namespace qk
