/*
 * Moves a node to a fixed target along a cubic curve whose control points are set only when the
 * action starts, because they depend on where the node then stands. Until then the action holds
 * just the target, side and height, which is also what clone() passes on.
 */
#include "veskCore/component/action/QoBezierTo.h"

#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Node.h"

namespace {

// Shorter than this, a move has no direction to bulge from.
constexpr float kMinLength = 1e-4f;

} // namespace

QoBezierTo* QoBezierTo::create(float duration, const eng::Vec2& target, bool side, float height) {
    return eng::finishCreate(new (std::nothrow) QoBezierTo(),
                             [&](QoBezierTo* a) { return a->initWithDuration(duration, target, side, height); });
}

bool QoBezierTo::initWithDuration(float duration, const eng::Vec2& target, bool side, float height) {
    if (!eng::BezierBy::initWithDuration(duration, eng::BezierConfig{})) return false;
    _targetPosition = target;
    _side = side;
    _height = height;
    return true;
}

QoBezierTo* QoBezierTo::clone() const { return create(_duration, _targetPosition, _side, _height); }

void QoBezierTo::startWithTarget(eng::Node* target) {
    // The base call comes first because it supplies the start position used below.
    eng::BezierBy::startWithTarget(target);
    const eng::Vec2 d = _targetPosition - _startPosition;
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    // With a length near 0 the tangent below would blow up and throw the control points far away.
    if (length < kMinLength) {
        _config = eng::BezierConfig{};
        return;
    }
    const double theta = std::atan2(d.y, d.x);
    const double g = _side ? _height : -_height;
    // The distance along the way from each end to its control point. For length 100 and height 50
    // the tangent is of 0, so b is 0 and the control points stand straight beside the ends; a
    // greater height makes b negative and puts them outside the ends.
    const double b = _height * std::tan(M_PI / 2 - 2 * std::atan2(double(_height), length / 2));
    const double c = std::cos(theta), s = std::sin(theta);
    _config.end = d;
    _config.control1 = eng::Vec2(float(b * c - g * s), float(b * s + g * c));
    _config.control2 = eng::Vec2(float((length - b) * c - g * s), float((length - b) * s + g * c));
}
