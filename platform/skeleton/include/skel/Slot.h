#pragma once

#include <string>
#include <vector>

#include "skel/Color.h"

namespace skel {

class Attachment;
class Bone;
class Skeleton;
class SlotData;

// A slot of a skeleton instance. It remembers the name of the attachment it
// was asked to show, so a new skin can resolve that name again.
class Slot {
public:
    Slot(SlotData& data, Bone& bone);

    SlotData& getData() const { return _data; }
    Bone& getBone() const { return _bone; }
    Skeleton& getSkeleton() const;

    Color& getColor() { return _color; }
    const Color& getColor() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    Color& getDarkColor() { return _dark; }
    const Color& getDarkColor() const { return _dark; }
    void setDarkColor(const Color& c) { _dark = c; }
    bool hasDarkColor() const;

    // Null for none.
    Attachment* getAttachment() const { return _attachment; }
    // A different attachment clears the deform. The remembered name becomes its name.
    void setAttachment(Attachment* attachment);
    const std::string& getAttachmentName() const { return _attachmentName; }
    // Keeps name even when it resolved to nothing.
    void setAttachmentByName(const std::string& name, Attachment* resolved);

    // Deformed bone-space vertices of the current vertex attachment; empty
    // means the attachment's own.
    std::vector<float>& getDeform() { return _deform; }
    const std::vector<float>& getDeform() const { return _deform; }

    void setToSetupPose();

private:
    SlotData& _data;
    Bone& _bone;
    Color _color;
    Color _dark{0, 0, 0, 1};
    Attachment* _attachment = nullptr;
    std::string _attachmentName;
    std::vector<float> _deform;
};

} // namespace skel
