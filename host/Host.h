#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "eng/Math.h"

#include "Autoplay.h"
#include "HostOptions.h"
#include "HostSettings.h"
#include "InputScript.h"

namespace eng {
class Scene;
}
namespace qk {
class UIBase;
}
namespace jni {
class DesktopJavaSide;
}

namespace host {

// Plays the phone's activity: loads the game library, gives it a surface,
// launches it and runs its frames, feeding the script's touches and keys.
class Host {
public:
    Host(HostOptions options, std::ostream& out);
    // The process exit code: 0 on a clean run.
    int run();
    long framesRun() const { return _framesRun; }
    // As read by run(); empty before it.
    const HostSettings& settings() const { return _settings; }

private:
    bool prepare();
    bool loadSettings(const std::string& assetPath);
    void installJavaSide(const std::string& writable, const std::string& language);
    void removeJavaSide();
    void applyEvent(const ScriptEvent& event);
    void reportSceneChange();
    void dump();
    // Turns the engine's rasterizer on when a picture is asked for.
    bool preparePictures();
    // The last frame as a PNG at an absolute path; false (reported) when it fails.
    bool writeFrame(const std::string& path);
    void afterFrame();
    // The script's waiting lines (HostScriptLines.cpp): false when one is overdue.
    bool runWaitingLines();
    // --level: the game scene once the start-up's loading has ended.
    void openLevel();
    bool waitingLineMet(const ScriptEvent& e);
    void tapAt(const eng::Vec2& point);
    bool tapWhenSettled(const qk::UIBase* control);
    void releasePendingTap();
    void reportPopUps();
    void dumpMap();
    void printText(const std::string& form, const std::string& control);

    HostOptions _options;
    std::ostream& _out;
    InputScript _script;
    long _framesRun = 0;
    bool _quit = false;
    const eng::Scene* _lastScene = nullptr;
    std::string _temporaryWritable;
    HostSettings _settings;
    std::shared_ptr<jni::DesktopJavaSide> _javaSide;
    std::string _pngPath;     // absolute
    std::string _pngEveryDir; // absolute
    long _framesWritten = 0;
    bool _pngFailed = false;
    bool _scriptFailed = false;
    bool _tapHeld = false;
    int _touchableFrames = 0;
    eng::Vec2 _tapPoint;
    std::vector<std::string> _popUps;
    bool _levelOpened = false;
    long _overFrames = 0;
    std::unique_ptr<SceneAutoplay> _autoplay;
};

} // namespace host
