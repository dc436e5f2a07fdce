/*
 * Bends the progress of an interval action along an easing curve. An ease retains an inner action
 * and takes over its duration; each step of the ease turns elapsed time into a fraction, reshapes
 * it with easeValue() and hands the result to the inner action's update(). The inner action is
 * started and stopped along with the ease but is not stepped here, so its own elapsed time stays
 * at 0. easeValue() works out the rate forms itself and leaves the others to curve(). reverse()
 * builds its result through createEase(), because the mirrored kind may be a different class.
 */
#include "eng/ActionEase.h"

#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Log.h"

namespace eng {

namespace {

constexpr double kPiD = 3.14159265358979323846;
// With this value backIn() dips to about -0.1 near t = 0.42, and backOut() peaks at about 1.1 near
// t = 0.58.
constexpr double kBackOvershoot = 1.70158;

// Four parabolas of equal steepness, 7.5625 being 2.75 squared. Each meets the next at exactly 1,
// the floor of the bounce: at t = 1/2.75 the first gives 1, and the second starts at 0.25 + 0.75 =
// 1. The added constants are the low points between the hits, 0.75, 0.9375 and 0.984375, so the
// rebounds shrink to a quarter each time. Changing one number alone makes the curve jump at a
// border.
double bounceOut(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// Negative while t is below s / (s + 1), so the inner action must cope with progress under 0.
double backIn(double t, double s) { return t * t * ((s + 1) * t - s); }

// The mirror of backIn(), equal to 1 - backIn(1 - t, s), so it passes 1 before settling there.
double backOut(double t, double s) {
    const double u = t - 1;
    return 1 + (s + 1) * u * u * u + s * u * u;
}

// The factor of the first half makes both halves meet at 0.5. For n = 3, t = 0.25 gives 4 *
// 0.015625 = 0.0625 and t = 0.75 gives 1 - 0.125 / 2 = 0.9375.
double powerInOut(double t, int n) {
    if (t < 0.5) return std::pow(2.0, n - 1) * std::pow(t, n);
    return 1 - std::pow(2 - 2 * t, n) / 2;
}

// The elastic formulas divide by the period, so zero, negative, NaN and infinite values are
// replaced by the default.
double elasticPeriod(float param) {
    return std::isfinite(param) && param > 0 ? static_cast<double>(param) : static_cast<double>(kDefaultElasticPeriod);
}

// Every form that is not a rate form, with its ends left to the caller.
double curve(EaseKind kind, double t, double param) {
    switch (kind) {
    case EaseKind::SineIn: return 1 - std::cos(t * kPiD / 2);
    case EaseKind::SineOut: return std::sin(t * kPiD / 2);
    case EaseKind::SineInOut: return (1 - std::cos(kPiD * t)) / 2;
    case EaseKind::QuadraticIn: return std::pow(t, 2);
    case EaseKind::QuadraticOut: return 1 - std::pow(1 - t, 2);
    case EaseKind::QuadraticInOut: return powerInOut(t, 2);
    case EaseKind::CubicIn: return std::pow(t, 3);
    case EaseKind::CubicOut: return 1 - std::pow(1 - t, 3);
    case EaseKind::CubicInOut: return powerInOut(t, 3);
    case EaseKind::QuarticIn: return std::pow(t, 4);
    case EaseKind::QuarticOut: return 1 - std::pow(1 - t, 4);
    case EaseKind::QuarticInOut: return powerInOut(t, 4);
    case EaseKind::QuinticIn: return std::pow(t, 5);
    case EaseKind::QuinticOut: return 1 - std::pow(1 - t, 5);
    case EaseKind::QuinticInOut: return powerInOut(t, 5);
    // At t = 0 this is 2^-10, about 0.001 and not 0, which is one reason easeValue() returns both
    // ends itself.
    case EaseKind::ExponentialIn: return std::pow(2.0, 10 * (t - 1));
    case EaseKind::ExponentialOut: return 1 - std::pow(2.0, -10 * t);
    case EaseKind::ExponentialInOut:
        if (t < 0.5) return 0.5 * std::pow(2.0, 10 * (2 * t - 1));
        return 1 - 0.5 * std::pow(2.0, -10 * (2 * t - 1));
    case EaseKind::CircleIn: return 1 - std::sqrt(1 - t * t);
    case EaseKind::CircleOut: return std::sqrt(1 - (t - 1) * (t - 1));
    case EaseKind::CircleInOut:
        if (t < 0.5) return (1 - std::sqrt(1 - 4 * t * t)) / 2;
        return (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
    case EaseKind::BackIn: return backIn(t, kBackOvershoot);
    case EaseKind::BackOut: return backOut(t, kBackOvershoot);
    case EaseKind::BackInOut: {
        // Each half is drawn at half height, which would also halve the dip. The larger s deepens
        // it to about -0.2 first, so about -0.1 is left after the division.
        const double s = kBackOvershoot * 1.525;
        if (t < 0.5) return backIn(2 * t, s) / 2;
        return (backOut(2 * t - 1, s) + 1) / 2;
    }
    // The In form is the Out form turned around in both time and value; InOut below plays the two
    // at half size, one after the other.
    case EaseKind::BounceIn: return 1 - bounceOut(1 - t);
    case EaseKind::BounceOut: return bounceOut(t);
    case EaseKind::BounceInOut:
        if (t < 0.5) return (1 - bounceOut(1 - 2 * t)) / 2;
        return (1 + bounceOut(2 * t - 1)) / 2;
    case EaseKind::ElasticIn:
        // The shift by a quarter period puts the sine at -1 when t = 1, so the formula arrives at
        // 1 there for any period. ElasticOut uses the same shift to leave from 0.
        return -std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - param / 4) * 2 * kPiD / param);
    case EaseKind::ElasticOut:
        return std::pow(2.0, -10 * t) * std::sin((t - param / 4) * 2 * kPiD / param) + 1;
    case EaseKind::ElasticInOut: {
        // Recentres time to -1..1 so the swing grows up to the middle and fades after it. Both
        // branches give 0.5 at u = 0, where the wave is -1.
        const double u = 2 * t - 1;
        const double wave = std::sin((u - param / 4) * 2 * kPiD / param);
        if (u < 0) return -0.5 * std::pow(2.0, 10 * u) * wave;
        return 0.5 * std::pow(2.0, -10 * u) * wave + 1;
    }
    // A kind with no formula runs linearly. The rate kinds do not come here from easeValue(),
    // which returns them earlier.
    default: return t;
    }
}

} // namespace

// The meaning of param depends on the kind: the exponent for In, Out and InOut, the period for the
// elastic kinds, and nothing for the rest. At time 0.5 with param 2, In gives 0.25 and Out about
// 0.707.
float easeValue(EaseKind kind, float time, float param) {
    const double t = time;
    const double r = param;
    switch (kind) {
    case EaseKind::In: return static_cast<float>(std::pow(t, r));
    // A rate of 0 would divide by zero, so the limit is used directly: the result stays 0 for
    // times below 1 and is 1 at time 1.
    case EaseKind::Out: return static_cast<float>(std::pow(t, r == 0 ? INFINITY : 1.0 / r));
    case EaseKind::InOut:
        if (t < 0.5) return static_cast<float>(0.5 * std::pow(2 * t, r));
        return static_cast<float>(1 - 0.5 * std::pow(2 - 2 * t, r));
    default: break;
    }
    // Exact comparison is enough, since ActionInterval::step() finishes with exactly 1. Pinning
    // the ends makes the inner action land on its final value without the small remainder of the
    // exponential and elastic formulas.
    if (time == 0.0f) return 0.0f;
    if (time == 1.0f) return 1.0f;
    const double period = elasticPeriod(param);
    return static_cast<float>(curve(kind, t, period));
}

// Relies on EaseKind counting from 0 with each family in the order In, Out, InOut. So 3 and 4
// swap, while 5 stays, because an InOut curve is its own mirror. A kind added out of that order
// would be paired wrongly.
EaseKind reverseEaseKind(EaseKind kind) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kEaseKindCount) return kind;
    switch (k % 3) {
    case 0: return static_cast<EaseKind>(k + 1);
    case 1: return static_cast<EaseKind>(k - 1);
    default: return kind;
    }
}

