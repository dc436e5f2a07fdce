/*
 * Runs the engine without a window for the inspect commands and keeps the list of those commands.
 * Session::start resets the engine, points it at one asset folder and runs a first scene; after
 * that time moves only through runFrame, and the destructor resets the engine again. The engine is
 * shared by the process, so two sessions must not overlap. Commands enter the registry while
 * static objects are set up.
 */
#include "Inspect.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Platform.h"
#include "eng/Rasterizer.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"

namespace inspect {

namespace fs = std::filesystem;

namespace {

// A local static is built on first use, so commands can register from other files whatever the
// order of static initialisation.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

} // namespace

Session::~Session() {
    // A start that failed on the folder has not touched the engine, so there is nothing to undo.
    if (!_started) return;
    _view.reset();
    eng::resetForTests();
}

bool Session::start(const Options& options, std::string& error) {
    std::error_code ec;
    fs::path assets = fs::absolute(options.assetsDir, ec);
    if (options.assetsDir.empty() || ec || !fs::is_directory(assets, ec)) {
        error = "asset folder not found: " + options.assetsDir;
        return false;
    }
    eng::resetForTests();
    _started = true;
    _clock = std::make_shared<eng::ManualClock>();
    eng::setClock(_clock);
    std::string path = assets.string();
    if (path.back() != '/') path += '/';
    eng::FileUtils::instance()->setSearchPaths({path});
    eng::Platform::setFrameSize(options.frameWidth, options.frameHeight);
    _view = eng::RenderView::create("inspect");
    eng::Director* director = eng::Director::instance();
    director->setRenderView(_view.get());
    if (options.pictures) director->getRenderer()->setRasterizer(std::make_unique<eng::Rasterizer>());
    _scene = eng::Scene::create();
    director->runFirstScene(_scene);
    runFrame();
    // The frame just run only brings the scene up; framesRun counts from the caller's first one.
    _frames = 0;
    return true;
}

void Session::runFrame() {
    eng::Director::instance()->runFrame(kFrameSeconds);
    ++_frames;
}

bool Session::writePng(const std::string& path, std::ostream& err) const {
    eng::Renderer* renderer = eng::Director::instance()->getRenderer();
    eng::Rasterizer* rasterizer = renderer->getRasterizer();
    eng::Image image;
    // The rasterizer is null unless the session was started with pictures, and that test must come
    // first.
    if (!rasterizer || !rasterizer->drawScreen(renderer->lastFrame(), image) || !image.saveToPNG(path)) {
        err << "inspect: cannot write the picture " << path << "\n";
        return false;
    }
    return true;
}

Session::Options Context::sessionOptions() const {
    Session::Options options;
    options.assetsDir = assetsDir;
    options.pictures = !pngPath.empty();
    return options;
}

bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    std::sort(registry().begin(), registry().end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    // Gives callers a value to initialise a static constant with, which is what makes the call
    // run.
    return true;
}

const std::vector<Command>& commands() { return registry(); }

bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and is refused. The lower bound also refuses -2147483648.
    if (errno != 0 || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // strtod accepts "nan" and "inf", hence the isfinite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > 3600) return false;
    out = v;
    return true;
}

} // namespace inspect
