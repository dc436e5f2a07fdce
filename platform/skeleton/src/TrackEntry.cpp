/*
 * Converts a track's running time into a time within its animation's range, and names the event
 * types. The range ends at the animation's duration by default, or at 0 without an animation.
 */
#include "skel/TrackEntry.h"

#include <algorithm>
#include <cmath>

#include "skel/Animation.h"

namespace skel {

const char* eventTypeName(EventType type) {
    switch (type) {
    case EventType::Start: return "start";
    case EventType::Interrupt: return "interrupt";
    case EventType::End: return "end";
    case EventType::Complete: return "complete";
    case EventType::Dispose: return "dispose";
    case EventType::Event: return "event";
    }
    return "event";
}

TrackEntry::TrackEntry(Animation* animation, int trackIndex, bool loop)
    : _animation(animation), _trackIndex(trackIndex), _loop(loop) {
    _animationEnd = animation ? animation->getDuration() : 0.0f;
}

float TrackEntry::getAnimationTime() const {
    const double start = _animationStart, end = _animationEnd;
    const double length = end - start;
    if (_loop) {
        // An empty range would make fmod return NaN.
        if (length <= 0) return _animationStart;
        // With a range of 1 to 3, track time 5 leaves a remainder of 1 and yields 2.
        double t = std::fmod(_trackTime, length);
        if (t < 0) t += length;
        return static_cast<float>(start + t);
    }
    if (end < start) return _animationStart;
    return static_cast<float>(std::min(end, std::max(start, start + _trackTime)));
}

} // namespace skel
