#include "Host.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "SceneDump.h"
#include "eng/AppEntry.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"

namespace host {

namespace fs = std::filesystem;

Host::Host(HostOptions options, std::ostream& out) : _options(std::move(options)), _out(out) {}

bool Host::prepare() {
    std::error_code ec;
    fs::path assets = fs::absolute(_options.assetsDir, ec);
    if (ec || !fs::is_directory(assets, ec)) {
        _out << "[host] asset folder not found: " << _options.assetsDir << "\n";
        return false;
    }

    std::string writable = _options.writableDir;
    if (writable.empty()) {
        std::string pattern = (fs::temp_directory_path(ec) / "game_host_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            _out << "[host] cannot create a temporary writable folder\n";
            return false;
        }
        writable = pattern;
        _temporaryWritable = pattern;
    } else if (!fs::create_directories(writable, ec) && ec) {
        _out << "[host] cannot create the writable folder " << writable << "\n";
        return false;
    }
    writable = fs::absolute(writable, ec).string();
    if (writable.empty() || writable.back() != '/') writable += '/';

    if (!_options.scriptPath.empty()) {
        std::string error;
        if (!_script.load(_options.scriptPath, error)) {
            _out << "[host] " << error << "\n";
            return false;
        }
    }

    if (_options.quiet) {
        eng::setLogSink([](eng::LogLevel level, const std::string& tag, const std::string& text) {
            if (level >= eng::LogLevel::Warning)
                std::fprintf(stderr, "[%s] %s: %s\n", eng::logLevelName(level), tag.c_str(), text.c_str());
        });
    }

    eng::FileUtils* files = eng::FileUtils::instance();
    std::string assetPath = assets.string();
    if (assetPath.back() != '/') assetPath += '/';
    files->setSearchPaths({assetPath});
    files->setWritablePath(writable);
    eng::Device::setSystemLanguageCode(_options.language.empty() ? "en" : _options.language);
    eng::Platform::setFrameSize(_options.frameWidth, _options.frameHeight);
    return true;
}

void Host::applyEvent(const ScriptEvent& e) {
    switch (e.kind) {
    case ScriptEvent::Kind::Touch: eng::Platform::injectTouch(e.phase, e.touchId, e.point); break;
    case ScriptEvent::Kind::Key: eng::Platform::injectKey(e.key, e.pressed); break;
    case ScriptEvent::Kind::Background:
        _out << "[host] frame " << _framesRun << ": background\n";
        eng::Platform::enterBackground();
        break;
    case ScriptEvent::Kind::Foreground:
        _out << "[host] frame " << _framesRun << ": foreground\n";
        eng::Platform::enterForeground();
        break;
    case ScriptEvent::Kind::Dump: dump(); break;
    case ScriptEvent::Kind::Quit: _quit = true; break;
    }
}

void Host::reportSceneChange() {
    const eng::Scene* scene = eng::Director::instance()->getRunningScene();
    if (scene == _lastScene) return;
    _lastScene = scene;
    _out << "[host] frame " << _framesRun << ": scene " << nodeTypeName(scene);
    if (scene && !scene->getName().empty()) _out << " \"" << scene->getName() << "\"";
    _out << "\n";
}

void Host::dump() {
    eng::Director* director = eng::Director::instance();
    _out << "[host] scene graph at frame " << _framesRun << ":\n" << dumpSceneGraph(director->getRunningScene());
    if (eng::Renderer* renderer = director->getRenderer())
        _out << "[host] last frame:\n" << renderer->lastFrame().dump();
}

int Host::run() {
    std::error_code ec;
    if (!prepare()) return 2;

    eng_app_init(nullptr);
    if (!eng::Platform::surfaceCreated()) {
        _out << "[host] the game refused to launch\n";
        return 1;
    }

    eng::Director* director = eng::Director::instance();
    using clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(director->getFrameInterval()));
    auto next = clock::now();

    while (!_quit && !director->isEnded() && (_options.frames == 0 || _framesRun < _options.frames)) {
        for (const ScriptEvent& e : _script.takeDue(_framesRun)) applyEvent(e);
        if (_quit) break;
        eng::Platform::runFrame();
        reportSceneChange();
        ++_framesRun;
        if (!_options.fast) {
            next += interval;
            std::this_thread::sleep_until(next);
        }
    }

    if (_options.dumpAtEnd) dump();
    if (!_temporaryWritable.empty()) fs::remove_all(_temporaryWritable, ec);
    _out << "[host] ran " << _framesRun << " frames" << (director->isEnded() ? ", the game ended" : "") << "\n";
    return 0;
}

} // namespace host
