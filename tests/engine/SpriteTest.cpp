/*
 * Sprites are built by each of their create functions, switched between frames and drawn in a
 * running scene. The renderer keeps a record of the commands of its last frame, so the drawing
 * tests add a sprite to the scene, run one frame and read the command belonging to that node. The
 * fixture supplies a 64 x 32 page and a trimmed frame on it, registered by name in the frame
 * cache. The caches and the sprites share these objects by reference counting, which the last test
 * checks by emptying both caches.
 */
#include <gtest/gtest.h>

#include <string>

#include "eng/Camera.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::Rect;
using eng::Size;
using eng::Sprite;
using eng::SpriteFrame;
using eng::Vec2;

class SpriteTest : public testsupport::RunningSceneTest {
protected:
    // The order matters: the base class starts the scene, then the memory files are registered,
    // and only then can the page be loaded and a frame be cut from it.
    void SetUp() override {
        RunningSceneTest::SetUp();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/page.png", testsupport::solidPngBytes(64, 32));
        memory->addFile("/assets/other.png", testsupport::solidPngBytes(8, 8));
        page = eng::Director::instance()->getTextureCache()->addImage("page.png");
        ASSERT_NE(page, nullptr);
        // A 12 x 10 piece of a 20 x 16 image. The sizes differ so that a test can tell whether the
        // untrimmed size or the rectangle was used.
        trimmed = SpriteFrame::create(page, Rect(10, 4, 12, 10), false, Vec2(1, -1), Size(20, 16));
        eng::SpriteFrameCache::instance()->addSpriteFrame(trimmed, "ui/trimmed.png");
    }

    // Runs one frame of a sixtieth of a second and returns the renderer's own record of it, not a
    // copy. Call it again after changing a node, and read the earlier record first.
    const eng::FrameRecord& frame() {
        eng::Director::instance()->runFrame(1 / 60.f);
        return eng::Director::instance()->getRenderer()->lastFrame();
    }

