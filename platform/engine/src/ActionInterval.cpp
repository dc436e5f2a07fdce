/*
 * Implements the timed actions that change a Node, plus composites that run child actions in
 * order, side by side or repeatedly. Creation pairs a nothrow-allocated object with an init call
 * through finishCreate. Most leaf actions capture the node's state in startWithTarget, and
 * update(t) then computes from that captured state, so starting has to come first. By actions
 * store an offset, while several To actions store a goal and derive the offset on start.
 * Composites hold references to their children and drive them either with real time through step
 * or with a normalised position through update. They compare _epoch around calls into children and
 * return at once if it changed.
 */
#include "eng/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/ActionInstant.h"
#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {

namespace {

// Cycles one Repeat may run inside a single step, so a huge count of
// zero-length runs cannot stall a frame.
constexpr unsigned kMaxCyclesPerStep = 100000;

// To-style actions land exactly on their target at t = 1.
float lerpTo(float from, float to, float t) { return t == 1.0f ? to : from + (to - from) * t; }

// Blends each axis on its own, so the exact landing at t = 1 holds per component. Values of t
// outside 0 to 1 extrapolate, which lets eased overshoot show.
Vec3 lerpTo(const Vec3& from, const Vec3& to, float t) {
    return {lerpTo(from.x, to.x, t), lerpTo(from.y, to.y, t), lerpTo(from.z, to.z, t)};
}

// Fits an interpolated channel or opacity into a byte. Testing !(v > 0) sends NaN to 0 along with
// negatives. Overshoot is clamped, so 280.5 gives 255 and -12 gives 0, and lround only sees values
// strictly between 0 and 255: 127.5 becomes 128.
uint8_t toByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

// Uses floor rather than truncation so that negative input wraps upwards: -0.25 gives 0.75, and
// 2.25 gives 0.25.
double fraction(double x) { return x - std::floor(x); }

// Time a finished child did not use out of what it was given in its last step.
double leftoverAfter(const FiniteTimeAction* action, double given) {
    // Works because an interval's elapsed time runs past its duration on the last step: a 0.3 s
    // child whose elapsed time stands at 0.5 s hands back 0.2 s. Composites must therefore add the
    // whole step to _elapsed, or nesting them would lose time.
    if (const auto* interval = dynamic_cast<const ActionInterval*>(action)) {
        const double left = interval->getElapsed() - static_cast<double>(interval->getDuration());
        return left > 0 ? left : 0;
    }
    // An instant uses up no time, so the next action gets the full amount.
    if (dynamic_cast<const ActionInstant*>(action)) return given;
    return 0;
}

// Gives null both for a null action and for one of another type, so callers need a single check
// after clone() or reverse().
FiniteTimeAction* asFinite(Action* action) { return dynamic_cast<FiniteTimeAction*>(action); }

// Strips the trailing null terminators and rejects any other null.
bool collectActions(const std::vector<FiniteTimeAction*>& in, std::vector<FiniteTimeAction*>& out, const char* what) {
    // {a, b, null} yields {a, b}, while {a, null, b} fails at index 1. A list holding nothing but
    // nulls counts as empty and fails too.
    std::size_t n = in.size();
    while (n > 0 && !in[n - 1]) --n;
    if (n == 0) {
        logAt(LogLevel::Warning, kLogTag, "%s: no actions", what);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!in[i]) {
            logAt(LogLevel::Warning, kLogTag, "%s: null action at %zu", what, i);
            return false;
        }
    }
    // The output is written only once the whole input has passed. No references are taken here;
    // the callers retain what they keep.
    out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

// Copies the children themselves, because each one carries its own target and start values and so
// cannot be shared between two running composites. The input must hold no nulls, which
// collectActions ensures for _actions. On failure the output is left partly filled and the callers
// drop it.
bool cloneAll(const std::vector<FiniteTimeAction*>& in, std::vector<FiniteTimeAction*>& out) {
    out.clear();
    for (FiniteTimeAction* a : in) {
        FiniteTimeAction* c = asFinite(a->clone());
        if (!c) return false;
        out.push_back(c);
    }
    return true;
}

} // namespace

// ---- MoveBy / MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    // The z offset of 0 is only a filler: with the 3D flag off, update never writes z.
    return finishCreate(new (std::nothrow) MoveBy(),
                        [&](MoveBy* a) { return a->initWithDuration(duration, Vec3(delta.x, delta.y, 0), false); });
}

MoveBy* MoveBy::create(float duration, const Vec3& delta) {
    return finishCreate(new (std::nothrow) MoveBy(), [&](MoveBy* a) { return a->initWithDuration(duration, delta, true); });
}

// The flag decides whether update writes a 3D or a 2D position; it has to be kept with the offset
// because the two cannot be told apart by value when z is 0.
bool MoveBy::initWithDuration(float duration, const Vec3& delta, bool is3D) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _delta = delta;
    _is3D = is3D;
    return true;
}

// Goes through initWithDuration rather than a create overload, since each overload fixes the 3D
// flag and this passes on the stored one.
MoveBy* MoveBy::clone() const {
    return finishCreate(new (std::nothrow) MoveBy(), [&](MoveBy* a) { return a->initWithDuration(_duration, _delta, _is3D); });
}

MoveBy* MoveBy::reverse() const {
    return finishCreate(new (std::nothrow) MoveBy(),
                        [&](MoveBy* a) { return a->initWithDuration(_duration, _delta * -1.0f, _is3D); });
}

// The offset applies to wherever the node is now, so running the same action twice moves it twice.
// The end point is stored so that update can land on it without rounding drift.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = target ? target->getPosition3D() : Vec3();
    _endPosition = _startPosition + _delta;
}

