#pragma once

#include <string>
#include <vector>

#include "skel/Color.h"

namespace skel {

class Attachment;
class Bone;
class SkeletonData;
class Skin;
class Slot;

// A posed instance of skeleton data. The data (and any skin it wears) must
// outlive it.
class Skeleton {
public:
    explicit Skeleton(SkeletonData* data);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData* getData() const { return _data; }

    const std::vector<Bone*>& getBones() const { return _bones; }
    Bone* getRootBone() const { return _bones.empty() ? nullptr : _bones.front(); }
    const std::vector<Slot*>& getSlots() const { return _slots; }
    // Back to front; animations and the game may reorder it.
    std::vector<Slot*>& getDrawOrder() { return _drawOrder; }
    const std::vector<Slot*>& getDrawOrder() const { return _drawOrder; }

    Bone* findBone(const std::string& name) const;
    Slot* findSlot(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;

    Skin* getSkin() const { return _skin; }
    // False (skin unchanged) when the data has no such skin; "" takes the skin off.
    bool setSkin(const std::string& name);
    // Every slot resolves the name of its attachment again: this skin, then
    // the default skin, else nothing. Null takes the skin off.
    void setSkin(Skin* skin);
    // From the skin, then the default skin; null when neither has it.
    Attachment* getAttachment(int slotIndex, const std::string& name) const;
    Attachment* getAttachment(const std::string& slotName, const std::string& name) const;
    // An empty name clears the slot. False (slot unchanged) for an unknown
    // slot or an attachment neither skin has.
    bool setAttachment(const std::string& slotName, const std::string& name);

    void setToSetupPose();
    void setBonesToSetupPose();
    // Colours, attachments and the setup draw order.
    void setSlotsToSetupPose();
    void updateWorldTransform();

    const Color& getColor() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    void setPosition(float x, float y) { _x = x; _y = y; }
    // -1 flips.
    float getScaleX() const { return _scaleX; }
    void setScaleX(float v) { _scaleX = v; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float v) { _scaleY = v; }

    float getTime() const { return _time; }
    void setTime(float t) { _time = t; }
    void update(float dt) { _time += dt; }

private:
    SkeletonData* _data;
    std::vector<Bone*> _bones;
    std::vector<Slot*> _slots;
    std::vector<Slot*> _drawOrder;
    Skin* _skin = nullptr;
    Color _color;
    float _x = 0, _y = 0, _scaleX = 1, _scaleY = 1;
    float _time = 0;
};

} // namespace skel
