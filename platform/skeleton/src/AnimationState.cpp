/*
 * Runs animations on numbered tracks, each track being a current entry with a linked chain of
 * queued ones behind it. Updating moves the track times and switches to queued entries that are
 * due; applying poses the skeleton and reports the event keys and completions passed since the
 * last report. Nothing calls a listener directly: events go into one queue, which is drained once
 * no walk over the tracks is running. The state holds one reference to each entry in its chains,
 * and each pending event holds another, so an entry outlives its removal until its events are
 * delivered.
 */
#include "skel/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "SkelLog.h"
#include "eng/Log.h"
#include "eng/Math.h"
#include "skel/Animation.h"
#include "skel/Event.h"
#include "skel/SkeletonData.h"
#include "skel/Timeline.h"

namespace skel {

namespace {

constexpr double kEps = eng::kTimeEpsilon;
// A jump over many loops reports only the last ones; a chain of empty entries stops somewhere.
constexpr double kMaxCyclesPerReport = 1000;
constexpr int kMaxSwitchesPerUpdate = 1000;

// Both tests allow a small tolerance, so a time that rounding left just short of a point still
// counts as having reached it.
bool reachedUp(double at, double t) { return at >= t - kEps; }
bool reachedDown(double at, double t) { return at <= t + kEps; }

} // namespace

AnimationState::AnimationState(SkeletonData* data) : _data(data) {}

// Drops pending events first and calls no listener. Entries that someone else still holds a
// reference to are left unlinked and marked disposed.
AnimationState::~AnimationState() {
    _queue.clear();
    for (TrackEntry*& entry : _tracks) {
        TrackEntry* e = entry;
        entry = nullptr;
        while (e) {
            TrackEntry* next = e->_next;
            e->_next = nullptr;
            e->_current = false;
            e->_disposed = true;
            e->_listener = nullptr;
            e->release();
            e = next;
        }
    }
}

Animation* AnimationState::findAnimation(const std::string& name) const {
    Animation* animation = _data ? _data->findAnimation(name) : nullptr;
    if (!animation) logOnce("animation:" + name, "animation state: animation not found: %s", name.c_str());
    return animation;
}

bool AnimationState::validTrack(int trackIndex, const char* operation) const {
    if (trackIndex >= 0 && trackIndex < kMaxTracks) return true;
    eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "animation state: %s on track %d, out of range", operation,
               trackIndex);
    return false;
}

// Grows the track list up to the index, so callers can index it without a further check once this
// returns. Null when the allocation fails.
TrackEntry* AnimationState::newEntry(int trackIndex, Animation* animation, bool loop) {
    if (trackIndex >= static_cast<int>(_tracks.size())) _tracks.resize(static_cast<std::size_t>(trackIndex) + 1, nullptr);
    return new (std::nothrow) TrackEntry(animation, trackIndex, loop);
}

// Takes over the caller's reference to the entry without retaining it again.
void AnimationState::makeCurrent(int trackIndex, TrackEntry* entry) {
    _tracks[static_cast<std::size_t>(trackIndex)] = entry;
    entry->_current = true;
    queue(entry, EventType::Start);
}

// These entries never became current, so they get a Dispose but no Interrupt or End. The next
// pointer is saved before the release, which may drop the last reference.
void AnimationState::disposeQueued(TrackEntry* entry) {
    while (entry) {
        TrackEntry* next = entry->_next;
        entry->_next = nullptr;
        queue(entry, EventType::Dispose);
        entry->release();
        entry = next;
    }
}

// Call it after queueing the entry's last events: their references keep it alive once this one is
// gone.
void AnimationState::detach(TrackEntry* entry) {
    entry->_current = false;
    entry->release();
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop) {
    Animation* animation = findAnimation(name);
    return animation ? setAnimation(trackIndex, animation, loop) : nullptr;
}

