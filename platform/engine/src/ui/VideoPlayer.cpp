/*
 * Simulates video playback: a scheduled tick moves a position forward until it reaches a nominal
 * duration, and no media is decoded. The control methods act only from fitting states and set the
 * new state before they emit its event, so a handler sees the result. Drawing sends the source,
 * state and position as text details of a command.
 */
#include "eng/ui/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/EventListener.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Math.h"
#include "eng/Renderer.h"

namespace eng {
namespace ui {

namespace {

constexpr const char* kTickKey = "eng.video.tick";
constexpr const char* kErrorKey = "eng.video.error";

// Indexed by the numeric value of State, so the order must match that enum.
const char* stateName(int s) {
    static const char* names[] = {"idle", "playing", "paused", "stopped", "completed", "error"};
    return s >= 0 && s < 6 ? names[s] : "?";
}

} // namespace

VideoPlayer* VideoPlayer::create() {
    return finishCreate(new (std::nothrow) VideoPlayer(), [](VideoPlayer* v) { return v->init(); });
}

bool VideoPlayer::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// Also cancels a pending error, which would otherwise be reported against the new source. No event
// is sent.
void VideoPlayer::resetSource() {
    unschedule(kTickKey);
    unschedule(kErrorKey);
    _state = State::Idle;
    _position = 0;
}

void VideoPlayer::setFileName(const std::string& path) {
    resetSource();
    _fileName = path;
    _url.clear();
}

void VideoPlayer::setURL(const std::string& url) {
    resetSource();
    _url = url;
    _fileName.clear();
}

void VideoPlayer::setNominalDurationForTests(double seconds) {
    if (seconds > 0 && std::isfinite(seconds)) _duration = seconds;
}

void VideoPlayer::play() {
    // While an error is waiting, further calls are ignored, so it is reported once.
    if (_state == State::Playing || isScheduled(kErrorKey)) return;
    // A URL is accepted unchecked; a file must exist.
    const bool playable = !_url.empty() || (!_fileName.empty() && FileUtils::instance()->exists(_fileName));
    if (!playable) {
        logAt(LogLevel::Warning, kLogTag, "video: cannot play '%s'", _fileName.c_str());
        // Real players report this from their decoder, never inside play().
        scheduleOnce(
            [this](float) {
                _state = State::Error;
                emit(EventType::Error);
            },
            0, kErrorKey);
        return;
    }
    // Playing again after completion starts over, while a position left by pause or seekTo is
    // kept.
    if (_position >= _duration - kTimeEpsilon) _position = 0;
    _state = State::Playing;
    // The tick stays scheduled during a pause, so it may already be there.
    if (!isScheduled(kTickKey)) schedule([this](float dt) { tick(dt); }, kTickKey);
    emit(EventType::Playing);
}

void VideoPlayer::pause() {
    if (_state != State::Playing) return;
    _state = State::Paused;
    emit(EventType::Paused);
}

void VideoPlayer::resume() {
    if (_state != State::Paused) return;
    _state = State::Playing;
    emit(EventType::Playing);
}

void VideoPlayer::stop() {
    if (_state != State::Playing && _state != State::Paused) return;
    unschedule(kTickKey);
    _state = State::Stopped;
    // Unlike pause, stopping rewinds.
    _position = 0;
    emit(EventType::Stopped);
}

// Changes neither state nor events. With a duration of 10, seeking to 25 gives 10, and a playing
// video then completes on its next tick.
void VideoPlayer::seekTo(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    _position = std::min(static_cast<double>(seconds), _duration);
}

void VideoPlayer::tick(float dt) {
    if (_state != State::Playing) return;
    _position += dt;
    if (_position < _duration - kTimeEpsilon) return;
    _position = _duration;
    _state = State::Completed;
    // Removed before the event, so that a handler calling play() can schedule a fresh tick that
    // stays.
    unschedule(kTickKey);
    emit(EventType::Completed);
}

void VideoPlayer::emit(EventType type) {
    if (!_callback) return;
    // The handler may drop the player or replace itself.
    RefPtr<VideoPlayer> keep(this);
    Callback callback = _callback;
    callback(this, type);
}

void VideoPlayer::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Video, *this, transform);
    if (!_fileName.empty()) c.details["file"] = _fileName;
    if (!_url.empty()) c.details["url"] = _url;
    c.details["state"] = stateName(static_cast<int>(_state));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", _position);
    c.details["position"] = buf;
    c.details["keepAspect"] = _keepAspect ? "true" : "false";
    c.details["fullScreen"] = _fullScreen ? "true" : "false";
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
