/*
 * Checks that a particle system reads its settings from a property list, counts its lifetime frame
 * by frame and leaves the scene when told to. The lists and the texture are written to an
 * in-memory file source, so a test builds a list, creates the system from its path and adds it to
 * the running scene. What the system does is then read from its getters and from the draw command
 * it leaves in the renderer's last frame.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/ParticleSystem.h"
#include "eng/PropertyList.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::ParticleSystem;
using eng::Value;
using eng::ValueMap;

class ParticleSystemTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/fx/star.png", testsupport::solidPngBytes(8, 8));
    }

    // Each call overwrites the same path. A system made earlier keeps the settings it read, so one
    // test can load two different lists in turn. The texture name in a list is looked up beside
    // the list, in fx.
    ParticleSystem* load(const ValueMap& list) {
        memory->addFile("/assets/fx/test.plist", eng::PropertyList::write(Value(list)));
        return ParticleSystem::create("fx/test.plist");
    }

    // The node's one Particles command in the last frame.
    const eng::DrawCommand* drawn(const eng::Node* node) const {
        // Null when the node drew nothing, more than one command or another kind. The command
        // belongs to the last frame, so fetch it again after running another.
        auto found = eng::Director::instance()->getRenderer()->lastFrame().forNode(node);
        return found.size() == 1 && found[0]->kind == eng::DrawCommand::Kind::Particles ? found[0] : nullptr;
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(ParticleSystemTest, ReadsItsListAndRefusesWhatIsNotOne) {
    ParticleSystem* p = load({{"duration", Value(0.5)},
                              {"maxParticles", Value(40)},
                              {"textureFileName", Value("star.png")},
                              {"positionType", Value(2)}});
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getDuration(), 0.5f);
    EXPECT_EQ(p->getTotalParticles(), 40);
    EXPECT_EQ(p->getPositionType(), ParticleSystem::PositionType::Grouped);
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getTexture()->getPixelsWide(), 8);
    EXPECT_TRUE(p->isActive());

    eng::test::LogCapture log;
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        const char* logged;
    };
    // The first two rows are not usable lists and give no system. The others have one bad entry
    // each: it is logged and left at its default, and the system still loads.
    const std::vector<Case> cases = {
        {"not xml", "<plist><dict>", false, "particles"},
        {"array root", eng::PropertyList::write(Value(eng::ValueVector{Value(1)})), false, "not a property list dict"},
        {"string duration", eng::PropertyList::write(Value(ValueMap{{"duration", Value("soon")}})), true, "duration"},
        {"missing texture", eng::PropertyList::write(Value(ValueMap{{"textureFileName", Value("gone.png")}})), true,
         "texture missing"},
        {"escaping texture", eng::PropertyList::write(Value(ValueMap{{"textureFileName", Value("../x.png")}})), true,
         "texture name refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a message from an earlier row could satisfy the check of a later one.
        log.clear();
        memory->addFile("/assets/fx/bad.plist", c.text);
        ParticleSystem* q = ParticleSystem::create("fx/bad.plist");
        EXPECT_EQ(q != nullptr, c.loads);
        EXPECT_TRUE(log.contains(c.logged));
        if (q) {
            // The defaults of a list without a usable duration or texture: it runs without end and
            // has no image.
            EXPECT_EQ(q->getDuration(), ParticleSystem::kDurationInfinity);
            EXPECT_EQ(q->getTexture(), nullptr);
        }
    }
    EXPECT_EQ(ParticleSystem::create("fx/absent.plist"), nullptr);
    EXPECT_TRUE(log.contains("not found"));
}

TEST_F(ParticleSystemTest, LivesForItsDurationThenRemovesItself) {
    ParticleSystem* p = load({{"duration", Value(0.5)}, {"maxParticles", Value(10)}});
    ParticleSystem* forever = load({{"duration", Value(-1)}});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(forever, nullptr);
    p->setAutoRemoveOnFinish(true);
    // Does not keep the system alive, so it can tell when the scene's reference, the last one, is
    // gone. From then on p must not be used.
    eng::WeakRef<ParticleSystem> weak(p);
    scene->addChild(p);
    scene->addChild(forever);
    // 0.5 s at 60 fps: active through the 29th frame, gone in the 30th.
    for (int n = 1; n < 30; ++n) {
        eng::Director::instance()->runFrame(1 / 60.f);
        ASSERT_TRUE(p->isActive()) << n;
    }
    const auto* c = drawn(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->detail("file"), "fx/test.plist");
    EXPECT_EQ(c->detail("active"), "1");
    // 29 frames of 1/60 s make 0.483 s; the next one reaches 0.5 and ends it.
    EXPECT_EQ(c->detail("elapsed"), "0.483");
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(forever->getParent(), scene);
    eng::Director::instance()->runFor(5.0);
    EXPECT_TRUE(forever->isActive());
}

TEST_F(ParticleSystemTest, StopResetAndWithoutAutoRemove) {
    // 0.05 s is three frames of 1/60 s.
    ParticleSystem* p = load({{"duration", Value(0.05)}});
    ASSERT_NE(p, nullptr);
    scene->addChild(p);
    eng::Director::instance()->runFrames(3);
    // Finished but kept: still drawn, inactive, its elapsed time frozen.
    EXPECT_FALSE(p->isActive());
    eng::Director::instance()->runFrames(2);
    ASSERT_NE(drawn(p), nullptr);
    EXPECT_EQ(drawn(p)->detail("active"), "0");
    // Two more frames have run, but the time stays at 0.050 instead of going on to 0.083.
    EXPECT_EQ(drawn(p)->detail("elapsed"), "0.050");

    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    // Pausing emissions neither ends the system nor stops its clock: after the reset to zero, one
    // frame brings it to 0.017.
    p->pauseEmissions();
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(drawn(p)->detail("elapsed"), "0.017");

    eng::WeakRef<ParticleSystem> weak(p);
    // With an endless duration only the stop below can make the system inactive.
    p->setDuration(-1);
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    // Set after the system has already stopped, and the next frame still removes it.
    p->setAutoRemoveOnFinish(true);
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(weak.get(), nullptr);

    // An empty dict is a valid list: every setting takes its default.
    ParticleSystem* q = load({});
    q->setTotalParticles(ParticleSystem::kMaxParticles + 1);
    EXPECT_EQ(q->getTotalParticles(), ParticleSystem::kMaxParticles);
    q->setDuration(std::numeric_limits<float>::infinity());
    // An infinite float is stored as the engine's own marker for an endless duration, the same
    // value a list without a duration gives.
    EXPECT_EQ(q->getDuration(), ParticleSystem::kDurationInfinity);
}

} // namespace
