/*
 * Drives a BombEffect in a running scene, frame by frame, and checks the ripple values it sends to
 * its shader, the frames on which its callbacks fire and the particles it starts. The shader and
 * texture come from memory files that SetUp() installs before the render managers are rebuilt. The
 * tests add ripples through addEffectPosition(), advance time with frames() and read the pos_time
 * uniform back with posTime(). Ripple time runs at the shader's speed of 0.8, so 30 frames of a
 * sixtieth of a second move it by 0.4.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boardview/BombEffect.h"
#include "boardview/GameBoardView.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/RenderView.h"
#include "eng/Sprite.h"
#include "support/ParticleFixture.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/shader/RenderSystemManager.h"
#include "veskCore/component/shader/ShaderRenderTexture.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

class BombEffectTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        // The memory files have to be in place before reloadAllTexture(), because the rebuilt
        // manager loads its textures then. Both singletons are destroyed so that nothing cached by
        // an earlier test is used.
        assets = testsupport::useMemoryAssets();
        assets->addFile("/assets/shader/qvbomb.vsh", "void main() {}\n");
        assets->addFile("/assets/shader/qvbomb.fsh", "void main() {}\n");
        assets->addFile("/assets/shader/amplitude.png", testsupport::solidPngBytes(2, 1));
        qk::RenderSystemManager::destroyInstance();
        qk::RenderSystemManager::getInstance()->reloadAllTexture();
        qk::ExtendParticleDataManager::destroyInstance();
    }
    void TearDown() override {
        qk::RenderSystemManager::destroyInstance();
        qk::ExtendParticleDataManager::destroyInstance();
        // The scales are static and outlive the fixture, so a test that changes them would
        // otherwise affect the ones after it.
        GameBoardView::GameBoardView_ScaleX = GameBoardView::GameBoardView_ScaleY = 1;
        RunningSceneTest::TearDown();
    }
    // Gives null when create() fails. Otherwise the effect joins the scene, which is what lets
    // runFrame() advance it.
    BombEffect* effect(const eng::Size& size = eng::Size(720, 1280)) {
        BombEffect* e = BombEffect::create(size);
        if (e) scene->addChild(e);
        return e;
    }
    static std::vector<float> posTime(BombEffect* e) {
        const eng::UniformValue* v = e->getProgramState()->getUniformForTests("pos_time");
        return v ? v->floats : std::vector<float>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so a callback fired during the 60th frame records 60.
            ++frame;
            eng::Director::instance()->runFrame(kFrame);
        }
    }

    std::shared_ptr<eng::MemoryFileSource> assets;
    int frame = 0;
};

} // namespace

TEST_F(BombEffectTest, TwoRipplesHalfASecondApartEachRetireASecondAfterTheirStart) {
    BombEffect* e = effect();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->getRenderTexture()->isEnable());
    std::vector<std::string> retired;
    ASSERT_TRUE(e->addEffectPosition(0.25f, 0.5f, 54, 0, [&] { retired.push_back("first@" + std::to_string(frame)); }));
    EXPECT_TRUE(e->getRenderTexture()->isEnable());
    std::vector<float> sent = posTime(e);
    ASSERT_EQ(sent.size(), BombEffect::kRippleSlots * 4);
    // A slot is four floats: x, y, start in ripple time and a number set by the kind, 4 for kind
    // 54 and 1 for kind 56. Unused slots are all zero.
    EXPECT_EQ(std::vector<float>(sent.begin(), sent.begin() + 4), (std::vector<float>{0.25f, 0.5f, 0, 4}));
    EXPECT_EQ(std::vector<float>(sent.begin() + 4, sent.end()), std::vector<float>(sent.size() - 4, 0.f));

    frames(30);
    ASSERT_TRUE(e->addEffectPosition(0.5f, 0.5f, 56, 0, [&] { retired.push_back("second@" + std::to_string(frame)); }));
    sent = posTime(e);
    // Half a second at speed 0.8 puts the second ripple's start at 0.4, found at index 6: slot 1,
    // third float.
    EXPECT_NEAR(sent[6], 0.4f, 1e-5);
    EXPECT_EQ(sent[7], 1.0f);
    // Frame 59 in total: the first ripple is still alive, so the second still sits in slot 1,
    // whose x is at index 4. One frame later it has moved down to slot 0.
    frames(29);
    EXPECT_TRUE(retired.empty());
    EXPECT_EQ(posTime(e)[4], 0.5f);
    frames(1);
    EXPECT_EQ(retired, (std::vector<std::string>{"first@60"}));
    sent = posTime(e);
    EXPECT_EQ(sent.size(), BombEffect::kRippleSlots * 4);
    EXPECT_EQ(sent[0], 0.5f);
    frames(30);
    EXPECT_EQ(retired, (std::vector<std::string>{"first@60", "second@90"}));
    EXPECT_TRUE(e->getRenderTexture()->isEnable());
    EXPECT_EQ(posTime(e), std::vector<float>(BombEffect::kRippleSlots * 4, 0.f));
    // The frame after the last one the board is drawn directly again.
    frames(1);
    EXPECT_FALSE(e->getRenderTexture()->isEnable());
    EXPECT_EQ(e->getRippleTime(), 0);
}

TEST_F(BombEffectTest, ARippleAddedAfterTheLastExpiredRestartsTheRippleTime) {
    BombEffect* e = effect();
    e->addEffectPosition(0.5f, 0.5f, 55, 0);
    frames(45);
    EXPECT_NEAR(e->getRippleTime(), 0.6f, 1e-5);
    e->addEffectPosition(0.5f, 0.5f, 55, 0);
    EXPECT_NEAR(posTime(e)[6], 0.6f, 1e-5);
    frames(100);
    // The ripples ended at frames 60 and 105 and this is frame 145, so ripple time is back at 0.
    // The delay is added to it unscaled: the start is 0.25, not 0.2.
    e->addEffectPosition(0.5f, 0.5f, 55, 0.25f);
    EXPECT_NEAR(posTime(e)[2], 0.25f, 1e-6);
}

TEST_F(BombEffectTest, RipplesBeyondTheSlotsAreDroppedButCallBackOnce) {
    BombEffect* e = effect();
    int calls = 0;
    for (std::size_t i = 0; i < BombEffect::kRippleSlots; ++i) ASSERT_TRUE(e->addEffectPosition(0.5f, 0.5f, 1, 0, [&] { ++calls; }));
    EXPECT_EQ(posTime(e).size(), BombEffect::kRippleSlots * 4);
    eng::test::LogCapture log;
    int dropped = 0;
    EXPECT_FALSE(e->addEffectPosition(0.5f, 0.5f, 1, 0, [&] { ++dropped; }));
    EXPECT_TRUE(log.contains("one more is dropped"));
    EXPECT_EQ(e->getRippleCount(), BombEffect::kRippleSlots);
    // The refused ripple's callback waits for the next frame instead of running inside the call,
    // so the caller is not re-entered.
    EXPECT_EQ(dropped, 0);
    frames(1);
    EXPECT_EQ(dropped, 1);
    frames(70);
    EXPECT_EQ(calls, int(BombEffect::kRippleSlots));
    EXPECT_EQ(dropped, 1);
}

TEST_F(BombEffectTest, UniformsFollowTheWindowAndTheBoardScale) {
    // The two scales differ, so a swapped axis shows in m_area: 126 * 2 / 720 * 0.5 = 0.175 across
    // and 91 * 0.5 / 1280 * 0.5, about 0.018, down.
    GameBoardView::GameBoardView_ScaleX = 2;
    GameBoardView::GameBoardView_ScaleY = 0.5f;
    BombEffect* e = effect(eng::Size(720, 1280));
    eng::ProgramState* s = e->getProgramState();
    EXPECT_EQ(e->getTextureSprite()->getProgramState(), s);
    EXPECT_EQ(s->getProgram(), eng::ProgramCache::instance()->get("qvbomb"));
    EXPECT_FLOAT_EQ(s->getUniformForTests("m_scale")->asFloat(), 1280.f / 720);
    EXPECT_FLOAT_EQ(s->getUniformForTests("m_rscale")->asFloat(), 720.f / 1280);
    EXPECT_EQ(s->getUniformForTests("m_area")->floats,
              (std::vector<float>{126.f * 2 / 720 * 0.5f, 91.f * 0.5f / 1280 * 0.5f}));
    EXPECT_EQ(s->getUniformForTests("m_amplitude")->texture.get(),
              qk::RenderSystemManager::getInstance()->getTexture(qk::ReloadTexEnum::Amplitude));
    EXPECT_EQ(s->getUniformForTests("m_attenuationTex"), nullptr);
    EXPECT_EQ(s->getUniformForTests("m_mainTex")->texture.get(), e->getRenderTexture()->getTexture());
    EXPECT_FLOAT_EQ(s->getUniformForTests("speed")->asFloat(), 0.8f);
}

TEST_F(BombEffectTest, EachKindPlaysItsParticleInsideTheTextureAfterTheDelay) {
    testsupport::ParticleFixture f;
    f.group("town_hx", {{"e", testsupport::ParticleFixture::emitter("", 1, 1, 1)}});
    ASSERT_TRUE(f.load());
    EXPECT_STREQ(BombEffect::TileConstToParticalName(54), "town_hx");
    EXPECT_STREQ(BombEffect::TileConstToParticalName(55), "town_sx");
    EXPECT_STREQ(BombEffect::TileConstToParticalName(56), "town_poom");
    EXPECT_STREQ(BombEffect::TileConstToParticalName(10013), "town_poom_double");
    EXPECT_EQ(BombEffect::TileConstToParticalName(57), nullptr);
    EXPECT_EQ(BombEffect::TileConstToIndex(10013), 2.0f);
    EXPECT_EQ(BombEffect::TileConstToIndex(7), 2.0f);

    BombEffect* e = effect(eng::Size(100, 200));
    e->addEffectPosition(0.5f, 0.25f, 54, 0.5f);
    e->addEffectPosition(0.5f, 0.25f, 55, 0); // its group does not exist
    auto groups = [&] {
        std::vector<qk::ParticleGroup*> found;
        for (eng::Node* child : e->getRenderTexture()->getChildren())
            if (auto* g = dynamic_cast<qk::ParticleGroup*>(child)) found.push_back(g);
        return found;
    };
    // The 0.5 s delay ends at frame 30; looking at frames 29 and 31 leaves one frame of slack on
    // either side for rounding.
    frames(29);
    EXPECT_TRUE(groups().empty());
    frames(2);
    ASSERT_EQ(groups().size(), 1u);
    EXPECT_EQ(groups()[0]->getGroupName(), "town_hx");
    // 0.5 * 100 and 0.25 * 200 both give 50, so y is taken as sent; measured from the other edge
    // it would be 150.
    EXPECT_EQ(groups()[0]->getPosition(), eng::Vec2(50, 50));
}

TEST_F(BombEffectTest, NoRippleWithoutItsShader) {
    assets->remove("/assets/shader/qvbomb.fsh");
    eng::test::LogCapture log;
    EXPECT_EQ(BombEffect::create(), nullptr);
    EXPECT_TRUE(log.contains("shader program qvbomb not loaded"));
}
