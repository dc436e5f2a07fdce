#pragma once

#include "eng/Application.h"

// The application delegate: the engine calls it when the surface exists and
// when the application moves between background and front.
class AppDelegate : public eng::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void configureSurface() override;

    static AppDelegate* current();

    // Set once the cover has loaded: from then on background and front also
    // touch the player services.
    static bool EveryManagerIsInited;
};
