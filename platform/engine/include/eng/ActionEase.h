#pragma once

#include "eng/ActionInterval.h"

namespace eng {

// Every ease in In, Out, InOut order, family by family; the numbering is
// stable so data files can name an ease by index.
enum class EaseKind : int {
    In, Out, InOut, // rate forms
    SineIn, SineOut, SineInOut,
    QuadraticIn, QuadraticOut, QuadraticInOut,
    CubicIn, CubicOut, CubicInOut,
    QuarticIn, QuarticOut, QuarticInOut,
    QuinticIn, QuinticOut, QuinticInOut,
    ExponentialIn, ExponentialOut, ExponentialInOut,
    CircleIn, CircleOut, CircleInOut,
    BackIn, BackOut, BackInOut,
    BounceIn, BounceOut, BounceInOut,
    ElasticIn, ElasticOut, ElasticInOut,
};
constexpr int kEaseKindCount = 33;
constexpr float kDefaultElasticPeriod = 0.3f;

// f(t) of an ease. param is the rate of the rate forms and the period of the
// elastic ones (<= 0 gives the default period); the others ignore it. Every
// form but the rate ones gives exactly 0 at t = 0 and 1 at t = 1. The rate
// forms are plain std::pow in double: EaseOut at rate 0 holds until t = 1,
// EaseIn at rate 0 jumps at once.
float easeValue(EaseKind kind, float t, float param = 0);
// The kind that retraces this one when its inner action is reversed.
EaseKind reverseEaseKind(EaseKind kind);
// Null for a null inner action or a kind out of range.
class ActionEase;
ActionEase* createEase(EaseKind kind, ActionInterval* inner, float param = 0);

// Drives an inner interval through a curve: inner->update(f(t)).
class ActionEase : public ActionInterval {
public:
    // Retains the inner action and takes its duration; false for null.
    bool initWithAction(ActionInterval* action);
    ActionInterval* getInnerAction() const { return _inner; }

    void startWithTarget(Node* target) override;
    void stop() override;
    // Linear unless a subclass shapes t.
    void update(float t) override;

protected:
    ActionEase() = default;
    ~ActionEase() override;

    ActionInterval* _inner = nullptr;
};

class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    EaseRateAction() = default;

    float _rate = 1;
};

class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = kDefaultElasticPeriod);
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    float _period = kDefaultElasticPeriod;
};

// The named eases below are instances of these three shapes.
template <EaseKind K>
class EaseCurveAction : public ActionEase {
public:
    static EaseCurveAction* create(ActionInterval* action);
    EaseCurveAction* clone() const override;
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseCurveAction() = default;
};

template <EaseKind K>
class EaseRateCurveAction : public EaseRateAction {
public:
    static EaseRateCurveAction* create(ActionInterval* action, float rate);
    EaseRateCurveAction* clone() const override;
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseRateCurveAction() = default;
};

template <EaseKind K>
class EaseElasticCurveAction : public EaseElastic {
public:
    static EaseElasticCurveAction* create(ActionInterval* action, float period = kDefaultElasticPeriod);
    EaseElasticCurveAction* clone() const override;
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseElasticCurveAction() = default;
};

