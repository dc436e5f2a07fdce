#pragma once

#include <string>

#include "HostClock.h"

namespace host {

struct HostOptions {
    std::string assetsDir;
    std::string writableDir;  // empty: a fresh temporary folder
    std::string scriptPath;
    std::string profilePath;  // --profile: stored keys written before launch
    std::string language;     // empty: the settings' language, else "en"
    std::string settingsPath; // empty: settings.json in the asset folder, when there
    int frameWidth = 1080;
    int frameHeight = 1920;
    long frames = 600;        // 10 s at 60 fps; 0 runs until the game ends
    bool framesGiven = false;
    bool fast = false;
    bool dumpAtEnd = false;
    bool quiet = false;
    std::string pngPath;      // --png: the last frame as a picture
    std::string pngEveryDir;  // --png-every: every pngEvery-th frame as DIR/frame-NNNNN.png
    long pngEvery = 0;
    int level = 0;            // --level: the level the game scene opens on (alone with --booster-run)
    bool autoplay = false;
    bool boosterRun = false;
    bool help = false;
    bool clock = false;       // --clock: the engine's manual clock pinned at clockStart
    HostClockStart clockStart;
};

// Parses the command line; on failure returns false and sets error.
bool parseHostOptions(int argc, const char* const argv[], HostOptions& options, std::string& error);
const char* hostUsage();

} // namespace host
