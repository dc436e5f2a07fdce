#include "eng/Director.h"

#include <cmath>

#include "eng/ActionManager.h"
#include "eng/AudioEngine.h"
#include "eng/Clock.h"
#include "eng/Camera.h"
#include "eng/EventDispatcher.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/TextureCache.h"
#include "eng/Transition.h"


namespace eng {

Director* Director::instance() {
    // Never destroyed: nodes released during static destruction still reach their services.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : _scheduler(new Scheduler()),
      _actionManager(new ActionManager()),
      _eventDispatcher(new EventDispatcher()),
      _renderer(new Renderer()) {}

Director::~Director() {
    resetForTests();
    _scheduler->release();
    _actionManager->release();
    _eventDispatcher->release();
    delete _renderer;
    delete _textureCache;
}

void Director::setRenderView(RenderView* view) {
    if (view == _renderView) return;
    if (view) view->retain();
    RenderView* old = _renderView;
    _renderView = view;
    if (old) old->release();
}

Size Director::getWinSize() const {
    if (_renderView) return _renderView->getDesignResolution();
    return Platform::getFrameSize();
}

Size Director::getVisibleSize() const {
    if (_renderView) return _renderView->getVisibleSize();
    return getWinSize();
}

Vec2 Director::getVisibleOrigin() const {
    if (_renderView) return _renderView->getVisibleOrigin();
    return Vec2();
}

void Director::setFrameInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        logAt(LogLevel::Warning, kLogTag, "director: frame interval %f ignored", seconds);
        return;
    }
    _frameInterval = seconds;
}

void Director::runFirstScene(Scene* scene) {
    if (_runningScene || _pendingScene) {
        logAt(LogLevel::Warning, kLogTag, "director: runFirstScene with a scene already set; taken as a replace");
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        logAt(LogLevel::Warning, kLogTag, "director: null scene ignored");
        return;
    }
    if (scene == _pendingScene) return;
    scene->retain();
    // Only the last request of a frame enters; the ones it replaces never do.
    if (_pendingScene) _pendingScene->release();
    _pendingScene = scene;
}

Scheduler* Director::getScheduler() const { return _scheduler; }

ActionManager* Director::getActionManager() const { return _actionManager; }

EventDispatcher* Director::getEventDispatcher() const { return _eventDispatcher; }

Renderer* Director::getRenderer() const { return _renderer; }

TextureCache* Director::getTextureCache() const {
    if (!_textureCache) _textureCache = new TextureCache();
    return _textureCache;
}

void Director::applyPendingScene() {
    if (!_pendingScene) return;
    Scene* next = _pendingScene;
    _pendingScene = nullptr;
    if (next == _runningScene) {
        // Replacing a scene with itself leaves it running as it is.
        next->release();
        return;
    }
    setRunningScene(next);
}

// Every scene switch goes through here and finishTransitionForEngine. Takes
// over the caller's reference.
void Director::setRunningScene(Scene* scene) {
    // A request during a transition completes that transition first.
    if (auto* current = dynamic_cast<TransitionScene*>(_runningScene)) finishTransitionForEngine(current);
    Scene* old = _runningScene;
    if (scene == old) {
        if (scene) scene->release();
        return;
    }
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        if (old && transition->getInScene() == old) {
            // It would end the scene it is meant to bring in.
            logAt(LogLevel::Warning, kLogTag, "director: transition into the running scene ignored");
            transition->release();
            return;
        }
        if (old) old->onExitTransitionDidStart();
        _runningScene = transition;
        // The transition takes over our reference to the outgoing scene.
        transition->startForEngine(old);
        transition->onEnter();
        transition->getInScene()->onEnter();
        return;
    }
    if (old) {
        old->onExit();
        old->cleanup();
    }
    _runningScene = scene;
    if (old) old->release();
    if (scene) {
        // A switch requested from onEnter stays pending until the next frame.
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
}

void Director::finishTransitionForEngine(TransitionScene* transition) {
    if (!transition || transition != _runningScene || transition->isFinished()) return;
    Scene* out = transition->finishForEngine();
    if (out) {
        if (out->isRunning()) out->onExit();
        out->cleanup();
        // This may run inside the scheduler step; the pool ends it after the frame.
        out->autorelease();
    }
    Scene* in = transition->getInScene();
    in->retain();
    _runningScene = in;
    transition->onExit();
    transition->cleanup();
    transition->autorelease();
    in->onEnterTransitionDidFinish();
}

namespace {
// A frame started from inside a frame would run the steps out of order.
bool g_inFrame = false;
} // namespace

void Director::runFrame(float dt) {
    if (g_inFrame) {
        logAt(LogLevel::Warning, kLogTag, "director: runFrame inside a frame ignored");
        return;
    }
    struct FrameGuard {
        FrameGuard() { g_inFrame = true; }
        ~FrameGuard() { g_inFrame = false; }
    } guard;
    if (!std::isfinite(dt) || dt < 0) {
        logAt(LogLevel::Warning, kLogTag, "director: frame dt %f taken as 0", static_cast<double>(dt));
        dt = 0;
    }
    clock()->onFrame(dt);
    if (!_drawing) return;
    _deltaTime = dt;

    applyPendingScene();
    _scheduler->runMainThreadQueue();

    // Audio keeps real time; the time scale is for the game's own clocks.
    AudioEngine::advanceFrameForEngine(dt);
    _scheduler->update(dt);
    _actionManager->update(dt * _scheduler->getTimeScale());

    if (_runningScene) {
        // A render view may be set without a scene or the other way round; the record is made regardless.
        _runningScene->visit(*_renderer, Mat4::identity(), 0);
    }
    Camera::setVisitingCameraForEngine(nullptr);
    _renderer->endFrame(_frameCount);

    AutoreleasePool::drain();
    ++_frameCount;
}

void Director::runFrames(int count) {
    for (int i = 0; i < count; ++i) runFrame();
}

void Director::runFor(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    const float dt = static_cast<float>(_frameInterval);
    double covered = 0;
    while (covered < seconds - kTimeEpsilon) {
        runFrame(dt);
        covered += dt;
    }
}

void Director::resetForTests() {
    if (_pendingScene) {
        Scene* pending = _pendingScene;
        _pendingScene = nullptr;
        pending->release();
    }
    if (_runningScene) {
        Scene* running = _runningScene;
        _runningScene = nullptr;
        if (running->isRunning()) running->onExit();
        running->cleanup();
        running->release();
    }
    setRenderView(nullptr);
    Camera::setVisitingCameraForEngine(nullptr);
    // Objects nobody kept die now, against the services they registered with.
    AutoreleasePool::drain();

    // Swap first: whatever the old services release may call back into the director.
    ActionManager* oldActions = _actionManager;
    EventDispatcher* oldDispatcher = _eventDispatcher;
    Renderer* oldRenderer = _renderer;
    _actionManager = new ActionManager();
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    oldActions->release();
    oldDispatcher->release();
    delete oldRenderer;
    // The scheduler is reset in place: other threads may be posting to it.
    _scheduler->resetForTests();
    AutoreleasePool::drain();

    _frameInterval = 1.0 / 60.0;
    _deltaTime = 0;
    _frameCount = 0;
    _drawing = true;
    _ended = false;
}

} // namespace eng
