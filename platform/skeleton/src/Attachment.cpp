/*
 * Names the attachment types and turns an attachment's vertices into world positions through the
 * slot's bone.
 */
#include "skel/Attachment.h"

#include "skel/Bone.h"
#include "skel/Slot.h"

namespace skel {

const char* attachmentTypeName(AttachmentType type) {
    switch (type) {
    case AttachmentType::Region: return "region";
    case AttachmentType::Mesh: return "mesh";
    case AttachmentType::Clipping: return "clipping";
    case AttachmentType::BoundingBox: return "boundingbox";
    }
    return "region";
}

void VertexAttachment::computeWorldVertices(const Slot& slot, std::vector<float>& out) const {
    const std::vector<float>& deform = slot.getDeform();
    // The slot's deform replaces the attachment's own vertices only when the sizes match; an empty
    // or differently sized one is ignored. Values are x, y pairs.
    const std::vector<float>& local = deform.size() == _vertices.size() ? deform : _vertices;
    out.resize(local.size());
    const Bone& bone = slot.getBone();
    for (std::size_t i = 0; i + 1 < local.size(); i += 2) {
        bone.localToWorld(local[i], local[i + 1], out[i], out[i + 1]);
    }
}

} // namespace skel
