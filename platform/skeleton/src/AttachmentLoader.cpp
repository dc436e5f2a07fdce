/*
 * Default creation of bounding box and clipping attachments, which need only a name and ignore the
 * skin; the result is null when allocation fails.
 */
#include "skel/AttachmentLoader.h"

#include <new>

#include "skel/BoundingBoxAttachment.h"
#include "skel/ClippingAttachment.h"

namespace skel {

BoundingBoxAttachment* AttachmentLoader::newBoundingBoxAttachment(const Skin& skin, const std::string& name) {
    (void)skin;
    return new (std::nothrow) BoundingBoxAttachment(name);
}

ClippingAttachment* AttachmentLoader::newClippingAttachment(const Skin& skin, const std::string& name) {
    (void)skin;
    return new (std::nothrow) ClippingAttachment(name);
}

} // namespace skel
