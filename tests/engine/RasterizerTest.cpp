/*
 * Checks the software rasterizer by building small scenes, running a frame to record draw
 * commands, turning that record into an image and probing chosen pixels. The window is 200 x 100
 * at one pixel a point, so world coordinates translate directly into pixels once y is turned over.
 * Most shapes use flat colours or a four-colour texture, which makes flips, turns, clipping and
 * blending visible at single points. Further cases cover repeatability, broken commands, scene
 * capture, the size limit and the engine with no rasterizer set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/DrawNode.h"
#include "eng/Engine.h"
#include "eng/Image.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/Rasterizer.h"
#include "eng/RenderTexture.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"

namespace {

using eng::Color3B;
using eng::Color4B;
using eng::Color4F;
using eng::Image;
using eng::Rasterizer;
using eng::Vec2;

const Color4B kBackground(0, 0, 128, 255);
const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kYellow(255, 255, 0, 255);

::testing::AssertionResult near(const Color4B& got, const Color4B& want, int tolerance = 2) {
    // Channels are compared one by one with a small tolerance, since blending and rounding can
    // move a value by a step or two.
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a)) {
        return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                             << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                             << int(want.b) << "," << int(want.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

// With RASTER_PNG_DIR set, the pictures are also written there, to be looked at.
void saveForEyes(const Image& image, const std::string& name) {
    // An unset or empty variable means that nothing is written, so a normal run leaves no files
    // behind.
    const char* dir = std::getenv("RASTER_PNG_DIR");
    if (dir && *dir) image.saveToPNG(std::string(dir) + "/" + name + ".png");
}

// A 200 x 100 window at one pixel a point, with a rasterizer on.
class RasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        // Frame and design size are the same, which gives a scale of 1 and lets the tests use
        // points and pixels interchangeably.
        eng::Platform::setFrameSize(200, 100);
        view = eng::RenderView::create("raster");
        view->setDesignResolution(200, 100, eng::FitPolicy::None);
        director()->setRenderView(view.get());
        // Set before the first frame, because commands carry picture data only while a rasterizer
        // is in place.
        director()->getRenderer()->setRasterizer(std::make_unique<Rasterizer>());
        scene = eng::Scene::create();
        director()->runFirstScene(scene);
        // Gets the scene running before a test adds to it. Nodes added later need another runFrame
        // to reach the record.
        director()->runFrame(1 / 60.f);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so the reset is not left with a view that
        // something still holds.
        view.reset();
        eng::resetForTests();
    }

    static eng::Director* director() { return eng::Director::instance(); }
    static eng::Renderer* renderer() { return director()->getRenderer(); }
    static Rasterizer* rasterizer() { return renderer()->getRasterizer(); }

    // Draws the frame already recorded and does not run one, so call runFrame after changing the
    // scene. Calling this twice in a row draws the same record twice.
    Image frame() {
        Image image;
        EXPECT_TRUE(rasterizer()->drawScreen(renderer()->lastFrame(), image));
        return image;
    }
    // The pixel under a world point of the 200 x 100 window.
    static Color4B at(const Image& image, float x, float y) {
        // World y grows upwards and image rows grow downwards: in a picture 100 high, y = 80 is
        // row 20.
        return image.pixelAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(image.getHeight() - y)));
    }

    // Two by two texels: red, green over blue, yellow (top row first), sampled nearest.
    static eng::Texture2D* quadrants() {
        const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        Image image;
        EXPECT_TRUE(image.initWithRawData(px, sizeof px, 2, 2, 8));
        eng::Texture2D* t = eng::Texture2D::createWithImage(image, "quadrants");
        // Without nearest sampling, enlarging two texels to twenty pixels would blend the four
        // colours into each other and the probes would miss them.
        t->setAliasTexParameters();
        return t;
    }

    // The texture is 2 x 2, so a scale of 10 gives a 20 x 20 picture with quadrants of 10 x 10
    // around the centre (x, y).
    eng::Sprite* quadrantSprite(eng::Texture2D* t, float x, float y, float scale) {
        eng::Sprite* s = eng::Sprite::createWithTexture(t);
        s->setScale(scale);
        s->setPosition(Vec2(x, y));
        return s;
    }

    // The rectangle supplies only the shape of the clip. Normally children show inside it;
    // inverted, they show outside it.
    eng::ClippingNode* rectClip(float x0, float y0, float x1, float y1, bool inverted) {
        eng::DrawNode* stencil = eng::DrawNode::create();
        stencil->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(1, 1, 1, 1));
        eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
        clip->setInverted(inverted);
        return clip;
    }

    eng::RefPtr<eng::RenderView> view;
    // Not owned here: the Director keeps the running scene alive.
    eng::Scene* scene = nullptr;
};

// Quadrant checks of a 20 x 20 picture of the quadrant texture centred on (cx, cy);
// tl, tr, bl, br are the colours expected in the world's corners.
void expectQuadrants(const Image& image, float cx, float cy, const Color4B& tl, const Color4B& tr,
                     const Color4B& bl, const Color4B& br, const char* what) {
    auto at = [&](float x, float y) {
        return image.pixelAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(image.getHeight() - y)));
    };
    // An offset of 5 from the centre hits the middle of each 10 x 10 quadrant, well away from the
    // edges.
    EXPECT_TRUE(near(at(cx - 5, cy + 5), tl)) << what << " top left";
    EXPECT_TRUE(near(at(cx + 5, cy + 5), tr)) << what << " top right";
    EXPECT_TRUE(near(at(cx - 5, cy - 5), bl)) << what << " bottom left";
    EXPECT_TRUE(near(at(cx + 5, cy - 5), br)) << what << " bottom right";
}

TEST_F(RasterizerTest, DrawsTheSceneAtChosenPoints) {
    eng::LayerColor* background = eng::LayerColor::create(kBackground, 200, 100);
    scene->addChild(background, -10);
    eng::Texture2D* tex = quadrants();

    // A plain sprite, and one flipped and turned a quarter clockwise.
    scene->addChild(quadrantSprite(tex, 20, 80, 10));
    eng::Sprite* turned = quadrantSprite(tex, 50, 80, 10);
    // The texture reads red, green over blue, yellow. Flipped in x it is green, red over yellow,
    // blue. A quarter turn clockwise then puts yellow top left, green top right, blue bottom left
    // and red bottom right, as expected below.
    turned->setFlippedX(true);
    turned->setRotation(90);
    scene->addChild(turned);

    // Half-transparent red over the background.
    eng::Sprite* glass = eng::Sprite::create();
    // A sprite without a texture but with a rectangle draws as a solid block in its own colour.
    glass->setTextureRect(eng::Rect(0, 0, 20, 20));
    glass->setColor(Color3B(255, 0, 0));
    // Over (0, 0, 128) this gives red 255 * 128 / 255 = 128 and blue 128 * 127 / 255, about 64.
    glass->setOpacity(128);
    glass->setPosition(Vec2(80, 80));
    scene->addChild(glass);

    // A label of one wide letter.
    eng::Label* label = eng::Label::createWithSystemFont("W", "Arial", 20);
    label->setPosition(Vec2(110, 80));
    scene->addChild(label);

    // A green window through a rectangular stencil, and red around an inverted one.
    eng::ClippingNode* clip = rectClip(130, 60, 150, 80, false);
    // The layer covers the whole window, so any green outside x 130 to 150 and y 60 to 80 would
    // mean the clip failed.
    clip->addChild(eng::LayerColor::create(kGreen, 200, 100));
    scene->addChild(clip);
    eng::ClippingNode* hole = rectClip(170, 60, 190, 80, true);
    // The red square spans x 160 to 200 and y 50 to 90, which leaves a red border 10 wide around
    // the 20 x 20 hole.
    eng::LayerColor* red = eng::LayerColor::create(kRed, 40, 40);
    red->setPosition(Vec2(160, 50));
    hole->addChild(red);
    scene->addChild(hole);

    // A render texture filled once, then shown twice through sprites of its texture.
    eng::RefPtr<eng::RenderTexture> rt(eng::RenderTexture::create(20, 20));
    ASSERT_TRUE(rt);
    eng::RefPtr<eng::Sprite> content(quadrantSprite(tex, 100, 50, 10)); // the window's middle: the texture's place
    // What is visited between this call and end() goes into the texture and not onto the screen.
    // The content sprite is never added to the scene, so its RefPtr is what keeps it alive.
    rt->beginWithClear(0, 0, 0, 0);
    content->visit(*renderer(), eng::Mat4::identity(), 0);
    rt->end();
    for (float x : {20.0f, 60.0f}) {
        eng::Sprite* shown = eng::Sprite::createWithTexture(rt->getTexture());
        // The render texture shows upside down when used by a sprite, so it is flipped to come out
        // upright. The image from newImage() further down needs no such flip.
        shown->setFlippedY(true);
        shown->setPosition(Vec2(x, 25));
        scene->addChild(shown);
    }

    director()->runFrame(1 / 60.f);
    const Image image = frame();
    saveForEyes(image, "scene");
    ASSERT_EQ(image.getWidth(), 200);
    ASSERT_EQ(image.getHeight(), 100);

    // Background outside everything, colours inside.
    EXPECT_TRUE(near(at(image, 100, 95), kBackground));
    EXPECT_TRUE(near(at(image, 3, 3), kBackground));
    expectQuadrants(image, 20, 80, kRed, kGreen, kBlue, kYellow, "plain sprite");
    expectQuadrants(image, 50, 80, kYellow, kGreen, kBlue, kRed, "flipped and turned sprite");

    // Opacity: red at 128 over the background.
    EXPECT_TRUE(near(at(image, 80, 80), Color4B(128, 0, 64, 255)));

    // The letter draws ink inside its box only.
    const eng::Rect box = label->getBoundingBox();
    int lit = 0;
    for (int y = 0; y < 100; ++y) {
        // These columns reach 15 pixels either side of the label's centre at x = 110, and stay
        // clear of the glass sprite on the left and the clip on the right.
        for (int x = 95; x < 125; ++x) {
            const Color4B p = image.pixelAt(x, y);
            // The background has no red, so a strong red channel marks a pixel of the letter.
            const bool ink = p.r > 128;
            // The pixel's centre in world space: row 20 is y = 100 - 20 - 0.5 = 79.5.
            const eng::Vec2 world(x + 0.5f, 100 - y - 0.5f);
            if (ink) {
                EXPECT_TRUE(box.containsPoint(world)) << "ink outside the label's box at " << x << "," << y;
                ++lit;
            }
        }
    }
    // Without a minimum, a label that drew nothing at all would pass the loop above.
    EXPECT_GT(lit, 20);

    // Clip edges, two pixels either side.
    EXPECT_TRUE(near(at(image, 140, 70), kGreen));
    EXPECT_TRUE(near(at(image, 132, 70), kGreen));
    EXPECT_TRUE(near(at(image, 128, 70), kBackground));
    EXPECT_TRUE(near(at(image, 140, 82), kBackground));
    EXPECT_TRUE(near(at(image, 140, 78), kGreen));
    // The inverted clip: a hole in the red square.
    EXPECT_TRUE(near(at(image, 180, 70), kBackground));
    EXPECT_TRUE(near(at(image, 172, 70), kBackground));
    EXPECT_TRUE(near(at(image, 168, 70), kRed));
    EXPECT_TRUE(near(at(image, 165, 55), kRed));
    // Above the red square, which ends at y = 90: an inverted clip does not fill its surroundings
    // by itself, it only lets its children show there.
    EXPECT_TRUE(near(at(image, 180, 95), kBackground));

    // The render texture, twice, the right way up.
    expectQuadrants(image, 20, 25, kRed, kGreen, kBlue, kYellow, "render texture, first");
    expectQuadrants(image, 60, 25, kRed, kGreen, kBlue, kYellow, "render texture, second");

    // Its pixels, top row first.
    std::unique_ptr<Image> pixels = rt->newImage();
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(near(pixels->pixelAt(3, 3), kRed));
    EXPECT_TRUE(near(pixels->pixelAt(16, 3), kGreen));
    EXPECT_TRUE(near(pixels->pixelAt(3, 16), kBlue));
    EXPECT_TRUE(near(pixels->pixelAt(16, 16), kYellow));

    // The whole scene is drawable, so no command may have been counted as broken.
    EXPECT_EQ(rasterizer()->faultsForTests().total(), 0);
}

TEST_F(RasterizerTest, TheSameFrameGivesTheSameBytes) {
    scene->addChild(eng::LayerColor::create(kBackground, 200, 100), -1);
    eng::Label* label = eng::Label::createWithSystemFont("Same bytes", "Arial", 16);
    label->setPosition(Vec2(100, 50));
    label->setRotation(12);
    scene->addChild(label);
    // The odd scale and the angles put edges between pixels, where a result that depended on
    // leftover state would be likely to differ.
    eng::Sprite* s = quadrantSprite(quadrants(), 40, 40, 7.3f);
    s->setRotation(33);
    s->setOpacity(200);
    scene->addChild(s);
    eng::ClippingNode* clip = rectClip(120, 10, 190, 60, true);
    clip->addChild(eng::LayerColor::create(kGreen, 200, 100));
    scene->addChild(clip);
    director()->runFrame(1 / 60.f);
    const Image a = frame();
    saveForEyes(a, "same_bytes");
    // No frame is run between the two pictures, so they come from the same record and must match
    // byte for byte, with no tolerance.
    const Image b = frame();
    // Two empty images would also be equal, so emptiness is ruled out first.
    ASSERT_FALSE(a.getData().empty());
    EXPECT_EQ(a.getData(), b.getData());
    EXPECT_EQ(a.encodePNG(), b.encodePNG());
}

TEST_F(RasterizerTest, BlendFunctionsOfTheRecord) {
    scene->addChild(eng::LayerColor::create(Color4B(128, 128, 128, 255), 200, 100), -1);
    // Expected values follow from a grey of 128. Additive gives 128 + 100 = 228 and 128 + 200
    // capped at 255. Multiply gives 255 * 128 / 255 = 128 and 128 * 128 / 255, about 64. Replace
    // ignores the grey. The last row scales the grey by one minus the sprite's colour, so full red
    // removes the red channel and leaves the other two at 128.
    struct Case {
        eng::BlendFunc blend;
        Color3B colour;
        Color4B expected;
        const char* name;
    };
    const Case cases[] = {
        {eng::BlendFunc::Additive, Color3B(100, 0, 200), Color4B(228, 128, 255, 255), "additive"},
        {{eng::BlendFactor::DstColor, eng::BlendFactor::Zero}, Color3B(255, 0, 128), Color4B(128, 0, 64, 255),
         "multiply"},
        {eng::BlendFunc::Disable, Color3B(10, 20, 30), Color4B(10, 20, 30, 255), "replace"},
        {{eng::BlendFactor::Zero, eng::BlendFactor::OneMinusSrcColor}, Color3B(255, 0, 0), Color4B(0, 128, 128, 255),
         "subtract the colour"},
    };
    float x = 20;
    for (const Case& c : cases) {
        eng::Sprite* s = eng::Sprite::create();
        s->setTextureRect(eng::Rect(0, 0, 20, 20));
        s->setColor(c.colour);
        s->setBlendFunc(c.blend);
        s->setPosition(Vec2(x, 50));
        scene->addChild(s);
        x += 40;
    }
    director()->runFrame(1 / 60.f);
    const Image image = frame();
    x = 20;
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(image, x, 50), c.expected)) << c.name;
        // The sprites are 20 wide and 40 apart, so x + 15 lies 5 past this one's edge and 5 short
        // of the next one.
        EXPECT_TRUE(near(at(image, x + 15, 50), Color4B(128, 128, 128, 255))) << c.name << ": outside the shape";
        x += 40;
    }
}

TEST_F(RasterizerTest, DrawNodeShapesAndUndrawableOutlines) {
    eng::DrawNode* shapes = eng::DrawNode::create();
    shapes->drawDot(Vec2(30, 50), 10, Color4F(1, 1, 0, 1));
    // A width of 4 around x = 60 covers 58 to 62, so the probe at 65 must be black. For the dot of
    // radius 10, the probe 15 above its centre must be black as well.
    shapes->setLineWidth(4);
    shapes->drawLine(Vec2(60, 20), Vec2(60, 80), Color4F(0, 1, 1, 1));
    scene->addChild(shapes);
    director()->runFrame(1 / 60.f);
    const Image image = frame();
    EXPECT_TRUE(near(at(image, 30, 50), kYellow));
    EXPECT_TRUE(near(at(image, 30, 65), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(at(image, 60, 50), Color4B(0, 255, 255, 255)));
    EXPECT_TRUE(near(at(image, 65, 50), Color4B(0, 0, 0, 255)));
}

TEST_F(RasterizerTest, BrokenCommandsAreSkippedWithOneLineAPicture) {
    scene->addChild(eng::LayerColor::create(kBackground, 200, 100), -1);
    eng::Texture2D* tex = quadrants();
    // A rectangle far outside the 2 x 2 image.
    eng::Sprite* outside = eng::Sprite::createWithTexture(tex, eng::Rect(50, 50, 2, 2));
    outside->setPosition(Vec2(20, 20));
    scene->addChild(outside);
    // Scaled to nothing, and scaled past any picture.
    eng::Sprite* flat = quadrantSprite(tex, 60, 20, 0);
    scene->addChild(flat);
    eng::Sprite* huge = quadrantSprite(tex, 60, 20, 1e7f);
    scene->addChild(huge);
    // Non-finite corners.
    eng::Sprite* lost = quadrantSprite(tex, std::numeric_limits<float>::quiet_NaN(), 20, 1);
    scene->addChild(lost);
    // A stencil with no shape: its content is drawn unclipped.
    eng::ClippingNode* empty = eng::ClippingNode::create(eng::DrawNode::create());
    eng::LayerColor* green = eng::LayerColor::create(kGreen, 30, 30);
    green->setPosition(Vec2(150, 50));
    empty->addChild(green);
    scene->addChild(empty);
    // A sane sprite still draws.
    scene->addChild(quadrantSprite(tex, 110, 30, 10));

    director()->runFrame(1 / 60.f);
    // Opened after the frame has been recorded, so the single line it counts comes from drawing
    // the picture. Five faults share that one line.
    eng::test::LogCapture log;
    const Image image = frame();
    ASSERT_EQ(image.getWidth(), 200);
    EXPECT_EQ(log.count("rasterizer: frame"), 1u);
    const Rasterizer::Faults& f = rasterizer()->faultsForTests();
    EXPECT_EQ(f.textureRect, 1);
    EXPECT_EQ(f.scale, 2);
    EXPECT_EQ(f.nonFinite, 1);
    EXPECT_EQ(f.emptyClip, 1);
    EXPECT_TRUE(near(at(image, 20, 20), kBackground));
    // The middle of the green layer, which spans x 150 to 180 and y 50 to 80: the empty stencil
    // hides nothing.
    EXPECT_TRUE(near(at(image, 165, 65), kGreen));
    expectQuadrants(image, 110, 30, kRed, kGreen, kBlue, kYellow, "the sane sprite");
}

TEST_F(RasterizerTest, CaptureSceneHoldsTheScreensPixels) {
    scene->addChild(eng::LayerColor::create(kBackground, 200, 100), -1);
    scene->addChild(quadrantSprite(quadrants(), 50, 50, 20));
    director()->runFrame(1 / 60.f);
    // Taken before the capture, as the reference that the captured pixels are compared with.
    const Image screen = frame();

    eng::RefPtr<eng::RenderTexture> rt(eng::RenderTexture::create(200, 100));
    ASSERT_TRUE(eng::captureScene(rt.get()));
    std::unique_ptr<Image> shot = rt->newImage();
    ASSERT_TRUE(shot);
    // The sprite is 40 x 40 around (50, 50), so the first four points fall in its four quadrants
    // and the last one on the background.
    for (const Vec2& p : {Vec2(45, 55), Vec2(55, 55), Vec2(45, 45), Vec2(55, 45), Vec2(150, 50)}) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(100 - p.y);
        EXPECT_TRUE(near(shot->pixelAt(x, y), screen.pixelAt(x, y))) << p.x << "," << p.y;
    }
}

TEST_F(RasterizerTest, ScreenPicturesAreCappedAtTheLimit) {
    // The design size has the same 3 to 1 shape as the frame, so the layer of 900 x 300 fills the
    // window completely.
    view->setFrameSizeForTests(eng::Size(9000, 3000));
    view->setDesignResolution(900, 300, eng::FitPolicy::FixedWidth);
    scene->addChild(eng::LayerColor::create(kRed, 900, 300));
    director()->runFrame(1 / 60.f);
    const Image image = frame();
    EXPECT_EQ(image.getWidth(), Rasterizer::kMaxSide);
    // Both sides shrink by the same factor, so when the width is cut to the limit the height
    // becomes a third of it and the shape is kept.
    EXPECT_EQ(image.getHeight(), Rasterizer::kMaxSide / 3);
    EXPECT_TRUE(near(image.pixelAt(2000, 600), kRed));
}

// A plain TEST and not the fixture, whose SetUp would turn the rasterizer on; it therefore resets
// the engine itself at both ends.
TEST(RasterizerOff, TheRecordCarriesNoPictureAndRenderTexturesStayWhite) {
    eng::resetForTests();
    ASSERT_FALSE(eng::Director::instance()->getRenderer()->isRasterizing());
    eng::Scene* scene = eng::Scene::create();
    eng::Director::instance()->runFirstScene(scene);
    scene->addChild(eng::Sprite::create());
    eng::Director::instance()->runFrame(1 / 60.f);
    for (const eng::DrawCommand& c : eng::Director::instance()->getRenderer()->lastFrame().commands) {
        EXPECT_FALSE(c.picture.filled);
    }
    eng::RefPtr<eng::RenderTexture> rt(eng::RenderTexture::create(4, 4));
    // The capture still reports success with no rasterizer. The texture then reads back as opaque
    // white, so callers get an image and not a null.
    ASSERT_TRUE(eng::captureScene(rt.get()));
    EXPECT_TRUE(near(rt->newImage()->pixelAt(1, 1), Color4B(255, 255, 255, 255)));
    eng::resetForTests();
}

} // namespace
