/*
 * Runs the whole game on a desktop, frame by frame. prepare() sets up folders, settings, script,
 * clock and the Java side, and must succeed before eng_app_init launches the game. The loop in
 * run() then takes the script's waiting lines, lets the Java side settle, opens the wanted level
 * and steps the autoplay before each engine frame, and reports and writes pictures after it.
 * _framesRun stamps the messages, _quit ends the loop, and _scriptFailed and _pngFailed decide the
 * exit code.
 */
#include "Host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "HostClock.h"
#include "HostProfile.h"
#include "SceneDump.h"
#include "eng/AppEntry.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Image.h"
#include "eng/Platform.h"
#include "eng/Rasterizer.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "jni/BridgeMethods.h"
#include "jni/DesktopJavaSide.h"
#include "jni/JavaSide.h"
#include "jni/Log.h"
#include "profile/net/SDKConfig.h"
#include "app/AppDelegate.h"
#include "app/CommonTools.h"
#include "app/scenes/GameScenes.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// As the cover's jump-level key switches.
constexpr float kJumpFadeSeconds = 1.5f;
// Counted while the level is over. The loop leaves when the count goes above it, so on the 61st
// such frame.
constexpr long kFramesAfterLevel = 60;

eng::LogLevel engLevel(jni::LogLevel level) {
    switch (level) {
    case jni::LogLevel::Debug: return eng::LogLevel::Debug;
    case jni::LogLevel::Info: return eng::LogLevel::Info;
    case jni::LogLevel::Warning: return eng::LogLevel::Warning;
    case jni::LogLevel::Error: return eng::LogLevel::Error;
    }
    // Reached only by a value outside the enum. It is logged as an error, so the quiet mode does
    // not drop it.
    return eng::LogLevel::Error;
}

} // namespace

// The options are taken over, but the stream is only referred to and must outlive the host.
Host::Host(HostOptions options, std::ostream& out) : _options(std::move(options)), _out(out) {}

// A path from the options is used as it is, so a failure to load it is an error. Only the
// settings.json in the asset folder may be absent. Warnings are printed and do not fail the load.
bool Host::loadSettings(const std::string& assetPath) {
    std::string path = _options.settingsPath;
    std::error_code ec;
    if (path.empty()) {
        fs::path beside = fs::path(assetPath) / "settings.json";
        if (!fs::is_regular_file(beside, ec)) return true; // no file: empty settings
        path = beside.string();
    }
    std::string error;
    std::vector<std::string> warnings;
    if (!loadHostSettings(path, _settings, error, warnings)) {
        _out << "[host] " << error << "\n";
        return false;
    }
    for (const std::string& w : warnings) _out << "[host] " << path << ": " << w << "\n";
    _out << "[host] settings from " << path << "\n";
    return true;
}

void Host::installJavaSide(const std::string& writable, const std::string& language) {
    jni::setLogFunction([](jni::LogLevel level, const std::string& text) {
        // The text goes in as an argument, so a percent sign in it is not read as a format.
        eng::logAt(engLevel(level), "jni", "%s", text.c_str());
    });
    jni::setActivityClassName(_settings.activityClass);
    jni::DesktopSettings desktop;
    desktop.applicationId = _settings.applicationId;
    desktop.api = _settings.api;
    desktop.languageCode = language;
    desktop.country = _settings.country;
    desktop.version = _settings.version;
    desktop.writableFolder = writable;
    desktop.remoteConfig = _settings.remoteConfig;
    desktop.purchasesSucceed = _settings.purchasesSucceed;
    desktop.rewardedAdsWatched = _settings.rewardedAdsWatched;
    desktop.loginSucceeds = _settings.loginSucceeds;
    desktop.shaderEffectsOpen = _settings.shaderEffects;
    // Kept here as well as handed to jni, since run() calls settle() on it before each frame.
    _javaSide = std::make_shared<jni::DesktopJavaSide>(std::move(desktop));
    jni::setJavaSide(_javaSide);
}

void Host::removeJavaSide() {
    // Taken down in the opposite order: the Java side is unhooked first and the log function last,
    // so messages written on the way out still reach the log.
    jni::setJavaSide(nullptr);
    _javaSide.reset();
    jni::setActivityClassName("");
    jni::setLogFunction(nullptr);
}

