#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "eng/Ref.h"

namespace eng {
class ManualClock;
class RenderView;
class Scene;
} // namespace eng

namespace inspect {

// A headless engine on a manual clock over one asset folder, with a running
// scene. Frames are stepped by hand at 60 per second.
class Session {
public:
    struct Options {
        std::string assetsDir;
        int frameWidth = 720;
        int frameHeight = 1280;
        bool pictures = false; // install the rasterizer, for --png
    };

    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False, with the reason in error, when the asset folder is missing.
    bool start(const Options& options, std::string& error);
    eng::Scene* scene() const { return _scene; }
    eng::ManualClock* clock() const { return _clock.get(); }
    static constexpr float kFrameSeconds = 1.f / 60.f;
    void runFrame();
    int framesRun() const { return _frames; }
    // Draws the last frame; false with a line on err when it cannot.
    bool writePng(const std::string& path, std::ostream& err) const;

private:
    eng::RefPtr<eng::RenderView> _view;
    std::shared_ptr<eng::ManualClock> _clock;
    eng::Scene* _scene = nullptr;
    int _frames = 0;
    bool _started = false;
};

// What every sub-command gets: its own arguments (after its name), the
// options common to all, and where to print.
struct Context {
    std::vector<std::string> args;
    std::string assetsDir;
    std::string pngPath; // empty: no picture
    std::ostream& out;
    std::ostream& err;

    Session::Options sessionOptions() const;
};

struct Command {
    std::string name;
    std::string usage; // the arguments after the name, and one line on what it prints
    // Exit code: 0 done, 1 failed while running, 2 bad arguments or input.
    std::function<int(Context&)> run;
};

// Called from a static object in each sub-command's file.
bool registerCommand(Command command);
const std::vector<Command>& commands();

// Strict decimal parsing for arguments.
bool parseInt(const std::string& text, int& out);
bool parseSeconds(const std::string& text, double& out);

} // namespace inspect
