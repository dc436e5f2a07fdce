#pragma once

#include <string>

#include "skel/Attachment.h"

namespace skel {

// A polygon for hit tests; never drawn.
class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(const std::string& name) : VertexAttachment(name) {}

    AttachmentType getType() const override { return AttachmentType::BoundingBox; }
};

} // namespace skel