void MoveBy::update(float t) {
    if (!_target) return;
    const Vec3 p = lerpTo(_startPosition, _endPosition, t);
    // The 2D setter keeps a flat move from writing the node's depth while something else may be
    // changing it.
    if (_is3D) {
        _target->setPosition3D(p);
    } else {
        _target->setPosition(Vec2(p.x, p.y));
    }
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return finishCreate(new (std::nothrow) MoveTo(), [&](MoveTo* a) {
        return a->initWithDuration(duration, Vec3(position.x, position.y, 0), false);
    });
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return finishCreate(new (std::nothrow) MoveTo(),
                        [&](MoveTo* a) { return a->initWithDuration(duration, position, true); });
}

// The base gets a zero offset because the real one depends on the node's position and is only
// known in startWithTarget. The goal is kept apart in _targetPosition.
bool MoveTo::initWithDuration(float duration, const Vec3& position, bool is3D) {
    if (!MoveBy::initWithDuration(duration, Vec3(), is3D)) return false;
    _targetPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    return finishCreate(new (std::nothrow) MoveTo(),
                        [&](MoveTo* a) { return a->initWithDuration(_duration, _targetPosition, _is3D); });
}

// Calls the ActionInterval version rather than MoveBy's, because the end comes from the goal and
// the offset from the end, the reverse of MoveBy. MoveBy::update then serves both classes.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = target ? target->getPosition3D() : Vec3();
    _endPosition = _targetPosition;
    // A 2D goal carries a filler z of 0, so the node's own z replaces it and the offset has no
    // depth part.
    if (!_is3D) _endPosition.z = _startPosition.z;
    _delta = _endPosition - _startPosition;
}

