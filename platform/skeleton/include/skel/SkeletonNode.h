#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"
#include "skel/Color.h"
#include "skel/TrackEntry.h"

namespace eng {
class Renderer;
}

namespace skel {

class Animation;
class AnimationState;
class Atlas;
class Bone;
class Event;
class Skeleton;
class SkeletonData;
class Slot;

using StartListener = std::function<void(TrackEntry*)>;
using InterruptListener = std::function<void(TrackEntry*)>;
using EndListener = std::function<void(TrackEntry*)>;
using DisposeListener = std::function<void(TrackEntry*)>;
using CompleteListener = std::function<void(TrackEntry*)>;
using EventListener = std::function<void(TrackEntry*, Event*)>;

// Shows one skeleton and plays its animations. Its update is scheduled at
// creation, so it runs once the node is running. It draws its slots in draw
// order as SkeletonQuad and Mesh commands.
class SkeletonNode : public eng::Node, public eng::BlendProtocol {
public:
    // Null for null data. With owns the node deletes the data.
    static SkeletonNode* createWithData(SkeletonData* data, bool ownsData = false);
    // Owns the data and the atlas it loads; null when either fails.
    static SkeletonNode* createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                            float scale = 1.0f);

    virtual bool initWithData(SkeletonData* data, bool ownsData);
    virtual bool initWithJsonFile(const std::string& jsonFile, const std::string& atlasFile, float scale);

    Skeleton* getSkeleton() const { return _skeleton.get(); }
    AnimationState* getState() const { return _state.get(); }
    SkeletonData* getSkeletonData() const { return _data; }
    // Null unless the node loaded it.
    Atlas* getAtlas() const { return _atlas.get(); }

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }

    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    void clearTrack(int trackIndex = 0);
    void clearTracks();
    TrackEntry* getCurrent(int trackIndex = 0) const;

    Bone* findBone(const std::string& name) const;
    Slot* findSlot(const std::string& name) const;
    Animation* findAnimation(const std::string& name) const;
    bool setSkin(const std::string& name);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    void updateWorldTransform();

    // Used by slots of the normal blend mode.
    void setBlendFunc(const eng::BlendFunc& blend) override { _blend = blend; }
    const eng::BlendFunc& getBlendFunc() const override { return _blend; }

    // The drawn attachments, else the data's size; in the parent's space.
    eng::Rect getBoundingBox() const override;

    // State update (dt x time scale), apply, world transforms, skeleton update.
    void update(float dt) override;
    void draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags) override;

    // Node-level listeners; an empty function removes one.
    void setStartListener(StartListener listener) { _startListener = std::move(listener); }
    void setInterruptListener(InterruptListener listener) { _interruptListener = std::move(listener); }
    void setEndListener(EndListener listener) { _endListener = std::move(listener); }
    void setDisposeListener(DisposeListener listener) { _disposeListener = std::move(listener); }
    void setCompleteListener(CompleteListener listener) { _completeListener = std::move(listener); }
    void setEventListener(EventListener listener) { _eventListener = std::move(listener); }

    // Per-entry listeners, kept until the entry's dispose; ignored for a disposed entry.
    void setTrackStartListener(TrackEntry* entry, StartListener listener);
    void setTrackInterruptListener(TrackEntry* entry, InterruptListener listener);
    void setTrackEndListener(TrackEntry* entry, EndListener listener);
    void setTrackDisposeListener(TrackEntry* entry, DisposeListener listener);
    void setTrackCompleteListener(TrackEntry* entry, CompleteListener listener);
    void setTrackEventListener(TrackEntry* entry, EventListener listener);

protected:
    SkeletonNode();
    ~SkeletonNode() override;

    // Every state event: the node-level listener of its type, then onEntryEvent.
    virtual void onStateEvent(TrackEntry* entry, EventType type, Event* event);
    // The entry's own listener of that type.
    virtual void onEntryEvent(TrackEntry* entry, EventType type, Event* event);
    // Before a clipping slot's polygon is pushed.
    virtual void onClipStart(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, Slot* slot);
    // After every slot, drawn or skipped, inside any clip.
    virtual void onSlotDrawn(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, Slot* slot);

private:
    struct EntryListeners {
        StartListener start;
        InterruptListener interrupt;
        EndListener end;
        DisposeListener dispose;
        CompleteListener complete;
        EventListener event;
    };

    bool setUp(SkeletonData* data, bool ownsData);
    EntryListeners* listenersFor(TrackEntry* entry);
    void deliver(TrackEntry* entry, EventType type, Event* event);
    eng::BlendFunc blendFor(const Slot& slot) const;
    // Skeleton x slot x attachment x displayed opacity, premultiplied when opacity modifies RGB.
    Color drawColor(const Color& attachmentColor, const Slot& slot) const;

    SkeletonData* _data = nullptr;
    bool _ownsData = false;
    std::unique_ptr<Atlas> _atlas;
    std::unique_ptr<Skeleton> _skeleton;
    std::unique_ptr<AnimationState> _state;
    float _timeScale = 1;
    eng::BlendFunc _blend = eng::BlendFunc::AlphaPremultiplied;

    StartListener _startListener;
    InterruptListener _interruptListener;
    EndListener _endListener;
    DisposeListener _disposeListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
    std::map<TrackEntry*, EntryListeners> _entryListeners;
};

} // namespace skel
