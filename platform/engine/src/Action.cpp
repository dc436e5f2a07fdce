/*
 * Turns time steps into progress: an interval action adds up dt and gives update() a fraction of
 * its duration, while an instant action calls update(1) once. startWithTarget() clears the
 * progress, so a finished action can run again.
 */
#include "eng/Action.h"

#include "eng/Log.h"
#include "eng/Math.h"
#include "eng/Node.h"

namespace eng {

void Action::startWithTarget(Node* target) {
    ++_epoch;
    _originalTarget = target;
    _target = target;
}

void Action::stop() {
    ++_epoch;
    _target = nullptr;
}

void Action::step(float dt) { (void)dt; }

bool ActionInterval::initWithDuration(float duration) {
    if (std::isnan(duration)) {
        logAt(LogLevel::Warning, kLogTag, "action: NaN duration taken as 0");
        duration = 0;
    }
    // A non-positive length finishes in its first step.
    _duration = duration > 0 ? duration : 0;
    _elapsed = 0;
    _done = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0;
    _done = false;
}

void ActionInterval::step(float dt) {
    if (_done) return;
    // A negative or NaN dt fails the comparison and counts as 0, so progress never runs backwards.
    _elapsed += dt > 0 ? static_cast<double>(dt) : 0.0;
    float t = 1.0f;
    // A step landing within kTimeEpsilon of the end counts as the end and passes exactly 1:
    // duration 2 with steps of 0.5 gives 0.25, 0.5, 0.75, 1.
    if (_duration > 0 && _elapsed < static_cast<double>(_duration) - kTimeEpsilon) {
        t = static_cast<float>(_elapsed / static_cast<double>(_duration));
    } else {
        _done = true;
    }
    update(t);
}

bool ActionInterval::isDone() const { return _done; }

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    if (_done) return;
    // Marked first so a callback that reaches back here cannot act twice.
    _done = true;
    update(1.0f);
}

} // namespace eng