// Maps a kind known at run time to its class. The param reaches just the rate and elastic kinds,
// and an unknown kind gives null after a warning.
ActionEase* createEase(EaseKind kind, ActionInterval* inner, float param) {
    switch (kind) {
    case EaseKind::In: return EaseIn::create(inner, param);
    case EaseKind::Out: return EaseOut::create(inner, param);
    case EaseKind::InOut: return EaseInOut::create(inner, param);
    case EaseKind::SineIn: return EaseSineIn::create(inner);
    case EaseKind::SineOut: return EaseSineOut::create(inner);
    case EaseKind::SineInOut: return EaseSineInOut::create(inner);
    case EaseKind::QuadraticIn: return EaseQuadraticActionIn::create(inner);
    case EaseKind::QuadraticOut: return EaseQuadraticActionOut::create(inner);
    case EaseKind::QuadraticInOut: return EaseQuadraticActionInOut::create(inner);
    case EaseKind::CubicIn: return EaseCubicActionIn::create(inner);
    case EaseKind::CubicOut: return EaseCubicActionOut::create(inner);
    case EaseKind::CubicInOut: return EaseCubicActionInOut::create(inner);
    case EaseKind::QuarticIn: return EaseQuarticActionIn::create(inner);
    case EaseKind::QuarticOut: return EaseQuarticActionOut::create(inner);
    case EaseKind::QuarticInOut: return EaseQuarticActionInOut::create(inner);
    case EaseKind::QuinticIn: return EaseQuinticActionIn::create(inner);
    case EaseKind::QuinticOut: return EaseQuinticActionOut::create(inner);
    case EaseKind::QuinticInOut: return EaseQuinticActionInOut::create(inner);
    case EaseKind::ExponentialIn: return EaseExponentialIn::create(inner);
    case EaseKind::ExponentialOut: return EaseExponentialOut::create(inner);
    case EaseKind::ExponentialInOut: return EaseExponentialInOut::create(inner);
    case EaseKind::CircleIn: return EaseCircleActionIn::create(inner);
    case EaseKind::CircleOut: return EaseCircleActionOut::create(inner);
    case EaseKind::CircleInOut: return EaseCircleActionInOut::create(inner);
    case EaseKind::BackIn: return EaseBackIn::create(inner);
    case EaseKind::BackOut: return EaseBackOut::create(inner);
    case EaseKind::BackInOut: return EaseBackInOut::create(inner);
    case EaseKind::BounceIn: return EaseBounceIn::create(inner);
    case EaseKind::BounceOut: return EaseBounceOut::create(inner);
    case EaseKind::BounceInOut: return EaseBounceInOut::create(inner);
    // NaN also fails this test and becomes the default period. An infinite one passes, but
    // elasticPeriod() replaces it when the curve is evaluated.
    case EaseKind::ElasticIn: return EaseElasticIn::create(inner, param > 0 ? param : kDefaultElasticPeriod);
    case EaseKind::ElasticOut: return EaseElasticOut::create(inner, param > 0 ? param : kDefaultElasticPeriod);
    case EaseKind::ElasticInOut: return EaseElasticInOut::create(inner, param > 0 ? param : kDefaultElasticPeriod);
    }
    logAt(LogLevel::Warning, kLogTag, "ease: unknown kind %d", static_cast<int>(kind));
    return nullptr;
}

