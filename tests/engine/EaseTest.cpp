/*
 * Checks easing in two layers: the plain curve function easeValue, and the action classes that
 * bend the time handed to an inner action. The curve tests compare numbers at fixed points and
 * need no engine state. The action tests use a fixture that resets the engine, starts a scene with
 * one node and steps the Director frame by frame. A Probe placed inside an ease records the times
 * it receives, which are then held against easeValue for the same kind and parameter. Later tests
 * wrap real moves, sequences, repeats and spawns and look at positions and call counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Scene.h"

namespace {

using eng::EaseKind;

// One frame at 60 per second. Frame counts in the tests convert through it: 30 frames are 0.5 s, 6
// frames are 0.1 s.
constexpr float kDt = 1.0f / 60.0f;

// Records every t it is driven with.
class Probe : public eng::ActionInterval {
public:
    // The probe is autoreleased, so a test that reads values after the surrounding ease has
    // finished must hold its own reference.
    static Probe* create(float duration) {
        auto* p = new (std::nothrow) Probe();
        p->initWithDuration(duration);
        p->autorelease();
        return p;
    }
    // Copies and reverses start with an empty record and the same duration; a probe has no
    // direction, so both are the same thing.
    Probe* clone() const override { return create(_duration); }
    Probe* reverse() const override { return create(_duration); }
    // Stores the time as given, without clamping, so values outside 0 to 1 from curves that
    // overshoot would show up too.
    void update(float t) override { values.push_back(t); }
    std::vector<float> values;
};

// Expected results at t = 0.25, 0.5 and 0.8. The outer two lie in different halves and are not
// mirror images, so both branches of an InOut curve are covered. QuadraticInOut, for example,
// gives 2 * 0.25^2 = 0.125 in the first half and 1 - 2 * 0.2^2 = 0.92 in the second.
struct CurveCase {
    EaseKind kind;
    const char* name;
    float at25, at50, at80;
};

// Reference values worked out from the curve definitions independently of the code.
const CurveCase kCurves[] = {
    {EaseKind::SineIn, "SineIn", 0.0761204675f, 0.292893219f, 0.690983006f},
    {EaseKind::SineOut, "SineOut", 0.382683432f, 0.707106781f, 0.951056516f},
    {EaseKind::SineInOut, "SineInOut", 0.146446609f, 0.5f, 0.904508497f},
    {EaseKind::QuadraticIn, "QuadraticIn", 0.0625f, 0.25f, 0.64f},
    {EaseKind::QuadraticOut, "QuadraticOut", 0.4375f, 0.75f, 0.96f},
    {EaseKind::QuadraticInOut, "QuadraticInOut", 0.125f, 0.5f, 0.92f},
    {EaseKind::CubicIn, "CubicIn", 0.015625f, 0.125f, 0.512f},
    {EaseKind::CubicOut, "CubicOut", 0.578125f, 0.875f, 0.992f},
    {EaseKind::CubicInOut, "CubicInOut", 0.0625f, 0.5f, 0.968f},
    {EaseKind::QuarticIn, "QuarticIn", 0.00390625f, 0.0625f, 0.4096f},
    {EaseKind::QuarticOut, "QuarticOut", 0.68359375f, 0.9375f, 0.9984f},
    {EaseKind::QuarticInOut, "QuarticInOut", 0.03125f, 0.5f, 0.9872f},
    {EaseKind::QuinticIn, "QuinticIn", 0.0009765625f, 0.03125f, 0.32768f},
    {EaseKind::QuinticOut, "QuinticOut", 0.762695312f, 0.96875f, 0.99968f},
    {EaseKind::QuinticInOut, "QuinticInOut", 0.015625f, 0.5f, 0.99488f},
    {EaseKind::ExponentialIn, "ExponentialIn", 0.00552427173f, 0.03125f, 0.25f},
    {EaseKind::ExponentialOut, "ExponentialOut", 0.823223305f, 0.96875f, 0.99609375f},
    {EaseKind::ExponentialInOut, "ExponentialInOut", 0.015625f, 0.5f, 0.9921875f},
    {EaseKind::CircleIn, "CircleIn", 0.0317541634f, 0.133974596f, 0.4f},
    {EaseKind::CircleOut, "CircleOut", 0.661437828f, 0.866025404f, 0.979795897f},
    {EaseKind::CircleInOut, "CircleInOut", 0.0669872981f, 0.5f, 0.958257569f},
    {EaseKind::BackIn, "BackIn", -0.0641365625f, -0.0876975f, 0.29419776f},
    {EaseKind::BackOut, "BackOut", 0.817409688f, 1.0876975f, 1.04645056f},
    {EaseKind::BackInOut, "BackInOut", -0.0996818437f, 0.5f, 1.09255566f},
    {EaseKind::BounceIn, "BounceIn", 0.02734375f, 0.234375f, 0.6975f},
    {EaseKind::BounceOut, "BounceOut", 0.47265625f, 0.765625f, 0.94f},
    {EaseKind::BounceInOut, "BounceInOut", 0.1171875f, 0.5f, 0.88625f},
    {EaseKind::ElasticIn, "ElasticIn", -0.00552427173f, -0.015625f, -0.125f},
    {EaseKind::ElasticOut, "ElasticOut", 0.911611652f, 1.015625f, 1.00195312f},
    {EaseKind::ElasticInOut, "ElasticInOut", -0.0078125f, 0.5f, 0.9921875f},
};

TEST(EaseCurve, EveryShapedEaseHitsItsEndsExactlyAndFollowsItsCurve) {
    for (const CurveCase& c : kCurves) {
        // Names the curve in a failure message, since the loop shares the same assertion lines
        // between all rows.
        SCOPED_TRACE(c.name);
        // Several formulas miss their ends in floating point (exponential,
        // elastic, back); the ends must be exact regardless.
        EXPECT_EQ(eng::easeValue(c.kind, 0.0f), 0.0f);
        // Compared with EXPECT_EQ on purpose: a tolerance here would hide an action that stops a
        // hair short of its target.
        EXPECT_EQ(eng::easeValue(c.kind, 1.0f), 1.0f);
        // Inner points only need to agree within single-precision rounding, hence the small
        // absolute tolerance.
        EXPECT_NEAR(eng::easeValue(c.kind, 0.25f), c.at25, 2e-6);
        EXPECT_NEAR(eng::easeValue(c.kind, 0.5f), c.at50, 2e-6);
        EXPECT_NEAR(eng::easeValue(c.kind, 0.8f), c.at80, 2e-6);
    }
}

// Covers the three kinds that take a rate. Unlike the shaped curves, these are not forced to 0 and
// 1 at their ends, which the rate 0 rows pin down.
TEST(EaseCurve, RateFormsArePlainPowers) {
    struct Row {
        EaseKind kind;
        float rate, t, expected;
    };
    // The numbers follow t^rate for In, t^(1/rate) for Out, and half of (2t)^rate, mirrored in the
    // second half, for InOut. At rate 2 and t = 0.25 that is 0.0625 for In and 0.5 for Out; InOut
    // at rate 3 and t = 0.8 is 1 - 0.4^3 / 2 = 0.968. With rate 0, In is a power of zero and so 1
    // even at t = 0, while Out has an infinite exponent, which sends anything below 1 to 0 and
    // leaves 1 as it is.
    const Row rows[] = {
        {EaseKind::In, 2, 0.25f, 0.0625f},
        {EaseKind::Out, 2, 0.25f, 0.5f},
        {EaseKind::InOut, 3, 0.25f, 0.0625f},
        {EaseKind::InOut, 3, 0.8f, 0.968f},
        {EaseKind::In, 2, 0, 0},
        {EaseKind::Out, 2, 1, 1},
        // Rate 0, no special cases: In jumps at once, Out holds until the very end.
        {EaseKind::In, 0, 0, 1},
        {EaseKind::In, 0, 0.5f, 1},
        {EaseKind::Out, 0, 0, 0},
        {EaseKind::Out, 0, 0.999f, 0},
        {EaseKind::Out, 0, 1, 1},
        // InOut at rate 0 is flat at one half, ends included.
        {EaseKind::InOut, 0, 0, 0.5f},
        {EaseKind::InOut, 0, 1, 0.5f},
    };
    for (const Row& r : rows) {
        // Rows have no name, so the inputs themselves identify a failing one.
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(r.kind) << " rate " << r.rate << " t " << r.t);
        EXPECT_NEAR(eng::easeValue(r.kind, r.t, r.rate), r.expected, 1e-6);
    }
}

TEST(EaseCurve, ElasticPeriodChangesTheWaveAndNonPositiveMeansDefault) {
    const float withDefault = eng::easeValue(EaseKind::ElasticOut, 0.3f, eng::kDefaultElasticPeriod);
    // Zero and negative periods must give the default wave; used as they are, zero would end up as
    // a divisor.
    EXPECT_FLOAT_EQ(eng::easeValue(EaseKind::ElasticOut, 0.3f, 0), withDefault);
    EXPECT_FLOAT_EQ(eng::easeValue(EaseKind::ElasticOut, 0.3f, -1), withDefault);
    // p = 0.45: 2^-3 sin((0.3 - 0.1125) * 2pi / 0.45) + 1
    const double expected = std::pow(2.0, -3.0) * std::sin((0.3 - 0.1125) * 2 * 3.14159265358979 / 0.45) + 1;
    // By hand: 2^(-10 * 0.3) is 0.125, the angle is 0.1875 * 2pi / 0.45 = 150 degrees with sine
    // 0.5, so the result is 1.0625.
    EXPECT_NEAR(eng::easeValue(EaseKind::ElasticOut, 0.3f, 0.45f), expected, 2e-6);
    // The exact end must hold for a period other than the default as well.
    EXPECT_EQ(eng::easeValue(EaseKind::ElasticInOut, 1.0f, 0.45f), 1.0f);
}

// Playing a curve backwards turns a slow start into a slow end, so In and Out trade places. An
// InOut curve is symmetric about its middle and maps to itself.
TEST(EaseCurve, ReverseKindSwapsInAndOutAndKeepsInOut) {
    EXPECT_EQ(eng::reverseEaseKind(EaseKind::In), EaseKind::Out);
    EXPECT_EQ(eng::reverseEaseKind(EaseKind::Out), EaseKind::In);
    EXPECT_EQ(eng::reverseEaseKind(EaseKind::BounceIn), EaseKind::BounceOut);
    EXPECT_EQ(eng::reverseEaseKind(EaseKind::ElasticOut), EaseKind::ElasticIn);
    EXPECT_EQ(eng::reverseEaseKind(EaseKind::QuinticInOut), EaseKind::QuinticInOut);
    // The In, Out, InOut numbering the form kit relies on.
    EXPECT_EQ(static_cast<int>(EaseKind::SineIn), 3);
    // Kinds are numbered from 0, so the last one is the count minus one. A kind added after
    // ElasticInOut without raising the count, or the reverse, fails here.
    EXPECT_EQ(static_cast<int>(EaseKind::ElasticInOut), eng::kEaseKindCount - 1);
}

// ---- ease actions ----

class EaseActionTest : public testing::Test {
protected:
    // The order matters: the reset gives a fresh Director, the first scene is started on it, and
    // one frame is run before getRunningScene is asked for the parent of the node.
    void SetUp() override {
        eng::resetForTests();
        eng::Director::instance()->runFirstScene(eng::Scene::create());
        eng::Director::instance()->runFrame(kDt);
        node = eng::Node::create();
        eng::Director::instance()->getRunningScene()->addChild(node);
    }
    // Drops the scene and its actions, so that nothing started by one test is stepped in the next.
    void TearDown() override { eng::resetForTests(); }
    // Steps whole frames of kDt; actions move only while this runs, so a test can look at the
    // state between two calls.
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(kDt);
    }
    // Not owned here: the running scene holds the node, and the pointer is set anew before each
    // test.
    eng::Node* node = nullptr;
};

// Ties each ease class to its curve twice, once through the class's own create and once through
// createEase.
TEST_F(EaseActionTest, EachNamedEaseFeedsItsOwnCurveToTheInnerAction) {
    using Make = std::function<eng::ActionEase*(eng::ActionInterval*)>;
    // param is the rate for In, Out and InOut, the period for the elastic kinds, and 0 for curves
    // that take neither.
    struct Row {
        const char* name;
        Make make;
        EaseKind kind;
        float param;
    };
    // EaseElasticIn and EaseElasticInOut are created without a period but compared at 0.3, which
    // fixes the default; EaseElasticOut passes 0.5 to show that a given period gets through.
    const Row rows[] = {
        {"EaseIn", [](eng::ActionInterval* a) { return eng::EaseIn::create(a, 2.5f); }, EaseKind::In, 2.5f},
        {"EaseOut", [](eng::ActionInterval* a) { return eng::EaseOut::create(a, 2.5f); }, EaseKind::Out, 2.5f},
        {"EaseInOut", [](eng::ActionInterval* a) { return eng::EaseInOut::create(a, 2.5f); }, EaseKind::InOut, 2.5f},
        {"EaseSineIn", [](eng::ActionInterval* a) { return eng::EaseSineIn::create(a); }, EaseKind::SineIn, 0},
        {"EaseSineOut", [](eng::ActionInterval* a) { return eng::EaseSineOut::create(a); }, EaseKind::SineOut, 0},
        {"EaseSineInOut", [](eng::ActionInterval* a) { return eng::EaseSineInOut::create(a); }, EaseKind::SineInOut, 0},
        {"EaseQuadraticActionIn", [](eng::ActionInterval* a) { return eng::EaseQuadraticActionIn::create(a); },
         EaseKind::QuadraticIn, 0},
        {"EaseQuadraticActionOut", [](eng::ActionInterval* a) { return eng::EaseQuadraticActionOut::create(a); },
         EaseKind::QuadraticOut, 0},
        {"EaseQuadraticActionInOut", [](eng::ActionInterval* a) { return eng::EaseQuadraticActionInOut::create(a); },
         EaseKind::QuadraticInOut, 0},
        {"EaseCubicActionIn", [](eng::ActionInterval* a) { return eng::EaseCubicActionIn::create(a); },
         EaseKind::CubicIn, 0},
        {"EaseCubicActionOut", [](eng::ActionInterval* a) { return eng::EaseCubicActionOut::create(a); },
         EaseKind::CubicOut, 0},
        {"EaseCubicActionInOut", [](eng::ActionInterval* a) { return eng::EaseCubicActionInOut::create(a); },
         EaseKind::CubicInOut, 0},
        {"EaseQuarticActionIn", [](eng::ActionInterval* a) { return eng::EaseQuarticActionIn::create(a); },
         EaseKind::QuarticIn, 0},
        {"EaseQuarticActionOut", [](eng::ActionInterval* a) { return eng::EaseQuarticActionOut::create(a); },
         EaseKind::QuarticOut, 0},
        {"EaseQuarticActionInOut", [](eng::ActionInterval* a) { return eng::EaseQuarticActionInOut::create(a); },
         EaseKind::QuarticInOut, 0},
        {"EaseQuinticActionIn", [](eng::ActionInterval* a) { return eng::EaseQuinticActionIn::create(a); },
         EaseKind::QuinticIn, 0},
        {"EaseQuinticActionOut", [](eng::ActionInterval* a) { return eng::EaseQuinticActionOut::create(a); },
         EaseKind::QuinticOut, 0},
        {"EaseQuinticActionInOut", [](eng::ActionInterval* a) { return eng::EaseQuinticActionInOut::create(a); },
         EaseKind::QuinticInOut, 0},
        {"EaseExponentialIn", [](eng::ActionInterval* a) { return eng::EaseExponentialIn::create(a); },
         EaseKind::ExponentialIn, 0},
        {"EaseExponentialOut", [](eng::ActionInterval* a) { return eng::EaseExponentialOut::create(a); },
         EaseKind::ExponentialOut, 0},
        {"EaseExponentialInOut", [](eng::ActionInterval* a) { return eng::EaseExponentialInOut::create(a); },
         EaseKind::ExponentialInOut, 0},
        {"EaseCircleActionIn", [](eng::ActionInterval* a) { return eng::EaseCircleActionIn::create(a); },
         EaseKind::CircleIn, 0},
        {"EaseCircleActionOut", [](eng::ActionInterval* a) { return eng::EaseCircleActionOut::create(a); },
         EaseKind::CircleOut, 0},
        {"EaseCircleActionInOut", [](eng::ActionInterval* a) { return eng::EaseCircleActionInOut::create(a); },
         EaseKind::CircleInOut, 0},
        {"EaseBackIn", [](eng::ActionInterval* a) { return eng::EaseBackIn::create(a); }, EaseKind::BackIn, 0},
        {"EaseBackOut", [](eng::ActionInterval* a) { return eng::EaseBackOut::create(a); }, EaseKind::BackOut, 0},
        {"EaseBackInOut", [](eng::ActionInterval* a) { return eng::EaseBackInOut::create(a); }, EaseKind::BackInOut, 0},
        {"EaseBounceIn", [](eng::ActionInterval* a) { return eng::EaseBounceIn::create(a); }, EaseKind::BounceIn, 0},
        {"EaseBounceOut", [](eng::ActionInterval* a) { return eng::EaseBounceOut::create(a); }, EaseKind::BounceOut, 0},
        {"EaseBounceInOut", [](eng::ActionInterval* a) { return eng::EaseBounceInOut::create(a); },
         EaseKind::BounceInOut, 0},
        {"EaseElasticIn", [](eng::ActionInterval* a) { return eng::EaseElasticIn::create(a); }, EaseKind::ElasticIn,
         0.3f},
        {"EaseElasticOut", [](eng::ActionInterval* a) { return eng::EaseElasticOut::create(a, 0.5f); },
         EaseKind::ElasticOut, 0.5f},
        {"EaseElasticInOut", [](eng::ActionInterval* a) { return eng::EaseElasticInOut::create(a); },
         EaseKind::ElasticInOut, 0.3f},
    };
    // One row per kind is required, so a new kind cannot be added without a row here.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), static_cast<std::size_t>(eng::kEaseKindCount));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A 0.1 s inner action stepped for 4 frames: t = 1/6, 1/3, 1/2, 2/3.
        Probe* probe = Probe::create(0.1f);
        eng::RefPtr<Probe> keep(probe); // read after the ease has let it go
        eng::ActionEase* ease = r.make(probe);
        ASSERT_NE(ease, nullptr);
        // The ease wraps the very action it was given, not a copy; otherwise the probe would stay
        // empty.
        EXPECT_EQ(ease->getInnerAction(), probe);
        // The ease has no duration of its own and takes that of the inner action.
        EXPECT_FLOAT_EQ(ease->getDuration(), 0.1f);
        node->runAction(ease);
        frames(4);
        ASSERT_EQ(probe->values.size(), 4u);
        // Sums the frames in double and divides by the widened 0.1f, so that t rounds closely
        // enough for EXPECT_FLOAT_EQ. Writing 2/3 directly could differ by more than that near
        // steep parts of a curve.
        double elapsed = 0;
        for (int i = 0; i < 4; ++i) elapsed += kDt;
        const float t = static_cast<float>(elapsed / static_cast<double>(0.1f));
        EXPECT_FLOAT_EQ(probe->values[3], eng::easeValue(r.kind, t, r.param));
        // Seven frames now, although the action is over after six; the extra one must not reach
        // the probe.
        frames(3);
        // The ease finished on its own step count, and the last value was f(1).
        EXPECT_EQ(probe->values.size(), 6u);
        // Asks easeValue for the end instead of writing 1, so the same exact check serves both the
        // rate forms and the shaped ones.
        EXPECT_EQ(probe->values.back(), eng::easeValue(r.kind, 1.0f, r.param));
        // The node is shared by all rows, so a leftover action would also run into the next row.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

        // createEase builds the same curve from the kind.
        Probe* second = Probe::create(0.1f);
        eng::ActionEase* built = eng::createEase(r.kind, second, r.param);
        ASSERT_NE(built, nullptr);
        // Started and updated by hand, not through the node, so exactly one value arrives;
        // starting alone must not record any.
        built->startWithTarget(node);
        built->update(0.3f);
        ASSERT_EQ(second->values.size(), 1u);
        EXPECT_FLOAT_EQ(second->values[0], eng::easeValue(r.kind, 0.3f, r.param));
        built->stop();
    }
}

// Shows rate 0 on a real move, where the infinite and zero exponents become a visible hold and a
// visible jump.
TEST_F(EaseActionTest, RateZeroOutHoldsUntilTheLastStepAndRateZeroInJumpsAtOnce) {
    // The spider tile relies on the hold.
    node->setPosition(0, 0);
    node->runAction(eng::EaseOut::create(eng::MoveBy::create(0.5f, eng::Vec2(100, 0)), 0));
    // The move takes 30 frames. After 29, t is about 0.967, which is still held at 0.
    frames(29);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    // The last step hands over exactly t = 1, the only point at which the held curve leaves 0.
    frames(1);
    EXPECT_EQ(node->getPositionX(), 100.0f);

    eng::Node* other = eng::Node::create();
    node->getParent()->addChild(other);
    // After one frame t is about 1/30, and any positive t to the power 0 is 1, so the whole 100
    // units are covered at once.
    other->runAction(eng::EaseIn::create(eng::MoveBy::create(0.5f, eng::Vec2(100, 0)), 0));
    frames(1);
    EXPECT_EQ(other->getPositionX(), 100.0f);
}

TEST_F(EaseActionTest, EaseAroundASequenceRunsEveryChildOnceAndEndsOnTheLastValue) {
    int calls = 0;
    // Two moves of equal length put the callback, which takes no time, at the middle of the 0.5 s
    // sequence.
    auto* seq = eng::Sequence::create(eng::MoveBy::create(0.25f, eng::Vec2(100, 0)),
                                      eng::CallFunc::create([&calls] { ++calls; }),
                                      eng::MoveBy::create(0.25f, eng::Vec2(0, 100)), nullptr);
    node->runAction(eng::EaseSineInOut::create(seq));
    // A third of the way through, the sine curve gives (1 - cos(60 degrees)) / 2 = 0.25, so only
    // half of the first move is done.
    frames(10);
    EXPECT_EQ(calls, 0);
    frames(5); // eased time has passed the middle
    EXPECT_EQ(calls, 1);
    // The first move must land on its exact end when the sequence goes on to the next child.
    EXPECT_EQ(node->getPositionX(), 100.0f);
    // Runs 35 frames against the 30 needed, so a callback fired again at the end would be counted.
    frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getPosition(), eng::Vec2(100, 100));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EaseActionTest, EaseAroundRepeatAndSpawnFinishesEveryRun) {
    node->setPosition(0, 0);
    // Three runs of 0.1 s make 0.3 s, or 18 frames, and each run adds 10 to x. A run cut short or
    // skipped would leave x below 30.
    node->runAction(eng::EaseQuadraticActionOut::create(eng::Repeat::create(eng::MoveBy::create(0.1f, eng::Vec2(10, 0)), 3)));
    eng::Node* other = eng::Node::create();
    node->getParent()->addChild(other);
    int calls = 0;
    // The back curve rises above 1 before it settles, so the spawn sees times past its end and
    // then smaller ones again. The callback must still fire once, and the move must finish at 30.
    other->runAction(eng::EaseBackOut::create(eng::Spawn::create(
        eng::MoveBy::create(0.3f, eng::Vec2(0, 30)), eng::CallFunc::create([&calls] { ++calls; }), nullptr)));
    frames(30);
    // Three relative moves add up here, so rounding is allowed for; the single move below is
    // compared exactly.
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(other->getPositionY(), 30.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(EaseActionTest, CreationFailsOnANullInnerAndReverseMirrorsTheCurve) {
    eng::test::LogCapture log;
    EXPECT_EQ(eng::EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(eng::EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(eng::EaseElasticOut::create(nullptr), nullptr);
    // The inner action is valid; it is the kind, outside the numbered range, that makes createEase
    // return null.
    EXPECT_EQ(eng::createEase(static_cast<EaseKind>(99), eng::DelayTime::create(1)), nullptr);
    EXPECT_TRUE(log.contains("null inner action"));

    // Reversing an ease reverses two things, the curve and the inner action, and carries the
    // parameter over.
    auto* ease = eng::EaseElasticIn::create(eng::MoveBy::create(1, eng::Vec2(10, 0)), 0.45f);
    auto* rev = dynamic_cast<eng::EaseElasticOut*>(ease->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_FLOAT_EQ(rev->getPeriod(), 0.45f);
    ASSERT_NE(dynamic_cast<eng::MoveBy*>(rev->getInnerAction()), nullptr);
    // The reverse works on an inner action of its own, so running one does not disturb the other.
    EXPECT_NE(rev->getInnerAction(), ease->getInnerAction());

    auto* rate = eng::EaseIn::create(eng::MoveBy::create(1, eng::Vec2(10, 0)), 3);
    auto* rateRev = dynamic_cast<eng::EaseOut*>(rate->reverse());
    ASSERT_NE(rateRev, nullptr);
    // The rate stays 3 and is not inverted, because Out already uses it as the exponent 1/rate.
    EXPECT_FLOAT_EQ(rateRev->getRate(), 3.0f);
    // Nothing to reverse inside: no reverse at all.
    EXPECT_EQ(eng::EaseSineIn::create(eng::MoveTo::create(1, eng::Vec2(1, 1)))->reverse(), nullptr);
}

TEST_F(EaseActionTest, CloneCopiesTheInnerAndTheParameters) {
    auto* ease = eng::EaseInOut::create(eng::MoveBy::create(1, eng::Vec2(10, 0)), 4);
    auto* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    // A shared inner action would be started and driven by both eases, so the clone needs its own.
    EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
    // The clone's static type still offers getRate, so callers need no cast to reach the
    // parameter.
    EXPECT_FLOAT_EQ(copy->getRate(), 4.0f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
}

} // namespace
