/*
 * Holds a bone's local pose and works out its world transform, a 2 by 2 matrix plus a position. A
 * parent must be updated before its children, since they read its stored result.
 */
#include "skel/Bone.h"

#include <cmath>

#include "skel/BoneData.h"
#include "skel/Skeleton.h"

namespace skel {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
}

Bone::Bone(BoneData& data, Skeleton& skeleton, Bone* parent) : _data(data), _skeleton(skeleton), _parent(parent) {
    setToSetupPose();
}

// The columns (a, c) and (b, d) are the bone's x and y axes in world space, so their lengths are
// the scales.
float Bone::getWorldScaleX() const { return std::sqrt(_a * _a + _c * _c); }
float Bone::getWorldScaleY() const { return std::sqrt(_b * _b + _d * _d); }
float Bone::getWorldRotationX() const { return std::atan2(_c, _a) / kDegRad; }

void Bone::setToSetupPose() {
    _x = _data.getX();
    _y = _data.getY();
    _rotation = _data.getRotation();
    _scaleX = _data.getScaleX();
    _scaleY = _data.getScaleY();
    _shearX = _data.getShearX();
    _shearY = _data.getShearY();
}

// A root bone with rotation 90 and unit scales gets a 0, b -1, c 1 and d 0, so local (1, 0) points
// along world y. The skeleton's scale and position enter only at a root and reach the other bones
// through their parents.
void Bone::updateWorldTransform() {
    const float rx = (_rotation + _shearX) * kDegRad;
    const float ry = (_rotation + 90 + _shearY) * kDegRad;
    const float la = std::cos(rx) * _scaleX, lb = std::cos(ry) * _scaleY;
    const float lc = std::sin(rx) * _scaleX, ld = std::sin(ry) * _scaleY;
    if (!_parent) {
        const float sx = _skeleton.getScaleX(), sy = _skeleton.getScaleY();
        _a = la * sx;
        _b = lb * sx;
        _c = lc * sy;
        _d = ld * sy;
        _worldX = _x * sx + _skeleton.getX();
        _worldY = _y * sy + _skeleton.getY();
        return;
    }
    const float pa = _parent->_a, pb = _parent->_b, pc = _parent->_c, pd = _parent->_d;
    _worldX = pa * _x + pb * _y + _parent->_worldX;
    _worldY = pc * _x + pd * _y + _parent->_worldY;
    _a = pa * la + pb * lc;
    _b = pa * lb + pb * ld;
    _c = pc * la + pd * lc;
    _d = pc * lb + pd * ld;
}

void Bone::localToWorld(float localX, float localY, float& worldX, float& worldY) const {
    worldX = localX * _a + localY * _b + _worldX;
    worldY = localX * _c + localY * _d + _worldY;
}

} // namespace skel