    // Gives null both when the node drew nothing and when it drew more than once, so a non-null
    // result means exactly one command.
    const DrawCommand* only(const eng::FrameRecord& record, const eng::Node* node) {
        auto found = record.forNode(node);
        return found.size() == 1 ? found[0] : nullptr;
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
    eng::Texture2D* page = nullptr;
    SpriteFrame* trimmed = nullptr;
};

// One table covers the create functions. A frame gives its untrimmed size, 20 x 16, while the
// texture rectangle stays 12 x 10; elsewhere the two sizes agree. The rotated rectangle keeps 5 x
// 9 and does not swap its sides.
TEST_F(SpriteTest, ContentSizeComesFromTheFrameOrTheRectangle) {
    eng::PolygonInfo polygon = eng::AutoPolygon::generate("page.png", Rect(2, 2, 6, 4));
    struct Case {
        const char* name;
        Sprite* sprite;
        Size size;
        Rect rect;
    } cases[] = {
        {"file", Sprite::create("page.png"), Size(64, 32), Rect(0, 0, 64, 32)},
        {"file and rect", Sprite::create("page.png", Rect(4, 4, 10, 6)), Size(10, 6), Rect(4, 4, 10, 6)},
        {"texture", Sprite::createWithTexture(page), Size(64, 32), Rect(0, 0, 64, 32)},
        {"texture, rotated rect", Sprite::createWithTexture(page, Rect(0, 0, 5, 9), true), Size(5, 9),
         Rect(0, 0, 5, 9)},
        {"trimmed frame", Sprite::createWithSpriteFrame(trimmed), Size(20, 16), Rect(10, 4, 12, 10)},
        {"frame name", Sprite::createWithSpriteFrameName("ui/trimmed.png"), Size(20, 16), Rect(10, 4, 12, 10)},
        {"polygon", Sprite::create(polygon), Size(6, 4), Rect(2, 2, 6, 4)},
        {"empty", Sprite::create(), Size(0, 0), Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(c.sprite->getContentSize(), c.size);
        EXPECT_EQ(c.sprite->getTextureRect(), c.rect);
        EXPECT_EQ(c.sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // Even a sprite created from nothing has a texture: the white one, as the next check
        // shows.
        ASSERT_NE(c.sprite->getTexture(), nullptr);
    }
    // These checks pick cases by position: 7 is empty, 3 rotated, 4 trimmed and 6 the polygon.
    // Adding or moving a row above means changing the numbers.
    EXPECT_EQ(cases[7].sprite->getTexture()->getKey(), eng::TextureCache::kWhiteTextureKey);
    EXPECT_TRUE(cases[3].sprite->isTextureRectRotated());
    EXPECT_EQ(cases[4].sprite->getOffsetPosition(), Vec2(1, -1));
    EXPECT_EQ(cases[6].sprite->getPolygonInfo().getTrianglesCount(), 2u);
    // The polygon is the 6 x 4 rectangle cut into two triangles, so its area is 24.
    EXPECT_FLOAT_EQ(cases[6].sprite->getPolygonInfo().getArea(), 24.0f);

    eng::test::LogCapture log;
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("missing.png", Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("absent"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    // A missing image gives an empty polygon, and that makes no sprite. This differs from create()
    // without arguments, which succeeds.
    EXPECT_EQ(Sprite::create(eng::AutoPolygon::generate("missing.png")), nullptr);
    EXPECT_TRUE(log.contains("absent"));
}

TEST_F(SpriteTest, AutoPolygonIsTheRectangleOrTheWholeImage) {
    eng::PolygonInfo whole = eng::AutoPolygon::generate("page.png");
    EXPECT_EQ(whole.rect, Rect(0, 0, 64, 32));
    EXPECT_EQ(whole.getVertCount(), 4u);
    EXPECT_FLOAT_EQ(whole.getArea(), 64.0f * 32.0f);
    // The polygon keeps the name as it was passed, not the full path that a texture uses as its
    // key.
    EXPECT_EQ(whole.filename, "page.png");
    EXPECT_TRUE(eng::AutoPolygon::generate("missing.png").isEmpty());
}

TEST_F(SpriteTest, SwitchingFramesFollowsTheNewFrame) {
    // Starts on a different texture, so that switching the frame has to change the texture as well
    // as the rectangle and size.
    Sprite* s = Sprite::create("other.png");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isFrameDisplayed(trimmed));
    s->setSpriteFrame("ui/trimmed.png");
    EXPECT_TRUE(s->isFrameDisplayed(trimmed));
    EXPECT_EQ(s->getTexture(), page);
    EXPECT_EQ(s->getContentSize(), Size(20, 16));
    EXPECT_EQ(s->getSpriteFrameName(), "ui/trimmed.png");

    SpriteFrame* shown = s->getSpriteFrame();
    ASSERT_NE(shown, nullptr);
    // Compared by value, so the sprite may hand back either the cached frame or an equal one.
    EXPECT_EQ(shown->getRect(), trimmed->getRect());
    EXPECT_EQ(shown->getOriginalSize(), Size(20, 16));
    EXPECT_TRUE(s->isFrameDisplayed(shown));

    // An absent name leaves the sprite as it was; a plain rectangle drops the frame name.
    eng::test::LogCapture log;
    s->setSpriteFrame("absent");
    EXPECT_TRUE(s->isFrameDisplayed(trimmed));
    s->setTextureRect(Rect(0, 0, 3, 3));
    EXPECT_FALSE(s->isFrameDisplayed(trimmed));
    EXPECT_EQ(s->getSpriteFrameName(), "");
    EXPECT_EQ(s->getContentSize(), Size(3, 3));
    // The third argument sets the content size apart from the rectangle, as a trimmed frame does.
    s->setTextureRect(Rect(0, 0, 4, 4), false, Size(9, 7));
    EXPECT_EQ(s->getContentSize(), Size(9, 7));
}

// Sets nearly everything a sprite can pass on to its draw command and checks each in one recorded
// quad.
TEST_F(SpriteTest, DrawsOneQuadWithItsTextureFrameCornersAndOpacity) {
    eng::Node* parent = addNode(scene, "parent");
    parent->setPosition(100, 50);
    parent->setOpacity(128);
    // Without this the parent's opacity would not reach the sprite. With it the result is 200 *
    // 128 / 255, which is 100 in whole numbers.
    parent->setCascadeOpacityEnabled(true);
    Sprite* s = Sprite::createWithSpriteFrameName("ui/trimmed.png");
    ASSERT_NE(s, nullptr);
    s->setName("hero");
    s->setTag(7);
    s->setPosition(10, 20);
    s->setScale(2);
    s->setOpacity(200);
    s->setFlippedX(true);
    s->setBlendFunc(eng::BlendFunc::Additive);
    eng::ProgramState* state =
        eng::ProgramState::create(eng::Program::builtin(eng::Program::Builtin::PositionTextureColor));
    s->setProgramState(state);
    parent->addChild(s);

    const eng::FrameRecord& record = frame();
    const DrawCommand* c = only(record, s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, DrawCommand::Kind::Quad);
    EXPECT_EQ(c->nodeName, "hero");
    EXPECT_EQ(c->nodeTag, 7);
    EXPECT_EQ(c->textureId, page->getId());
    EXPECT_EQ(c->textureKey, "/assets/page.png");
    EXPECT_EQ(c->spriteFrameName, "ui/trimmed.png");
    EXPECT_EQ(c->contentSize, Size(20, 16));
    // 20 x 16 scaled by 2 about its centre at (110, 70): corners bl, br, tr, tl.
    EXPECT_EQ(c->corners[0], Vec2(90, 54));
    EXPECT_EQ(c->corners[1], Vec2(130, 54));
    EXPECT_EQ(c->corners[2], Vec2(130, 86));
    EXPECT_EQ(c->corners[3], Vec2(90, 86));
    EXPECT_EQ(c->opacity, 200 * 128 / 255);
    EXPECT_EQ(c->blend, eng::BlendFunc::Additive);
    EXPECT_EQ(c->programStateId, state->getId());
    // One drawn frame applies the state once.
    EXPECT_EQ(state->getApplyCountForTests(), 1);
    EXPECT_EQ(c->detail("flippedX"), "true");
    // A detail that was not recorded reads as an empty string.
    EXPECT_EQ(c->detail("flippedY"), "");
    EXPECT_EQ(c->detail("rect"), "10,4,12,10");

    // Hidden, or drawn under no camera it matches, it records nothing.
    s->setCameraMask(static_cast<unsigned short>(eng::CameraFlag::User1));
    EXPECT_EQ(frame().forNode(s).size(), 0u);
    // The mask is put back before the parent is hidden, so that the next empty result can come
    // only from visibility.
    s->setCameraMask(1);
    parent->setVisible(false);
    EXPECT_EQ(frame().forNode(s).size(), 0u);
}

TEST_F(SpriteTest, RectanglesPastTheTextureRecordTheWrapMode) {
    // 40 pixels across a texture 8 wide repeats it five times.
    Sprite* tiled = Sprite::create("other.png", Rect(0, 0, 40, 8));
    Sprite* inside = Sprite::create("other.png", Rect(0, 0, 8, 8));
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(inside, nullptr);
    eng::Texture2D::TexParams p;
    p.wrapS = eng::Texture2D::Wrap::Repeat;
    // Both sprites use other.png, yet only the one reaching past the edge is expected to record
    // the wrap mode.
    tiled->getTexture()->setTexParameters(p);
    scene->addChild(tiled);
    scene->addChild(inside);
    const eng::FrameRecord& record = frame();
    ASSERT_NE(only(record, tiled), nullptr);
    EXPECT_EQ(only(record, tiled)->detail("wrap"), "Repeat,ClampToEdge");
    EXPECT_EQ(only(record, tiled)->contentSize, Size(40, 8));
    EXPECT_EQ(only(record, inside)->detail("wrap"), "");
}

TEST_F(SpriteTest, SpritesAndFramesHoldTheirTextures) {
    // Taken while the page and the trimmed frame from SetUp are still alive, so both are part of
    // this number.
    const long before = eng::Ref::liveCountForTests();
    {
        eng::RefPtr<Sprite> s = Sprite::create("other.png");
        eng::Texture2D* other = s->getTexture();
        // Keeps the texture alive so that its count can still be read after the sprite lets go.
        // The count is taken after this reference is added.
        eng::RefPtr<eng::Texture2D> keepOther = other;
        const unsigned held = other->referenceCount();
        s->setTexture(page);
        EXPECT_EQ(other->referenceCount(), held - 1);
        EXPECT_EQ(s->getTexture(), page);
        // Null goes to the white texture rather than to nothing.
        s->setTexture(static_cast<eng::Texture2D*>(nullptr));
        EXPECT_EQ(s->getTexture(), eng::Director::instance()->getTextureCache()->getWhiteTexture());
        eng::Director::instance()->getTextureCache()->removeAllTextures();
        eng::SpriteFrameCache::instance()->removeSpriteFrames();
        // Both caches are empty by now, so this read works only because the sprite holds the white
        // texture itself.
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 4);
    }
    // Created objects wait in the autorelease pool, so the count can fall only after the pool is
    // drained and the references in the block above are gone. The fixture's page and trimmed
    // pointers must not be used after this.
    eng::AutoreleasePool::drain();
    EXPECT_LT(eng::Ref::liveCountForTests(), before) << "page and the frame go once nothing holds them";
}

} // namespace
