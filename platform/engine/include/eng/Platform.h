#pragma once

#include <cstdint>

#include "eng/Event.h"
#include "eng/Math.h"

namespace eng {

// Plays the phone's activity for the host and the tests.
class Platform {
public:
    static constexpr int kDefaultFrameWidth = 1080;
    static constexpr int kDefaultFrameHeight = 1920;

    // Pixels; sizes <= 0 are refused (logged). Read by RenderView::create.
    static void setFrameSize(int width, int height);
    static Size getFrameSize();

    // configureSurface, then onLaunch; false without an application or when launch fails.
    static bool surfaceCreated();
    // One director frame of its frame interval.
    static void runFrame();
    static void enterBackground();
    static void enterForeground();
    static void simulateRendererRecreated();
    // Through the director's render view; logged and dropped without one.
    static void injectTouch(TouchPhase phase, intptr_t id, const Vec2& scenePoint);
    static void injectKey(KeyCode code, bool pressed);

    // Default frame size again.
    static void resetForTests();
};

} // namespace eng
