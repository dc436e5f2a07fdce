#pragma once

#include <string>

#include "skel/Attachment.h"

namespace skel {

class SlotData;

// A polygon that clips the slots drawn from its own up to its end slot.
class ClippingAttachment : public VertexAttachment {
public:
    explicit ClippingAttachment(const std::string& name) : VertexAttachment(name) {}

    AttachmentType getType() const override { return AttachmentType::Clipping; }

    // Null: clipping lasts to the last slot.
    SlotData* getEndSlot() const { return _endSlot; }
    void setEndSlot(SlotData* slot) { _endSlot = slot; }

private:
    SlotData* _endSlot = nullptr;
};

} // namespace skel
