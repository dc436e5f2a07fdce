/*
 * Checks the values that actions write to their nodes, along with cloning, reversal, composite
 * lengths and the handling of bad arguments. Most tests add a node to a running scene, set its
 * starting state, start an action and advance whole frames of 1/60 s, so a frame count translates
 * directly into progress. Starting state has to be set before the action is run, since relative
 * and interpolating actions take their start from the node at that moment. Intermediate values are
 * compared with a tolerance, while end values are mostly expected to be exact.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Action.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Scene.h"

namespace {

using eng::Color3B;
using eng::Vec2;
using eng::Vec3;

// For a one-second action, 15 frames give t = 1/4 and 30 give t = 1/2.
constexpr float kDt = 1.0f / 60.0f;
// Absorbs the float rounding that builds up over many steps in intermediate values.
constexpr float kNear = 1e-3f;

class ActionValuesTest : public testing::Test {
protected:
    // The scene is read after one frame has run. Actions start in later frames, so this one does
    // not count towards their progress.
    void SetUp() override {
        eng::resetForTests();
        eng::Director::instance()->runFirstScene(eng::Scene::create());
        eng::Director::instance()->runFrame(kDt);
        scene = eng::Director::instance()->getRunningScene();
        node = addNode();
    }
    void TearDown() override { eng::resetForTests(); }

    // The scene keeps the node; the returned pointer stays usable as long as the node is in the
    // tree or the caller holds a reference.
    eng::Node* addNode() {
        eng::Node* n = eng::Node::create();
        scene->addChild(n);
        return n;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(kDt);
    }

    eng::Scene* scene = nullptr;
    eng::Node* node = nullptr;
};

// Compares by component, so that a failure names the axis that is off.
void expectVec2(const Vec2& actual, const Vec2& expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectVec3(const Vec3& actual, const Vec3& expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One row: set up the node, build a one-second action, then look at the node at three points in
// time.
struct ValueCase {
    const char* name;
    // Runs before the action is started, so what it sets becomes the action's starting value.
    std::function<void(eng::Node*)> prepare;
    std::function<eng::Action*()> make;
    // Checked after 15 frames (t = 1/4), 30 frames (t = 1/2) and the end, for 1 s actions.
    std::function<void(eng::Node*)> quarter, half, end;
};

// Fills the slots of rows that need no setup or have nothing to check at some point.
const auto kNothing = [](eng::Node*) {};

// Intermediate values follow from start and length: MoveTo from 10 to 110 is at 35 after a
// quarter. A jump adds height * 4f(1 - f) within each hop, so one hop of 30 at a quarter adds
// 22.5. The Bezier midpoint weighs its points 1/8, 3/8, 3/8, 1/8, giving (50, 75) from the start,
// or (60, 85) from (10, 10).
TEST_F(ActionValuesTest, IntervalActionsGiveTheirMidAndEndValues) {
    // Rows with large or odd values test limits. A turn of 450 from 10 ends at 460 rather than
    // being wrapped to 100, and a fade from 255 to 0 is at 191.25 after a quarter, which rounds to
    // 191. Easing curves that leave the range 0 to 1 must stop at 0 or 255, since a wrapped byte
    // would flash the wrong opacity.
    const std::vector<ValueCase> cases = {
        {"MoveTo 2D keeps z",
         [](eng::Node* n) { n->setPosition3D(Vec3(10, 20, 5)); },
         [] { return eng::MoveTo::create(1, Vec2(110, 220)); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(35, 70)); },
         [](eng::Node* n) { expectVec3(n->getPosition3D(), Vec3(60, 120, 5)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition3D(), Vec3(110, 220, 5)); }},
        {"MoveTo 3D moves z",
         [](eng::Node* n) { n->setPosition3D(Vec3(10, 20, 5)); },
         [] { return eng::MoveTo::create(1, Vec3(110, 220, -5)); }, kNothing,
         [](eng::Node* n) { expectVec3(n->getPosition3D(), Vec3(60, 120, 0)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition3D(), Vec3(110, 220, -5)); }},
        {"MoveBy 2D",
         [](eng::Node* n) { n->setPosition3D(Vec3(10, 20, 5)); },
         [] { return eng::MoveBy::create(1, Vec2(100, -20)); }, kNothing,
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(60, 10)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition3D(), Vec3(110, 0, 5)); }},
        {"MoveBy 3D",
         [](eng::Node* n) { n->setPosition3D(Vec3(10, 20, 5)); },
         [] { return eng::MoveBy::create(1, Vec3(0, 0, 10)); }, kNothing,
         [](eng::Node* n) { EXPECT_NEAR(n->getPositionZ(), 10, kNear); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition3D(), Vec3(10, 20, 15)); }},
        {"JumpBy two hops",
         [](eng::Node* n) { n->setPosition(0, 0); },
         [] { return eng::JumpBy::create(1, Vec2(100, 0), 50, 2); },
         // Top of the first hop, then back on the line between hops.
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(25, 50)); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(50, 0)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 0)); }},
        {"JumpTo one hop over a rising line",
         [](eng::Node* n) { n->setPosition(0, 0); },
         [] { return eng::JumpTo::create(1, Vec2(100, 40), 30, 1); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(25, 10 + 30 * 0.75f)); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(50, 50)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 40)); }},
        {"BezierBy relative to the start",
         [](eng::Node* n) { n->setPosition(10, 10); },
         [] { return eng::BezierBy::create(1, eng::BezierConfig{Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)}); },
         kNothing, [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(60, 85)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(110, 10)); }},
        {"BezierTo absolute points",
         [](eng::Node* n) { n->setPosition(10, 10); },
         [] { return eng::BezierTo::create(1, eng::BezierConfig{Vec2(10, 110), Vec2(110, 110), Vec2(110, 10)}); },
         kNothing, [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(60, 85)); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(110, 10), 1e-5f); }},
        {"CardinalSplineTo passes through its points",
         [](eng::Node* n) { n->setPosition(0, 0); },
         [] { return eng::CardinalSplineTo::create(1, {Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)}, 0); }, kNothing,
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(100, 0)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 100)); }},
        {"CatmullRomBy offsets from the start",
         [](eng::Node* n) { n->setPosition(10, 10); },
         [] { return eng::CatmullRomBy::create(1, {Vec2(0, 0), Vec2(50, 50), Vec2(100, 0)}); },
         // Catmull-Rom overshoots the straight line towards the next point.
         [](eng::Node* n) { EXPECT_GT(n->getPositionY(), 10 + 25); },
         [](eng::Node* n) { expectVec2(n->getPosition(), Vec2(60, 60)); },
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(110, 10)); }},
        {"ScaleTo one factor leaves z",
         [](eng::Node* n) { n->setScaleZ(7); },
         [] { return eng::ScaleTo::create(1, 3); }, kNothing,
         [](eng::Node* n) {
             // Halfway from the default factor 1 to 3.
             EXPECT_NEAR(n->getScaleX(), 2, kNear);
             EXPECT_NEAR(n->getScaleY(), 2, kNear);
         },
         [](eng::Node* n) {
             EXPECT_EQ(n->getScaleX(), 3);
             EXPECT_EQ(n->getScaleY(), 3);
             // The form with a single factor affects x and y, so the value set beforehand has to
             // survive.
             EXPECT_EQ(n->getScaleZ(), 7);
         }},
        {"ScaleTo three factors",
         kNothing, [] { return eng::ScaleTo::create(1, 2, 4, 6); }, kNothing, kNothing,
         [](eng::Node* n) {
             // Three different targets, so that swapped axes would be noticed.
             EXPECT_EQ(n->getScaleX(), 2);
             EXPECT_EQ(n->getScaleY(), 4);
             EXPECT_EQ(n->getScaleZ(), 6);
         }},
        {"ScaleBy multiplies the start",
         [](eng::Node* n) { n->setScale(1.5f, 0.5f); },
         [] { return eng::ScaleBy::create(1, 2); }, kNothing,
         [](eng::Node* n) { EXPECT_NEAR(n->getScaleX(), 2.25f, kNear); },
         [](eng::Node* n) {
             // The factor applies to the starting scale: 1.5 * 2 = 3 and 0.5 * 2 = 1. Unequal
             // starts show that each axis uses its own.
             EXPECT_EQ(n->getScaleX(), 3);
             EXPECT_EQ(n->getScaleY(), 1);
         }},
        {"RotateBy past a full turn",
         [](eng::Node* n) { n->setRotation(10); },
         [] { return eng::RotateBy::create(1, 450); }, kNothing,
         [](eng::Node* n) { EXPECT_NEAR(n->getRotation(), 235, kNear); },
         [](eng::Node* n) { EXPECT_EQ(n->getRotation(), 460); }},
        {"RotateBy 3D",
         kNothing, [] { return eng::RotateBy::create(1, Vec3(30, -60, 90)); }, kNothing,
         [](eng::Node* n) { expectVec3(n->getRotation3D(), Vec3(15, -30, 45)); },
         [](eng::Node* n) { EXPECT_EQ(n->getRotation3D(), Vec3(30, -60, 90)); }},
        {"RotateTo 3D takes the short way on every axis",
         kNothing, [] { return eng::RotateTo::create(1, Vec3(270, 90, -90)); }, kNothing,
         [](eng::Node* n) { expectVec3(n->getRotation3D(), Vec3(-45, 45, -45)); },
         [](eng::Node* n) { EXPECT_EQ(n->getRotation3D(), Vec3(-90, 90, -90)); }},
        {"SkewTo",
         [](eng::Node* n) { n->setSkewX(10); },
         [] { return eng::SkewTo::create(1, 20, -10); }, kNothing,
         [](eng::Node* n) {
             // x goes from 10 to 20 and y from 0 to -10, so the midpoints are 15 and -5.
             EXPECT_NEAR(n->getSkewX(), 15, kNear);
             EXPECT_NEAR(n->getSkewY(), -5, kNear);
         },
         [](eng::Node* n) {
             EXPECT_EQ(n->getSkewX(), 20);
             EXPECT_EQ(n->getSkewY(), -10);
         }},
        {"SkewBy",
         [](eng::Node* n) {
             n->setSkewX(10);
             n->setSkewY(10);
         },
         [] { return eng::SkewBy::create(1, 5, -5); }, kNothing, kNothing,
         [](eng::Node* n) {
             // The amounts are added to the starting skew: 10 + 5 and 10 - 5.
             EXPECT_EQ(n->getSkewX(), 15);
             EXPECT_EQ(n->getSkewY(), 5);
         }},
        // 255 / 4 = 63.75: rounding to nearest gives 64 where truncation gives 63.
        {"FadeIn rounds to nearest",
         [](eng::Node* n) { n->setOpacity(0); },
         [] { return eng::FadeIn::create(1); },
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 64); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"FadeOut rounds to nearest",
         kNothing, [] { return eng::FadeOut::create(1); },
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 191); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeTo starts from the current opacity",
         [](eng::Node* n) { n->setOpacity(200); },
         [] { return eng::FadeTo::create(1, 100); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 150); },
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"eased fade below 0 clamps instead of wrapping",
         [](eng::Node* n) { n->setOpacity(0); },
         [] { return eng::EaseBackIn::create(eng::FadeTo::create(1, 255)); },
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"eased fade above 255 clamps instead of wrapping",
         [](eng::Node* n) { n->setOpacity(0); },
         [] { return eng::EaseBackOut::create(eng::FadeTo::create(1, 255)); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 255); },
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"TintTo per channel",
         kNothing, [] { return eng::TintTo::create(1, 0, 128, 255); },
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(191, 223, 255)); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(0, 128, 255)); }},
        {"TintBy clamps each channel",
         [](eng::Node* n) { n->setColor(Color3B(250, 10, 128)); },
         [] { return eng::TintBy::create(1, 20, -20, 0); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 0, 128)); },
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 0, 128)); }},
        {"eased tint clamps",
         [](eng::Node* n) { n->setColor(Color3B(0, 0, 0)); },
         [] { return eng::EaseBackOut::create(eng::TintTo::create(1, 255, 255, 0)); }, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 255, 0)); },
         [](eng::Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 255, 0)); }},
        {"Blink ends visible when it started visible",
         kNothing, [] { return eng::Blink::create(1, 2); },
         // frac(0.25 * 2) = 0.5 is not above one half.
         [](eng::Node* n) { EXPECT_FALSE(n->isVisible()); },
         [](eng::Node* n) { EXPECT_FALSE(n->isVisible()); },
         [](eng::Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"Blink ends hidden when it started hidden",
         [](eng::Node* n) { n->setVisible(false); },
         [] { return eng::Blink::create(1, 3); },
         // frac(0.25 * 3) = 0.75.
         [](eng::Node* n) { EXPECT_TRUE(n->isVisible()); }, kNothing,
         [](eng::Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"OrbitCamera turns about z and x and keeps y",
         [](eng::Node* n) { n->setRotation3D(Vec3(0, 7, 0)); },
         [] { return eng::OrbitCamera::create(1, 1, 2, 0, 90, 10, -20); }, kNothing,
         [](eng::Node* n) { expectVec3(n->getRotation3D(), Vec3(0, 7, 45)); },
         [](eng::Node* n) { EXPECT_EQ(n->getRotation3D(), Vec3(-10, 7, 90)); }},
        {"DelayTime changes nothing",
         [](eng::Node* n) { n->setPosition(3, 4); },
         [] { return eng::DelayTime::create(1); }, kNothing, kNothing,
         [](eng::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(3, 4)); }},
    };

    // Rows share one scene but get a node each, so what one action leaves behind cannot affect the
    // next row.
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* n = addNode();
        c.prepare(n);
        n->runAction(c.make());
        frames(15);
        // Called after exactly 15 steps. An extra frame anywhere above would shift t away from 1/4
        // and break the rows that compare rounded values.
        c.quarter(n);
        frames(15);
        c.half(n);
        // Completes 60 frames, the full second, with no spare ones. An action that needed one step
        // more would still be counted as running below.
        frames(30);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        c.end(n);
    }
}

// The turn is the difference brought into the range from above -180 up to 180. From 350 to 10 the
// difference is -340, which becomes +20, so the node ends at 370. From -170 to 170 it is 340,
// which becomes -20, ending at -190.
TEST_F(ActionValuesTest, RotateToTakesTheShortWay) {
    // The end is listed apart from the target because the node finishes at start plus turn, which
    // may differ from the target by full turns.
    struct Row {
        float from, to, mid, end;
    };
    // The half-turn rows pin down the boundary: 0 to -180 turns by +180 as well. A target one full
    // turn away, 45 to 405, gives no movement.
    const Row rows[] = {
        {350, 10, 360, 370},   {10, 350, 0, -10},    {0, 90, 45, 90},        {0, 270, -45, -90},
        {0, 180, 90, 180},     {0, -180, 90, 180},   {720, 90, 765, 810},    {-170, 170, -180, -190},
        {45, 45 + 360, 45, 45}, {-400, 0, -380, -360},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to);
        eng::Node* n = addNode();
        // Starting angles outside one turn are kept as set: from 720 to 90 the midpoint is 765,
        // not 45.
        n->setRotation(r.from);
        n->runAction(eng::RotateTo::create(1, r.to));
        frames(30);
        EXPECT_NEAR(n->getRotation(), r.mid, kNear);
        frames(30);
        EXPECT_FLOAT_EQ(n->getRotation(), r.end);
    }
}

// Instants take effect in the action step, so one frame is run before each check. The starting
// state is chosen so that each action has something to change.
TEST_F(ActionValuesTest, InstantsActOnTheirTarget) {
    // Nodes start visible, so Show would otherwise have no effect to observe.
    node->setVisible(false);
    // Also covers a sequence with a single child.
    node->runAction(eng::Sequence::create(eng::Show::create(), nullptr));
    frames(1);
    EXPECT_TRUE(node->isVisible());
    node->runAction(eng::Hide::create());
    frames(1);
    EXPECT_FALSE(node->isVisible());
    node->runAction(eng::ToggleVisibility::create());
    frames(1);
    EXPECT_TRUE(node->isVisible());
    node->runAction(eng::Place::create(Vec2(-3, 9)));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(-3, 9));

    eng::Node* seen = nullptr;
    // This variant hands its target to the callback, which lets one function serve several nodes.
    node->runAction(eng::CallFuncN::create([&seen](eng::Node* target) { seen = target; }));
    frames(1);
    EXPECT_EQ(seen, node);

    // Without cleanup the node leaves the tree but keeps its (now paused) actions.
    eng::RefPtr<eng::Node> keep(node);
    node->runAction(eng::Sequence::create(eng::RemoveSelf::create(false), nullptr));
    // Registered after the removing sequence but before the frame, so it is already on the node
    // when the node leaves the tree.
    node->runAction(eng::DelayTime::create(5));
    frames(1);
    EXPECT_EQ(node->getParent(), nullptr);
    // The sequence has finished and is gone; the delay is the one left.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// Stopping in the hidden phase must not leave the node hidden. A blink that ends normally restores
// the starting state at t = 1, but an early stop never gets there.
TEST_F(ActionValuesTest, BlinkStoppedHalfwayRestoresTheStartingVisibility) {
    auto* blink = eng::Blink::create(1, 2);
    node->runAction(blink);
    frames(6); // frac(0.1 * 2) = 0.2: hidden
    ASSERT_FALSE(node->isVisible());
    // No frame is run between this and the check, so the visibility has to be restored within the
    // stop itself.
    node->stopAction(blink);
    EXPECT_TRUE(node->isVisible());
}

// The source is cloned in the middle of its run, when it has both a target and elapsed time that
// the copy must not take over.
TEST_F(ActionValuesTest, ClonesAreUnstartedAndIndependent) {
    eng::Node* a = addNode();
    eng::Node* b = addNode();
    // A start different from that of the first node shows whether the copy reads its own target.
    b->setPosition(100, 100);
    auto* move = eng::MoveBy::create(1, Vec2(50, 0));
    a->runAction(move);
    // Gives the source some progress, without which a copied clock would go unnoticed.
    frames(10);
    eng::MoveBy* copy = move->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getElapsed(), 0.0);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    b->runAction(copy);
    frames(10);
    // Each reads its own start and keeps its own clock.
    EXPECT_NEAR(move->getElapsed(), 20 * static_cast<double>(kDt), 1e-6);
    EXPECT_NEAR(copy->getElapsed(), 10 * static_cast<double>(kDt), 1e-6);
    // Brings the two to 80 and 70 frames, past the 60 that each needs.
    frames(60);
    // Both moved by 50 from their own start: 0 to 50 and 100 to 150.
    EXPECT_EQ(a->getPosition(), Vec2(50, 0));
    EXPECT_EQ(b->getPosition(), Vec2(150, 100));
}

// Cloning copies the callback and with it the shared pointer, so three clones increment one
// counter and leave it at 3. The prototype is kept alive by its RefPtr and is not run itself.
TEST_F(ActionValuesTest, ClonedCallbacksShareWhatTheyCaptured) {
    // Has to be held by shared pointer for this test: a captured plain int would be copied along
    // with the callback, and the increments would be spread over separate values.
    auto counter = std::make_shared<int>(0);
    // A prototype kept for the whole run and cloned per use, like an action cache.
    eng::RefPtr<eng::Sequence> prototype(eng::Sequence::create(
        eng::DelayTime::create(0.05f), eng::CallFunc::create([counter] { ++*counter; }),
        eng::Repeat::create(eng::RotateBy::create(0.05f, 10), 2), nullptr));
    std::vector<eng::Node*> nodes;
    for (int i = 0; i < 3; ++i) {
        eng::Sequence* copy = prototype->clone();
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->getActions().size(), 3u);
        // The children must be new objects too. Sharing them would make clones on different nodes
        // overwrite each other's target and clock.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NE(copy->getActions()[k], prototype->getActions()[k]);
        EXPECT_FLOAT_EQ(copy->getDuration(), prototype->getDuration());
        nodes.push_back(addNode());
        nodes.back()->runAction(copy);
    }
    // One run takes 0.05 + 0 + 2 * 0.05 = 0.15 s, or 9 frames, so 20 leave room to spare.
    frames(20);
    EXPECT_EQ(*counter, 3);
    // Two repeats of 10 degrees each, starting from 0.
    for (eng::Node* n : nodes) EXPECT_EQ(n->getRotation(), 20);
    // Running the clones must not have attached the prototype to a node.
    EXPECT_EQ(prototype->getTarget(), nullptr);
}

// Runs each action followed by its reverse and expects the node back where it began, whatever kind
// of path lay between.
TEST_F(ActionValuesTest, ReversedActionsRetraceTheirPath) {
    // Rows hold factories rather than actions, so each one is created in the iteration that uses
    // it.
    struct Row {
        const char* name;
        std::function<eng::FiniteTimeAction*()> make;
    };
    const std::vector<Row> rows = {
        {"MoveBy", [] { return eng::MoveBy::create(0.5f, Vec2(100, -40)); }},
        {"MoveBy 3D", [] { return eng::MoveBy::create(0.5f, Vec3(1, 2, 3)); }},
        {"JumpBy", [] { return eng::JumpBy::create(0.5f, Vec2(60, 20), 30, 2); }},
        {"BezierBy", [] { return eng::BezierBy::create(0.5f, eng::BezierConfig{Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)}); }},
        {"CardinalSplineBy", [] { return eng::CardinalSplineBy::create(0.5f, {Vec2(0, 0), Vec2(30, 60), Vec2(90, 10)}, 0.2f); }},
        {"CatmullRomBy", [] { return eng::CatmullRomBy::create(0.5f, {Vec2(0, 0), Vec2(-30, 60), Vec2(10, 10)}); }},
        {"ScaleBy", [] { return eng::ScaleBy::create(0.5f, 2, 4); }},
        {"RotateBy", [] { return eng::RotateBy::create(0.5f, 135); }},
        {"SkewBy", [] { return eng::SkewBy::create(0.5f, 10, -20); }},
        {"TintBy", [] { return eng::TintBy::create(0.5f, -100, -50, -25); }},
        {"Sequence", [] { return eng::Sequence::create(eng::MoveBy::create(0.25f, Vec2(10, 0)), eng::RotateBy::create(0.25f, 30), nullptr); }},
        {"Spawn", [] { return eng::Spawn::create(eng::MoveBy::create(0.5f, Vec2(0, 10)), eng::ScaleBy::create(0.25f, 2), nullptr); }},
        {"Repeat", [] { return eng::Repeat::create(eng::MoveBy::create(0.1f, Vec2(5, 5)), 3); }},
        {"eased", [] { return eng::EaseSineIn::create(eng::MoveBy::create(0.5f, Vec2(30, 30))); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        eng::Node* n = addNode();
        // A start away from the origin catches a reverse that returns to zero instead of to the
        // starting point.
        n->setPosition3D(Vec3(10, 20, 30));
        // Leaves room for the largest tint change, 200 - 100 = 100. A channel clamped at 0 on the
        // way out could not be brought back by adding the same amount.
        n->setColor(Color3B(200, 200, 200));
        eng::FiniteTimeAction* forward = r.make();
        // The cast yields null both for a missing reverse and for one of an unsuitable type, and
        // the check below stops the test before the result is used.
        auto* backward = dynamic_cast<eng::FiniteTimeAction*>(forward->reverse());
        ASSERT_NE(backward, nullptr);
        EXPECT_FLOAT_EQ(backward->getDuration(), forward->getDuration());
        // The reverse was built before the forward action ran, so it cannot depend on values
        // recorded during that run.
        n->runAction(eng::Sequence::create(forward, backward, nullptr));
        // No row is longer than 0.5 s each way, so 60 frames suffice and five are spare.
        frames(65);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        expectVec3(n->getPosition3D(), Vec3(10, 20, 30));
        EXPECT_NEAR(n->getScaleX(), 1, 1e-5);
        EXPECT_NEAR(n->getScaleY(), 1, 1e-5);
        EXPECT_NEAR(n->getRotation(), 0, 1e-4);
        EXPECT_NEAR(n->getSkewX(), 0, 1e-4);
        // Colours are whole numbers, so they are compared exactly, whereas the float properties
        // above get a tolerance.
        EXPECT_EQ(n->getColor(), Color3B(200, 200, 200));
    }
}

// Covers what kind of action a reverse is, which points it passes, and which actions answer with
// null because they cannot be undone from their own data.
TEST_F(ActionValuesTest, ReverseShapesAndActionsWithoutOne) {
    // Checking the type, not just for null, shows that the pairs map onto each other.
    EXPECT_NE(dynamic_cast<eng::FadeOut*>(eng::FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<eng::FadeIn*>(eng::FadeOut::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<eng::Hide*>(eng::Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<eng::Show*>(eng::Hide::create()->reverse()), nullptr);

    // The reversed bezier passes the same midpoint on its way back.
    node->setPosition(0, 0);
    auto* bezier = eng::BezierBy::create(1, eng::BezierConfig{Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)});
    node->runAction(eng::Sequence::create(bezier, bezier->reverse(), nullptr));
    // 60 frames finish the way out and the next 30 reach the middle of the way back. There the
    // curve is at x = 50 and y = 3/4 of 100 = 75.
    frames(90);
    expectVec2(node->getPosition(), Vec2(50, 75));

    // CatmullRomTo goes back through the points in reverse order.
    auto* spline = eng::CatmullRomTo::create(1, {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)});
    eng::CatmullRomTo* back = spline->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPoints(), (eng::PointArray{Vec2(10, 10), Vec2(10, 0), Vec2(0, 0)}));
    // Reversing the points must not change how tightly the curve follows them.
    EXPECT_FLOAT_EQ(back->getTension(), 0.5f);

    // Absolute actions know their target but not where they will start, so there is nothing to go
    // back to. The composites at the end show that one child without a reverse makes the whole
    // composite irreversible.
    const std::vector<eng::Action*> none = {
        eng::MoveTo::create(1, Vec2()),
        eng::JumpTo::create(1, Vec2(), 1, 1),
        eng::BezierTo::create(1, eng::BezierConfig{}),
        eng::ScaleTo::create(1, 2),
        eng::RotateTo::create(1, 2),
        eng::SkewTo::create(1, 2, 2),
        eng::FadeTo::create(1, 2),
        eng::TintTo::create(1, 2, 2, 2),
        eng::Place::create(Vec2()),
        eng::RemoveSelf::create(),
        eng::Sequence::create(eng::DelayTime::create(1), eng::MoveTo::create(1, Vec2()), nullptr),
        eng::Spawn::create(eng::MoveTo::create(1, Vec2()), nullptr),
        eng::Repeat::create(eng::MoveTo::create(1, Vec2()), 2),
        eng::RepeatForever::create(eng::MoveTo::create(1, Vec2())),
    };
    for (std::size_t i = 0; i < none.size(); ++i) {
        // The actions carry no names, so the index identifies the failing entry.
        SCOPED_TRACE(i);
        // A creation that failed would also be null, so this is checked before calling a method on
        // it.
        ASSERT_NE(none[i], nullptr);
        EXPECT_EQ(none[i]->reverse(), nullptr);
    }
    eng::test::LogCapture log;
    // The reverse of a scaling is the reciprocal factor, which does not exist for 0. A null with a
    // log line is expected instead of an infinite scale.
    EXPECT_EQ(eng::ScaleBy::create(1, 0)->reverse(), nullptr);
    EXPECT_TRUE(log.contains("zero factor"));
}

// A sequence adds its children's lengths, a spawn takes the longest, and a repeat multiplies by
// its count: 0.5 + 0 + 0.25 = 0.75, max(0.5, 2) = 2 and 3 * 0.5 = 1.5.
TEST_F(ActionValuesTest, CompositesTakeTheirLengthsFromTheirChildren) {
    // The callback is empty but is not run here; it serves as a child of zero length that still
    // counts among the three.
    auto* seq = eng::Sequence::create(eng::DelayTime::create(0.5f), eng::CallFunc::create(nullptr),
                                      eng::DelayTime::create(0.25f), nullptr);
    ASSERT_NE(seq, nullptr);
    EXPECT_FLOAT_EQ(seq->getDuration(), 0.75f);
    EXPECT_EQ(seq->getActions().size(), 3u);
    auto* spawn = eng::Spawn::create({eng::DelayTime::create(0.5f), eng::DelayTime::create(2)});
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    auto* repeat = eng::Repeat::create(eng::DelayTime::create(0.5f), 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 1.5f);
    EXPECT_EQ(repeat->getTimes(), 3u);
}

// Each creation below must return null and log something. Callers can therefore test the result,
// and the log tells them which call was wrong.
TEST_F(ActionValuesTest, BadArgumentsGiveNullAndALogLine) {
    eng::test::LogCapture log;
    // A typed variable, so that the null is passed as an action pointer and not as a bare nullptr
    // literal.
    eng::FiniteTimeAction* noAction = nullptr;
    EXPECT_EQ(eng::Sequence::create(noAction), nullptr);
    EXPECT_EQ(eng::Sequence::create(std::vector<eng::FiniteTimeAction*>{}), nullptr);
    // A null between two valid actions has to be reported as an error, not taken as the end of the
    // list, which would silently drop the last delay.
    EXPECT_EQ(eng::Sequence::create(eng::DelayTime::create(1), noAction, eng::DelayTime::create(1), nullptr), nullptr);
    EXPECT_EQ(eng::Sequence::createWithTwoActions(eng::DelayTime::create(1), nullptr), nullptr);
    EXPECT_EQ(eng::Spawn::create(noAction, nullptr), nullptr);
    EXPECT_EQ(eng::Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(eng::RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(eng::CardinalSplineTo::create(1, {}, 0), nullptr);
    EXPECT_EQ(eng::CatmullRomBy::create(1, {}), nullptr);
    EXPECT_EQ(eng::Blink::create(1, -1), nullptr);
    EXPECT_EQ(eng::JumpBy::create(1, Vec2(), 10, -2), nullptr);
    // One entry for each of the eleven failing calls above. More are accepted, since a call may
    // log further lines.
    EXPECT_GE(log.entries().size(), 11u);
    EXPECT_TRUE(log.contains("Sequence"));

    // A one-point spline just places the node, and a zero-count repeat runs nothing.
    node->runAction(eng::CardinalSplineTo::create(0.1f, {Vec2(7, 8)}, 0));
    int calls = 0;
    // Unlike a negative blink or jump count, zero repeats are accepted; the action has to finish
    // without calling its child.
    node->runAction(eng::Repeat::create(eng::CallFunc::create([&calls] { ++calls; }), 0));
    // The spline lasts 0.1 s, or 6 frames, so both actions should be gone by now.
    frames(10);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

} // namespace