// Returns false after printing the reason, which run() turns into exit code 2. The checks on
// folders, settings and script come before the engine is touched, so bad input ends the run early.
bool Host::prepare() {
    std::error_code ec;
    fs::path assets = fs::absolute(_options.assetsDir, ec);
    if (ec || !fs::is_directory(assets, ec)) {
        _out << "[host] asset folder not found: " << _options.assetsDir << "\n";
        return false;
    }

    // Starts from the defaults, which remain in force when there is no settings file.
    _settings = HostSettings{};
    if (!loadSettings(assets.string())) return false;

    std::string writable = _options.writableDir;
    if (writable.empty()) {
        std::string pattern = (fs::temp_directory_path(ec) / "game_host_XXXXXX").string();
        // mkdtemp replaces the six X in the string itself, so afterwards pattern holds the name of
        // the folder it made.
        if (!mkdtemp(pattern.data())) {
            _out << "[host] cannot create a temporary writable folder\n";
            return false;
        }
        writable = pattern;
        // Only a folder made here is noted for removal at the end; one given by the options stays.
        _temporaryWritable = pattern;
    } else if (!fs::create_directories(writable, ec) && ec) {
        // create_directories also returns false when the folder is already there, so only a set
        // error code counts as a failure.
        _out << "[host] cannot create the writable folder " << writable << "\n";
        return false;
    }
    writable = fs::absolute(writable, ec).string();
    // The paths handed to the engine end in a slash, so a file name can be added directly.
    if (writable.empty() || writable.back() != '/') writable += '/';

    if (!_options.scriptPath.empty()) {
        std::string error;
        if (!_script.load(_options.scriptPath, error)) {
            _out << "[host] " << error << "\n";
            return false;
        }
    }
    // A script that moves the clock makes no sense on the real one, so it is refused before
    // launch, naming the first such line.
    if (const ScriptEvent* line = _script.firstClockLine(); line && !_options.clock) {
        _out << "[host] " << _options.scriptPath << ": line " << line->line << ": clock lines need --clock\n";
        return false;
    }
    if (_options.clock) {
        installHostClock(_options.clockStart);
        _out << "[host] clock pinned at " << formatClockTime(_options.clockStart.epoch, _options.clockStart.utcOffset)
             << ", one frame's time a frame\n";
    }

    if (_options.quiet) {
        // Lets warnings and errors through to stderr and drops the rest, which relies on the
        // levels being ordered by weight.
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
    // The option wins over the settings, and "en" stands in when both are empty.
    std::string language = !_options.language.empty() ? _options.language
                           : !_settings.language.empty() ? _settings.language
                                                         : "en";
    eng::Device::setSystemLanguageCode(language);
    eng::Platform::setFrameSize(_options.frameWidth, _options.frameHeight);
    installJavaSide(writable, language);
    if (!_options.profilePath.empty()) {
        std::string error;
        // Comes last, when the writable folder and the Java side are in place.
        if (!applyHostProfile(_options.profilePath, error)) {
            _out << "[host] " << error << "\n";
            return false;
        }
        _out << "[host] profile from " << _options.profilePath << "\n";
    }
    return true;
}

// Carries out one script line. Kinds without a case here have no effect.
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
    // Only sets the flag; run() looks at it before the next engine frame, so none runs after the
    // quit.
    case ScriptEvent::Kind::Quit: _quit = true; break;
    case ScriptEvent::Kind::DumpMap: dumpMap(); break;
    case ScriptEvent::Kind::Text: printText(e.form, e.control); break;
    case ScriptEvent::Kind::Clock: moveHostClock(_framesRun, e.seconds, _out); break;
    default: break;
    }
}

void Host::reportSceneChange() {
    const eng::Scene* scene = eng::Director::instance()->getRunningScene();
    // Compares addresses, so a scene is reported once when it starts running, and also when there
    // is none any more.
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

// Called before launch, so a bad path ends the run before the first frame. Without a picture
// option it succeeds and leaves drawing off.
bool Host::preparePictures() {
    if (_options.pngPath.empty() && _options.pngEveryDir.empty()) return true;
    std::error_code ec;
    if (!_options.pngPath.empty()) {
        // Made absolute now, so a later change of the working folder does not move the picture.
        _pngPath = fs::absolute(_options.pngPath, ec).string();
        if (ec) {
            _out << "[host] bad picture path " << _options.pngPath << "\n";
            return false;
        }
    }
    if (!_options.pngEveryDir.empty()) {
        const fs::path dir = fs::absolute(_options.pngEveryDir, ec);
        if (!ec) fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir, ec)) {
            _out << "[host] cannot create the picture folder " << _options.pngEveryDir << "\n";
            return false;
        }
        _pngEveryDir = dir.string();
    }
    // Off unless asked for: drawing pixels costs far more than recording the frame.
    eng::Director::instance()->getRenderer()->setRasterizer(std::make_unique<eng::Rasterizer>());
    return true;
}

// Draws the recorded last frame into an image and saves it. A failure sets _pngFailed, which stops
// the periodic pictures and makes the exit code 1 unless the script failed.
bool Host::writeFrame(const std::string& path) {
    eng::Renderer* renderer = eng::Director::instance()->getRenderer();
    eng::Rasterizer* rasterizer = renderer->getRasterizer();
    eng::Image image;
    if (!rasterizer || !rasterizer->drawScreen(renderer->lastFrame(), image) || !image.saveToPNG(path)) {
        _out << "[host] frame " << renderer->lastFrame().frame << ": cannot write the picture " << path << "\n";
        _pngFailed = true;
        return false;
    }
    return true;
}