TrackEntry* AnimationState::setAnimation(int trackIndex, Animation* animation, bool loop) {
    if (!animation || !validTrack(trackIndex, "setAnimation")) return nullptr;
    // Made before the old entry is touched, so a failed allocation leaves the track playing as it
    // was.
    TrackEntry* entry = newEntry(trackIndex, animation, loop);
    if (!entry) return nullptr;
    TrackEntry* old = _tracks[static_cast<std::size_t>(trackIndex)];
    if (old) {
        // The old entry's events are queued ahead of the new one's Start, and the whole chain
        // behind it is dropped too.
        _tracks[static_cast<std::size_t>(trackIndex)] = nullptr;
        queue(old, EventType::Interrupt);
        queue(old, EventType::End);
        queue(old, EventType::Dispose);
        TrackEntry* queued = old->_next;
        old->_next = nullptr;
        detach(old);
        disposeQueued(queued);
    }
    makeCurrent(trackIndex, entry);
    // The caller's pointer stays valid to the end of the frame even when a
    // listener replaces the entry right away.
    entry->retain();
    entry->autorelease();
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    Animation* animation = findAnimation(name);
    return animation ? addAnimation(trackIndex, animation, loop, delay) : nullptr;
}

TrackEntry* AnimationState::addAnimation(int trackIndex, Animation* animation, bool loop, float delay) {
    if (!animation || !validTrack(trackIndex, "addAnimation")) return nullptr;
    TrackEntry* entry = newEntry(trackIndex, animation, loop);
    if (!entry) return nullptr;
    TrackEntry* last = _tracks[static_cast<std::size_t>(trackIndex)];
    if (!last) {
        entry->_delay = delay > 0 ? delay : 0.0;
        makeCurrent(trackIndex, entry);
    } else {
        while (last->_next) last = last->_next;
        double d = delay;
        // A delay of zero or less counts from the end of the previous entry: after a length of 2,
        // a delay of 0 gives 2, -0.5 gives 1.5 and -3 is held at 0. A positive delay is used as it
        // is.
        if (d <= 0) d = std::max(0.0, static_cast<double>(last->getLength()) + d);
        entry->_delay = d;
        last->_next = entry;
    }
    entry->retain();
    entry->autorelease();
    drain();
    return entry;
}

// Sends End and Dispose but no Interrupt, which is kept for an entry replaced by another.
void AnimationState::clearTrack(int trackIndex) {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return;
    TrackEntry* current = _tracks[static_cast<std::size_t>(trackIndex)];
    if (!current) return;
    _tracks[static_cast<std::size_t>(trackIndex)] = nullptr;
    queue(current, EventType::End);
    queue(current, EventType::Dispose);
    TrackEntry* queued = current->_next;
    current->_next = nullptr;
    detach(current);
    disposeQueued(queued);
    drain();
}

void AnimationState::clearTracks() {
    // Holds back the drain inside each clearTrack. Otherwise a listener could start an animation
    // on a later track and this loop would clear it again.
    ++_busy;
    for (std::size_t i = 0; i < _tracks.size(); ++i) clearTrack(static_cast<int>(i));
    --_busy;
    drain();
}

TrackEntry* AnimationState::getCurrent(int trackIndex) const {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return nullptr;
    return _tracks[static_cast<std::size_t>(trackIndex)];
}

// The sign of both scales together decides: two negative scales run forwards, and zero counts as
// forwards.
bool AnimationState::forward(const TrackEntry* entry) const {
    return static_cast<double>(entry->_timeScale) * _timeScale >= 0;
}

