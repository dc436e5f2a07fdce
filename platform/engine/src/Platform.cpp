/*
 * Passes events from the host platform to the engine: surface creation and background changes go
 * to the Application, frames and input to the Director or its render view. The frame size is
 * process-wide state kept here, apart from any surface. Calls that need an application or a view
 * cope with there being none.
 */
#include "eng/Platform.h"

#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/Log.h"
#include "eng/RenderView.h"

namespace eng {

namespace {
Size g_frameSize(Platform::kDefaultFrameWidth, Platform::kDefaultFrameHeight);
} // namespace

void Platform::setFrameSize(int width, int height) {
    // A refused size changes nothing, so the last accepted one stays in force.
    if (width <= 0 || height <= 0) {
        logAt(LogLevel::Warning, kLogTag, "platform: frame size %dx%d refused", width, height);
        return;
    }
    g_frameSize = Size(static_cast<float>(width), static_cast<float>(height));
}

Size Platform::getFrameSize() { return g_frameSize; }

bool Platform::surfaceCreated() {
    Application* app = Application::instance();
    if (!app) {
        logAt(LogLevel::Warning, kLogTag, "platform: surface created without an application");
        return false;
    }
    // configureSurface has to finish before onLaunch, whose result becomes the answer to the host.
    app->configureSurface();
    return app->onLaunch();
}

void Platform::runFrame() { Director::instance()->runFrame(); }

void Platform::enterBackground() {
    if (Application* app = Application::instance()) app->onEnterBackground();
}

void Platform::enterForeground() {
    if (Application* app = Application::instance()) app->onEnterForeground();
}

void Platform::simulateRendererRecreated() {
    // Just sends the event through the dispatcher; nothing is torn down here.
    Director::instance()->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
}

void Platform::injectTouch(TouchPhase phase, intptr_t id, const Vec2& scenePoint) {
    RenderView* view = Director::instance()->getRenderView();
    // Input that arrives while there is no view is dropped, not queued.
    if (!view) {
        logAt(LogLevel::Info, kLogTag, "platform: touch dropped, no render view");
        return;
    }
    view->injectTouch(phase, id, scenePoint);
}

void Platform::injectKey(KeyCode code, bool pressed) {
    RenderView* view = Director::instance()->getRenderView();
    if (!view) {
        logAt(LogLevel::Info, kLogTag, "platform: key %d dropped, no render view", static_cast<int>(code));
        return;
    }
    view->handleKey(code, pressed);
}

void Platform::resetForTests() { g_frameSize = Size(kDefaultFrameWidth, kDefaultFrameHeight); }

} // namespace eng