// ---- JumpBy / JumpTo ----

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return finishCreate(new (std::nothrow) JumpBy(),
                        [&](JumpBy* a) { return a->initWithDuration(duration, delta, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    // Zero jumps is accepted and gives a straight move, as the hop term in update is then 0.
    if (jumps < 0) {
        logAt(LogLevel::Warning, kLogTag, "JumpBy: negative jump count %d", jumps);
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    _delta = delta;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2();
    _endPosition = _startPosition + _delta;
}

// Adds a parabola per jump to a straight line. The hop 4 * height * f * (1 - f) is 0 at both ends
// of a jump and peaks at f = 0.5. With height 50 and 2 jumps, t = 0.25 gives f = 0.5 and a hop of
// 50, and t = 0.5 gives f = 0, back on the line.
void JumpBy::update(float t) {
    if (!_target) return;
    // Sets the stored end directly, so the node finishes exactly there instead of at a sum that
    // may be off by rounding.
    if (t == 1.0f) {
        _target->setPosition(_endPosition);
        return;
    }
    const double f = fraction(static_cast<double>(t) * _jumps);
    const double hop = static_cast<double>(_height) * 4.0 * f * (1.0 - f);
    const float x = _startPosition.x + _delta.x * t;
    const float y = static_cast<float>(_startPosition.y + _delta.y * t + hop);
    _target->setPosition(Vec2(x, y));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return finishCreate(new (std::nothrow) JumpTo(),
                        [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

// The zero offset is a placeholder that startWithTarget replaces. Checking the jump count is left
// to JumpBy.
bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (!JumpBy::initWithDuration(duration, Vec2(), height, jumps)) return false;
    _targetPosition = position;
    return true;
}

// Copies from the goal, not from _delta, which depends on where the last run started.
JumpTo* JumpTo::clone() const { return create(_duration, _targetPosition, _height, _jumps); }

// Works out the offset afresh on each start, so the same action reaches its goal from any
// position, and JumpBy::update can be used as it is.
void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2();
    _endPosition = _targetPosition;
    _delta = _targetPosition - _startPosition;
}

// ---- BezierBy / BezierTo ----

namespace {

// Cubic Bezier for one axis: the weights sum to 1, giving a at t = 0 and d at t = 1. The points b
// and c pull the curve without it generally passing through them.
float bezierAt(float a, float b, float c, float d, float t) {
    const float u = 1.0f - t;
    return u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d;
}

} // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return finishCreate(new (std::nothrow) BezierBy(), [&](BezierBy* a) { return a->initWithDuration(duration, config); });
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

// The offsets must be measured from the old end, which becomes the new start, and the control
// points swap places. Controls (10, 0) and (20, 30) with end (40, 0) turn into (-20, 30), (-30, 0)
// and end (-40, 0), which traces the same curve backwards.
BezierBy* BezierBy::reverse() const {
    BezierConfig r;
    r.control1 = _config.control2 - _config.end;
    r.control2 = _config.control1 - _config.end;
    r.end = -_config.end;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // Read live: a subclass may reshape the curve after starting.
    const float x = bezierAt(0, _config.control1.x, _config.control2.x, _config.end.x, t);
    // The first point is 0 because the whole curve is relative; _startPosition is added once at
    // the end.
    const float y = bezierAt(0, _config.control1.y, _config.control2.y, _config.end.y, t);
    _target->setPosition(_startPosition + Vec2(x, y));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return finishCreate(new (std::nothrow) BezierTo(), [&](BezierTo* a) { return a->initWithDuration(duration, config); });
}

// Keeps the absolute points in _toConfig, because _config is overwritten with relative ones on
// each start.
bool BezierTo::initWithDuration(float duration, const BezierConfig& config) {
    if (!BezierBy::initWithDuration(duration, config)) return false;
    _toConfig = config;
    return true;
}

// Must read _toConfig: after a start, _config holds offsets tied to that run's start position.
BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

// BezierBy's start has to run first, as it sets the _startPosition subtracted below. Rebuilding
// _config from _toConfig, rather than adjusting it in place, keeps repeated starts from
// subtracting twice.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    _config.control1 = _toConfig.control1 - _startPosition;
    _config.control2 = _toConfig.control2 - _startPosition;
    _config.end = _toConfig.end - _startPosition;
}

// ---- cardinal splines ----

namespace {

// Blends four neighbouring points so that the curve runs from p1 at t = 0 to p2 at t = 1; p0 and
// p3 only shape the tangents. The weights sum to 1 for any t. Tension 1 makes s zero, which drops
// p0 and p3 and leaves a straight path, while lower tension rounds the corners more.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;
    const float b1 = s * ((-t3 + 2.0f * t2) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    return {p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4};
}

PointArray reversedPoints(const PointArray& points) { return PointArray(points.rbegin(), points.rend()); }

// Offsets that retrace a By path from its end back to its start.
PointArray reversedOffsets(const PointArray& points) {
    PointArray out;
    out.reserve(points.size());
    // The old last point becomes the new origin. Points (0, 0), (10, 0), (10, 5) give (0, 0), (0,
    // -5), (-10, -5), so adding them to the position reached at the end leads back to the start.
    // The empty check is needed because back() on an empty array is undefined.
    const Vec2 last = points.empty() ? Vec2() : points.back();
    for (auto it = points.rbegin(); it != points.rend(); ++it) out.push_back(*it - last);
    return out;
}

} // namespace

CardinalSplineTo* CardinalSplineTo::create(float duration, const PointArray& points, float tension) {
    return finishCreate(new (std::nothrow) CardinalSplineTo(),
                        [&](CardinalSplineTo* a) { return a->initWithDuration(duration, points, tension); });
}

bool CardinalSplineTo::initWithDuration(float duration, const PointArray& points, float tension) {
    if (points.empty()) {
        logAt(LogLevel::Warning, kLogTag, "CardinalSpline: no points");
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const { return create(_duration, _points, _tension); }

// The points are absolute, so turning their order round is enough; CardinalSplineBy also has to
// shift its offsets.
CardinalSplineTo* CardinalSplineTo::reverse() const { return create(_duration, reversedPoints(_points), _tension); }

// The node's position is not read: the path begins at the first point, so a node elsewhere jumps
// there on the first update.
void CardinalSplineTo::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

// Picks the segment for t, then blends the points around it. With 5 points, t = 0.6 gives along =
// 2.4, so segment 2 at local 0.4, using points 1 to 4.
void CardinalSplineTo::update(float t) {
    if (!_target || _points.empty()) return;
    const std::size_t n = _points.size();
    // A single point has no segment, and n - 2 below would wrap round in unsigned arithmetic.
    if (n == 1) {
        updatePosition(_points[0]);
        return;
    }
    // Segment p covers t in [p, p + 1] / (n - 1); t = 1 is the end of the last one.
    const double along = static_cast<double>(t) * static_cast<double>(n - 1);
    double seg = std::floor(along);
    // Catches negative positions from easing as well as NaN before the cast to an index, which
    // would be undefined for either.
    if (!(seg >= 0)) seg = 0;
    // At t = 1 floor gives n - 1, which starts no segment. Holding it at n - 2 makes local 1, the
    // end of the last segment; overshoot makes local exceed 1 and carries the curve on.
    if (seg > static_cast<double>(n - 2)) seg = static_cast<double>(n - 2);
    const std::size_t p = static_cast<std::size_t>(seg);
    const float local = static_cast<float>(along - seg);
    // The curve has no neighbour beyond its ends, so the first and last points stand in for the
    // missing ones.
    const Vec2& p0 = _points[p > 0 ? p - 1 : 0];
    const Vec2& p1 = _points[p];
    const Vec2& p2 = _points[std::min(p + 1, n - 1)];
    const Vec2& p3 = _points[std::min(p + 2, n - 1)];
    updatePosition(cardinalSplineAt(p0, p1, p2, p3, _tension, local));
}

// The point is used as an absolute position; CardinalSplineBy supplies its own version that treats
// it as an offset, so both share update.
void CardinalSplineTo::updatePosition(const Vec2& point) {
    if (_target) _target->setPosition(point);
}

CardinalSplineBy* CardinalSplineBy::create(float duration, const PointArray& points, float tension) {
    return finishCreate(new (std::nothrow) CardinalSplineBy(),
                        [&](CardinalSplineBy* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineBy* CardinalSplineBy::clone() const { return create(_duration, _points, _tension); }

// Plain reversal would not do, because the points are offsets from the start and the reversed run
// starts at the old end.
CardinalSplineBy* CardinalSplineBy::reverse() const { return create(_duration, reversedOffsets(_points), _tension); }

// Records the origin that updatePosition adds to each point, so it must be set before the first
// update.
void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2();
}

void CardinalSplineBy::updatePosition(const Vec2& point) {
    if (_target) _target->setPosition(_startPosition + point);
}

// A cardinal spline with a fixed tension, which is why clone and reverse need to pass only the
// duration and points.
CatmullRomTo* CatmullRomTo::create(float duration, const PointArray& points) {
    return finishCreate(new (std::nothrow) CatmullRomTo(),
                        [&](CatmullRomTo* a) { return a->initWithDuration(duration, points, kTension); });
}

CatmullRomTo* CatmullRomTo::clone() const { return create(_duration, _points); }

CatmullRomTo* CatmullRomTo::reverse() const { return create(_duration, reversedPoints(_points)); }

CatmullRomBy* CatmullRomBy::create(float duration, const PointArray& points) {
    return finishCreate(new (std::nothrow) CatmullRomBy(),
                        [&](CatmullRomBy* a) { return a->initWithDuration(duration, points, CatmullRomTo::kTension); });
}

CatmullRomBy* CatmullRomBy::clone() const { return create(_duration, _points); }

CatmullRomBy* CatmullRomBy::reverse() const { return create(_duration, reversedOffsets(_points)); }

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float scale) {
    // The uniform and two-axis forms leave depth alone: z = 1 is a filler, and withZ = false keeps
    // update from writing it.
    return finishCreate(new (std::nothrow) ScaleTo(),
                        [&](ScaleTo* a) { return a->initWithDuration(duration, scale, scale, 1, false); });
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return finishCreate(new (std::nothrow) ScaleTo(),
                        [&](ScaleTo* a) { return a->initWithDuration(duration, scaleX, scaleY, 1, false); });
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    return finishCreate(new (std::nothrow) ScaleTo(),
                        [&](ScaleTo* a) { return a->initWithDuration(duration, scaleX, scaleY, scaleZ, true); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz, bool withZ) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _endScale = Vec3(sx, sy, sz);
    _withZ = withZ;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    return finishCreate(new (std::nothrow) ScaleTo(), [&](ScaleTo* a) {
        return a->initWithDuration(_duration, _endScale.x, _endScale.y, _endScale.z, _withZ);
    });
}

// All three scales are read even for a 2D run, because ScaleBy multiplies each of them; without a
// target, 1 is the neutral value.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startScale = target ? Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ()) : Vec3(1, 1, 1);
}

void ScaleTo::update(float t) {
    if (!_target) return;
    const Vec3 s = lerpTo(_startScale, _endScale, t);
    _target->setScaleX(s.x);
    _target->setScaleY(s.y);
    if (_withZ) _target->setScaleZ(s.z);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    // The factor is kept apart from _endScale, which startWithTarget overwrites with an absolute
    // scale. Clone and reverse rely on _factor staying unchanged.
    return finishCreate(new (std::nothrow) ScaleBy(), [&](ScaleBy* a) {
        a->_factor = Vec3(scale, scale, 1);
        return a->initWithDuration(duration, scale, scale, 1, false);
    });
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return finishCreate(new (std::nothrow) ScaleBy(), [&](ScaleBy* a) {
        a->_factor = Vec3(scaleX, scaleY, 1);
        return a->initWithDuration(duration, scaleX, scaleY, 1, false);
    });
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY, float scaleZ) {
    return finishCreate(new (std::nothrow) ScaleBy(), [&](ScaleBy* a) {
        a->_factor = Vec3(scaleX, scaleY, scaleZ);
        return a->initWithDuration(duration, scaleX, scaleY, scaleZ, true);
    });
}

ScaleBy* ScaleBy::clone() const {
    // The overload chosen restores the withZ flag, so a 2D action does not begin to write depth
    // after being cloned.
    return _withZ ? create(_duration, _factor.x, _factor.y, _factor.z) : create(_duration, _factor.x, _factor.y);
}

// Uses reciprocals: a node scaled from 2 to 3 by 1.5 goes back to 2 with 1 / 1.5. A zero factor
// has no reciprocal, so null comes back, and this makes the reverse of a Sequence or Spawn holding
// it fail too. The z factor counts only if it is in use.
ScaleBy* ScaleBy::reverse() const {
    if (_factor.x == 0 || _factor.y == 0 || (_withZ && _factor.z == 0)) {
        logAt(LogLevel::Warning, kLogTag, "ScaleBy: a zero factor has no reverse");
        return nullptr;
    }
    return _withZ ? create(_duration, 1 / _factor.x, 1 / _factor.y, 1 / _factor.z)
                  : create(_duration, 1 / _factor.x, 1 / _factor.y);
}

// ScaleTo's start must run first to fill _startScale. The product then replaces the end scale, so
// ScaleTo::update needs no special case.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    _endScale = Vec3(_startScale.x * _factor.x, _startScale.y * _factor.y, _startScale.z * _factor.z);
}

// ---- RotateBy / RotateTo ----

RotateBy* RotateBy::create(float duration, float angle) {
    // A flat angle is stored in the z component, so that 2D and 3D runs share the same fields.
    return finishCreate(new (std::nothrow) RotateBy(),
                        [&](RotateBy* a) { return a->initWithDuration(duration, Vec3(0, 0, angle), false); });
}

RotateBy* RotateBy::create(float duration, const Vec3& angles) {
    return finishCreate(new (std::nothrow) RotateBy(),
                        [&](RotateBy* a) { return a->initWithDuration(duration, angles, true); });
}

bool RotateBy::initWithDuration(float duration, const Vec3& angles, bool is3D) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _delta = angles;
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const { return _is3D ? create(_duration, _delta) : create(_duration, _delta.z); }

RotateBy* RotateBy::reverse() const {
    return _is3D ? create(_duration, _delta * -1.0f) : create(_duration, -_delta.z);
}

// Reads all three angles in both modes; a 2D run uses just z.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target ? target->getRotation3D() : Vec3();
}

// The angle is not wrapped, so an offset of 720 makes two full turns and ends 720 past the start.
void RotateBy::update(float t) {
    if (!_target) return;
    if (_is3D) {
        _target->setRotation3D(_start + _delta * t);
    } else {
        _target->setRotation(_start.z + _delta.z * t);
    }
}

RotateTo* RotateTo::create(float duration, float angle) {
    // The goal sits in _targetAngles while the base gets a zero offset, since the direction to
    // turn depends on the node's angle at start.
    return finishCreate(new (std::nothrow) RotateTo(), [&](RotateTo* a) {
        a->_targetAngles = Vec3(0, 0, angle);
        return a->initWithDuration(duration, Vec3(), false);
    });
}

RotateTo* RotateTo::create(float duration, const Vec3& angles) {
    return finishCreate(new (std::nothrow) RotateTo(), [&](RotateTo* a) {
        a->_targetAngles = angles;
        return a->initWithDuration(duration, Vec3(), true);
    });
}

RotateTo* RotateTo::clone() const {
    return _is3D ? create(_duration, _targetAngles) : create(_duration, _targetAngles.z);
}

// Finds the turn with the smallest size, in the range above -180 up to 180. From 350 to 10 the
// difference is -340, which becomes +20. A difference of exactly -180 becomes +180, so half turns
// go the positive way whichever angle is larger.
float RotateTo::shortestDelta(float from, float to) {
    double d = std::fmod(static_cast<double>(to) - static_cast<double>(from), 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d <= -180.0) {
        d += 360.0;
    }
    return static_cast<float>(d);
}

// Derives the offset after RotateBy has read _start. The result is an equivalent angle and not
// always the given number: turning from 350 to 10 finishes at 370. In 2D the x and y parts stay 0.
void RotateTo::startWithTarget(Node* target) {
    RotateBy::startWithTarget(target);
    _delta = Vec3(_is3D ? shortestDelta(_start.x, _targetAngles.x) : 0.0f,
                  _is3D ? shortestDelta(_start.y, _targetAngles.y) : 0.0f, shortestDelta(_start.z, _targetAngles.z));
}

// ---- SkewTo / SkewBy ----

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return finishCreate(new (std::nothrow) SkewTo(), [&](SkewTo* a) { return a->initWithDuration(duration, skewX, skewY); });
}

// _param has two readings: here it is the goal, and in SkewBy it is the offset. What update aims
// at is _end, set on start.
bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _param = Vec2(skewX, skewY);
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _param.x, _param.y); }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target ? Vec2(target->getSkewX(), target->getSkewY()) : Vec2();
    _end = _param;
}

