#pragma once

#include "eng/Node.h"

namespace eng {

// Bits matched against Node::getCameraMask().
enum class CameraFlag : unsigned short {
    Default = 1,
    User1 = 1 << 1,
    User2 = 1 << 2,
    User3 = 1 << 3,
    User4 = 1 << 4,
    User5 = 1 << 5,
    User6 = 1 << 6,
    User7 = 1 << 7,
    User8 = 1 << 8,
};

// A 2D camera: it only selects which nodes draw. A scene owns its default
// camera; it is not one of the scene's children.
class Camera : public Node {
public:
    static Camera* create();

    CameraFlag getCameraFlag() const { return _flag; }
    void setCameraFlag(CameraFlag flag) { _flag = flag; }
    unsigned short getCameraFlagBits() const { return static_cast<unsigned short>(_flag); }

    // The camera of the scene being visited; null outside a scene visit.
    static Camera* getVisitingCamera();
    // The running scene's default camera, or null.
    static Camera* getDefaultCamera();

    // Scenes set and restore this around their visit.
    static void setVisitingCameraForEngine(Camera* camera);

protected:
    Camera() = default;

private:
    CameraFlag _flag = CameraFlag::Default;
};

} // namespace eng
