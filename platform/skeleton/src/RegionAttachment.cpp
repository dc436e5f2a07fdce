/*
 * Computes the four corners of a textured quad and their texture coordinates. setRegion stores the
 * atlas region's numbers, sets the UVs and calls updateOffset, which turns size, trim, scale,
 * rotation and position into corners. computeWorldVertices then just passes the stored corners
 * through the bone, so it shows whatever updateOffset last worked out.
 */
#include "skel/RegionAttachment.h"

#include <cmath>

#include "skel/Atlas.h"
#include "skel/Bone.h"

namespace skel {

void RegionAttachment::setUVs(float u, float v, float u2, float v2, bool rotate) {
    _u = u;
    _v = v;
    _u2 = u2;
    _v2 = v2;
    _rotate = rotate;
    auto& uv = _render.uvs;
    if (rotate) {
        // Packed turned clockwise: the picture's left edge lies along the page's top.
        uv[0] = eng::Vec2(u, v);
        uv[1] = eng::Vec2(u, v2);
        uv[2] = eng::Vec2(u2, v2);
        uv[3] = eng::Vec2(u2, v);
    } else {
        uv[0] = eng::Vec2(u, v2);
        uv[1] = eng::Vec2(u2, v2);
        uv[2] = eng::Vec2(u2, v);
        uv[3] = eng::Vec2(u, v);
    }
}

void RegionAttachment::setRegion(const AtlasRegion& region) {
    // A region without a page leaves the quad with no texture, but the UVs and corners are still
    // computed.
    _render.texture = region.page ? region.page->texture.get() : nullptr;
    setUVs(region.u, region.v, region.u2, region.v2, region.rotate);
    _regionOffsetX = region.offsetX;
    _regionOffsetY = region.offsetY;
    _regionWidth = static_cast<float>(region.width);
    _regionHeight = static_cast<float>(region.height);
    _regionOriginalWidth = static_cast<float>(region.originalWidth);
    _regionOriginalHeight = static_cast<float>(region.originalHeight);
    updateOffset();
}

void RegionAttachment::updateOffset() {
    // Without a packed region the picture fills the attachment untrimmed.
    const bool trimmed = _regionOriginalWidth > 0 && _regionOriginalHeight > 0;
    const float originalW = trimmed ? _regionOriginalWidth : _width;
    const float originalH = trimmed ? _regionOriginalHeight : _height;
    const float packedW = trimmed ? _regionWidth : _width;
    const float packedH = trimmed ? _regionHeight : _height;
    const float offX = trimmed ? _regionOffsetX : 0.0f;
    const float offY = trimmed ? _regionOffsetY : 0.0f;
    // Converts original picture pixels to attachment units: width 50 for a 100 pixel original at
    // scale 1 gives 0.5. A zero size gives 0 and avoids dividing by zero.
    const float regionScaleX = originalW != 0 ? _width / originalW * _scaleX : 0.0f;
    const float regionScaleY = originalH != 0 ? _height / originalH * _scaleY : 0.0f;
    // The untrimmed picture is centered on the origin and the packed part is moved in by its trim
    // offset. Width 50, offset 10 and factor 0.5 give -25 + 5 = -20; 60 packed pixels then end at
    // 10.
    const float localX = -_width / 2 * _scaleX + offX * regionScaleX;
    const float localY = -_height / 2 * _scaleY + offY * regionScaleY;
    const float localX2 = localX + packedW * regionScaleX;
    const float localY2 = localY + packedH * regionScaleY;
    const float radians = _rotation * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    // Rotates around the origin first and adds the position afterwards, so the rotation doesn't
    // swing the position.
    auto place = [&](float lx, float ly) { return eng::Vec2(lx * c - ly * s + _x, lx * s + ly * c + _y); };
    auto& p = _render.positions;
    // The corner order must match the UV order in setUVs, or the picture would appear turned or
    // mirrored.
    p[0] = place(localX, localY);
    p[1] = place(localX2, localY);
    p[2] = place(localX2, localY2);
    p[3] = place(localX, localY2);
}

std::array<eng::Vec2, 4> RegionAttachment::computeWorldVertices(const Bone& bone) const {
    std::array<eng::Vec2, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        bone.localToWorld(_render.positions[i].x, _render.positions[i].y, out[i].x, out[i].y);
    }
    return out;
}

} // namespace skel