void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(lerpTo(_start.x, _end.x, t));
    _target->setSkewY(lerpTo(_start.y, _end.y, t));
}

SkewBy* SkewBy::create(float duration, float deltaX, float deltaY) {
    return finishCreate(new (std::nothrow) SkewBy(), [&](SkewBy* a) { return a->initWithDuration(duration, deltaX, deltaY); });
}

SkewBy* SkewBy::clone() const { return create(_duration, _param.x, _param.y); }

SkewBy* SkewBy::reverse() const { return create(_duration, -_param.x, -_param.y); }

// SkewTo's start sets _end to the raw _param, so the sum has to be stored after that call. _param
// itself is left untouched for clone, reverse and later runs.
void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    _end = _start + _param;
}

// ---- fades ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return finishCreate(new (std::nothrow) FadeTo(), [&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade starts from the opacity the node has now, so a FadeIn on a half-visible node goes
    // on from there and does not drop to 0 first.
    _fromOpacity = target ? target->getOpacity() : 0;
}

// Computes in double, because uint8_t cannot hold a negative difference or an overshoot. From 0 to
// 255, t = 0.5 gives 127.5 and is set as 128; at t = 1 the stored goal is used unrounded.
void FadeTo::update(float t) {
    if (!_target) return;
    const double from = _fromOpacity;
    const double to = _toOpacity;
    _target->setOpacity(t == 1.0f ? _toOpacity : toByte(from + (to - from) * static_cast<double>(t)));
}