void AnimationState::update(float dt) {
    if (!std::isfinite(dt)) return;
    // Listeners may change the tracks, so none may run until the loop is done; every event raised
    // here waits for the drain at the end.
    ++_busy;
    const double delta = static_cast<double>(dt) * _timeScale;
    for (std::size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current) continue;
        double d = delta;
        if (current->_delay > 0) {
            // Held at its first frame until the delay is used up.
            current->_delay -= d;
            if (current->_delay > kEps) continue;
            // Only the part of the step beyond the delay moves the entry: a delay of 0.5 and a
            // step of 0.8 leave 0.3.
            d = std::max(0.0, -current->_delay);
            current->_delay = 0;
        }
        // Remembers where the entry stood before its first move, so the first report also covers
        // keys passed in that move.
        if (!current->_reported && !current->_hasBaseline) {
            current->_baseline = current->_trackTime;
            current->_hasBaseline = true;
        }
        current->_trackTime += d * current->_timeScale;

        // A long step may pass through several short entries, so each new current entry is checked
        // against its own follower in turn.
        for (int guard = 0; current->_next && guard < kMaxSwitchesPerUpdate; ++guard) {
            TrackEntry* next = current->_next;
            const bool ahead = forward(current);
            // Running backwards, the delay counts back from the end.
            const double point = ahead ? next->_delay : current->getLength() - next->_delay;
            if (!(ahead ? reachedUp(current->_trackTime, point) : reachedDown(current->_trackTime, point))) break;
            const double over = ahead ? current->_trackTime - point : point - current->_trackTime;
            const double scale = std::fabs(static_cast<double>(current->_timeScale));
            // The overshoot is in track time, so dividing by the scale turns it back into seconds
            // for the next entry. With a switch point of 2, a track time of 2.3 and a scale of 2,
            // 0.15 seconds carry over.
            const double leftover = scale > 0 ? std::max(0.0, over) / scale : 0.0;

            // Reports only up to the switch point, not the overshot track time, and before End is
            // queued, so the last keys come ahead of it.
            report(current, point);
            queue(current, EventType::End);
            queue(current, EventType::Dispose);
            current->_next = nullptr;
            detach(current);

            // The delay has been used up by the switch; left in place, it would hold the entry
            // again on the next update.
            next->_delay = 0;
            makeCurrent(static_cast<int>(i), next);
            next->_baseline = next->_trackTime;
            next->_hasBaseline = true;
            next->_trackTime += leftover * next->_timeScale;
            current = next;
        }
    }
    --_busy;
    drain();
}

void AnimationState::apply(Skeleton& skeleton) {
    ++_busy;
    for (std::size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* entry = _tracks[i];
        if (!entry || !entry->_animation) continue;
        const float time = entry->getAnimationTime();
        const std::vector<Timeline*>& timelines = entry->_animation->getTimelines();
        for (std::size_t k = 0; k < timelines.size(); ++k) timelines[k]->apply(skeleton, time);
        // An entry still held by its delay is posed but reports nothing, so keys at its start wait
        // until it really begins.
        if (entry->_delay <= 0) report(entry, entry->_trackTime);
    }
    --_busy;
    drain();
}