// ---- ActionEase ----

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        logAt(LogLevel::Warning, kLogTag, "ease: null inner action");
        return false;
    }
    // Retained before the old one is released, so passing the action already held cannot free it
    // in between.
    action->retain();
    if (_inner) _inner->release();
    _inner = action;
    return ActionInterval::initWithDuration(action->getDuration());
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Gives the inner action its target, which its update() may need; from here on progress
    // reaches it through update() alone.
    if (_inner) _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // Stops the inner action only while it has a target, so stopping an ease that never started,
    // or stopping it twice, leaves the inner one alone.
    if (_inner && _inner->getTarget()) _inner->stop();
    ActionInterval::stop();
}

// Passes progress on unchanged; the curve classes below override this to bend it first.
void ActionEase::update(float t) {
    if (_inner) _inner->update(t);
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    _period = period;
    return true;
}

// ---- the named eases ----

namespace {

// Null when there is no inner action or its copy is not an interval action; the callers then
// return null instead of wrapping nothing.
ActionInterval* clonedInner(const ActionInterval* inner) {
    return inner ? dynamic_cast<ActionInterval*>(inner->clone()) : nullptr;
}

ActionInterval* reversedInner(const ActionInterval* inner) {
    return inner ? dynamic_cast<ActionInterval*>(inner->reverse()) : nullptr;
}

} // namespace

template <EaseKind K>
EaseCurveAction<K>* EaseCurveAction<K>::create(ActionInterval* action) {
    return finishCreate(new (std::nothrow) EaseCurveAction(), [&](EaseCurveAction* a) { return a->initWithAction(action); });
}

// The inner action is cloned too, because it holds a single target and two eases sharing it would
// overwrite each other's.
template <EaseKind K>
EaseCurveAction<K>* EaseCurveAction<K>::clone() const {
    ActionInterval* inner = clonedInner(_inner);
    return inner ? create(inner) : nullptr;
}

// Playing a curve backwards means 1 - f(1 - t) on the reversed inner action. For QuadraticIn at t
// = 0.25 that is 1 - 0.5625 = 0.4375, just what QuadraticOut gives.
template <EaseKind K>
ActionEase* EaseCurveAction<K>::reverse() const {
    ActionInterval* inner = reversedInner(_inner);
    return inner ? createEase(reverseEaseKind(K), inner) : nullptr;
}

