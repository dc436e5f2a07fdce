/*
 * Exercises the effect side of TileSprite: choosing a skeleton file, hanging effects on or beside
 * a view, calling continuations back, sounds, shakes and curved flights. A test makes a view,
 * starts an effect and then moves time on with step or stepSeconds, while a CallLog tied to the
 * frame counter records which continuations ran. SkeletonTile lets a test hand a view its own
 * table of files. Refusals are remembered per kind in the static TileSprite::usingSpine, so a kind
 * that was refused once stays refused for views made later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/CommonTools.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Random.h"
#include "support/ParticleFixture.h"
#include "support/TileKit.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

using testsupport::CallLog;
using State = TileSprite::State;

// A view with skeleton files of its own choosing.
class SkeletonTile : public TileSprite {
public:
    // The files must be stored before init, because initialize() takes no arguments and reads them
    // from the member.
    static SkeletonTile* create(TileConst kind, const std::map<int32_t, std::string>& files, bool bonus) {
        return eng::finishCreate(new SkeletonTile(), [&](SkeletonTile* t) {
            t->_files = files;
            Property p;
            p.type = kind;
            p.bonus = bonus;
            return t->init(p);
        });
    }
    using TileSprite::addParticleEffect;
    // Sets the animation name of a state on a finished view, so that hasSpine(state) can be asked
    // again with another name.
    void name(int32_t state, const std::string& animation) { _spine.names[state] = animation; }

protected:
    // Replaces the base's choice of files without calling it, so the files come from the test and
    // not from the kind.
    void initialize() override { _spine.files = _files; }

private:
    std::map<int32_t, std::string> _files;
};

class TileEffectsTest : public testsupport::TileTest {
protected:
    // The scene owns the view, so tests use the bare pointer. The position (100, 200) is what an
    // effect placed beside the view has to take over.
    TileSprite* plain() {
        TileSprite* t = TileSprite::create(TileConst(121), AnimalColorNone);
        t->setPosition(100, 200);
        scene->addChild(t);
        return t;
    }
    CallLog log{frameNo};
};

// The bonus file is tried for a bonus view, then the stand file; a kind is refused when its stand
// file is missing too.
TEST_F(TileEffectsTest, AFailedBonusSkeletonFallsBackToTheStandFile) {
    addSkeletonFile("stand", {"stand"});
    struct Case {
        const char* name;
        std::map<int32_t, std::string> files;
        bool bonus;
        // Whether the view ends up with a skeleton.
        bool drawn;
        bool refused; // the kind is marked as having no skeleton
    };
    const std::vector<Case> cases = {
        {"bonus missing, stand there", {{State::Stand, "stand"}, {State::Bonus, "missing"}}, true, true, false},
        {"stand there", {{State::Stand, "stand"}}, false, true, false},
        {"stand missing", {{State::Stand, "missing"}}, false, false, true},
    };
    // Raised before each use, so the cases get kinds 401, 402 and 403. With a shared kind, a
    // refusal in one case would decide the next.
    TileConst kind = TileConst(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kind = TileConst(kind + 1);
        eng::RefPtr<SkeletonTile> t(SkeletonTile::create(kind, c.files, c.bonus));
        EXPECT_EQ(t->getSpine() != nullptr, c.drawn);
        // Holds for the first case as well: it asks for a bonus, and falling back to the stand
        // file clears the flag.
        EXPECT_FALSE(t->getProperty().bonus);
        EXPECT_EQ(TileSprite::usingSpine.count(kind) == 1, c.refused);
    }
    // A refused kind is not tried again, even once its file exists.
    addSkeletonFile("missing", {"stand"});
    // After the loop, kind is still 403, the one refused in the last case.
    eng::RefPtr<SkeletonTile> again(SkeletonTile::create(kind, {{State::Stand, "missing"}}, false));
    EXPECT_EQ(again->getSpine(), nullptr);
}

TEST_F(TileEffectsTest, HasSpineAsksTheFileAndTheNamedAnimation) {
    addSkeletonFile("stand", {"stand", "fall"});
    // Show has no file in the table, Bomb has an entry whose file does not exist, and Falling
    // shares the stand file.
    eng::RefPtr<SkeletonTile> t(
        SkeletonTile::create(TileConst(450), {{State::Stand, "stand"}, {State::Falling, "stand"}, {State::Bomb, "gone"}}, false));
    EXPECT_TRUE(t->hasSpine());
    EXPECT_FALSE(t->hasSpine(State::Show));
    EXPECT_FALSE(t->hasSpine(State::Bomb));
    // The file now counts for Falling only if it holds the named animation: "fall" is in it,
    // "none" is not.
    t->name(State::Falling, "fall");
    EXPECT_TRUE(t->hasSpine(State::Falling));
    t->name(State::Falling, "none");
    EXPECT_FALSE(t->hasSpine(State::Falling));
}

TEST_F(TileEffectsTest, EffectsLandOnTheViewOrBesideIt) {
    TileSprite* t = plain();
    // Without a parent the effect becomes a child of the view and sits at (35, 35), the middle of
    // a 70 point cell.
    eng::Node* inside = t->addEffect(nullptr, eng::Node::create(), 3);
    EXPECT_EQ(inside->getParent(), t);
    EXPECT_EQ(inside->getPosition(), eng::Vec2(35, 35));
    // Under another parent the effect takes the view's own position, since the view's inner
    // coordinates mean nothing there.
    eng::Node* beside = t->addEffect(scene, eng::Node::create(), 3);
    EXPECT_EQ(beside->getParent(), scene);
    EXPECT_EQ(beside->getPosition(), eng::Vec2(100, 200));
    // Moved between parents, the effect stays alive.
    t->addEffect(t, beside, 1);
    EXPECT_EQ(beside->getParent(), t);
}

// A game step waiting for an effect would hang if a missing resource swallowed its continuation.
// The calls come a few frames later, not from within the request.
TEST_F(TileEffectsTest, ContinuationsRunWhenTheResourceIsMissing) {
    testsupport::ParticleFixture particles;
    particles.group("spark", {{"e", testsupport::ParticleFixture::emitter("e", 0.1f, 2, 0.1f)}});
    ASSERT_TRUE(particles.load());
    addSkeletonFile("burst", {"boom"});
    TileSprite* t = plain();
    // The last argument decides whether a missing group still calls back; the next line passes
    // false and must stay silent.
    t->addParticleEffect("gone", nullptr, 0, log.note("particle anyway"), true);
    t->addParticleEffect("gone", nullptr, 0, log.note("particle not asked"), false);
    // The names are tried in order, so the two missing ones are passed over and "spark" is used.
    EXPECT_EQ(t->addAnyParticleEffect({"gone", "also gone", "spark"}, nullptr, 0)->getParent(), t);
    // Two different failures: here the file is missing, below the file exists but lacks the
    // animation.
    t->addSpineEffect(false, "nofile", "boom", log.note("no file"));
    t->addSpineEffect(false, "burst", "nothing", log.note("no animation"));
    EXPECT_EQ(t->addAniPlayerEffect(qk::AnimationID(99, 0, 0, true, 1), nullptr, 0, log.note("no player")), nullptr);
    // At frame 5 the call is still outstanding; by frame 8 it must have come.
    step(5);
    EXPECT_EQ(log.count("particle anyway"), 0);
    step(3);
    for (const char* name : {"particle anyway", "no file", "no animation", "no player"}) EXPECT_EQ(log.count(name), 1) << name;
    // Sixty more frames would expose a second call or a late one from the request that asked for
    // none.
    step(60);
    EXPECT_EQ(log.count("particle not asked"), 0);
    for (const char* name : {"particle anyway", "no file", "no animation", "no player"}) EXPECT_EQ(log.count(name), 1) << name;
}

TEST_F(TileEffectsTest, AOneShotSkeletonCallsBackOnceEndedOrGone) {
    addSkeletonFile("burst", {"boom"});
    TileSprite* t = plain();
    // The closing 0.5 lets the view linger after its animation: at 0.6 s the call has come but the
    // view still has its parent, at 1.1 s it has none.
    qk::Spine* ended = t->addSpineEffect(false, "burst", "boom", log.note("ended"), nullptr, nullptr, 0, 0.5f);
    ASSERT_NE(ended, nullptr);
    // Keeps the skeleton alive past its removal, because its parent is read afterwards.
    eng::RefPtr<qk::Spine> keep(ended);
    qk::Spine* gone = t->addSpineEffect(false, "burst", "boom", log.note("gone"));
    ASSERT_NE(gone, nullptr);
    // Leaving the parent calls back at once, without a frame in between.
    gone->removeFromParent();
    EXPECT_EQ(log.count("gone"), 1);
    stepSeconds(0.6f);
    EXPECT_EQ(log.count("ended"), 1);
    EXPECT_EQ(ended->getParent(), t);
    stepSeconds(0.5f);
    EXPECT_EQ(ended->getParent(), nullptr);
    EXPECT_EQ(log.count("ended"), 1);
    EXPECT_EQ(log.count("gone"), 1);

    // A loop has no end to report, so removal is what calls back.
    qk::Spine* looping = t->addSpineEffect(true, "burst", "boom", log.note("loop"));
    stepSeconds(2.f);
    EXPECT_EQ(log.count("loop"), 0);
    looping->removeFromParent();
    EXPECT_EQ(log.count("loop"), 1);
}

TEST_F(TileEffectsTest, SoundsAndShakesAskTheirSwitches) {
    TileSprite* t = plain();
    EXPECT_EQ(t->playSound(State::Bomb, false), -1);
    t->stopSound(-1);
    eng::Node* target = eng::Node::create();
    scene->addChild(target);
    target->setPosition(50, 50);
    t->setShakeEnabled(false);
    t->shake(target, 0.2f, 0.f, 0.f);
    step();
    EXPECT_EQ(target->getPosition(), eng::Vec2(50, 50));
    t->setShakeEnabled(true);
    t->shake(target, 0.2f, 0.f, 0.f);
    for (int i = 0; i < 10; ++i) {
        step();
        const eng::Vec2 d = target->getPosition() - eng::Vec2(50, 50);
        // A frame may find the target at its home position, where the bounds below do not apply.
        if (d.isZero()) continue;
        EXPECT_GE(std::abs(d.x), 1.f);
        EXPECT_LE(std::abs(d.x), 3.f);
        EXPECT_GE(std::abs(d.y), 1.f);
        EXPECT_LE(std::abs(d.y), 4.f);
        // y goes down only when x goes left.
        if (d.y < 0) {
            EXPECT_LT(d.x, 0);
        }
    }
    // Twenty frames since the start outlast the 0.2 s shake, about 12 frames, so the target must
    // be home again.
    step(10);
    EXPECT_EQ(target->getPosition(), eng::Vec2(50, 50));
}

TEST(TileArcTest, ControlPointsTurnByDegreesToAPinnedSide) {
    const eng::Vec2 from(0, 0), to(100, 0);
    struct Case {
        float angle;
        // True puts the control points on opposite sides of the line, an S; false puts them on the
        // same side, an arch.
        bool sign;
        // 1 or -1; changing it mirrors the curve across the line.
        int side;
        eng::Vec2 c1, c2;
    };
    // The expected points fit an arm of half the distance times the cosine, turned by the angle:
    // 50 * cos 45 = 35.36, turned by 45 degrees, gives (25, 25). At angle 0 both arms meet in the
    // middle, (50, 0).
    const std::vector<Case> cases = {
        {45, true, 1, {25, 25}, {75, -25}},   {45, true, -1, {25, -25}, {75, 25}},
        {45, false, 1, {25, -25}, {75, -25}}, {0, true, 1, {50, 0}, {50, 0}},
    };
    for (const Case& c : cases) {
        const TileSprite::Curve curve = TileSprite::bezierCurve(from, to, c.angle, c.sign, c.side);
        EXPECT_NEAR(curve.control1.x, c.c1.x, 1e-3) << c.angle << c.sign << c.side;
        EXPECT_NEAR(curve.control1.y, c.c1.y, 1e-3);
        EXPECT_NEAR(curve.control2.x, c.c2.x, 1e-3);
        EXPECT_NEAR(curve.control2.y, c.c2.y, 1e-3);
    }
    // Start and target coincide, so there is no direction to turn; both control points must be the
    // point itself.
    const TileSprite::Curve still = TileSprite::bezierCurve(to, to, 45, true, 1);
    EXPECT_EQ(still.control1, to);
    EXPECT_EQ(still.control2, to);
}

TEST_F(TileEffectsTest, AnArcEndsAtItsTarget) {
    TileSprite* t = plain();
    // Whatever way the curve bends, it has to finish on the target; 0.3 s leaves room after the
    // 0.2 s flight.
    t->runAction(TileSprite::bezierTo(0.2f, t->getPosition(), eng::Vec2(300, 200)));
    stepSeconds(0.3f);
    EXPECT_NEAR(t->getPosition().x, 300, 1e-3);
    EXPECT_NEAR(t->getPosition().y, 200, 1e-3);
}

} // namespace
