/*
 * Moves a node along a circle by working out each position from the angle and radius captured when
 * the action starts. startWithTarget() has to run before update(), which adds the share t of
 * sweep() to the start angle. CircleTo reuses all of this and differs in its sweep.
 */
#include "veskCore/component/action/CircleBy.h"

#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Node.h"

namespace eng {

CircleBy* CircleBy::create(float duration, const Vec2& centre, float angle) {
    return finishCreate(new (std::nothrow) CircleBy(),
                        [&](CircleBy* a) { return a->initWithDuration(duration, centre, angle); });
}

CircleBy* CircleBy::create(float duration, const Vec3& centre, float angle) {
    return create(duration, Vec2(centre.x, centre.y), angle);
}

bool CircleBy::initWithDuration(float duration, const Vec2& centre, float angle) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _centre = centre;
    _angle = angle;
    return true;
}

CircleBy* CircleBy::clone() const { return create(_duration, _centre, _angle); }

CircleBy* CircleBy::reverse() const { return create(_duration, _centre, -_angle); }

// A node standing on the centre gets radius 0 and stays there.
void CircleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Vec2 offset = target->getPosition() - _centre;
    _radius = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    _startAngle = std::atan2(offset.y, offset.x);
}

// Worked out afresh from the start values, so rounding does not build up. From (10, 0) around (0,
// 0) with a sweep of pi, t = 0.5 gives (0, 10).
void CircleBy::update(float t) {
    if (!_target) return;
    const float angle = _startAngle + t * sweep();
    _target->setPosition(_centre + Vec2(_radius * std::cos(angle), _radius * std::sin(angle)));
}

CircleTo* CircleTo::create(float duration, const Vec2& centre, float angle) {
    return finishCreate(new (std::nothrow) CircleTo(),
                        [&](CircleTo* a) { return a->initWithDuration(duration, centre, angle); });
}

CircleTo* CircleTo::create(float duration, const Vec3& centre, float angle) {
    return create(duration, Vec2(centre.x, centre.y), angle);
}

// Needs its own override: the inherited one would build a CircleBy, which reads the angle as
// relative.
CircleTo* CircleTo::clone() const { return create(_duration, _centre, _angle); }

} // namespace eng
