/*
 * Follows a network image in rich text from its placeholder to the arrived picture. The first test
 * uses the fetch that ServerFunction installs and lets it fail. The others install a callable that
 * only stores the callback, so the test itself chooses when the picture arrives, even after the
 * control is gone. Pictures go into the texture cache under their address, which is where a second
 * layout looks for them.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Image.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "profile/ServerFunction.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace {

using qk::UIRichTextSimple;

class NetImageTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        assets = testsupport::useMemoryAssets();
        assets->addFile("/assets/wait.png", testsupport::solidPngBytes(8, 4));
    }
    void TearDown() override {
        // The fetch function is static and outlives a test, while the lambdas set here refer to
        // that test's locals.
        UIRichTextSimple::setImageFetchFunction(nullptr);
        RunningSceneTest::TearDown();
    }
    static eng::Scheduler* scheduler() { return eng::Director::instance()->getScheduler(); }
    // The sprite inside the only custom element's holder.
    static eng::Sprite* picture(UIRichTextSimple* text) {
        // A network image is a custom element whose node holds the sprite as its first child. Null
        // means the text has no such element.
        for (const auto& e : text->getRichText()->getElements())
            if (e->getType() == qk::RichElement::Type::CUSTOM)
                return dynamic_cast<eng::Sprite*>(
                    static_cast<const qk::RichElementCustomNode&>(*e).node->getChildren().at(0));
        return nullptr;
    }
    static UIRichTextSimple* make(const std::string& text) {
        return UIRichTextSimple::create(text, eng::Rect(0, 0, 200, 100), false, 0.f);
    }
    std::shared_ptr<eng::MemoryFileSource> assets;
};

TEST_F(NetImageTest, AFailedFetchAnswersOnALaterTurnAndKeepsThePlaceholder) {
    qk::ServerFunction::installRichTextImageFetch();
    eng::RefPtr<UIRichTextSimple> text(make("a<netImage url=\"http://pics/p.png\" default=\"wait.png\"/>"));
    ASSERT_TRUE(text);
    eng::Sprite* sprite = picture(text.get());
    ASSERT_NE(sprite, nullptr);
    // A new layout builds new elements, so comparing this pointer later tells whether one took
    // place.
    const auto element = text->getRichText()->getElements().back();
    // The fetch starts while the control is being created. Its failure is queued for the main
    // thread, so the callback cannot run in the middle of that.
    EXPECT_EQ(scheduler()->pendingMainThreadJobsForTests(), 1u) << "never answered inside the call";
    scheduler()->drainMainThreadQueueForTests();
    EXPECT_EQ(text->getRichText()->getElements().back(), element) << "no second layout";
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(8, 4)) << "the placeholder shows";
}

TEST_F(NetImageTest, AnArrivedPictureLaysOutAgainOnlyWhenASizeWasMissing) {
    struct Case {
        const char* size;
        bool relayout;
        eng::Size shown;
    };
    // A size left out of the tag is taken from the 32x16 picture, without scaling to its
    // proportions: width 20 alone gives 20x16, not 20x10. With both sizes given the layout cannot
    // change, so the texture is swapped in place.
    const Case cases[] = {{"width=\"20\" height=\"10\"", false, {20, 10}},
                          {"width=\"20\"", true, {20, 16}},
                          {"", true, {32, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The previous case left q.png in the cache. If it stayed there, no fetch would start and
        // pending would be empty.
        eng::Director::instance()->getTextureCache()->removeAllTextures();
        std::vector<std::function<void(eng::Texture2D*)>> pending;
        UIRichTextSimple::setImageFetchFunction(
            [&](const std::string&, std::function<void(eng::Texture2D*)> done) { pending.push_back(done); });
        eng::RefPtr<UIRichTextSimple> text(
            make(std::string("<netImage url=\"http://pics/q.png\" default=\"wait.png\" ") + c.size + "/>"));
        ASSERT_EQ(pending.size(), 1u);
        eng::Sprite* sprite = picture(text.get());
        const auto element = text->getRichText()->getElements().back();

        eng::Image image;
        ASSERT_TRUE(image.initWithImageData(testsupport::solidPngBytes(32, 16)));
        // The picture has to be cached before the callback runs, or the new layout would fetch it
        // a second time.
        eng::Texture2D* arrived = eng::Director::instance()->getTextureCache()->addImage(&image, "http://pics/q.png");
        pending[0](arrived);
        EXPECT_EQ(sprite->getTexture(), arrived);
        EXPECT_EQ(text->getRichText()->getElements().back() != element, c.relayout);
        EXPECT_EQ(pending.size(), 1u) << "a relayout finds the picture in the cache";
        // The sprite is looked up again because after a new layout the text shows another one than
        // the pointer taken earlier.
        EXPECT_EQ(picture(text.get())->getBoundingBox().size, c.shown);
    }
}

TEST_F(NetImageTest, APictureForAClosedControlOnlyReleasesTheSprite) {
    std::function<void(eng::Texture2D*)> pending;
    UIRichTextSimple::setImageFetchFunction(
        [&](const std::string&, std::function<void(eng::Texture2D*)> done) { pending = done; });
    {
        // The test's hold on the control ends with this block, while the callback stays in
        // pending.
        eng::RefPtr<UIRichTextSimple> text(make("<netImage url=\"http://pics/r.png\" default=\"wait.png\"/>"));
    }
    eng::Image image;
    ASSERT_TRUE(image.initWithImageData(testsupport::solidPngBytes(2, 2)));
    // Nothing is compared here: the test passes if the late callback, and then dropping it, touch
    // no destroyed object.
    pending(eng::Director::instance()->getTextureCache()->addImage(&image, "http://pics/r.png"));
    pending = nullptr;
}

} // namespace
