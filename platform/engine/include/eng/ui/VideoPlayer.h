#pragma once

#include <functional>
#include <string>

#include "eng/ui/Widget.h"

namespace eng {
namespace ui {

// Plays nothing: an existing file (or any address) "plays" for a nominal
// length, advanced in the scheduler step while the player runs, and ends with
// Completed once. A missing file gives only Error, in the next frame.
// Playing, Paused and Stopped are sent inside the call that caused them.
// Records one Video command.
class VideoPlayer : public Widget {
public:
    enum class EventType { Playing = 0, Paused = 1, Stopped = 2, Completed = 3, Error = 4 };
    using Callback = std::function<void(Ref*, EventType)>;

    static constexpr double kDefaultNominalDuration = 2.0;

    static VideoPlayer* create();
    bool init() override;

    // Either one replaces the source and stops without an event.
    void setFileName(const std::string& path);
    const std::string& getFileName() const { return _fileName; }
    void setURL(const std::string& url);
    const std::string& getURL() const { return _url; }

    // From the current position; at the end it starts over.
    void play();
    void pause();
    void resume();
    // Back to the start.
    void stop();
    // Clamped to the nominal length.
    void seekTo(float seconds);
    bool isPlaying() const { return _state == State::Playing; }
    double getPositionForTests() const { return _position; }

    void setKeepAspectRatioEnabled(bool enabled) { _keepAspect = enabled; }
    bool isKeepAspectRatioEnabled() const { return _keepAspect; }
    void setFullScreenEnabled(bool enabled) { _fullScreen = enabled; }
    bool isFullScreenEnabled() const { return _fullScreen; }

    void addEventListener(const Callback& callback) { _callback = callback; }

    // Non-positive or NaN lengths are ignored.
    void setNominalDurationForTests(double seconds);
    double getNominalDurationForTests() const { return _duration; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    enum class State { Idle, Playing, Paused, Stopped, Completed, Error };

    VideoPlayer() = default;
    ~VideoPlayer() override = default;

    void resetSource();
    void tick(float dt);
    void emit(EventType type);

    std::string _fileName;
    std::string _url;
    State _state = State::Idle;
    double _position = 0;
    double _duration = kDefaultNominalDuration;
    bool _keepAspect = false;
    bool _fullScreen = false;
    Callback _callback;
};

} // namespace ui
} // namespace eng
