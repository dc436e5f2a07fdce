/*
 * Checks three custom actions: an easing curve for a turntable, movement round a circle and a
 * curved move to a target. The curve is first tested as a plain function, then through a node. The
 * action tests put a node in the running scene, start an action and run the director frame by
 * frame, at 60 frames to the second, comparing positions on the way and at the end.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Node.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/action/ActionEaseTurnTable.h"
#include "veskCore/component/action/CircleBy.h"
#include "veskCore/component/action/QoBezierTo.h"

namespace {

using testsupport::RunningSceneTest;

double f(double t) { return ActionEaseTurnTable::turnTableValue(t); }

TEST(TurnTableCurveTest, ValuesAtTheSegmentEnds) {
    struct Case {
        double t, value, tolerance;
    };
    // The first values fit 7.5 * t * t: 0.075 at 0.1 and 0.3 at 0.2. The curve reaches 1 at 0.845,
    // dips, and ends near 0.99613, so it does not finish at 1. Times outside 0 to 1 give the value
    // of the nearer end.
    const std::vector<Case> cases = {
        {-1, 0, 0},
        {0, 0, 0},
        {0.1, 0.075, 1e-12},
        {0.2, 0.3, 1e-12},
        {0.845, 1.0, 1e-12},
        {0.88, 0.996, 1e-7},
        {0.91, 0.9935, 1e-7},
        {0.935, 0.996, 1e-7},
        {0.965, 0.9975, 1e-7},
        {0.985, 0.9968, 1e-7},
        {1, 0.996 + 0.0008 * (1 - std::sin(1.0)), 1e-7},
        {1.5, 0.996 + 0.0008 * (1 - std::sin(1.0)), 1e-7},
    };
    for (const Case& c : cases) EXPECT_NEAR(f(c.t), c.value, c.tolerance) << "t = " << c.t;
    EXPECT_NEAR(f(1), 0.99613, 1e-5);
    EXPECT_NEAR(f(1) / 0.996, 1.000128, 1e-6);
}

TEST(TurnTableCurveTest, NoStepAnywhereAndItRisesToTheOvershoot) {
    double previous = f(0);
    double largestJump = 0;
    for (int k = 1; k <= 100000; ++k) {
        const double t = k / 100000.0;
        // Samples lie 0.00001 apart and may differ by less than 0.0001, which allows a slope of up
        // to 10. A break between two segments larger than that would show up here.
        largestJump = std::max(largestJump, std::fabs(f(t) - previous));
        if (t <= 0.845) {
            EXPECT_GE(f(t), previous) << t;
        }
        previous = f(t);
    }
    EXPECT_LT(largestJump, 1e-4);
    // Around 0.91 in particular, where a backward step used to be.
    EXPECT_NEAR(f(0.91 - 1e-9), f(0.91 + 1e-9), 1e-7);
    EXPECT_GT(f(0.9), f(0.91)) << "falling into the swing";
}

TEST(TurnTableCurveTest, SegmentHelpers) {
    EXPECT_DOUBLE_EQ(ActionEaseTurnTable::calculateTimeResult(0.5, 0.2, 0.8), 0.5);
    // A quarter of the way from the third argument to the second: 0.6 + 0.25 * (1.0 - 0.6) = 0.7.
    EXPECT_DOUBLE_EQ(ActionEaseTurnTable::calculateNewTimeResult(0.25, 1.0, 0.6), 0.7);
}

class CustomActionsTest : public RunningSceneTest {
protected:
    eng::Node* node(eng::Vec2 at) {
        eng::Node* n = addNode(scene, "mover");
        n->setPosition(at);
        return n;
    }
    static void frames(int n) { eng::Director::instance()->runFrames(n); }
};

TEST_F(CustomActionsTest, TurnTableDrivesItsInnerActionAndCallsBackOnce) {
    EXPECT_EQ(ActionEaseTurnTable::create(nullptr, [] {}), nullptr);
    eng::Node* wheel = node({0, 0});
    int calls = 0;
    auto* spin = ActionEaseTurnTable::create(eng::MoveTo::create(1.f, eng::Vec2(1000, 0)), [&] { ++calls; });
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->getDuration(), 1.f);
    wheel->runAction(spin);
    frames(12); // 0.2 s
    // The curve gives 0.3 at 0.2 s, which is 300 of the 1000 units.
    EXPECT_NEAR(wheel->getPosition().x, 300, 1);
    EXPECT_EQ(calls, 0);
    frames(39); // 0.85 s
    EXPECT_NEAR(wheel->getPosition().x, 1000, 1);
    frames(9);
    EXPECT_EQ(calls, 1);
    // The wheel comes to rest at the curve's last value, 0.99613 of the way, and not at the inner
    // action's target. Code that needs the exact target must allow for this.
    EXPECT_NEAR(wheel->getPosition().x, 996.13, 0.01);
    frames(10);
    // Frames after the end must not call back again.
    EXPECT_EQ(calls, 1);
}

TEST_F(CustomActionsTest, CircleGoesRoundItsCentre) {
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        float angle;
        eng::Vec2 half, end;
    };
    // Starting at (110, 0) around (100, 0): radius 10, start angle 0.
    const std::vector<Case> cases = {
        {"full circle", 2 * pi, {90, 0}, {110, 0}},
        {"quarter", pi / 2, {100 + 10 * std::cos(pi / 4), 10 * std::sin(pi / 4)}, {100, 10}},
        {"back a quarter", -pi / 2, {100 + 10 * std::cos(pi / 4), -10 * std::sin(pi / 4)}, {100, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* n = node({110, 0});
        n->setPositionZ(3);
        // The centre's z of 50 must not matter: the circle lies in the x-y plane and the node
        // keeps its own z of 3.
        n->runAction(eng::CircleBy::create(1.f, eng::Vec3(100, 0, 50), c.angle));
        frames(30);
        EXPECT_NEAR(n->getPosition().x, c.half.x, 1e-3);
        EXPECT_NEAR(n->getPosition().y, c.half.y, 1e-3);
        // One frame more than the 30 that remain, so that rounding in the summed frame times
        // cannot leave the action just short of its end.
        frames(31);
        EXPECT_NEAR(n->getPosition().x, c.end.x, 1e-3);
        EXPECT_NEAR(n->getPosition().y, c.end.y, 1e-3);
        EXPECT_FLOAT_EQ(n->getPositionZ(), 3);
    }
    // Reversed, the quarter turns the other way.
    eng::Node* back = node({110, 0});
    eng::CircleBy* quarter = eng::CircleBy::create(1.f, eng::Vec2(100, 0), pi / 2);
    back->runAction(quarter->reverse());
    frames(61);
    EXPECT_NEAR(back->getPosition().y, -10, 1e-3);
    // CircleTo turns to the angle given.
    eng::Node* to = node({100, 10});
    // The node starts at 90 degrees, above the centre, with radius 10. The angle 0 is where it
    // ends and not how far it turns, so it arrives at (110, 0).
    to->runAction(eng::CircleTo::create(1.f, eng::Vec2(100, 0), 0));
    frames(61);
    EXPECT_NEAR(to->getPosition().x, 110, 1e-3);
    EXPECT_NEAR(to->getPosition().y, 0, 1e-3);
}

TEST_F(CustomActionsTest, ArcBulgesToTheSideItIsToldAndIsMirroredWithoutTheFlag) {
    const eng::Vec2 start(10, 20), target(110, 20);
    std::vector<eng::Vec2> left, right;
    for (bool side : {true, false}) {
        eng::Node* n = node(start);
        n->runAction(QoBezierTo::create(1.f, target, side, 30));
        for (int k = 0; k < 6; ++k) {
            frames(10);
            (side ? left : right).push_back(n->getPosition());
        }
        EXPECT_NEAR(n->getPosition().x, target.x, 1e-3);
        EXPECT_NEAR(n->getPosition().y, target.y, 1e-3);
    }
    // The last sample is left out: both nodes have reached the target by then, which lies at the
    // starting height, so there is no bulge to compare.
    for (std::size_t k = 0; k + 1 < left.size(); ++k) {
        EXPECT_GT(left[k].y, start.y) << "the flag bulges left of an eastward move";
        EXPECT_NEAR(left[k].x, right[k].x, 1e-3);
        EXPECT_NEAR(left[k].y - start.y, start.y - right[k].y, 1e-3) << "mirrored across the way";
    }
}

TEST_F(CustomActionsTest, ArcOfNoLengthLeavesTheNodeInPlace) {
    // With start and target equal the way has no direction, and dividing by its length would give
    // positions that are not numbers. That must not happen for a positive, zero or negative
    // height.
    for (float height : {30.f, 0.f, -5.f}) {
        eng::Node* n = node({40, 40});
        n->runAction(QoBezierTo::create(0.5f, eng::Vec2(40, 40), true, height));
        // The action takes 30 frames and 10 more follow. Each one is checked, since a bulge that
        // returns by the end would be missed by a single check afterwards.
        for (int k = 0; k < 40; ++k) {
            frames(1);
            EXPECT_FLOAT_EQ(n->getPosition().x, 40) << height;
            EXPECT_FLOAT_EQ(n->getPosition().y, 40) << height;
        }
    }
}

} // namespace
