#pragma once

namespace eng {

// The game's delegate; one per process. The phone activity (here
// eng::Platform) drives it through these virtuals.
class Application {
public:
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    // Before onLaunch; the game states its surface attributes here.
    virtual void configureSurface() {}

    virtual ~Application();

    // The one constructed last, or null once it is destroyed.
    static Application* instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

protected:
    Application();
};

} // namespace eng
