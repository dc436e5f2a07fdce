#pragma once

#include <functional>

#include "eng/Ref.h"

namespace skel {

class Animation;
class AnimationState;
class Event;
class TrackEntry;

// The numbers are part of the game's contract.
enum class EventType { Start = 0, Interrupt = 1, End = 2, Complete = 3, Dispose = 4, Event = 5 };

const char* eventTypeName(EventType type);

using AnimationStateListener = std::function<void(TrackEntry* entry, EventType type, Event* event)>;

// One animation playing, or queued, on a track. A Ref, so a queued job can
// hold one past its dispose; after the dispose it is detached from the state.
class TrackEntry : public eng::Ref {
public:
    Animation* getAnimation() const { return _animation; }
    int getTrackIndex() const { return _trackIndex; }
    // The entry queued after this one, or null.
    TrackEntry* getNext() const { return _next; }

    bool getLoop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    // Seconds; for a queued entry, on the previous entry's track time.
    float getDelay() const { return static_cast<float>(_delay); }
    void setDelay(float delay) { _delay = delay; }
    float getTrackTime() const { return static_cast<float>(_trackTime); }
    void setTrackTime(float t) { _trackTime = t; }
    float getAnimationStart() const { return _animationStart; }
    void setAnimationStart(float t) { _animationStart = t; }
    float getAnimationEnd() const { return _animationEnd; }
    void setAnimationEnd(float t) { _animationEnd = t; }
    // May be negative, to run backwards.
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float s) { _timeScale = s; }

    // start + (track time mod length) when looping, else the track time
    // clamped to [start, end].
    float getAnimationTime() const;
    // animation end - animation start.
    float getLength() const { return _animationEnd - _animationStart; }

    // Called before the state's listener; an empty function removes it.
    void setListener(AnimationStateListener listener) { _listener = std::move(listener); }
    const AnimationStateListener& getListener() const { return _listener; }

    // Current on its track (rather than queued or gone).
    bool isCurrent() const { return _current; }
    bool isDisposed() const { return _disposed; }

private:
    friend class AnimationState;

    TrackEntry(Animation* animation, int trackIndex, bool loop);
    ~TrackEntry() override = default;

    Animation* _animation;
    int _trackIndex;
    TrackEntry* _next = nullptr; // the state holds it
    bool _loop;
    double _delay = 0;
    double _trackTime = 0;
    float _animationStart = 0;
    float _animationEnd = 0;
    float _timeScale = 1;
    AnimationStateListener _listener;
    bool _current = false;
    bool _disposed = false;

    // Where event keys and completions have been reported up to, in track time.
    bool _reported = false;
    double _reportedUpTo = 0;
    bool _hasBaseline = false;
    double _baseline = 0;
};

} // namespace skel
