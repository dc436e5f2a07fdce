/*
 * Checks that a blur sprite passes its settings to its shader and survives the loss of the
 * renderer. The tests read the uniforms from the sprite's program state, simulate a recreated
 * renderer, and count event listeners to see that a sprite takes its own away when it dies.
 */
#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/Image.h"
#include "eng/Platform.h"
#include "eng/Program.h"
#include "eng/Texture2D.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/shader/SpriteBlur.h"

namespace {

class SpriteBlurTest : public testsupport::RunningSceneTest {
protected:
    // A plain white 64 x 32 image at four bytes a pixel; the unequal sides would show a swapped
    // resolution.
    static eng::Texture2D* texture() {
        eng::Image image;
        const eng::Data pixels(64 * 32 * 4, 255);
        EXPECT_TRUE(image.initWithRawData(pixels.data(), pixels.size(), 64, 32, 8, false));
        return eng::Texture2D::createWithImage(image, "blur-source");
    }
    // Gives -1 for a uniform that is missing or too short, a value no test expects.
    static float uniform(qk::SpriteBlur* s, const char* name, std::size_t i = 0) {
        const eng::UniformValue* v = s->getProgramState()->getUniformForTests(name);
        return v && i < v->floats.size() ? v->floats[i] : -1.0f;
    }
};

TEST_F(SpriteBlurTest, ItsUniformsFollowTheSettersAndARecreatedRendererRebuildsTheProgram) {
    eng::RefPtr<qk::SpriteBlur> blur(qk::SpriteBlur::createWithTexture(texture(), 16, 4));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->getContentSize(), eng::Size(64, 32));
    EXPECT_EQ(uniform(blur.get(), "resolution", 0), 64);
    EXPECT_EQ(uniform(blur.get(), "resolution", 1), 32);
    EXPECT_EQ(uniform(blur.get(), "blurRadius"), 16);
    EXPECT_EQ(uniform(blur.get(), "sampleNum"), 4);
    blur->setBlurRadius(8);
    blur->setBlurSampleNum(2);
    // A new id after the event proves that the program state was replaced and not merely kept.
    const uint64_t before = blur->getProgramState()->getId();
    eng::Platform::simulateRendererRecreated();
    EXPECT_NE(blur->getProgramState()->getId(), before);
    EXPECT_EQ(uniform(blur.get(), "blurRadius"), 8) << "the rebuilt program keeps the settings";
    EXPECT_EQ(uniform(blur.get(), "sampleNum"), 2);
    EXPECT_EQ(qk::SpriteBlur::create(nullptr, 16, 4), nullptr);
}

// Under ASan a listener left behind would call into the freed sprite.
TEST_F(SpriteBlurTest, ADestroyedSpriteLeavesNoListenerBehind) {
    eng::EventDispatcher* events = eng::Director::instance()->getEventDispatcher();
    const std::size_t listeners = events->listenerCountForTests();
    {
        eng::RefPtr<qk::SpriteBlur> blur(qk::SpriteBlur::createWithTexture(texture(), 16, 4));
        EXPECT_EQ(events->listenerCountForTests(), listeners + 1);
    }
    // The autorelease pool may still hold a reference after the RefPtr has gone, so the sprite is
    // sure to be freed only once the pool is drained.
    eng::AutoreleasePool::drain();
    EXPECT_EQ(events->listenerCountForTests(), listeners);
    eng::Platform::simulateRendererRecreated();
}

} // namespace
