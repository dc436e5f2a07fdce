/*
 * Owns a set of timelines and plays them onto a skeleton at a given time, gathering the event keys
 * passed on the way if asked. A set of property ids is kept in step with the list as timelines
 * come and go.
 */
#include "skel/Animation.h"

#include <algorithm>
#include <cmath>

#include "skel/Event.h"
#include "skel/Timeline.h"

namespace skel {

Animation::~Animation() {
    for (Timeline* t : _timelines) delete t;
}

void Animation::addTimeline(Timeline* timeline) {
    if (!timeline) return;
    if (std::find(_timelines.begin(), _timelines.end(), timeline) != _timelines.end()) return;
    _timelines.push_back(timeline);
    _properties.insert(timeline->getPropertyId());
}

// Deletes the timeline as well as unlisting it, so its property id is read first. The id is
// dropped only if no remaining timeline shares it.
bool Animation::removeTimeline(Timeline* timeline) {
    auto it = std::find(_timelines.begin(), _timelines.end(), timeline);
    if (it == _timelines.end()) return false;
    const int id = timeline->getPropertyId();
    _timelines.erase(it);
    delete timeline;
    const bool shared = std::any_of(_timelines.begin(), _timelines.end(),
                                    [id](const Timeline* t) { return t->getPropertyId() == id; });
    if (!shared) _properties.erase(id);
    return true;
}

void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event*>* events) const {
    // With a duration of 2, a step from 1.8 to 2.3 becomes 1.8 to 0.3. The last time now lies
    // after the current one, which is how the wrap is recognised below. fmod keeps the sign, so
    // -0.5 is lifted to 1.5.
    if (loop && _duration > 0) {
        time = std::fmod(time, _duration);
        if (time < 0) time += _duration;
        if (lastTime > 0) lastTime = std::fmod(lastTime, _duration);
    }
    for (std::size_t i = 0; i < _timelines.size(); ++i) {
        Timeline* timeline = _timelines[i];
        timeline->apply(skeleton, time);
        auto* eventTimeline = events ? dynamic_cast<EventTimeline*>(timeline) : nullptr;
        if (!eventTimeline) continue;
        if (lastTime > time) {
            // Wrapped: the end of the last loop, then the start of this one.
            eventTimeline->collect(lastTime, _duration, *events);
            eventTimeline->collect(-1, time, *events);
        } else {
            eventTimeline->collect(lastTime, time, *events);
        }
    }
}

std::vector<Event*> Animation::getEventKeys() const {
    std::vector<Event*> keys;
    for (const Timeline* timeline : _timelines) {
        const auto* eventTimeline = dynamic_cast<const EventTimeline*>(timeline);
        if (!eventTimeline) continue;
        for (int i = 0; i < eventTimeline->getFrameCount(); ++i) {
            if (Event* e = eventTimeline->getEvent(i)) keys.push_back(e);
        }
    }
    // Stable, so keys at the same time stay in timeline order.
    std::stable_sort(keys.begin(), keys.end(), [](const Event* a, const Event* b) { return a->getTime() < b->getTime(); });
    return keys;
}

} // namespace skel