FadeIn* FadeIn::create(float duration) {
    return finishCreate(new (std::nothrow) FadeIn(), [&](FadeIn* a) { return a->initWithDuration(duration, 255); });
}

FadeIn* FadeIn::clone() const { return create(_duration); }

// The reverse is a fade to 0, not back to the opacity the node had before; that value is known
// only during a run.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }

FadeOut* FadeOut::create(float duration) {
    return finishCreate(new (std::nothrow) FadeOut(), [&](FadeOut* a) { return a->initWithDuration(duration, 0); });
}

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

// ---- tints ----

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, Color3B(r, g, b)); }

TintTo* TintTo::create(float duration, const Color3B& color) {
    return finishCreate(new (std::nothrow) TintTo(), [&](TintTo* a) { return a->initWithDuration(duration, color); });
}

bool TintTo::initWithDuration(float duration, const Color3B& color) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _to = color;
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

// Each channel moves on its own and is clamped by toByte, so an eased overshoot cannot wrap from
// 255 round to 0.
void TintTo::update(float t) {
    if (!_target) return;
    if (t == 1.0f) {
        _target->setColor(_to);
        return;
    }
    auto channel = [t](uint8_t from, uint8_t to) {
        return toByte(from + (static_cast<double>(to) - from) * static_cast<double>(t));
    };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

// Deltas are signed and wider than a byte, so that a channel can be lowered or raised by its full
// range.
TintBy* TintBy::create(float duration, int16_t deltaR, int16_t deltaG, int16_t deltaB) {
    return finishCreate(new (std::nothrow) TintBy(),
                        [&](TintBy* a) { return a->initWithDuration(duration, deltaR, deltaG, deltaB); });
}

bool TintBy::initWithDuration(float duration, int16_t deltaR, int16_t deltaG, int16_t deltaB) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _deltaR = deltaR;
    _deltaG = deltaG;
    _deltaB = deltaB;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

// The negation is done in int, so it has to be cast back to int16_t. Reversing brings the colour
// back only if no channel was clamped: 200 + 100 stops at 255, and then -100 gives 155.
TintBy* TintBy::reverse() const {
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

// Computes from the colour captured at start, not the current one, so rounding does not build up
// from frame to frame. No special case is needed at t = 1, as multiplying by 1 is exact.
void TintBy::update(float t) {
    if (!_target) return;
    auto channel = [t](uint8_t from, int16_t delta) {
        return toByte(from + static_cast<double>(delta) * static_cast<double>(t));
    };
    _target->setColor(Color3B(channel(_from.r, _deltaR), channel(_from.g, _deltaG), channel(_from.b, _deltaB)));
}

// ---- Blink ----

Blink* Blink::create(float duration, int times) {
    return finishCreate(new (std::nothrow) Blink(), [&](Blink* a) { return a->initWithDuration(duration, times); });
}

bool Blink::initWithDuration(float duration, int times) {
    if (times < 0) {
        logAt(LogLevel::Warning, kLogTag, "Blink: negative blink count %d", times);
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    _times = times;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }

// Blinking has no direction, and the node's visibility is put back at the end, so a copy serves as
// the reverse.
Blink* Blink::reverse() const { return clone(); }

// The visibility found here is what both stop and the last update restore, so a node hidden
// beforehand ends hidden.
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalVisible = target ? target->isVisible() : true;
}

// Restores visibility even if the action is cut short in a hidden phase. This must come before the
// base stop, after which _target cannot be counted on.
void Blink::stop() {
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!_target) return;
    if (t >= 1.0f) {
        _target->setVisible(_originalVisible);
        return;
    }
    // Each blink is hidden in its first half and visible in its second. With 2 blinks, t = 0.1
    // gives 0.2 and hides the node, and t = 0.3 gives 0.6 and shows it.
    _target->setVisible(fraction(static_cast<double>(t) * _times) > 0.5);
}

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    // Needs only a duration; its use is to take up time between other actions in a Sequence.
    return finishCreate(new (std::nothrow) DelayTime(),
                        [&](DelayTime* a) { return a->ActionInterval::initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const { return create(_duration); }

DelayTime* DelayTime::reverse() const { return create(_duration); }

// ---- OrbitCamera ----

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    return finishCreate(new (std::nothrow) OrbitCamera(), [&](OrbitCamera* a) {
        return a->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool OrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    _currentRadius = radius;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

// Begins where the forward run ends and negates each change: angle 30 with change 90 becomes 120
// with change -90.
OrbitCamera* OrbitCamera::reverse() const {
    return create(_duration, _radius + _deltaRadius, -_deltaRadius, _angleZ + _deltaAngleZ, -_deltaAngleZ,
                  _angleX + _deltaAngleX, -_deltaAngleX);
}

// Only the y rotation comes from the node, and update writes it back unchanged. The x and z angles
// start from the given values, so the node may jump to them on the first update.
void OrbitCamera::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startRotationY = target ? target->getRotation3D().y : 0.0f;
    _currentRadius = _radius;
}

void OrbitCamera::update(float t) {
    if (!_target) return;
    _currentRadius = _radius + _deltaRadius * t;
    _target->setRotation3D(Vec3(_angleX + _deltaAngleX * t, _startRotationY, _angleZ + _deltaAngleZ * t));
}

// ---- Sequence ----

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return finishCreate(new (std::nothrow) Sequence(), [&](Sequence* a) { return a->initWithActions(actions); });
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    // Checked here because create drops trailing nulls: {one, null} would otherwise quietly become
    // a sequence of one action.
    if (!one || !two) {
        logAt(LogLevel::Warning, kLogTag, "Sequence: null action");
        return nullptr;
    }
    return create(std::vector<FiniteTimeAction*>{one, two});
}

// Takes a reference to each child and adds up their durations, in double so that long lists lose
// less precision.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list;
    if (!collectActions(actions, list, "Sequence")) return false;
    double total = 0;
    for (FiniteTimeAction* a : list) {
        a->retain();
        total += a->getDuration();
    }
    // The old children are released only after the new ones are retained, so an action found in
    // both lists is not destroyed in between.
    for (FiniteTimeAction* a : _actions) a->release();
    _actions.swap(list);
    return ActionInterval::initWithDuration(static_cast<float>(total));
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : _actions) a->release();
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    if (!cloneAll(_actions, copies)) return nullptr;
    return create(copies);
}

// Needs both the order and each child turned round. One child without a reverse makes the whole
// result null, as a partial sequence would not undo the forward run.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        FiniteTimeAction* r = asFinite((*it)->reverse());
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// Starts only the first child. Each later one is started when its turn comes, so it captures the
// node's state as the children before it left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStart = 0;
    if (!_actions.empty()) _actions[0]->startWithTarget(target);
}

