#pragma once

#include <functional>
#include <map>

#include "eng/Scene.h"
#include "veskCore/component/SingletonT.h"
#include "veskCore/component/ui/CreateT.h"

namespace qk {

// The base of every scene: a fresh form manager and camera at init. The
// enter-transition-finished callback, when set, runs once the entrance
// transition has ended.
class BaseScene : public eng::Scene {
public:
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void setEnterTransitionFinished(std::function<void()> callback) { _enterFinished = std::move(callback); }

protected:
    BaseScene() = default;

private:
    std::function<void()> _enterFinished;
};

// Game state -> scene factory.
class GameStateManager : public SingletonT<GameStateManager> {
public:
    using Factory = std::function<eng::Scene*()>;
    void regiterGameState(int state, Factory factory) { _factories[state] = std::move(factory); }
    // A new scene of the state; null when the state has no factory.
    eng::Scene* getScene(int state) const;
    void clear() { _factories.clear(); }

private:
    friend class SingletonT<GameStateManager>;
    GameStateManager() = default;
    std::map<int, Factory> _factories;
};

} // namespace qk
