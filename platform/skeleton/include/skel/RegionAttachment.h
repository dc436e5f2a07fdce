#pragma once

#include <array>
#include <string>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Texture2D.h"
#include "skel/Attachment.h"
#include "skel/Color.h"

namespace skel {

class Bone;
struct AtlasRegion;

// What a region draws: a texture and four corners in bone space with their
// UVs, bottom-left, bottom-right, top-right, top-left. The game rewrites it to
// swap the picture; updateOffset() and setRegion() write it again.
struct RegionRenderData {
    eng::RefPtr<eng::Texture2D> texture;
    std::array<eng::Vec2, 4> positions{};
    std::array<eng::Vec2, 4> uvs{};
};

class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(const std::string& name) : Attachment(name) {}

    AttachmentType getType() const override { return AttachmentType::Region; }

    const std::string& getPath() const { return _path; }
    void setPath(const std::string& path) { _path = path; }
    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    float getRotation() const { return _rotation; }
    void setRotation(float v) { _rotation = v; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float v) { _scaleX = v; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float v) { _scaleY = v; }
    float getWidth() const { return _width; }
    void setWidth(float v) { _width = v; }
    float getHeight() const { return _height; }
    void setHeight(float v) { _height = v; }
    const Color& getColor() const { return _color; }
    void setColor(const Color& c) { _color = c; }

    // The packed region: page UVs (u, v top-left; u2, v2 bottom-right) and
    // whether it is stored turned 90 degrees, its trim offset, packed size and
    // original size in pixels.
    void setUVs(float u, float v, float u2, float v2, bool rotate);
    float getU() const { return _u; }
    float getV() const { return _v; }
    float getU2() const { return _u2; }
    float getV2() const { return _v2; }
    bool isRotated() const { return _rotate; }
    float getRegionOffsetX() const { return _regionOffsetX; }
    void setRegionOffsetX(float v) { _regionOffsetX = v; }
    float getRegionOffsetY() const { return _regionOffsetY; }
    void setRegionOffsetY(float v) { _regionOffsetY = v; }
    float getRegionWidth() const { return _regionWidth; }
    void setRegionWidth(float v) { _regionWidth = v; }
    float getRegionHeight() const { return _regionHeight; }
    void setRegionHeight(float v) { _regionHeight = v; }
    float getRegionOriginalWidth() const { return _regionOriginalWidth; }
    void setRegionOriginalWidth(float v) { _regionOriginalWidth = v; }
    float getRegionOriginalHeight() const { return _regionOriginalHeight; }
    void setRegionOriginalHeight(float v) { _regionOriginalHeight = v; }

    // Takes texture, UVs, offsets and sizes from an atlas region, then updateOffset().
    void setRegion(const AtlasRegion& region);

    // Recomputes the render data corners from position, rotation, scale,
    // size and the region's trim.
    void updateOffset();

    RegionRenderData& getRenderData() { return _render; }
    const RegionRenderData& getRenderData() const { return _render; }

    // Skeleton-space corners through the bone, in render data order.
    std::array<eng::Vec2, 4> computeWorldVertices(const Bone& bone) const;

private:
    std::string _path;
    float _x = 0, _y = 0, _rotation = 0, _scaleX = 1, _scaleY = 1, _width = 0, _height = 0;
    Color _color;
    float _u = 0, _v = 0, _u2 = 1, _v2 = 1;
    bool _rotate = false;
    float _regionOffsetX = 0, _regionOffsetY = 0;
    float _regionWidth = 0, _regionHeight = 0;
    float _regionOriginalWidth = 0, _regionOriginalHeight = 0;
    RegionRenderData _render;
};

} // namespace skel
