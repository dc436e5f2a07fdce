/*
 * Plays particle groups on a running scene and checks what their emitters do frame by frame. Each
 * scene test describes its emitters in a ParticleFixture, hands it to play(), which loads the data
 * and adds the created group to the scene, and then advances time with frames() or
 * countedFrames(). The data lives in the ExtendParticleDataManager singleton, so edits to the
 * fixture count from the next play() on. Timelines, eases, frame stepping and image rectangles are
 * checked by direct calls, without a scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eng/ActionInterval.h"
#include "eng/ActionEase.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"
#include "support/ParticleFixture.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"

namespace {

using qk::ExtendParticleData;
using qk::ExtendParticleDataManager;
using qk::ParticleGroup;
using qk::ParticleSystemExtend;
using testsupport::ParticleFixture;

// Sixty of these steps make one second, so the frame counts below read as time: frames(30) is half
// a second.
constexpr float kFrame = 1.f / 60.f;
// The event kind recordEvents() listens for. It differs from kind 1, which tests below use to
// spawn groups.
constexpr int kRecordKind = 7;

class ParticleSystemTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        ExtendParticleDataManager::destroyInstance();
        // A fixed seed makes the random draws of every run the same. Tests that compare runs seed
        // again themselves.
        eng::random()->seedAllForTests(5);
    }
    void TearDown() override {
        // The callback from recordEvents() captures this fixture, so the manager it is registered
        // with goes before the fixture does.
        ExtendParticleDataManager::destroyInstance();
        RunningSceneTest::TearDown();
    }

    // Loads the fixture and puts its group on the scene.
    // The earlier groups go first: they point into the data being replaced.
    ParticleGroup* play(const ParticleFixture& f, const std::string& name) {
        scene->removeAllChildren();
        // A failed load is reported but does not stop the test. The group may then be null, which
        // callers check or pass on to emitterOf().
        EXPECT_TRUE(f.load());
        ParticleGroup* group = ExtendParticleDataManager::getInstance()->createParticleGroupByName(name);
        if (group) scene->addChild(group);
        return group;
    }
    // Passes a null group through as null, so it can wrap play() directly. The layer is not
    // checked: a group handed in needs one called "main".
    static ParticleSystemExtend* emitterOf(ParticleGroup* group, const std::string& name = "e") {
        return group ? group->getLayer("main")->getEmitter(name) : nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(kFrame);
    }
    // Records events of kRecordKind by the frame they fire in.
    std::vector<int>& recordEvents() {
        // The callback ignores the event's own data and notes just the current frame number. That
        // number moves in countedFrames() alone, so events fired under frames() would be recorded
        // with a stale one.
        ExtendParticleDataManager::getInstance()->registGlobleParticleEventCallBack(
            kRecordKind, [this](int, const std::string&, int, float, const std::string&, eng::Node*, eng::Node*, float,
                                float) { fired.push_back(frame); });
        return fired;
    }
    void countedFrames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counting before the frame runs gives the first frame the number 1, and an event
            // fired inside it is recorded as 1.
            ++frame;
            eng::Director::instance()->runFrame(kFrame);
        }
    }

    int frame = 0;
    std::vector<int> fired;
};

// Drains what a test left in the release pool.
class ParticleEaseTest : public ::testing::Test {
protected:
    void TearDown() override { eng::resetForTests(); }
};

} // namespace

TEST(TimeLineTest, EvaluatesLinearlyAndClampsToTheEnds) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        float time, duration, expected;
    };
    // Points are pairs of percent and value, and time over duration gives the percent to look up.
    // In "second segment" 0.75 of 1 is 75 %, halfway from 50 to 100, so the value is halfway from
    // 10 to 30: 20. In "a step" two points share 50 %, and 60 % lies past both, so the later value
    // 5 holds. A duration of zero or less gives the first value.
    const Case cases[] = {
        {"no points", {}, 0.5f, 1, 0},
        {"one point", {{40, 7}}, 0.9f, 1, 7},
        {"two equal points", {{0, 3}, {100, 3}}, 0.2f, 1, 3},
        {"middle", {{0, 0}, {100, 10}}, 1, 2, 5},
        {"second segment", {{0, 0}, {50, 10}, {100, 30}}, 0.75f, 1, 20},
        {"before the first point", {{20, 4}, {100, 8}}, 0, 1, 4},
        {"past the last point", {{0, 0}, {80, 8}}, 5, 1, 8},
        {"no duration", {{0, 2}, {100, 9}}, 0.5f, 0, 2},
        {"negative duration", {{0, 2}, {100, 9}}, 0.5f, -1, 2},
        {"a step", {{0, 1}, {50, 1}, {50, 5}, {100, 5}}, 0.6f, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendParticleData::TimeLine line;
        for (const auto& [x, y] : c.points) line.points.emplace_back(x, y);
        qk::TimeLineChecker checker;
        checker.bind(&line);
        EXPECT_FLOAT_EQ(checker.getTimeLineValue(c.time, c.duration), c.expected);
        // The cached segment must not change the answer when time moves back.
        checker.getTimeLineValue(c.duration * 0.99f, c.duration);
        EXPECT_FLOAT_EQ(checker.getTimeLineValue(c.time, c.duration), c.expected);
    }
    // With no line bound the answer is 0, the same as for a line without points.
    qk::TimeLineChecker unbound;
    EXPECT_EQ(unbound.getTimeLineValue(1, 1), 0);
}

TEST_F(ParticleSystemTest, ContinuousEmissionKeepsTheCountAtCountOverLife) {
    ParticleFixture f;
    // The arguments are path, duration, particle count and life. Ten particles living 2 s give a
    // rate of 10 / 2 = 5 a second.
    f.group("g", {{"e", ParticleFixture::emitter("", 10, 10, 2)}});
    ParticleSystemExtend* e = emitterOf(play(f, "g"));
    ASSERT_NE(e, nullptr);
    frames(30);
    const int atHalf = e->getParticleCount();
    // Now 90 frames or 1.5 s have passed, less than the 2 s life. No particle has died yet, so the
    // difference counts births alone.
    frames(60);
    // 5 a second: the first at once, then one every 0.2 s.
    EXPECT_EQ(e->getParticleCount() - atHalf, 5);
    // Full at count: a death frees a slot the next frame fills.
    frames(120);
    EXPECT_GE(e->getParticleCount(), 9);
    EXPECT_LE(e->getParticleCount(), 10);
}

TEST_F(ParticleSystemTest, LifeOfZeroOrNoneEmitsNothing) {
    struct Case {
        const char* name;
        std::function<void(ExtendParticleData&)> change;
    };
    // Timeline 1 holds the life. The emission rate is count over life, so a life of 0 leaves no
    // usable rate and must give no particles. The last case turns continuous off to take the burst
    // path with a negative life as well.
    const Case cases[] = {
        {"no life timeline", [](ExtendParticleData& d) { d.timelines.erase(1); }},
        {"life 0", [](ExtendParticleData& d) { d.timelines[1] = ParticleFixture::constant(0); }},
        {"life below its variance", [](ExtendParticleData& d) {
             d.timelines[1] = ParticleFixture::constant(-1);
             d.continuous = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleFixture f;
        ExtendParticleData d = ParticleFixture::emitter("", 1, 10, 1);
        c.change(d);
        f.group("g", {{"e", d}});
        ParticleSystemExtend* e = emitterOf(play(f, "g"));
        frames(30);
        EXPECT_EQ(e->getParticleCount(), 0);
    }
}

TEST_F(ParticleSystemTest, RepeatsEndWithTheLastParticleAndALoopNeverEnds) {
    struct Case {
        const char* name;
        bool loop;
        int repeats;
    };
    const Case cases[] = {{"repeat 3", false, 3}, {"repeat 1", false, 1}, {"loop", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleFixture f;
        ExtendParticleData d = ParticleFixture::emitter("", 0.5f, 4, 0.3f);
        d.loop = c.loop;
        d.repeatCount = c.repeats;
        f.group("g", {{"e", d}});
        ParticleGroup* g = play(f, "g");
        eng::WeakRef<ParticleSystemExtend> e(emitterOf(g));
        int finishes = 0, countBefore = 0, repetitions = 0;
        double elapsed = 0;
        // The emitter's state is copied inside the callback, at the moment of finishing, because
        // later frames or the group's removal could change it.
        g->setFinishCallback([&](ParticleGroup*) {
            ++finishes;
            repetitions = e->getRepetitions();
            elapsed = e->getElapsed();
            EXPECT_EQ(e->getParticleCount(), 0);
        });
        // 200 frames are about 3.3 s. Three repetitions of 0.5 s and a last life of 0.3 s need
        // about 1.8 s, so a finite case has to finish within the limit, and a loop that obeyed its
        // repeatCount of 3 would be caught.
        for (int i = 0; i < 200 && finishes == 0; ++i) {
            // Read before the frame runs: after the finishing frame the count is already 0, and
            // this value shows that a particle was alive until then.
            countBefore = e->getParticleCount();
            frames(1);
        }
        if (c.loop) {
            EXPECT_EQ(finishes, 0);
            EXPECT_GT(e->getParticleCount(), 0);
            continue;
        }
        ASSERT_EQ(finishes, 1);
        // It ends in the update that ends its last particle, past its last repetition.
        EXPECT_GT(countBefore, 0);
        EXPECT_EQ(repetitions, c.repeats);
        EXPECT_GT(elapsed, 0.5);
        // The elapsed time starts over with each repetition, so the bound is the same for one
        // repeat and for three: 0.5 s of duration, 0.3 s of life and two frames of slack, about
        // 0.83 s.
        EXPECT_LT(elapsed, 0.5 + 0.3 + 2 * kFrame);
    }
}

TEST_F(ParticleSystemTest, EmitterEventsFireAtTheirPercentInEveryRepetition) {
    ParticleFixture f;
    ExtendParticleData d = ParticleFixture::emitter("", 2, 1, 0.1f);
    d.loop = false;
    d.repeatCount = 2;
    // The first two fields are the event's kind and the percent of the duration at which it fires;
    // the third is a name, unused by this recorder.
    d.emitterEvents.push_back({float(kRecordKind), 0, "", 0, 0, ""});
    d.emitterEvents.push_back({float(kRecordKind), 50, "", 0, 0, ""});
    f.group("g", {{"e", d}});
    ParticleGroup* g = play(f, "g");
    ASSERT_NE(g, nullptr);
    recordEvents();
    frame = 0;
    // Two repetitions of 2 s take 240 frames. The other 60 show that nothing fires after the last
    // one.
    countedFrames(300);
    // 0 % on each cycle's first update, 50 % one second in.
    EXPECT_EQ(fired, (std::vector<int>{1, 60, 121, 180}));
}

TEST_F(ParticleSystemTest, AFanSpreadsTheParticlesOfOneBurstEvenly) {
    ParticleFixture f;
    ExtendParticleData d = ParticleFixture::emitter("", 1, 5, 1);
    // Without continuous emission all five particles are born together on the first frame, which
    // is what a fan needs to share out its angles.
    d.continuous = false;
    d.fanSpread = true;
    d.timelines[3] = ParticleFixture::constant(90);
    d.timelines[62] = ParticleFixture::constant(30);
    d.timelines[7] = ParticleFixture::constant(10);
    f.group("g", {{"e", d}});
    ParticleSystemExtend* e = emitterOf(play(f, "g"));
    frames(1);
    ASSERT_EQ(e->getParticleCount(), 5);
    // Timeline 3 is the middle angle and timeline 62 the spread to each side, so the fan runs from
    // 90 - 30 = 60 to 120 degrees. Five particles divide those 60 degrees into steps of 12. The
    // first sits on the lower edge and the last at 108, one step short of the upper edge.
    const float expected[] = {60, 72, 84, 96, 108};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(e->getParticle(i).emitAngle, expected[i], 1e-4) << i;
        // The direction must agree with the stored angle, which is in degrees, so the radians of
        // atan2 are converted first.
        EXPECT_NEAR(std::atan2(e->getParticle(i).dir.y, e->getParticle(i).dir.x) * 180 / M_PI, expected[i], 1e-3);
    }
}

TEST_F(ParticleSystemTest, ADeathGroupStartsWhereItsParticleDied) {
    ParticleFixture f;
    ExtendParticleData d = ParticleFixture::emitter("", 5, 1, 0.5f);
    d.timelines[7] = ParticleFixture::constant(120);
    d.deathGroupName = "spark";
    d.positionType = 2;
    f.group("g", {{"e", d}});
    f.group("spark", {{"e", ParticleFixture::emitter("", 1, 1, 1)}});
    ParticleGroup* g = play(f, "g");
    g->setPosition(eng::Vec2(100, 50));
    ParticleSystemExtend* e = emitterOf(g);
    eng::Vec2 last;
    // 40 frames are 0.67 s, enough for the first particle to live its 0.5 s and die.
    for (int i = 0; i < 40; ++i) {
        // Taken before each frame, since the particle is gone once the frame that kills it has
        // run. The spark is a child of the emitter, and its position is compared with this one
        // directly, without adding the group's offset of (100, 50).
        if (e->getParticleCount() > 0) last = e->getParticleDrawPosition(0);
        frames(1);
        for (eng::Node* child : e->getChildren()) {
            auto* spark = dynamic_cast<ParticleGroup*>(child);
            if (!spark) continue;
            EXPECT_EQ(spark->getGroupName(), "spark");
            EXPECT_NEAR(spark->getPosition().x, last.x, 1e-4);
            EXPECT_NEAR(spark->getPosition().y, last.y, 1e-4);
            // At a speed of 120 the particle covers about 60 in its 0.5 s. More than 50 proves
            // that it had moved, so a spark left at the emitter's origin would fail.
            EXPECT_GT(last.x, 50);
            return;
        }
    }
    FAIL() << "no death group";
}

TEST_F(ParticleSystemTest, AGroupSpawningItselfOrNestingTooDeepIsSkipped) {
    ParticleFixture f;
    ExtendParticleData self = ParticleFixture::emitter("", 1, 1, 0.2f);
    self.deathGroupName = "self";
    // The group names itself in both ways of spawning, on a particle's death and through an
    // emitter event, so both must be refused.
    self.emitterEvents.push_back({1, 0, "self", 0, 0, ""});
    f.group("self", {{"e", self}});
    // a -> b -> a -> ...: a chain without an end.
    ExtendParticleData a = ParticleFixture::emitter("", 1, 1, 0.1f);
    a.emitterEvents.push_back({1, 0, "b", 0, 0, ""});
    ExtendParticleData b = a;
    // b starts as a copy of a, whose event names "b". Pointing the copy back at "a" closes the
    // circle.
    b.emitterEvents[0].name = "a";
    f.group("a", {{"e", a}});
    f.group("b", {{"e", b}});
    eng::test::LogCapture log;
    ParticleGroup* g = play(f, "self");
    ASSERT_NE(g, nullptr);
    frames(30);
    EXPECT_TRUE(log.contains("group self spawns itself; skipped"));
    int groups = 0;
    for (eng::Node* child : scene->getChildren()) groups += dynamic_cast<ParticleGroup*>(child) ? 1 : 0;
    // At most the played group itself may be on the scene.
    EXPECT_LE(groups, 1);

    ASSERT_NE(play(f, "a"), nullptr);
    frames(30);
    // Neither a nor b spawns itself directly, so the check on the name does not catch them. The
    // limit on nesting depth has to end the chain.
    EXPECT_TRUE(log.contains("nested 5 deep; skipped"));
}

TEST_F(ParticleSystemTest, TheFinishCallbackRunsOnceAndTheGroupLeavesOnTheNextTurn) {
    ParticleFixture f;
    ExtendParticleData d = ParticleFixture::emitter("", 0.2f, 2, 0.1f);
    d.loop = false;
    d.removeOnFinish = true;
    ExtendParticleData other = d;
    // The two emitters end at different times, so a callback made per emitter, not per group,
    // would be counted twice.
    other.duration = 0.3f;
    f.group("g", {{"e", d}, {"f", other}});
    ParticleGroup* g = play(f, "g");
    // A weak reference does not keep the group alive. It turns null once the group is destroyed,
    // which is how the end of the test sees the removal.
    eng::WeakRef<ParticleGroup> weak(g);
    int finishes = 0;
    g->setFinishCallback([&](ParticleGroup* done) {
        ++finishes;
        EXPECT_EQ(done, weak.get());
        EXPECT_EQ(done->getParent(), scene);
    });
    frame = 0;
    while (finishes == 0 && frame < 100) countedFrames(1);
    ASSERT_EQ(finishes, 1);
    ASSERT_NE(weak.get(), nullptr);
    // After the finishing frame the group is hidden but still on the scene. Removing it is put
    // off, so the callback and the code around it can go on using the group.
    EXPECT_FALSE(weak.get()->isVisible());
    EXPECT_EQ(weak.get()->getParent(), scene);
    countedFrames(2);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ParticleSystemTest, ZoneKindTwoWithoutPointsIsTheRectangle) {
    for (const char* zone : {"missing", "empty"}) {
        SCOPED_TRACE(zone);
        ParticleFixture f;
        ExtendParticleData d = ParticleFixture::emitter("", 1, 20, 1);
        d.continuous = false;
        d.zoneKind = 2;
        d.createZoneName = zone;
        d.timelines[10] = ParticleFixture::constant(40);
        d.timelines[11] = ParticleFixture::constant(10);
        f.group("g", {{"e", d}});
        // "empty" is a zone that exists but has no points, while "missing" is not in the file at
        // all. Both must fall back to the rectangle.
        f.file.createZones["empty"].name = "empty";
        ParticleSystemExtend* e = emitterOf(play(f, "g"));
        frames(1);
        ASSERT_EQ(e->getParticleCount(), 20);
        for (int i = 0; i < 20; ++i) {
            // Timelines 10 and 11 are the rectangle's width and height, centred on the origin. 40
            // by 10 therefore allows x up to 20 and y up to 5 on either side.
            EXPECT_LE(std::fabs(e->getParticle(i).pos.x), 20.f);
            EXPECT_LE(std::fabs(e->getParticle(i).pos.y), 5.f);
        }
    }
}

TEST_F(ParticleSystemTest, APinnedRandomHubRepeatsTheSameParticles) {
    ParticleFixture f;
    ExtendParticleData d = ParticleFixture::emitter("", 1, 6, 1);
    d.continuous = false;
    d.timelines[10] = ParticleFixture::constant(100);
    d.timelines[11] = ParticleFixture::constant(100);
    f.group("g", {{"e", d}});
    std::vector<float> runs[2];
    for (auto& run : runs) {
        // Seeding comes before play(), so a draw made while the group is being created is repeated
        // too.
        eng::random()->seedAllForTests(11);
        ParticleGroup* g = play(f, "g");
        frames(1);
        ParticleSystemExtend* e = emitterOf(g);
        for (int i = 0; i < e->getParticleCount(); ++i) run.push_back(e->getParticle(i).pos.x);
        g->removeFromParent();
    }
    // Checks the size as well, because two empty runs would also compare equal.
    EXPECT_EQ(runs[0].size(), 6u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(ParticleSystemTest, CapacityAndChildEmittersAreCapped) {
    ParticleFixture f;
    // 50000 is above kMaxParticles, so the emitter keeps 10000 slots.
    ExtendParticleData parent = ParticleFixture::emitter("", 1, 50000, 1);
    f.group("g", {{"e", parent}});
    f.file.groups["g"].layers["main"].emitters["e"].children["c"].name = "c";
    f.file.groups["g"].layers["main"].emitters["e"].children["c"].children["d"].name = "d";
    // Data is found by its path, the names of group, layer, emitter and children joined by
    // backslashes. A child needs both its node in the tree above and an entry here.
    f.file.particleData["g\\main\\e\\c"] = ParticleFixture::emitter("g\\main\\e\\c", 1, 2, 1);
    f.file.particleData["g\\main\\e\\c\\d"] = ParticleFixture::emitter("g\\main\\e\\c\\d", 1, 2, 1);
    eng::test::LogCapture log;
    ParticleSystemExtend* e = emitterOf(play(f, "g"));
    EXPECT_EQ(e->getTotalParticles(), ParticleSystemExtend::kMaxParticles);
    EXPECT_TRUE(log.contains("capped at 10000"));
    // One child per slot would mean 10000 emitters, each with children of its own. Past the limit
    // no child is made at all, not a shortened list.
    EXPECT_TRUE(e->getChildEmitters().empty());
    EXPECT_TRUE(log.contains("child emitters capped"));

    // Within the cap, one child per particle slot, and one grandchild per child's slot.
    f.file.particleData["g\\main\\e"].totalParticles = 3;
    f.file.particleData["g\\main\\e"].timelines[0] = ParticleFixture::constant(3);
    e = emitterOf(play(f, "g"));
    ASSERT_EQ(e->getChildEmitters().at("c").size(), 3u);
    // Three slots give three "c" emitters, and each of those has two slots with a "d": 3 + 6 = 9
    // child emitters.
    EXPECT_EQ(e->getChildEmitters().at("c")[0]->getChildEmitters().at("d").size(), 2u);
}

TEST_F(ParticleSystemTest, AChildEmitterStartsWithItsParticle) {
    ParticleFixture f;
    ExtendParticleData parent = ParticleFixture::emitter("", 5, 2, 2);
    parent.continuous = false;
    parent.timelines[3] = ParticleFixture::constant(45);
    f.group("g", {{"e", parent}});
    f.file.groups["g"].layers["main"].emitters["e"].children["c"].name = "c";
    ExtendParticleData child = ParticleFixture::emitter("g\\main\\e\\c", 5, 1, 1);
    // The child sets no angle of its own here, so the 45 degrees checked below come from the
    // parent's particle.
    child.inheritAngle = true;
    f.file.particleData[child.path] = child;
    ParticleSystemExtend* e = emitterOf(play(f, "g"));
    frames(2);
    const auto& children = e->getChildEmitters().at("c");
    ASSERT_EQ(children.size(), 2u);
    for (const auto& c : children) {
        // Both parent particles are alive from the burst, so the child of each slot must be
        // running.
        EXPECT_FALSE(c->isPaused());
        ASSERT_EQ(c->getParticleCount(), 1);
        EXPECT_NEAR(c->getParticle(0).emitAngle, 45, 1e-4);
    }
}

TEST_F(ParticleEaseTest, EveryEaseTypeWrapsItsCurve) {
    using K = eng::EaseKind;
    // The order is the numbering of the ease types: type 1 is kinds[0] and type 30 is the last
    // entry. Moving an entry would check a type against the wrong curve.
    const K kinds[] = {
        K::BackIn, K::BackInOut, K::BackOut, K::BounceIn, K::BounceInOut, K::BounceOut, K::CircleIn, K::CircleInOut,
        K::CircleOut, K::CubicIn, K::CubicInOut, K::CubicOut, K::ElasticIn, K::ElasticInOut, K::ElasticOut,
        K::ExponentialIn, K::ExponentialInOut, K::ExponentialOut, K::QuadraticIn, K::QuadraticInOut, K::QuadraticOut,
        K::QuarticIn, K::QuarticInOut, K::QuarticOut, K::QuinticIn, K::QuinticInOut, K::QuinticOut, K::SineIn,
        K::SineInOut, K::SineOut,
    };
    // Runs one step past each end of the valid range 0 to 30, where no action may be returned.
    for (int type = -1; type <= 31; ++type) {
        SCOPED_TRACE(type);
        eng::RefPtr<eng::Node> node(eng::Node::create());
        eng::RefPtr<eng::ActionInterval> move(eng::MoveBy::create(1, eng::Vec2(100, 0)));
        eng::ActionInterval* eased = ExtendParticleDataManager::createEaseAction(type, move.get());
        if (type < 0 || type > 30) {
            EXPECT_EQ(eased, nullptr);
            continue;
        }
        ASSERT_NE(eased, nullptr);
        eng::RefPtr<eng::ActionInterval> keep(eased);
        eased->startWithTarget(node.get());
        // The action is driven by hand to 30 % of its course, without the director. The move is
        // 100 long, so the node's x is 100 times the eased value. Type 0 has no curve and gives
        // 30.
        eased->update(0.3f);
        const float expected = type == 0 ? 0.3f : eng::easeValue(kinds[type - 1], 0.3f, eng::kDefaultElasticPeriod);
        EXPECT_NEAR(node->getPosition().x, 100 * expected, 1e-3);
    }
    EXPECT_EQ(ExtendParticleDataManager::createEaseAction(1, nullptr), nullptr);
}

TEST(ParticleFramesTest, FrameAnimationModes) {
    const std::vector<std::pair<int16_t, int16_t>> frames = {{4, 2}, {5, 1}, {6, 2}};
    struct Case {
        int mode;
        std::vector<int> indexes; // after each of 8 drawn frames
    };
    // The second number of a pair is how many drawn frames its image is held. Mode 0 starts with a
    // counter of 2: the first step leaves 1, the second moves on to index 1, held for one frame,
    // the third to index 2, held for two, and the fifth wraps to 0. Mode 1 stops on the last index
    // and mode 2 stays on the first.
    const Case cases[] = {
        {0, {0, 1, 2, 2, 0, 0, 1, 2}},
        {1, {0, 1, 2, 2, 2, 2, 2, 2}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        int index = 0, counter = frames[0].second;
        std::vector<int> seen;
        for (int i = 0; i < 8; ++i) {
            ParticleSystemExtend::stepFrameAnimation(c.mode, frames, index, counter);
            seen.push_back(index);
        }
        EXPECT_EQ(seen, c.indexes);
    }
}

TEST(ParticleFramesTest, FrameImagesComeFromThePackOrTheClipGrid) {
    const std::vector<eng::Rect> pack = {eng::Rect(1, 2, 3, 4), eng::Rect(5, 6, 7, 8)};
    struct Case {
        const char* name;
        const std::vector<eng::Rect>* pack;
        int columns, rows, index;
        eng::Rect expected;
    };
    // The 64 by 64 texture in 4 columns and 2 rows has cells of 16 by 32. Index 5 is column 5 % 4
    // = 1 in row 5 / 4 = 1, so it starts at (16, 32). A pack goes before the grid, and an index
    // past its end gives an empty rectangle even where the grid has such a cell.
    const Case cases[] = {
        {"pack", &pack, 4, 2, 1, eng::Rect(5, 6, 7, 8)},
        {"past the pack", &pack, 4, 2, 2, eng::Rect()},
        {"first cell", nullptr, 4, 2, 0, eng::Rect(0, 0, 16, 32)},
        {"second row", nullptr, 4, 2, 5, eng::Rect(16, 32, 16, 32)},
        {"past the grid", nullptr, 4, 2, 8, eng::Rect()},
        {"negative", nullptr, 4, 2, -1, eng::Rect()},
        {"no grid", nullptr, 0, 2, 0, eng::Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Rect r = ParticleSystemExtend::frameImageRect(c.pack, c.columns, c.rows, eng::Size(64, 64), c.index);
        EXPECT_EQ(r.origin.x, c.expected.origin.x);
        EXPECT_EQ(r.origin.y, c.expected.origin.y);
        EXPECT_EQ(r.size.width, c.expected.size.width);
        EXPECT_EQ(r.size.height, c.expected.size.height);
    }
}

TEST_F(ParticleSystemTest, PathsRunFromTheOriginAndAnEmptyOrUnknownPathRunsNothing) {
    ParticleFixture f;
    f.group("g", {{"e", ParticleFixture::emitter("", 1, 1, 1)}});
    qk::PathData path;
    path.name = "right";
    path.x = 10;
    path.ease = 99; // unknown: no ease
    qk::PathPointData p;
    p.duration = 1;
    p.move[0] = 60;
    p.skew.enabled = true;
    p.skew.toOrBy = 1;
    p.skew.values = {5, 0, 0};
    path.points.push_back(p);
    f.file.paths["right"] = path;
    f.file.paths["empty"].name = "empty";
    f.file.groups["g"].pathName = "right";
    ParticleGroup* g = play(f, "g");
    // The group takes the path's origin at once, before a frame has run.
    EXPECT_FLOAT_EQ(g->getPosition().x, 10);
    frames(30);
    // Half of the 1 s point is done: 10 + 60 / 2 = 40. The move covers one unit a frame, so the
    // tolerance is half a frame.
    EXPECT_NEAR(g->getPosition().x, 40, 0.5);
    EXPECT_NEAR(g->getSkewX(), 2.5, 0.1);
    frames(40);
    // After 70 frames the point is finished and the group rests at 10 + 60 = 70.
    EXPECT_NEAR(g->getPosition().x, 70, 1e-3);

    eng::RefPtr<eng::Node> node(eng::Node::create());
    ExtendParticleDataManager::getInstance()->runPathToNode("empty", node.get());
    ExtendParticleDataManager::getInstance()->runPathToNode("unknown", node.get());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(ExtendParticleDataManager::getInstance()->getPathAction("empty", node.get()), nullptr);
}
