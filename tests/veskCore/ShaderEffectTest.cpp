/*
 * Runs the shader transitions and the classes around them in steps of 1/60 s and checks the
 * uniforms, callbacks, log lines and draw commands that result. The fixture puts programs and
 * pictures in memory before a test body runs, because creation looks them up there and gives null
 * when a program is not found. transition() hangs an effect in the scene so that
 * Director::runFrame drives it, and uniform() reads its values back. The manager and timer
 * singletons and the Java side outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/RenderView.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/TextureCache.h"
#include "jni/BridgeMethods.h"
#include "jni/JavaSide.h"
#include "jni/ScriptedJavaSide.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/shader/ChangeBackgroundEffect.h"
#include "veskCore/component/shader/RenderSystemManager.h"
#include "veskCore/component/shader/ShaderRenderTexture.h"
#include "veskCore/component/shader/ShaderTimer.h"
#include "veskCore/component/shader/SpriteWithShader.h"

namespace {

using qk::ChangeBackgroundEffect;
using qk::SpriteWithShader;

constexpr float kFrame = 1.f / 60.f;
// The order matters: a transition type from 0 to 5 is used as the index here, so kPrograms[3] must
// stay qvwave, the program that type 3 loads.
const char* const kPrograms[] = {"qverasure", "qverasurereverse", "qvdiffuseswith", "qvwave", "qverasurenoise",
                                 "qvclockerasure"};

// A 720x1280 window over in-memory assets: the six programs, two backgrounds
// and the lookup pictures.
class ShaderEffectTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        view()->setFrameSizeForTests(eng::Size(720, 1280));
        view()->setDesignResolution(720, 1280, eng::FitPolicy::None);
        assets = testsupport::useMemoryAssets();
        for (const char* p : kPrograms) addProgram(p);
        assets->addFile("/assets/bg/old.png", testsupport::solidPngBytes(4, 4, 255, 0, 0));
        assets->addFile("/assets/bg/new.png", testsupport::solidPngBytes(4, 4, 0, 0, 255));
        assets->addFile("/assets/shader/noise.png", testsupport::solidPngBytes(2, 2));
        qk::RenderSystemManager::destroyInstance();
        qk::ShaderTimer::destroyInstance();
    }
    void TearDown() override {
        qk::RenderSystemManager::destroyInstance();
        qk::ShaderTimer::destroyInstance();
        jni::setJavaSide(nullptr);
        RunningSceneTest::TearDown();
    }
    // Writes both stages of one program. The bodies do nothing but must not be empty, because a
    // program with an empty fragment stage counts as not loaded.
    void addProgram(const std::string& name) {
        assets->addFile("/assets/shader/" + name + ".vsh", "void main() {}\n");
        assets->addFile("/assets/shader/" + name + ".fsh", "void main() {}\n");
    }
    ChangeBackgroundEffect* transition(int type) {
        ChangeBackgroundEffect* effect = ChangeBackgroundEffect::create("bg/old.png", "bg/new.png", type);
        if (effect) scene->addChild(effect);
        return effect;
    }
    static const eng::UniformValue* uniform(ChangeBackgroundEffect* effect, const std::string& name) {
        return effect->getShaderSprite()->getProgramState()->getUniformForTests(name);
    }

    std::shared_ptr<eng::MemoryFileSource> assets;
};

} // namespace

TEST_F(ShaderEffectTest, EachTransitionStopsWhenItsTimePassesItsEnd) {
    const float g = 1280.f / 720.f;
    struct Case {
        int type;
        // The end is strict: type 0 stands at 78 / 60 = 1.3 after 78 frames and goes on, then
        // stops at 79 / 60, about 1.317.
        int frames; // the update that stops it, at 60 a second
        const char* uniform;
        // Value left in the uniform by that last update. It lies past the end and is not clamped
        // to it: type 4 finishes at 121 / 60, about 2.017, not at 2.
        float last;
    };
    // 0: t > 1.3; 1: from -0.5; 2: at 0.8 a second past g; 3: from -0.05 past g; 4: past 2; 5: from 0.15 past 1.25.
    const Case cases[] = {
        {0, 79, "time", 79 / 60.f},
        {1, 109, "time", -0.5f + 109 / 60.f},
        {2, 134, "time", g * (1 - std::cos(0.8f * 134 / 60.f / g * float(M_PI) / 2))},
        {3, 110, "u_Time", g * (1 - std::cos((-0.05f + 110 / 60.f) / g * float(M_PI) / 2))},
        {4, 121, "time", 121 / 60.f},
        {5, 67, "time", 0.15f + 67 / 60.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ChangeBackgroundEffect* effect = transition(c.type);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->getShaderSprite()->getProgramState()->getProgram(),
                  eng::ProgramCache::instance()->get(kPrograms[c.type]));
        // Zero in stoppedAt means still running. That works because frame is raised before each
        // runFrame, so a callback during an update sees 1 or more.
        int stoppedAt = 0, frame = 0;
        effect->setPlayOverCallBack([&] { stoppedAt = frame; });
        effect->play();
        while (stoppedAt == 0 && frame < 400) {
            ++frame;
            eng::Director::instance()->runFrame(kFrame);
        }
        EXPECT_EQ(stoppedAt, c.frames);
        ASSERT_NE(uniform(effect, c.uniform), nullptr);
        EXPECT_NEAR(uniform(effect, c.uniform)->asFloat(), c.last, 1e-3);
        effect->removeFromParent();
    }
}

TEST_F(ShaderEffectTest, TheDiffuseTransitionEasesInTowardsG) {
    const float g = 1280.f / 720.f;
    ChangeBackgroundEffect* effect = transition(2);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(uniform(effect, "u_TexSize")->floats, (std::vector<float>{720, 1280}));
    effect->play();
    float previous = 0, step = 0;
    // 133 frames are one short of the stop at 134. The time has then run 0.8 * 133 / 60, about
    // 1.773, and the eased value is about 1.771, within 0.01 of g.
    for (int i = 0; i < 133; ++i) {
        eng::Director::instance()->runFrame(kFrame);
        const float now = uniform(effect, "time")->asFloat();
        EXPECT_GE(now - previous, step - 1e-5f) << i;
        step = now - previous;
        previous = now;
    }
    EXPECT_NEAR(previous, g, 1e-2);
}

TEST_F(ShaderEffectTest, CreationUniformsAndTheTouchPosition) {
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        ChangeBackgroundEffect* effect = transition(type);
        ASSERT_NE(effect, nullptr);
        const bool touches = type == 2 || type == 3;
        const eng::UniformValue* before = uniform(effect, "u_TouchXY");
        // A copy, since setTouchPosition may write to the value that before points to. An absent
        // uniform counts as an empty list, so for the other types the check holds whether or not
        // it exists.
        const std::vector<float> old = before ? before->floats : std::vector<float>();
        effect->setTouchPosition(eng::Vec2(1, -1));
        const eng::UniformValue* after = uniform(effect, "u_TouchXY");
        if (touches) {
            ASSERT_NE(after, nullptr);
            // The position is counted from the middle of the 4 by 4 picture and becomes a share of
            // its side: 1 gives 3 / 4 = 0.75 and -1 gives 1 / 4 = 0.25.
            EXPECT_EQ(after->floats, (std::vector<float>{(1 + 2.f) / 4, (-1 + 2.f) / 4}));
        } else {
            EXPECT_EQ(after ? after->floats : std::vector<float>(), old);
        }
        effect->removeFromParent();
    }
    ChangeBackgroundEffect* erasure = transition(0);
    const eng::UniformValue* mat = uniform(erasure, "mat");
    ASSERT_NE(mat, nullptr);
    ASSERT_EQ(mat->floats.size(), 16u);
    // Given row by row, kept column-major: the last row's 1.1999999 and 2.53.
    EXPECT_NEAR(mat->floats[3], 1.1999999f, 1e-6);
    // Row r, column c lands at index c * 4 + r, so 3 and 7 are the last row's first two entries
    // and 1 is the second row's first.
    EXPECT_NEAR(mat->floats[7], 2.53f, 1e-6);
    EXPECT_NEAR(mat->floats[1], -0.49999982f, 1e-6);
    // Before play() the time stands at -0.3; the run itself starts from -0.5.
    EXPECT_FLOAT_EQ(uniform(transition(1), "time")->asFloat(), -0.3f);
    EXPECT_EQ(ChangeBackgroundEffect::create("bg/old.png", "bg/new.png", 6), nullptr);
    EXPECT_EQ(ChangeBackgroundEffect::create("bg/old.png", "bg/new.png", -1), nullptr);
}

TEST_F(ShaderEffectTest, AutoCloseRemovesTheEffectOnceItHasRun) {
    ChangeBackgroundEffect* effect = transition(0);
    eng::WeakRef<ChangeBackgroundEffect> weak(effect);
    effect->autoClose();
    effect->play();
    // The transition ends in frame 79, so 81 frames leave two for the removal. Nothing else holds
    // the effect, so the plain pointer dangles afterwards and only weak may be read.
    for (int i = 0; i < 81; ++i) eng::Director::instance()->runFrame(kFrame);
    EXPECT_EQ(weak.get(), nullptr);
}

TEST_F(ShaderEffectTest, AMissingShaderGivesNoEffect) {
    // Two ways for a program to fail: type 3 has no fragment file at all, type 0 has one that is
    // empty. Both end in the same kind of message and a null effect.
    assets->remove("/assets/shader/qvwave.fsh");
    assets->addFile("/assets/shader/qverasure.fsh", "");
    eng::test::LogCapture log;
    EXPECT_EQ(transition(3), nullptr);
    EXPECT_EQ(transition(0), nullptr);
    EXPECT_TRUE(log.contains("shader program qvwave not loaded"));
    EXPECT_TRUE(log.contains("shader program qverasure not loaded"));
    eng::RefPtr<eng::Sprite> sprite(eng::Sprite::create());
    EXPECT_EQ(SpriteWithShader::create(sprite.get(), "nothing"), nullptr);
}

TEST_F(ShaderEffectTest, EffectCallbacksKeepTheOnesGivenBeforeAndTimeRunsBySpeed) {
    eng::Sprite* sprite = eng::Sprite::create();
    SpriteWithShader* s = SpriteWithShader::create(sprite, "qvwave");
    ASSERT_NE(s, nullptr);
    scene->addChild(s);
    EXPECT_EQ(sprite->getParent(), s);
    EXPECT_NE(sprite->getProgramState(), nullptr);
    EXPECT_EQ(sprite->getProgramState(), s->getProgramState());
    int starts = 0, stops = 0;
    std::vector<float> times;
    s->registEffectCallFunc([&] { ++starts; }, [&](float t) { times.push_back(t); }, [&] { ++stops; });
    // Null arguments leave the callbacks already set in place; if they cleared them, the counts
    // below would stay at zero.
    s->registEffectCallFunc(nullptr, nullptr, nullptr);
    // Start time first, then speed: playback begins at 0.5 and gains 2 / 60 a frame, so two frames
    // give about 0.567. The start callback runs inside this call, before the next frame.
    s->playEffect(0.5f, 2.f);
    EXPECT_EQ(starts, 1);
    eng::Director::instance()->runFrame(kFrame);
    eng::Director::instance()->runFrame(kFrame);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1], 0.5f + 2 * 2 * kFrame, 1e-5);
    s->stopEffect();
    EXPECT_EQ(stops, 1);
    eng::Director::instance()->runFrame(kFrame);
    EXPECT_EQ(times.size(), 2u);
    // Goes back to the start time and keeps the speed: 0.5 + 2 / 60, about 0.533, after one frame.
    // The update callback stays set too.
    s->replay();
    eng::Director::instance()->runFrame(kFrame);
    EXPECT_NEAR(times.back(), 0.5f + 2 * kFrame, 1e-5);
}

TEST_F(ShaderEffectTest, SwitchingTheRenderTextureOnTwiceDrawsOnce) {
    qk::ShaderRenderTexture* rt = qk::ShaderRenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    rt->setAutoDraw(true);
    scene->addChild(rt);
    eng::Node* child = addNode(rt, "board");
    (void)child;
    // Switched off first so that the next call is a change from off to on. That change draws at
    // once; the second setEnable(true) finds it on and adds no immediate draw.
    rt->setEnable(false);
    eng::Director::instance()->runFrame(kFrame);
    EXPECT_EQ(rt->getPassCountForTests(), 0);
    EXPECT_EQ(eng::Director::instance()->getRenderer()->lastFrame().count(eng::DrawCommand::Kind::PassQuad), 0u);
    rt->setEnable(true);
    rt->setEnable(true);
    EXPECT_EQ(rt->getImmediateDrawCountForTests(), 1);
    eng::Director::instance()->runFrame(kFrame);
    EXPECT_EQ(rt->getPassCountForTests(), 1);
    // The immediate draw and the frame's own.
    EXPECT_EQ(eng::Director::instance()->getRenderer()->lastFrame().count(eng::DrawCommand::Kind::PassQuad), 2u);
    EXPECT_EQ(qk::ShaderRenderTexture::create(0, 10), nullptr);
}

TEST_F(ShaderEffectTest, LookupTexturesLoadOnceAndMissingOnesStayAbsent) {
    assets->addFile("/assets/shader/amplitude.png", testsupport::solidPngBytes(2, 1));
    assets->addFile("/assets/shader/speed.png", testsupport::solidPngBytes(2, 1));
    qk::RenderSystemManager* m = qk::RenderSystemManager::getInstance();
    m->reloadAllTexture();
    eng::Texture2D* amplitude = m->getTexture(qk::ReloadTexEnum::Amplitude);
    ASSERT_NE(amplitude, nullptr);
    EXPECT_NE(m->getTexture(qk::ReloadTexEnum::Speed), nullptr);
    EXPECT_EQ(m->getTexture(qk::ReloadTexEnum::Attenuation), nullptr);
    // With the shared cache emptied, a fresh load would make another texture object. The same
    // pointer shows that the manager keeps its own hold and does not load a filled slot again.
    eng::Director::instance()->getTextureCache()->removeAllTextures();
    m->reloadTexture(qk::ReloadTexEnum::Amplitude);
    EXPECT_EQ(m->getTexture(qk::ReloadTexEnum::Amplitude), amplitude);
}

TEST_F(ShaderEffectTest, TheShaderSwitchAsksTheActivity) {
    struct Case {
        const char* name;
        bool present;
        // Not used when the method is absent. It is true there, so the false result can only come
        // from the missing method.
        bool answer;
        bool expected;
        const char* line;
    };
    const Case cases[] = {
        {"on", true, true, true, "RenderSystemCheck  ----------------------------------------- 1"},
        {"off", true, false, false, "RenderSystemCheck  ----------------------------------------- 0"},
        {"no method", false, true, false, "RenderSystemCheck NoMethod ----------------------------------------- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto side = std::make_shared<jni::ScriptedJavaSide>();
        if (c.present) side->returns(jni::kCheckShaderEffectOpen.name, jni::kCheckShaderEffectOpen.signature, c.answer);
        else side->remove(jni::kCheckShaderEffectOpen.name, jni::kCheckShaderEffectOpen.signature);
        jni::setJavaSide(side);
        eng::test::LogCapture log;
        EXPECT_EQ(qk::RenderSystemManager::getInstance()->check(), c.expected);
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(ShaderEffectTest, TheShaderTimerCountsSixtiethsUntilStopped) {
    qk::ShaderTimer* timer = qk::ShaderTimer::getInstance();
    timer->init();
    for (int i = 0; i < 60; ++i) eng::Director::instance()->runFrame(kFrame);
    EXPECT_NEAR(timer->getTimer(), 1.0f, 1e-4);
    // Stopping freezes the count at its last value; it does not go back to zero.
    timer->stopTimer();
    eng::Director::instance()->runFrame(kFrame);
    EXPECT_NEAR(timer->getTimer(), 1.0f, 1e-4);
}
