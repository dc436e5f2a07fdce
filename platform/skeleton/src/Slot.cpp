/*
 * Holds the live state of one slot: colors, current attachment and its deformed vertices.
 * Attachment changes all pass through setAttachmentByName, which keeps the name even when nothing
 * was resolved for it.
 */
#include "skel/Slot.h"

#include "skel/Attachment.h"
#include "skel/Bone.h"
#include "skel/Skeleton.h"
#include "skel/SlotData.h"

namespace skel {

Slot::Slot(SlotData& data, Bone& bone) : _data(data), _bone(bone) {
    _color = data.getColor();
    _dark = data.getDarkColor();
}

Skeleton& Slot::getSkeleton() const { return _bone.getSkeleton(); }

bool Slot::hasDarkColor() const { return _data.hasDarkColor(); }

void Slot::setAttachment(Attachment* attachment) {
    setAttachmentByName(attachment ? attachment->getName() : std::string(), attachment);
}

void Slot::setAttachmentByName(const std::string& name, Attachment* resolved) {
    _attachmentName = name;
    // Deformed vertices belong to one attachment, so they survive setting it again and are dropped
    // on a change.
    if (resolved == _attachment) return;
    _attachment = resolved;
    _deform.clear();
}

void Slot::setToSetupPose() {
    _color = _data.getColor();
    _dark = _data.getDarkColor();
    const std::string& name = _data.getAttachmentName();
    setAttachmentByName(name, name.empty() ? nullptr : getSkeleton().getAttachment(_data.getIndex(), name));
}

} // namespace skel