using EaseIn = EaseRateCurveAction<EaseKind::In>;
using EaseOut = EaseRateCurveAction<EaseKind::Out>;
using EaseInOut = EaseRateCurveAction<EaseKind::InOut>;
using EaseSineIn = EaseCurveAction<EaseKind::SineIn>;
using EaseSineOut = EaseCurveAction<EaseKind::SineOut>;
using EaseSineInOut = EaseCurveAction<EaseKind::SineInOut>;
using EaseQuadraticActionIn = EaseCurveAction<EaseKind::QuadraticIn>;
using EaseQuadraticActionOut = EaseCurveAction<EaseKind::QuadraticOut>;
using EaseQuadraticActionInOut = EaseCurveAction<EaseKind::QuadraticInOut>;
using EaseCubicActionIn = EaseCurveAction<EaseKind::CubicIn>;
using EaseCubicActionOut = EaseCurveAction<EaseKind::CubicOut>;
using EaseCubicActionInOut = EaseCurveAction<EaseKind::CubicInOut>;
using EaseQuarticActionIn = EaseCurveAction<EaseKind::QuarticIn>;
using EaseQuarticActionOut = EaseCurveAction<EaseKind::QuarticOut>;
using EaseQuarticActionInOut = EaseCurveAction<EaseKind::QuarticInOut>;
using EaseQuinticActionIn = EaseCurveAction<EaseKind::QuinticIn>;
using EaseQuinticActionOut = EaseCurveAction<EaseKind::QuinticOut>;
using EaseQuinticActionInOut = EaseCurveAction<EaseKind::QuinticInOut>;
using EaseExponentialIn = EaseCurveAction<EaseKind::ExponentialIn>;
using EaseExponentialOut = EaseCurveAction<EaseKind::ExponentialOut>;
using EaseExponentialInOut = EaseCurveAction<EaseKind::ExponentialInOut>;
using EaseCircleActionIn = EaseCurveAction<EaseKind::CircleIn>;
using EaseCircleActionOut = EaseCurveAction<EaseKind::CircleOut>;
using EaseCircleActionInOut = EaseCurveAction<EaseKind::CircleInOut>;
using EaseBackIn = EaseCurveAction<EaseKind::BackIn>;
using EaseBackOut = EaseCurveAction<EaseKind::BackOut>;
using EaseBackInOut = EaseCurveAction<EaseKind::BackInOut>;
using EaseBounceIn = EaseCurveAction<EaseKind::BounceIn>;
using EaseBounceOut = EaseCurveAction<EaseKind::BounceOut>;
using EaseBounceInOut = EaseCurveAction<EaseKind::BounceInOut>;
using EaseElasticIn = EaseElasticCurveAction<EaseKind::ElasticIn>;
using EaseElasticOut = EaseElasticCurveAction<EaseKind::ElasticOut>;
using EaseElasticInOut = EaseElasticCurveAction<EaseKind::ElasticInOut>;

// Defined and instantiated once, in ActionEase.cpp.
extern template class EaseRateCurveAction<EaseKind::In>;
extern template class EaseRateCurveAction<EaseKind::Out>;
extern template class EaseRateCurveAction<EaseKind::InOut>;
extern template class EaseCurveAction<EaseKind::SineIn>;
extern template class EaseCurveAction<EaseKind::SineOut>;
extern template class EaseCurveAction<EaseKind::SineInOut>;
extern template class EaseCurveAction<EaseKind::QuadraticIn>;
extern template class EaseCurveAction<EaseKind::QuadraticOut>;
extern template class EaseCurveAction<EaseKind::QuadraticInOut>;
extern template class EaseCurveAction<EaseKind::CubicIn>;
extern template class EaseCurveAction<EaseKind::CubicOut>;
extern template class EaseCurveAction<EaseKind::CubicInOut>;
extern template class EaseCurveAction<EaseKind::QuarticIn>;
extern template class EaseCurveAction<EaseKind::QuarticOut>;
extern template class EaseCurveAction<EaseKind::QuarticInOut>;
extern template class EaseCurveAction<EaseKind::QuinticIn>;
extern template class EaseCurveAction<EaseKind::QuinticOut>;
extern template class EaseCurveAction<EaseKind::QuinticInOut>;
extern template class EaseCurveAction<EaseKind::ExponentialIn>;
extern template class EaseCurveAction<EaseKind::ExponentialOut>;
extern template class EaseCurveAction<EaseKind::ExponentialInOut>;
extern template class EaseCurveAction<EaseKind::CircleIn>;
extern template class EaseCurveAction<EaseKind::CircleOut>;
extern template class EaseCurveAction<EaseKind::CircleInOut>;
extern template class EaseCurveAction<EaseKind::BackIn>;
extern template class EaseCurveAction<EaseKind::BackOut>;
extern template class EaseCurveAction<EaseKind::BackInOut>;
extern template class EaseCurveAction<EaseKind::BounceIn>;
extern template class EaseCurveAction<EaseKind::BounceOut>;
extern template class EaseCurveAction<EaseKind::BounceInOut>;
extern template class EaseElasticCurveAction<EaseKind::ElasticIn>;
extern template class EaseElasticCurveAction<EaseKind::ElasticOut>;
extern template class EaseElasticCurveAction<EaseKind::ElasticInOut>;

} // namespace eng
