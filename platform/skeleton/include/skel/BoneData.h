/*
 * Stores a bone's local transform and its place in the bone tree. Index, name and parent have no
 * setters and stay as constructed, while the transform values can be changed at any time and are
 * stored without range checks.
 */
#pragma once

#include <string>

namespace skel {

// Setup pose of one bone. Parents come before their children in SkeletonData.
class BoneData {
public:
    BoneData(int index, const std::string& name, BoneData* parent) : _index(index), _name(name), _parent(parent) {}

    int getIndex() const { return _index; }
    const std::string& getName() const { return _name; }
    BoneData* getParent() const { return _parent; }

    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    // Degrees, counter-clockwise.
    float getRotation() const { return _rotation; }
    void setRotation(float v) { _rotation = v; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float v) { _scaleX = v; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float v) { _scaleY = v; }
    float getShearX() const { return _shearX; }
    void setShearX(float v) { _shearX = v; }
    float getShearY() const { return _shearY; }
    void setShearY(float v) { _shearY = v; }

private:
    int _index;
    std::string _name;
    // Not owned: nothing here deletes it, so the parent must live as long as it is reached through
    // this bone.
    BoneData* _parent;
    // These defaults are the identity transform.
    float _x = 0, _y = 0, _rotation = 0, _scaleX = 1, _scaleY = 1, _shearX = 0, _shearY = 0;
};

} // namespace skel
