#pragma once

#include <memory>
#include <string>
#include <vector>

namespace skel {

class Animation;
class Attachment;
class BoneData;
class EventData;
class Skin;
class SlotData;

// Everything read from one skeleton file. It owns its bones, slots, skins,
// events, animations and every attachment its skins point at.
class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    float getWidth() const { return _width; }
    void setWidth(float v) { _width = v; }
    float getHeight() const { return _height; }
    void setHeight(float v) { _height = v; }

    const std::vector<BoneData*>& getBones() const { return _bones; }
    const std::vector<SlotData*>& getSlots() const { return _slots; }
    const std::vector<Skin*>& getSkins() const { return _skins; }
    // The skin named "default", or null.
    Skin* getDefaultSkin() const { return _defaultSkin; }
    // In definition order.
    const std::vector<EventData*>& getEvents() const { return _events; }
    const std::vector<Animation*>& getAnimations() const { return _animations; }

    BoneData* findBone(const std::string& name) const;
    int findBoneIndex(const std::string& name) const;
    SlotData* findSlot(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    Skin* findSkin(const std::string& name) const;
    EventData* findEvent(const std::string& name) const;
    Animation* findAnimation(const std::string& name) const;

    // Names of the constraints that constraint timelines refer to, per kind;
    // a timeline's constraint index points into these.
    const std::vector<std::string>& getIkConstraintNames() const { return _ikNames; }
    const std::vector<std::string>& getTransformConstraintNames() const { return _transformNames; }
    const std::vector<std::string>& getPathConstraintNames() const { return _pathNames; }

    // Building (the reader and tests). Each takes the object over.
    BoneData* addBone(const std::string& name, BoneData* parent);
    SlotData* addSlot(const std::string& name, BoneData* bone);
    Skin* addSkin(const std::string& name);
    EventData* addEvent(const std::string& name);
    void addAnimation(Animation* animation);
    // Keeps the attachment alive as long as the data.
    Attachment* adoptAttachment(Attachment* attachment);
    std::size_t getAttachmentCount() const { return _attachments.size(); }
    // The index of name in the list for kind ("ik", "transform" or "path"), added when new.
    int constraintIndex(const std::string& kind, const std::string& name);

private:
    float _width = 0, _height = 0;
    std::vector<BoneData*> _bones;
    std::vector<SlotData*> _slots;
    std::vector<Skin*> _skins;
    Skin* _defaultSkin = nullptr;
    std::vector<EventData*> _events;
    std::vector<Animation*> _animations;
    std::vector<std::unique_ptr<Attachment>> _attachments;
    std::vector<std::string> _ikNames, _transformNames, _pathNames;
};

} // namespace skel
