#pragma once

#include <string>
#include <vector>

namespace skel {

class Slot;

enum class AttachmentType { Region, Mesh, Clipping, BoundingBox };

const char* attachmentTypeName(AttachmentType type);

// Something a slot can show. Attachments belong to their SkeletonData; skins
// and slots only point at them.
class Attachment {
public:
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const std::string& getName() const { return _name; }
    virtual AttachmentType getType() const = 0;

protected:
    explicit Attachment(const std::string& name) : _name(name) {}

private:
    std::string _name;
};

// An attachment made of bone-space vertices (x, y pairs).
class VertexAttachment : public Attachment {
public:
    const std::vector<float>& getVertices() const { return _vertices; }
    void setVertices(std::vector<float> vertices) { _vertices = std::move(vertices); }
    int getVertexCount() const { return static_cast<int>(_vertices.size() / 2); }

    // Skeleton-space positions through the slot's bone, using the slot's
    // deform when it holds one of the right length.
    void computeWorldVertices(const Slot& slot, std::vector<float>& out) const;

protected:
    using Attachment::Attachment;

private:
    std::vector<float> _vertices;
};

} // namespace skel
