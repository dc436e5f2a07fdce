/*
 * Clears the form manager when a scene starts, runs a one-time callback after the entrance
 * transition, and builds scenes from registered factories.
 */
#include "app/scenes/BaseScene.h"

#include "veskCore/component/ui/UIManager.h"

namespace qk {

bool BaseScene::init() {
    if (!eng::Scene::init()) return false;
    UIManager::getInstance()->clear();
    return true;
}

void BaseScene::onEnterTransitionDidFinish() {
    eng::Scene::onEnterTransitionDidFinish();
    if (!_enterFinished) return;
    // Moved out and cleared before the call, so it runs once and may itself set a new callback.
    auto callback = std::move(_enterFinished);
    _enterFinished = nullptr;
    callback();
}

eng::Scene* GameStateManager::getScene(int state) const {
    auto it = _factories.find(state);
    return it == _factories.end() || !it->second ? nullptr : it->second();
}

} // namespace qk
