#pragma once

#include <deque>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "skel/TrackEntry.h"

namespace skel {

class Animation;
class Event;
class Skeleton;
class SkeletonData;

// Plays animations on numbered tracks.
//
// Events raised inside update() and apply() are queued and delivered when the
// call ends; set, add and clear deliver theirs before returning. Listeners
// called while a delivery is under way may set, add and clear animations:
// what they cause joins the same delivery, after what is already queued.
// The state must not be destroyed from one of its listeners.
//
// A queued entry becomes current in the update in which the current entry's
// track time reaches the queued entry's delay; the rest of that update's time
// goes to the new entry. For a current entry running backwards the delay
// counts back from its end, so a zero delay switches at its start.
class AnimationState {
public:
    static constexpr int kMaxTracks = 1024;

    // The data must outlive the state.
    explicit AnimationState(SkeletonData* data);
    // Lets go of every entry without telling anyone.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    SkeletonData* getData() const { return _data; }

    // Null (track unchanged) when the animation is missing or the track is out of range.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* setAnimation(int trackIndex, Animation* animation, bool loop);
    // Appends after the track's last entry. A delay <= 0 means the previous
    // entry's length plus the delay. On an empty track the entry is current at
    // once and a positive delay holds it at its first frame.
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay);
    TrackEntry* addAnimation(int trackIndex, Animation* animation, bool loop, float delay);
    // End and dispose for the current entry, then dispose for each queued one.
    // The pose stays as it is.
    void clearTrack(int trackIndex);
    void clearTracks();
    TrackEntry* getCurrent(int trackIndex) const;
    int getTrackCount() const { return static_cast<int>(_tracks.size()); }

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float s) { _timeScale = s; }

    void update(float dt);
    // Poses the skeleton, track by track (later tracks win), and reports the
    // event keys and completions reached since the last apply.
    void apply(Skeleton& skeleton);

    // Called after the entry's own listener.
    void setListener(AnimationStateListener listener) { _listener = std::move(listener); }
    const AnimationStateListener& getListener() const { return _listener; }

    // Events waiting for delivery.
    std::size_t pendingEventsForTests() const { return _queue.size(); }

private:
    struct Pending {
        eng::RefPtr<TrackEntry> entry;
        EventType type;
        Event* event;
    };

    Animation* findAnimation(const std::string& name) const;
    bool validTrack(int trackIndex, const char* operation) const;
    TrackEntry* newEntry(int trackIndex, Animation* animation, bool loop);
    void makeCurrent(int trackIndex, TrackEntry* entry);
    void disposeQueued(TrackEntry* entry);
    void detach(TrackEntry* entry);
    // Plays forwards (a zero scale counts as forwards).
    bool forward(const TrackEntry* entry) const;
    // Event keys and completions of a current entry from where it was last
    // reported up to the track time `to`.
    void report(TrackEntry* entry, double to);
    void queue(TrackEntry* entry, EventType type, Event* event = nullptr);
    void drain();

    SkeletonData* _data;
    std::vector<TrackEntry*> _tracks; // current entries; the state holds each entry (+1)
    std::deque<Pending> _queue;
    AnimationStateListener _listener;
    float _timeScale = 1;
    int _busy = 0; // inside update, apply or a delivery
    bool _draining = false;
};

} // namespace skel
