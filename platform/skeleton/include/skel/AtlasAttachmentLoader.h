#pragma once

#include <string>

#include "skel/AttachmentLoader.h"

namespace skel {

class Atlas;
struct AtlasRegion;

// Region and mesh attachments backed by the atlas region named by their
// path; a missing region fails the load. The atlas must outlive the data.
class AtlasAttachmentLoader : public AttachmentLoader {
public:
    explicit AtlasAttachmentLoader(const Atlas* atlas) : _atlas(atlas) {}

    RegionAttachment* newRegionAttachment(const Skin& skin, const std::string& name, const std::string& path) override;
    MeshAttachment* newMeshAttachment(const Skin& skin, const std::string& name, const std::string& path) override;

    AtlasRegion* findRegion(const std::string& name) const;

private:
    const Atlas* _atlas;
};

} // namespace skel