void Host::afterFrame() {
    if (_pngEveryDir.empty() || _pngFailed) return;
    const uint64_t frame = eng::Director::instance()->getRenderer()->lastFrame().frame;
    // Uses the renderer's own frame number, not _framesRun: with pngEvery 30, frames 30 and 60 are
    // written. The divisor must not be zero.
    if (frame % static_cast<uint64_t>(_options.pngEvery) != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(frame));
    if (writeFrame((fs::path(_pngEveryDir) / name).string())) ++_framesWritten;
}

// Called before each frame, but acts once: it waits until the cover is the running scene and the
// managers are ready.
void Host::openLevel() {
    if (_options.level <= 0 || _levelOpened) return;
    const eng::Scene* scene = eng::Director::instance()->getRunningScene();
    if (!scene || scene->getName() != "cover") return;
    // A new player's cover would go on to the prologue when its loading ends.
    UserRef* user = UserManager::getInstance()->getUserRef();
    if (user->isFirstTimeEnterPreDirect()) user->setIsFirstTimeEnterPreDirect(false);
    if (!AppDelegate::EveryManagerIsInited) return;
    _levelOpened = true;
    // Set before the scene is replaced, so that the game scene finds the wanted level.
    GameData::getInstance()->curLevel = _options.level;
    _out << "[host] frame " << _framesRun << ": level " << _options.level << " opens the game scene\n";
    CommonTools::replaceScene(vesk::kStateGame, kJumpFadeSeconds);
    // With a level given, the autoplay starts only here; without one, run() creates it before the
    // loop.
    if (_options.autoplay) _autoplay = std::make_unique<SceneAutoplay>(_out);
}

// Returns 0 for a good run, 1 when the game refused to launch or a picture failed, 2 when the
// preparation failed and 3 when the script failed.
int Host::run() {
    std::error_code ec;
    // Whatever way run() ends, the Java side goes with it.
    struct JavaSideGuard {
        Host* host;
        // Runs on each return, also when prepare() stopped half-way, so both calls may come
        // without a matching install.
        ~JavaSideGuard() {
            host->removeJavaSide();
            removeHostClock();
        }
    } javaSideGuard{this};
    if (!prepare() || !preparePictures()) return 2;

    // The addresses are settings the game keeps from the start.
    SDKConfig::setServers(_settings.gameServer, _settings.statisticsServer, _settings.contentHost);
    SDKConfig::geoIpServer = _settings.geoIpServer;
    SDKConfig::imageHosts = _settings.imageHosts;
    eng_app_init(nullptr);
    if (!eng::Platform::surfaceCreated()) {
        _out << "[host] the game refused to launch\n";
        return 1;
    }

    eng::Director* director = eng::Director::instance();
    using clock = std::chrono::steady_clock;
    // Turns the engine's seconds into clock ticks: 1/60 second is 16666666 ticks on a nanosecond
    // clock.
    const auto interval = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(director->getFrameInterval()));
    auto next = clock::now();
    // Without --level the hint plays the level that the map's play button starts.
    if (_options.autoplay && _options.level <= 0) _autoplay = std::make_unique<SceneAutoplay>(_out);

    // A frame limit of 0 means no limit.
    while (!_quit && !director->isEnded() && (_options.frames == 0 || _framesRun < _options.frames)) {
        releasePendingTap();
        if (!runWaitingLines()) break;
        if (_quit) break;
        // Callbacks the Java side owes from the last frame are queued before this one runs.
        if (!_javaSide->settle()) _out << "[host] frame " << _framesRun << ": the Java thread did not settle\n";
        openLevel();
        if (_autoplay) {
            _autoplay->step(_framesRun);
            // A few frames for what the end opens, then the script's lines.
            if (_autoplay->levelOver() && ++_overFrames > kFramesAfterLevel && _script.finished() &&
                _options.frames == 0)
                break;
        }
        eng::Platform::runFrame();
        reportSceneChange();
        reportPopUps();
        afterFrame();
        ++_framesRun;
        if (!_options.fast) {
            // Added to the last deadline and not to the current time, so a slow frame is caught up
            // by shorter waits after it.
            next += interval;
            std::this_thread::sleep_until(next);
        }
    }

    // The dump and the final picture use the last recorded frame, so they come after the loop.
    if (_options.dumpAtEnd) dump();
    if (!_pngEveryDir.empty()) _out << "[host] wrote " << _framesWritten << " pictures to " << _pngEveryDir << "\n";
    if (!_pngPath.empty() && writeFrame(_pngPath)) {
        _out << "[host] frame " << eng::Director::instance()->getRenderer()->lastFrame().frame << " written to "
             << _pngPath << "\n";
    }
    // The error code is ignored: a folder that cannot be removed does not change the result.
    if (!_temporaryWritable.empty()) fs::remove_all(_temporaryWritable, ec);
    _out << "[host] ran " << _framesRun << " frames" << (director->isEnded() ? ", the game ended" : "") << "\n";
    // A script failure outranks a failed picture.
    if (_scriptFailed) return 3;
    return _pngFailed ? 1 : 0;
}

} // namespace host