void Sequence::stop() {
    for (FiniteTimeAction* a : _actions) {
        // Only children that have been started and not yet stopped have a target, so finished and
        // waiting ones are skipped.
        if (a->getTarget()) a->stop();
    }
    ActionInterval::stop();
}

// Drives the children with real time and passes on what each leaves unused. With children of 0.3 s
// and 1 s, a first step of 0.5 s finishes the first, which leaves 0.2 s for the second. One step
// can thus finish several children.
void Sequence::step(float dt) {
    if (_done || !_target) return;
    const double given = dt > 0 ? static_cast<double>(dt) : 0.0;
    // Counts the full step, even beyond the total duration, so that an outer composite can work
    // out this sequence's own leftover.
    _elapsed += given;
    const unsigned epoch = _epoch;
    double remaining = given;
    while (_current < _actions.size()) {
        FiniteTimeAction* child = _actions[_current];
        child->step(static_cast<float>(remaining));
        // A child can run code that restarts or stops this sequence. If the epoch moved, _current
        // and remaining may belong to a run that is over, so nothing more is touched.
        if (_epoch != epoch) return;
        if (!child->isDone()) return;
        // Must be read before stop, while the child's elapsed time is still as the step left it.
        remaining = leftoverAfter(child, remaining);
        child->stop();
        if (_epoch != epoch) return;
        // Kept in line with _current here as well, because update uses it to find how far into the
        // child the time lies.
        _currentStart += child->getDuration();
        if (++_current < _actions.size()) {
            // The next child starts now, even with nothing left of the step,
            // so instants right after it still run in this step.
            _actions[_current]->startWithTarget(_target);
            if (_epoch != epoch) return;
        }
    }
    _done = true;
}

