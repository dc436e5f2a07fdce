/*
 * A scene is a node sized to the window that holds its own default camera and makes it the
 * visiting camera while its subtree is visited. create() returns it autoreleased, or null if the
 * camera could not be made.
 */
#include "eng/Scene.h"

#include <new>

#include "eng/Camera.h"
#include "eng/Director.h"

namespace eng {

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (!scene) return nullptr;
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    _defaultCamera = Camera::create();
    if (_defaultCamera) _defaultCamera->retain();
}

Scene::~Scene() {
    if (_defaultCamera) _defaultCamera->release();
}

bool Scene::init() {
    setContentSize(Director::instance()->getWinSize());
    // The constructor cannot report a missing camera, so init does, and create() then deletes the
    // scene.
    return _defaultCamera != nullptr;
}

Camera* Scene::getDefaultCamera() const { return _defaultCamera; }

void Scene::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Nested scene visits (a transition's scenes, a capture) restore the outer camera.
    Camera* outer = Camera::getVisitingCamera();
    Camera::setVisitingCameraForEngine(_defaultCamera);
    Node::visit(renderer, parentTransform, parentFlags);
    Camera::setVisitingCameraForEngine(outer);
}

} // namespace eng
