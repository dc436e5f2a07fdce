#pragma once

#include <cstdint>

#include "eng/Math.h"
#include "eng/Ref.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class RenderView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
class TransitionScene;

// Runs the frame loop. One frame, runFrame(dt), in this order: nothing when
// drawing is stopped; the pending scene switch; the main-thread queue; the
// scheduler; the actions; the draw; the release pool and the frame count.
class Director {
public:
    static Director* instance();

    void setRenderView(RenderView* view);
    RenderView* getRenderView() const { return _renderView; }
    // The design size after the fit (the frame size before a view exists).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    void setFrameInterval(double seconds);
    double getFrameInterval() const { return _frameInterval; }
    // The dt of the frame being run.
    float getDeltaTime() const { return _deltaTime; }
    uint64_t getFrameCount() const { return _frameCount; }

    // Requests only: the next frame applies the last one made. A transition
    // is the running scene while it lasts.
    void runFirstScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // A transition whose time is up: the outgoing scene exits and the
    // incoming one becomes the running scene. Ignored for anything else.
    void finishTransitionForEngine(TransitionScene* transition);

    void stopDrawing() { _drawing = false; }
    void startDrawing() { _drawing = true; }
    bool isDrawing() const { return _drawing; }
    void endApplication() { _ended = true; }
    bool isEnded() const { return _ended; }

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;
    Renderer* getRenderer() const;
    // Made on first use; emptied by eng::resetForTests.
    TextureCache* getTextureCache() const;

    void runFrame(float dt);
    void runFrame() { runFrame(static_cast<float>(_frameInterval)); }
    void runFrames(int count);
    // Runs whole frames until at least the given time has been covered.
    void runFor(double seconds);

    // Back to the first state: no view, no scenes, fresh services.
    void resetForTests();

private:
    Director();
    ~Director();
    void applyPendingScene();
    void setRunningScene(Scene* scene);

    RenderView* _renderView = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _pendingScene = nullptr;
    double _frameInterval = 1.0 / 60.0;
    float _deltaTime = 0;
    uint64_t _frameCount = 0;
    bool _drawing = true;
    bool _ended = false;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;
    mutable TextureCache* _textureCache = nullptr;
};

} // namespace eng