// Turns t into seconds and moves forward to the child that covers them. With children of 1 s and 3
// s, t = 0.5 means 2 s: the first is completed and stopped, and the second gets (2 - 1) / 3. It
// never returns to an earlier child; if t falls back, the current timed child gets a negative
// position.
void Sequence::update(float t) {
    if (!_target) return;
    const unsigned epoch = _epoch;
    const std::size_t n = _actions.size();
    const double time = static_cast<double>(t) * static_cast<double>(_duration);
    while (_current < n) {
        FiniteTimeAction* child = _actions[_current];
        const double d = child->getDuration();
        const double end = _currentStart + d;
        const bool last = _current + 1 == n;
        if (d > 0 && (last || time < end - kTimeEpsilon)) {
            // The last child takes eased overshoot as it comes.
            const bool atEnd = last && std::fabs(time - end) <= kTimeEpsilon;
            // Near the end, rounding could give a value just short of 1, so exactly 1 is passed to
            // make To-style children land on their goal. The last timed child is not stopped here;
            // that is left to stop().
            child->update(atEnd ? 1.0f : static_cast<float>((time - _currentStart) / d));
            return;
        }
        // A zero-length child must not fire early when t has moved back before its start. This
        // also keeps the division above free of a zero duration.
        if (d <= 0 && time < _currentStart - kTimeEpsilon) return;
        // Skipped-over children still get their final position, so a large jump in t leaves the
        // same result as many small ones.
        child->update(1.0f);
        if (_epoch != epoch) return;
        child->stop();
        if (_epoch != epoch) return;
        _currentStart = end;
        if (++_current < n) {
            _actions[_current]->startWithTarget(_target);
            if (_epoch != epoch) return;
        }
    }
}

// ---- Spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return finishCreate(new (std::nothrow) Spawn(), [&](Spawn* a) { return a->initWithActions(actions); });
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    // Without this check a null second action would be dropped as a trailing null, leaving a group
    // of one.
    if (!one || !two) {
        logAt(LogLevel::Warning, kLogTag, "Spawn: null action");
        return nullptr;
    }
    return create(std::vector<FiniteTimeAction*>{one, two});
}

// The group lasts as long as its longest child: 0.5 s and 2 s give 2 s. New children are retained
// before old ones are released, in case an action is in both lists.
bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list;
    if (!collectActions(actions, list, "Spawn")) return false;
    float longest = 0;
    for (FiniteTimeAction* a : list) {
        a->retain();
        longest = std::max(longest, a->getDuration());
    }
    for (FiniteTimeAction* a : _actions) a->release();
    _actions.swap(list);
    return ActionInterval::initWithDuration(longest);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : _actions) a->release();
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    if (!cloneAll(_actions, copies)) return nullptr;
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    // The order is kept, unlike in Sequence, because all children start together.
    for (FiniteTimeAction* a : _actions) {
        FiniteTimeAction* r = asFinite(a->reverse());
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read after the base start, so only a change made while starting a child ends the loop, and
    // the remaining children are then left alone.
    const unsigned epoch = _epoch;
    for (FiniteTimeAction* a : _actions) {
        a->startWithTarget(target);
        if (_epoch != epoch) return;
    }
}

void Spawn::stop() {
    for (FiniteTimeAction* a : _actions) {
        if (a->getTarget()) a->stop();
    }
    ActionInterval::stop();
}

// Every running child gets the same full dt, since they run side by side and share no leftover. A
// finished child is stopped at once, and its cleared target is what marks it as finished in later
// steps.
void Spawn::step(float dt) {
    if (_done || !_target) return;
    _elapsed += dt > 0 ? static_cast<double>(dt) : 0.0;
    const unsigned epoch = _epoch;
    bool allDone = true;
    for (FiniteTimeAction* child : _actions) {
        if (!child->getTarget()) continue; // finished earlier
        child->step(dt);
        if (_epoch != epoch) return;
        if (child->isDone()) {
            child->stop();
            if (_epoch != epoch) return;
        } else {
            allDone = false;
        }
    }
    // Children skipped as finished leave allDone true, so the group ends in the step where the
    // last one does.
    if (allDone) _done = true;
}

