/*
 * Creates autoreleased cameras and answers two lookups: the camera last set as visiting, and the
 * default camera of the running scene, or null without a scene.
 */
#include "eng/Camera.h"

#include <new>

#include "eng/Director.h"
#include "eng/Scene.h"

namespace eng {

namespace {
// Not retained, so the setter must replace it before that camera dies.
Camera* g_visitingCamera = nullptr;
} // namespace

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    if (!camera->init()) {
        delete camera;
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

Camera* Camera::getVisitingCamera() { return g_visitingCamera; }

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::instance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

void Camera::setVisitingCameraForEngine(Camera* camera) { g_visitingCamera = camera; }

} // namespace eng