// Queues the event keys and completions between the last reported track time and the given one, in
// the order they were passed. The new position is stored before the early returns, so after the
// track time is set back from 1.5 to 0.2, nothing fires at once but later reports go on from 0.2.
void AnimationState::report(TrackEntry* entry, double to) {
    const bool first = !entry->_reported;
    const double from = first ? (entry->_hasBaseline ? entry->_baseline : to) : entry->_reportedUpTo;
    entry->_reported = true;
    entry->_reportedUpTo = to;
    if (!entry->_animation || !std::isfinite(from) || !std::isfinite(to)) return;
    const bool ahead = forward(entry);
    // Moved against its direction (the track time was set back): nothing was passed.
    if (ahead ? to < from : to > from) return;

    const double start = entry->_animationStart;
    const double length = static_cast<double>(entry->_animationEnd) - start;
    // Event keys inside [start, end], as offsets from start, in time order.
    std::vector<std::pair<double, Event*>> keys;
    for (Event* e : entry->_animation->getEventKeys()) {
        const double k = e->getTime();
        if (k < start - kEps || k > start + std::max(0.0, length) + kEps) continue;
        keys.emplace_back(std::max(0.0, k - start), e);
    }

    // A report covers the times after its start up to and including its end; only the first one
    // includes its start. Going from 0.5 to 1 fires a key at 1, and the next report from 1 does
    // not fire it again.
    auto fires = [&](double t) {
        if (ahead) return reachedUp(to, t) && (first ? t >= from - kEps : !reachedUp(from, t));
        return reachedDown(to, t) && (first ? t <= from + kEps : !reachedDown(from, t));
    };
    // With firstCounts, a first report that is already at or past the point completes. Loops pass
    // false, so starting exactly on a loop boundary does not complete the loop before it.
    auto completes = [&](double c, bool firstCounts) {
        if (ahead) return reachedUp(to, c) && ((first && firstCounts) || !reachedUp(from, c));
        return reachedDown(to, c) && ((first && firstCounts) || !reachedDown(from, c));
    };

    if (entry->_loop && length > kEps) {
        // A key at offset k happens at n * length + k for every loop n; each
        // loop completes at its end (forwards) or its start (backwards).
        if (ahead) {
            // With a length of 2, going from 1.5 to 4.25 visits loops 0 to 2. A key at offset 0.5
            // fires once, at 2.5, and Complete is queued at 2 and at 4.
            double n = std::floor((first ? from + kEps : from) / length);
            const double last = std::floor((to + kEps) / length);
            n = std::max(n, last - kMaxCyclesPerReport);
            for (; n <= last; n += 1) {
                for (const auto& key : keys) {
                    if (fires(n * length + key.first)) queue(entry, EventType::Event, key.second);
                }
                if (completes((n + 1) * length, false)) queue(entry, EventType::Complete);
            }
        } else {
            // The same walk downwards, with keys in reverse: with a length of 2, going from 2.5 to
            // 1.5 completes loop 1 on passing 2.
            double n = std::floor((first ? from - kEps : from) / length);
            const double last = std::floor((to - kEps) / length);
            n = std::min(n, last + kMaxCyclesPerReport);
            for (; n >= last; n -= 1) {
                for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
                    if (fires(n * length + it->first)) queue(entry, EventType::Event, it->second);
                }
                if (completes(n * length, false)) queue(entry, EventType::Complete);
            }
        }
        return;
    }
    if (entry->_loop) {
        // No length to loop over: its keys once, and a loop done per step.
        if (first) {
            for (const auto& key : keys) queue(entry, EventType::Event, key.second);
        }
        if (to != from) queue(entry, EventType::Complete);
        return;
    }
    const double end = std::max(0.0, length);
    if (ahead) {
        for (const auto& key : keys) {
            if (fires(key.first)) queue(entry, EventType::Event, key.second);
        }
        // Fires once as the end is crossed; later reports start beyond it and stay silent.
        if (completes(end, true)) queue(entry, EventType::Complete);
    } else {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            if (fires(it->first)) queue(entry, EventType::Event, it->second);
        }
        if (completes(0, true)) queue(entry, EventType::Complete);
    }
}

void AnimationState::queue(TrackEntry* entry, EventType type, Event* event) {
    _queue.push_back(Pending{eng::RefPtr<TrackEntry>(entry), type, event});
}

// Delivers events in order, each to the entry's listener and then to the state's. A listener that
// calls back into the state only adds to the queue, and the loop already running here delivers it.
void AnimationState::drain() {
    if (_draining || _busy > 0) return;
    _draining = true;
    while (!_queue.empty()) {
        // Moved out before the listeners run, since they may push to the queue. The local also
        // keeps the entry alive through both calls.
        Pending pending = std::move(_queue.front());
        _queue.pop_front();
        TrackEntry* entry = pending.entry.get();
        // Set before the calls, so listeners already see the entry as disposed during its Dispose
        // event.
        if (pending.type == EventType::Dispose) entry->_disposed = true;
        // Copies: a listener may replace itself while it runs.
        AnimationStateListener own = entry->_listener;
        if (own) own(entry, pending.type, pending.event);
        AnimationStateListener shared = _listener;
        if (shared) shared(entry, pending.type, pending.event);
        // Dispose is the entry's last event, so whatever its listener captured can be let go.
        if (pending.type == EventType::Dispose) entry->_listener = nullptr;
    }
    _draining = false;
}

} // namespace skel