// Scales t to each child's own length. In a 2 s group, t = 0.25 means 0.5 s: a 0.5 s child gets 1
// and is stopped, while a 1 s child gets 0.5. A stopped child is not run again if t moves back.
void Spawn::update(float t) {
    if (!_target) return;
    const unsigned epoch = _epoch;
    const double time = static_cast<double>(t) * static_cast<double>(_duration);
    for (FiniteTimeAction* child : _actions) {
        if (!child->getTarget()) continue;
        const float d = child->getDuration();
        if (d > 0 && d >= _duration) {
            // The longest children follow the curve as it comes, overshoot included.
            child->update(t);
        } else {
            // A zero-length child has no time to divide by, so it counts as complete and fires on
            // the first update.
            const double local = d > 0 ? time / static_cast<double>(d) : 1.0;
            if (local >= 1.0) {
                child->update(1.0f);
                if (_epoch != epoch) return;
                child->stop();
            } else {
                child->update(static_cast<float>(local));
            }
        }
        if (_epoch != epoch) return;
    }
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return finishCreate(new (std::nothrow) Repeat(), [&](Repeat* a) { return a->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        logAt(LogLevel::Warning, kLogTag, "Repeat: null action");
        return false;
    }
    // Retained before the old one is released, so passing in the action already held does not
    // destroy it.
    action->retain();
    if (_inner) _inner->release();
    _inner = action;
    _times = times;
    return ActionInterval::initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
}

Repeat::~Repeat() {
    if (_inner) _inner->release();
}

// Needs an object whose init succeeded, as _inner is used unchecked. The inner action is copied
// because it holds the state of a run.
Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = asFinite(_inner->clone());
    return inner ? create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = asFinite(_inner->reverse());
    return inner ? create(inner, _times) : nullptr;
}

// The inner action is started even with a count of 0, so stop() still has to stop it.
void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _total = 0;
    if (_inner) _inner->startWithTarget(target);
}

void Repeat::stop() {
    if (_inner && _inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

// Runs as many cycles as the time covers. With a 0.25 s inner action and 4 repeats, a first step
// of 0.6 s finishes two runs, leaving 0.35 s and then 0.1 s, and the third run gets that 0.1 s. If
// the cycle cap is hit, the inner action is already restarted and the next step goes on from the
// kept _total.
void Repeat::step(float dt) {
    if (_done || !_target) return;
    const double given = dt > 0 ? static_cast<double>(dt) : 0.0;
    _elapsed += given;
    if (_times == 0 || !_inner) {
        _done = true;
        return;
    }
    const unsigned epoch = _epoch;
    double remaining = given;
    for (unsigned cycle = 0; cycle < kMaxCyclesPerStep; ++cycle) {
        _inner->step(static_cast<float>(remaining));
        if (_epoch != epoch) return;
        if (!_inner->isDone()) return;
        remaining = leftoverAfter(_inner, remaining);
        _inner->stop();
        if (_epoch != epoch) return;
        // Counted before any restart, so that after the last run the inner action stays stopped
        // instead of capturing state for a run that will not happen.
        if (++_total >= _times) {
            _done = true;
            return;
        }
        _inner->startWithTarget(_target);
        if (_epoch != epoch) return;
    }
}

// Splits t into whole runs and a position within the current one. With 3 repeats, t = 0.5 gives
// 1.5 cycles: the first run is completed and the second gets 0.5.
void Repeat::update(float t) {
    if (!_target || !_inner || _times == 0) return;
    const unsigned epoch = _epoch;
    const double cycles = static_cast<double>(t) * _times;
    // The last run is never finished inside this loop. At t = 1 with 3 repeats, _total stops at 2
    // and the inner action gets 3 - 2 = 1, the end and not the start of another run; overshoot
    // reaches it too.
    while (_total + 1 < _times && cycles >= static_cast<double>(_total) + 1.0) {
        _inner->update(1.0f);
        if (_epoch != epoch) return;
        _inner->stop();
        if (_epoch != epoch) return;
        ++_total;
        _inner->startWithTarget(_target);
        if (_epoch != epoch) return;
    }
    _inner->update(static_cast<float>(cycles - _total));
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return finishCreate(new (std::nothrow) RepeatForever(), [&](RepeatForever* a) { return a->initWithAction(action); });
}

// A run without end has no length of its own, so 0 is passed as the duration.
bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) {
        logAt(LogLevel::Warning, kLogTag, "RepeatForever: null action");
        return false;
    }
    action->retain();
    if (_inner) _inner->release();
    _inner = action;
    return ActionInterval::initWithDuration(0);
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

RepeatForever* RepeatForever::clone() const {
    // The copy must be an ActionInterval, as create accepts no other kind, so the cast is narrower
    // than in Repeat.
    auto* inner = dynamic_cast<ActionInterval*>(_inner->clone());
    return inner ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    auto* inner = dynamic_cast<ActionInterval*>(_inner->reverse());
    return inner ? create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_inner) _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    if (_inner && _inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

// Never sets _done itself, so the loop goes on until something stops it. Leftover time moves to
// the next run, which keeps the rhythm steady: a 1 s cycle stepped to 1.1 s begins its next run
// 0.1 s in.
void RepeatForever::step(float dt) {
    if (!_target || !_inner) return;
    const double given = dt > 0 ? static_cast<double>(dt) : 0.0;
    _elapsed += given;
    const unsigned epoch = _epoch;
    double remaining = given;
    for (unsigned cycle = 0; cycle < kMaxCyclesPerStep; ++cycle) {
        _inner->step(static_cast<float>(remaining));
        if (_epoch != epoch) return;
        if (!_inner->isDone()) return;
        // With a dt of 0 both amounts are 0, so a run that finishes is restarted once and the step
        // ends there.
        const double left = leftoverAfter(_inner, remaining);
        _inner->stop();
        if (_epoch != epoch) return;
        _inner->startWithTarget(_target);
        if (_epoch != epoch) return;
        // A run that took no time would spin forever; it goes once per step.
        if (left >= remaining) return;
        remaining = left;
    }
}

} // namespace eng
