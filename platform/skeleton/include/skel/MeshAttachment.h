/*
 * Holds what one textured mesh needs for drawing: triangle indices, a colour, a texture and two
 * sets of UVs. The region UVs are the input and the page UVs are derived from them; setting either
 * the region UVs or the atlas region refreshes the derived set, so the two may arrive in either
 * order.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "eng/Texture2D.h"
#include "skel/Attachment.h"
#include "skel/Color.h"

namespace skel {

struct AtlasRegion;

// Textured triangles over bone-space vertices; uvs are fractions of the region.
class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(const std::string& name) : VertexAttachment(name) {}

    AttachmentType getType() const override { return AttachmentType::Mesh; }

    const std::string& getPath() const { return _path; }
    void setPath(const std::string& path) { _path = path; }
    const Color& getColor() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    float getWidth() const { return _width; }
    void setWidth(float v) { _width = v; }
    float getHeight() const { return _height; }
    void setHeight(float v) { _height = v; }

    const std::vector<float>& getRegionUVs() const { return _regionUVs; }
    void setRegionUVs(std::vector<float> uvs) { _regionUVs = std::move(uvs); updateUVs(); }
    const std::vector<uint16_t>& getTriangles() const { return _triangles; }
    // Indices are 16-bit, so a triangle can refer to vertices 0 to 65535 at most.
    void setTriangles(std::vector<uint16_t> triangles) { _triangles = std::move(triangles); }

    // Texture and page rectangle from an atlas region, then updateUVs().
    void setRegion(const AtlasRegion& region);
    eng::Texture2D* getTexture() const { return _texture.get(); }
    // Swaps the picture only: the page rectangle and the page UVs stay as they were, so they must
    // also suit the new texture.
    void setTexture(eng::Texture2D* texture) { _texture = texture; }
    // Region UVs mapped onto the page.
    const std::vector<float>& getUVs() const { return _uvs; }
    void updateUVs();

private:
    std::string _path;
    Color _color;
    float _width = 0, _height = 0;
    std::vector<float> _regionUVs;
    std::vector<float> _uvs;
    std::vector<uint16_t> _triangles;
    eng::RefPtr<eng::Texture2D> _texture;
    // Until a region is set, the rectangle spans 0 to 1 on both axes, the whole page.
    float _u = 0, _v = 0, _u2 = 1, _v2 = 1;
    bool _rotate = false;
};

} // namespace skel
