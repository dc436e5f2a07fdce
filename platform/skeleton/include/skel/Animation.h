#pragma once

#include <set>
#include <string>
#include <vector>

namespace skel {

class Event;
class Skeleton;
class Timeline;

// A named set of timelines. The animation owns every timeline in its list.
class Animation {
public:
    Animation(const std::string& name, float duration) : _name(name), _duration(duration) {}
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    // Mutable: a timeline taken out of this list is the caller's to delete.
    std::vector<Timeline*>& getTimelines() { return _timelines; }
    const std::vector<Timeline*>& getTimelines() const { return _timelines; }
    // Takes the timeline and records its property; null is ignored.
    void addTimeline(Timeline* timeline);
    // Deletes the timeline; its property goes when no other timeline has it.
    // False when the timeline is not in this animation.
    bool removeTimeline(Timeline* timeline);

    bool hasProperty(int propertyId) const { return _properties.count(propertyId) != 0; }
    void addProperty(int propertyId) { _properties.insert(propertyId); }
    void removeProperty(int propertyId) { _properties.erase(propertyId); }

    // Poses the skeleton at time (wrapped by the duration when looping) and,
    // with events given, adds the event keys in (lastTime, time], across a
    // wrap. A negative lastTime takes every key up to time.
    void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event*>* events) const;

    // Every event key of every event timeline, by time (stable).
    std::vector<Event*> getEventKeys() const;

private:
    std::string _name;
    float _duration;
    std::vector<Timeline*> _timelines;
    std::set<int> _properties;
};

} // namespace skel
