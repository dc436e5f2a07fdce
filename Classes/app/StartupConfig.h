#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/RenderView.h"
#include "veskCore/component/SingletonT.h"

// What "startupConfig.json" may change of the start, and the screen class
// chosen from the frame's aspect ratio.
class StartupConfig : public qk::SingletonT<StartupConfig> {
public:
    enum ResolutonType : int { kTall = 0, kNarrow = 1, kLong = 2, kSquare = 3, kWide = 4 };

    // Absent, unparsable or non-object text leaves the defaults; each member only when it is a number.
    void initStartupConfig();
    void initStartupConfigFromText(const std::string& text);
    void init() { initResolutionType(); }
    void initResolutionType();
    void initResolutionType(const eng::Size& frame);

    int getResolutionType() const { return _resolutionType; }
    void setResolutionType(int type) { _resolutionType = type; }
    // Fixed height for types 1 and 3, fixed width for 0, 2 and 4, none otherwise.
    static eng::FitPolicy fitPolicyOf(int type);

    int getStartLevel() const { return _startLevel; }
    const std::string& getLevelFilePath() const { return _levelFilePath; }
    void setCommandLine(int level, const std::string& levelFile) {
        _startLevel = level;
        _levelFilePath = levelFile;
    }
    const eng::Size& getDesignResolutionSize() const { return _designSize; }
    const eng::Size& getFrameSize() const { return _frameSize; }

    void resetForTests() { *this = StartupConfig(); }

private:
    friend class qk::SingletonT<StartupConfig>;
    StartupConfig() = default;

    int _resolutionType = kTall;
    int _startLevel = -1;
    std::string _levelFilePath;
    eng::Size _designSize{720, 1280};
    eng::Size _frameSize{720, 1280};
};
