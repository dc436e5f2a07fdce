#pragma once

#include "eng/Math.h"
#include "eng/Scene.h"

namespace eng {

class LayerColor;

// A scene that stands between two others for its duration. The director owns
// the switching: it hands the outgoing scene over at the switch, and the
// transition tells it when its time is up. Time counts in the scheduler step
// from the switch frame on. Holds both scenes until it ends.
class TransitionScene : public Scene {
public:
    // Null for a null scene, a transition as the incoming scene, or a
    // duration that is negative or not finite.
    static TransitionScene* create(float duration, Scene* scene);
    virtual bool initWithDuration(float duration, Scene* scene);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    double getElapsed() const { return _elapsed; }
    bool isFinished() const { return _finished; }
    // 0..1 through the duration (1 for a zero duration).
    float getProgress() const;

    void update(float dt) override;
    // Draws the incoming scene; subclasses choose what they show.
    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Director only: takes over the caller's reference to the outgoing scene (may be null).
    void startForEngine(Scene* outScene);
    // Director only: gives the outgoing scene back for its exit; the transition keeps the incoming one.
    Scene* finishForEngine();

protected:
    TransitionScene() = default;
    ~TransitionScene() override;
    void visitScene(Scene* scene, Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0;
    double _elapsed = 0;
    bool _started = false;
    bool _finished = false;
};

// The incoming scene throughout; only the enter-finished notification waits.
class TransitionPlain : public TransitionScene {
public:
    static TransitionPlain* create(float duration, Scene* scene);

protected:
    TransitionPlain() = default;
};

// The outgoing scene under a colour layer rising 0 -> 255 over the first half,
// then the incoming scene under one falling 255 -> 0.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color = Color3B::Black);
    virtual bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The layer's opacity for the current progress.
    uint8_t getFadeOpacity() const;
    LayerColor* getFadeLayer() const { return _layer; }

protected:
    TransitionFade() = default;

private:
    using TransitionScene::initWithDuration;
    LayerColor* _layer = nullptr; // a child
    Color3B _color = Color3B::Black;
};

} // namespace eng
