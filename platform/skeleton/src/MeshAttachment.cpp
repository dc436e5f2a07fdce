/*
 * Maps a mesh's region-relative UVs into the rectangle its region takes up on the atlas page;
 * setRegion stores the rectangle and updateUVs recomputes.
 */
#include "skel/MeshAttachment.h"

#include "skel/Atlas.h"

namespace skel {

void MeshAttachment::setRegion(const AtlasRegion& region) {
    _texture = region.page ? region.page->texture.get() : nullptr;
    _u = region.u;
    _v = region.v;
    _u2 = region.u2;
    _v2 = region.v2;
    _rotate = region.rotate;
    updateUVs();
}

void MeshAttachment::updateUVs() {
    _uvs.resize(_regionUVs.size());
    const float w = _u2 - _u, h = _v2 - _v;
    for (std::size_t i = 0; i + 1 < _regionUVs.size(); i += 2) {
        // With _u 0.5 and _u2 0.7, a turned point whose second value is 0.25 gets 0.5 + 0.75 * 0.2
        // = 0.65.
        if (_rotate) {
            // Packed turned clockwise, as regions are.
            _uvs[i] = _u + (1 - _regionUVs[i + 1]) * w;
            _uvs[i + 1] = _v + _regionUVs[i] * h;
        } else {
            _uvs[i] = _u + _regionUVs[i] * w;
            _uvs[i + 1] = _v + _regionUVs[i + 1] * h;
        }
    }
}

} // namespace skel
