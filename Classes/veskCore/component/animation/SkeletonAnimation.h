#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eng/ClippingNode.h"
#include "skel/SkeletonNode.h"

namespace skel {
class EventData;
class RotateTimeline;
class Skin;
class Timeline;
} // namespace skel

namespace qk {

class SpineAnimationData;

// The core library's clipping node: clips only while it has a stencil and
// its clipping is switched on.
class ClippingNode : public eng::ClippingNode {
public:
    static ClippingNode* create();
    static ClippingNode* create(eng::Node* stencil);

    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingNode() = default;

private:
    bool _clippingEnabled = true;
};

// The skeleton node every skeleton of the game is: the runtime's node with
// slot nodes drawn at their slot's place in the draw order, sound events,
// time reading and skipping, run-time rotate timelines and picture swaps.
class SkeletonAnimation : public skel::SkeletonNode {
public:
    using RotateKeys = std::vector<std::pair<float, float>>; // (seconds, degrees)

    // Through the skeleton data cache; null when there is no data of that name.
    static SkeletonAnimation* createWithFile(const std::string& name);
    // Null for empty data; the data stays shared and is never owned.
    static SkeletonAnimation* createWithData(const std::shared_ptr<SpineAnimationData>& data);
    static SkeletonAnimation* createWithData(skel::SkeletonData* data, bool ownsData);
    static SkeletonAnimation* createWithJsonFile(const std::string& json, const std::string& atlas, float scale = 1);

    // Null when this node owns its data; otherwise a node on the same data at this node's time.
    SkeletonAnimation* clone() const;
    const std::shared_ptr<SpineAnimationData>& getSharedData() const { return _shared; }

    // The skeleton's time over the time scale; the plain time while frozen (scale 0).
    virtual float getTime() const;
    // Advances state and skeleton by seconds.
    virtual void setTime(float seconds);

    virtual skel::Skin* findSkin(const std::string& name) const;
    virtual skel::EventData* findEventData(const std::string& name) const;
    // The first key of that event in the entry's animation.
    virtual skel::Event* findEvent(skel::TrackEntry* entry, const std::string& name) const;
    using skel::SkeletonNode::findSlot;
    virtual skel::Slot* findSlot(int index) const;
    virtual skel::EventData* findSoundEventData() const;
    virtual skel::EventData* findSoundEventData(const std::string& name) const;
    virtual skel::Event* findSoundEvent(skel::TrackEntry* entry) const;
    virtual skel::Event* findSoundEvent(skel::TrackEntry* entry, const std::string& name) const;

    // Of the slot's (bone's) world position in this node's space; zero when absent.
    eng::Vec2 getSlotPosition(const std::string& slotName) const;
    eng::Vec2 getBonePosition(const std::string& boneName) const;
    void setAliasTexParameters();

    ClippingNode* findClipNode(int index) const;
    ClippingNode* getClipNode(int index);
    ClippingNode* getClipNode(const std::string& slotName);
    virtual eng::Node* findSlotNode(int index) const;
    eng::Node* findSlotNode(const std::string& slotName) const;
    eng::Node* findSlotNode(skel::Slot* slot) const;
    virtual eng::Node* getSlotNode(int index);
    eng::Node* getSlotNode(const std::string& slotName);
    eng::Node* getSlotNode(skel::Slot* slot);
    // Empties the slot's clip node, which stays.
    virtual bool removeSlotNode(int index);
    bool removeSlotNode(const std::string& slotName);
    bool removeSlotNode(skel::Slot* slot);

    // The nodes under a slot's slot node (slot by name).
    bool addSlotChild(const std::string& slotName, eng::Node* node);
    eng::Node* getSlotChild(const std::string& slotName) const;
    void removeSlotChild(const std::string& slotName, bool cleanup);
    // The first child, taken out and held for the caller.
    eng::RefPtr<eng::Node> shiftSlotChild(const std::string& slotName, bool cleanup);
    std::vector<eng::Node*> getSlotChildren(const std::string& slotName) const;
    void removeSlotAllChildren(const std::string& slotName, bool cleanup);

    // Turns the track's current entry round, from its end or its start.
    virtual skel::TrackEntry* reverseAnimation(int trackIndex);
    // Ends the current entry so the queued one starts at the next update; null without one.
    virtual skel::TrackEntry* nextAnimation(int trackIndex);
    // Replaces the rotate keys of the slot's bone in the entry's animation;
    // null for a missing slot or no keys.
    virtual skel::Timeline* addRotateTimeline(skel::TrackEntry* entry, const std::string& slotName,
                                              const RotateKeys& keys);
    virtual bool setAttachmentImage(const std::string& slotName, const std::string& image);
    // An empty image restores the atlas picture.
    virtual bool setAttachmentImage(const std::string& slotName, const std::string& attachmentName,
                                    const std::string& image);
    // Developer check: tracks must touch slot ranges that do not overlap, in track order.
    virtual void checkTrackIndex(int trackIndex, const std::string& name);
    virtual void drowSlotNode(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, skel::Slot* slot);

    void setGlobalZOrder(float z) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    const std::map<std::string, int>& getPlayingSoundsForTests() const { return _playingSounds; }

protected:
    SkeletonAnimation() = default;
    ~SkeletonAnimation() override;

    void onClipStart(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, skel::Slot* slot) override;
    void onSlotDrawn(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, skel::Slot* slot) override;
    void onStateEvent(skel::TrackEntry* entry, skel::EventType type, skel::Event* event) override;

private:
    void clipStart(skel::Slot* slot);
    void clipEnd(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, skel::Slot* slot);
    int slotIndex(const std::string& slotName) const;
    void addTimeline(skel::TrackEntry* entry, skel::Timeline* timeline, float duration);
    void removeTimeline(skel::TrackEntry* entry, skel::Timeline* timeline);

    std::shared_ptr<SpineAnimationData> _shared;
    bool _ownsSkeletonData = false;
    std::vector<ClippingNode*> _clipNodes;
    std::map<std::string, int> _playingSounds;
};

} // namespace qk
