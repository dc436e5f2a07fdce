#pragma once

#include <string>

namespace skel {

class Attachment;
class BoundingBoxAttachment;
class ClippingAttachment;
class MeshAttachment;
class RegionAttachment;
class Skin;

// Makes the attachments SkeletonJson reads. Each returns a new attachment the
// reader takes over, or null to fail the load with getError() as the reason.
class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;

    virtual RegionAttachment* newRegionAttachment(const Skin& skin, const std::string& name, const std::string& path) = 0;
    virtual MeshAttachment* newMeshAttachment(const Skin& skin, const std::string& name, const std::string& path) = 0;
    virtual BoundingBoxAttachment* newBoundingBoxAttachment(const Skin& skin, const std::string& name);
    virtual ClippingAttachment* newClippingAttachment(const Skin& skin, const std::string& name);

    const std::string& getError() const { return _error; }

protected:
    std::string _error;
};

} // namespace skel