template <EaseKind K>
void EaseCurveAction<K>::update(float t) {
    if (_inner) _inner->update(easeValue(K, t));
}

template <EaseKind K>
EaseRateCurveAction<K>* EaseRateCurveAction<K>::create(ActionInterval* action, float rate) {
    return finishCreate(new (std::nothrow) EaseRateCurveAction(),
                        [&](EaseRateCurveAction* a) { return a->initWithAction(action, rate); });
}

template <EaseKind K>
EaseRateCurveAction<K>* EaseRateCurveAction<K>::clone() const {
    ActionInterval* inner = clonedInner(_inner);
    return inner ? create(inner, _rate) : nullptr;
}

template <EaseKind K>
ActionEase* EaseRateCurveAction<K>::reverse() const {
    // t^r run backwards is t^(1/r) on the reversed action, which is the
    // other rate form at the same rate.
    ActionInterval* inner = reversedInner(_inner);
    return inner ? createEase(reverseEaseKind(K), inner, _rate) : nullptr;
}

template <EaseKind K>
void EaseRateCurveAction<K>::update(float t) {
    if (_inner) _inner->update(easeValue(K, t, _rate));
}

template <EaseKind K>
EaseElasticCurveAction<K>* EaseElasticCurveAction<K>::create(ActionInterval* action, float period) {
    return finishCreate(new (std::nothrow) EaseElasticCurveAction(),
                        [&](EaseElasticCurveAction* a) { return a->initWithAction(action, period); });
}

// Keeps the period as it was given, even an unusable one, since elasticPeriod() sorts that out at
// each evaluation.
template <EaseKind K>
EaseElasticCurveAction<K>* EaseElasticCurveAction<K>::clone() const {
    ActionInterval* inner = clonedInner(_inner);
    return inner ? create(inner, _period) : nullptr;
}

template <EaseKind K>
ActionEase* EaseElasticCurveAction<K>::reverse() const {
    ActionInterval* inner = reversedInner(_inner);
    return inner ? createEase(reverseEaseKind(K), inner, _period) : nullptr;
}

template <EaseKind K>
void EaseElasticCurveAction<K>::update(float t) {
    if (_inner) _inner->update(easeValue(K, t, _period));
}

// The template bodies above are visible only in this source file, so other sources can link just
// to the kinds instantiated here. A new kind needs a line in this list as well as its case in
// createEase() and its formula.
template class EaseRateCurveAction<EaseKind::In>;
template class EaseRateCurveAction<EaseKind::Out>;
template class EaseRateCurveAction<EaseKind::InOut>;
template class EaseCurveAction<EaseKind::SineIn>;
template class EaseCurveAction<EaseKind::SineOut>;
template class EaseCurveAction<EaseKind::SineInOut>;
template class EaseCurveAction<EaseKind::QuadraticIn>;
template class EaseCurveAction<EaseKind::QuadraticOut>;
template class EaseCurveAction<EaseKind::QuadraticInOut>;
template class EaseCurveAction<EaseKind::CubicIn>;
template class EaseCurveAction<EaseKind::CubicOut>;
template class EaseCurveAction<EaseKind::CubicInOut>;
template class EaseCurveAction<EaseKind::QuarticIn>;
template class EaseCurveAction<EaseKind::QuarticOut>;
template class EaseCurveAction<EaseKind::QuarticInOut>;
template class EaseCurveAction<EaseKind::QuinticIn>;
template class EaseCurveAction<EaseKind::QuinticOut>;
template class EaseCurveAction<EaseKind::QuinticInOut>;
template class EaseCurveAction<EaseKind::ExponentialIn>;
template class EaseCurveAction<EaseKind::ExponentialOut>;
template class EaseCurveAction<EaseKind::ExponentialInOut>;
template class EaseCurveAction<EaseKind::CircleIn>;
template class EaseCurveAction<EaseKind::CircleOut>;
template class EaseCurveAction<EaseKind::CircleInOut>;
template class EaseCurveAction<EaseKind::BackIn>;
template class EaseCurveAction<EaseKind::BackOut>;
template class EaseCurveAction<EaseKind::BackInOut>;
template class EaseCurveAction<EaseKind::BounceIn>;
template class EaseCurveAction<EaseKind::BounceOut>;
template class EaseCurveAction<EaseKind::BounceInOut>;
template class EaseElasticCurveAction<EaseKind::ElasticIn>;
template class EaseElasticCurveAction<EaseKind::ElasticOut>;
template class EaseElasticCurveAction<EaseKind::ElasticInOut>;

} // namespace eng
