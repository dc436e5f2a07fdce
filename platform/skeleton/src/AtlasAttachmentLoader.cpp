/*
 * Creates region and mesh attachments whose picture area comes from an atlas. The path picks the
 * atlas region, while the name only labels the attachment and the error message. A missing region
 * stores that message and returns null.
 */
#include "skel/AtlasAttachmentLoader.h"

#include <new>

#include "skel/Atlas.h"
#include "skel/MeshAttachment.h"
#include "skel/RegionAttachment.h"

namespace skel {

// Without an atlas every lookup fails, so callers take the same path as for an unknown region.
AtlasRegion* AtlasAttachmentLoader::findRegion(const std::string& name) const {
    return _atlas ? _atlas->findRegion(name) : nullptr;
}

RegionAttachment* AtlasAttachmentLoader::newRegionAttachment(const Skin& skin, const std::string& name,
                                                             const std::string& path) {
    (void)skin;
    AtlasRegion* region = findRegion(path);
    if (!region) {
        _error = "region not found in atlas: " + path + " (attachment " + name + ")";
        return nullptr;
    }
    RegionAttachment* attachment = new (std::nothrow) RegionAttachment(name);
    if (!attachment) return nullptr;
    attachment->setPath(path);
    // The region is set before the attachment is handed out, so a non-null result already has its
    // picture area.
    attachment->setRegion(*region);
    return attachment;
}

MeshAttachment* AtlasAttachmentLoader::newMeshAttachment(const Skin& skin, const std::string& name,
                                                         const std::string& path) {
    (void)skin;
    AtlasRegion* region = findRegion(path);
    if (!region) {
        _error = "region not found in atlas: " + path + " (mesh " + name + ")";
        return nullptr;
    }
    MeshAttachment* attachment = new (std::nothrow) MeshAttachment(name);
    if (!attachment) return nullptr;
    attachment->setPath(path);
    attachment->setRegion(*region);
    return attachment;
}

} // namespace skel
