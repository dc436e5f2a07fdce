/*
 * Runs whole director frames over a live scene and reads the renderer's frame record back to see
 * whether a draw command landed in a render texture's pass or on the screen. Tests hang nodes
 * under the fixture's scene, call frame() and query the record by node or by texture key. Passes
 * come about in three ways here: auto-draw during the scene visit, begin and end from a scheduled
 * update, and captureScene. A capture made between two frames shows up in the record of the next
 * one.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/RenderTexture.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::FrameRecord;
using eng::RenderTexture;
using eng::Sprite;

// A node that captures the scene from its own draw, as a careless effect might.
class CapturingNode : public eng::Node {
public:
    static CapturingNode* create(RenderTexture* target) {
        auto* n = new (std::nothrow) CapturingNode();
        n->_target = target;
        n->autorelease();
        return n;
    }
    // captureScene visits the scene again, so this method is entered a second time before the
    // first call returns. The push_back runs after the capture is done, which puts the inner
    // result ahead of the outer one in results.
    void draw(eng::Renderer&, const eng::Mat4&, uint32_t) override { results.push_back(eng::captureScene(_target)); }
    std::vector<bool> results;

private:
    // Holds no reference, so whoever creates the node must keep the target alive as long as the
    // node may draw.
    RenderTexture* _target = nullptr;
};

class RenderTextureTest : public testsupport::RunningSceneTest {
protected:
    // The reference follows the renderer's last frame, so the tests finish reading one record
    // before they call frame() again.
    const FrameRecord& frame() {
        eng::Director::instance()->runFrame(1 / 60.f);
        return eng::Director::instance()->getRenderer()->lastFrame();
    }

    Sprite* square(const std::string& name) {
        Sprite* s = Sprite::create();
        s->setTextureRect(eng::Rect(0, 0, 10, 10));
        s->setName(name);
        return s;
    }

    static std::size_t countIn(const std::vector<DrawCommand>& list, const eng::Node* node) {
        std::size_t n = 0;
        for (const DrawCommand& c : list) n += c.nodeId == node->getId();
        return n;
    }
};

TEST_F(RenderTextureTest, CreationChecksTheSizeAndNamesTheTexture) {
    struct Case {
        int w, h;
        // Each side is bounded by itself: 1 and 8192 pass, while 0, negative values and 8193 give
        // null even when the other side is fine.
        bool ok;
    } cases[] = {{64, 32, true}, {8192, 1, true}, {1, 8192, true}, {0, 10, false},
                 {10, 0, false}, {-4, 4, false}, {8193, 1, false}, {1, 8193, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        eng::test::LogCapture log;
        RenderTexture* rt = RenderTexture::create(c.w, c.h);
        EXPECT_EQ(rt != nullptr, c.ok);
        if (!rt) continue;
        ASSERT_NE(rt->getTexture(), nullptr);
        EXPECT_EQ(rt->getTexture()->getKey(), "rt:" + std::to_string(rt->getTexture()->getId()));
        EXPECT_EQ(rt->getTexture()->getPixelsWide(), c.w);
        EXPECT_EQ(rt->getTexture()->getPixelsHigh(), c.h);
        ASSERT_NE(rt->getSprite(), nullptr);
        EXPECT_EQ(rt->getSprite()->getTexture(), rt->getTexture());
        EXPECT_TRUE(rt->getSprite()->isFlippedY());
    }
}

TEST_F(RenderTextureTest, AutoDrawPutsTheChildrenIntoItsPassOnce) {
    RenderTexture* rt = RenderTexture::create(100, 50);
    ASSERT_NE(rt, nullptr);
    rt->setPosition(200, 100);
    Sprite* a = square("a");
    Sprite* b = square("b");
    Sprite* inner = square("inner");
    b->addChild(inner);
    // The lower z puts a ahead of b, which is why the pass must start with a's command.
    rt->addChild(a, -1);
    rt->addChild(b);
    scene->addChild(rt);
    Sprite* outside = square("outside");
    scene->addChild(outside);

    // Without auto-draw the children draw straight to the screen.
    const FrameRecord& plain = frame();
    EXPECT_TRUE(plain.passes.empty());
    EXPECT_EQ(plain.forNode(a).size(), 1u);
    EXPECT_EQ(plain.forNode(inner).size(), 1u);

    rt->setAutoDraw(true);
    // Two frames show that the pass is recorded afresh: commands piling up would give 6 in the
    // second frame rather than 3.
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const FrameRecord& record = frame();
        ASSERT_EQ(record.passes.size(), 1u);
        const eng::RenderPass* pass = record.passFor(rt->getTextureKey());
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->textureId, rt->getTexture()->getId());
        EXPECT_EQ(pass->depth, 1);
        ASSERT_EQ(pass->commands.size(), 3u);
        EXPECT_EQ(countIn(pass->commands, a), 1u);
        EXPECT_EQ(countIn(pass->commands, b), 1u);
        EXPECT_EQ(countIn(pass->commands, inner), 1u);
        EXPECT_EQ(pass->commands[0].nodeId, a->getId()) << "children keep their order inside the pass";

        // The screen shows the texture once and none of the children.
        EXPECT_TRUE(record.forNode(a).empty());
        EXPECT_TRUE(record.forNode(b).empty());
        EXPECT_TRUE(record.forNode(inner).empty());
        EXPECT_EQ(record.forNode(outside).size(), 1u);
        auto shown = record.forNode(rt);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->kind, DrawCommand::Kind::PassQuad);
        EXPECT_EQ(shown[0]->textureKey, rt->getTextureKey());
        // The quad is centred on the node's position: 200 - 100 / 2 = 150 and 100 - 50 / 2 = 75.
        EXPECT_EQ(shown[0]->worldBounds(), eng::Rect(150, 75, 100, 50));
    }

    // Hidden, it records neither the pass nor the quad.
    rt->setVisible(false);
    const FrameRecord& hidden = frame();
    EXPECT_TRUE(hidden.passes.empty());
    EXPECT_TRUE(hidden.forNode(rt).empty());
}

// The inner pass begins while the outer one is still open, which gives it depth 2. The leaf is
// recorded in the inner pass alone, and the outer pass gets a single command for the inner texture
// instead.
TEST_F(RenderTextureTest, NestedAutoDrawTexturesNestTheirPasses) {
    RenderTexture* outer = RenderTexture::create(64, 64);
    RenderTexture* inner = RenderTexture::create(32, 32);
    Sprite* leaf = square("leaf");
    inner->addChild(leaf);
    outer->addChild(inner);
    outer->setAutoDraw(true);
    inner->setAutoDraw(true);
    scene->addChild(outer);

    const FrameRecord& record = frame();
    const eng::RenderPass* outerPass = record.passFor(outer->getTextureKey());
    const eng::RenderPass* innerPass = record.passFor(inner->getTextureKey());
    ASSERT_NE(outerPass, nullptr);
    ASSERT_NE(innerPass, nullptr);
    EXPECT_EQ(innerPass->depth, 2);
    EXPECT_EQ(countIn(innerPass->commands, leaf), 1u);
    EXPECT_EQ(countIn(outerPass->commands, leaf), 0u);
    // The inner texture is shown inside the outer one, the outer on screen.
    EXPECT_EQ(countIn(outerPass->commands, inner), 1u);
    EXPECT_EQ(record.forNode(outer).size(), 1u);
    EXPECT_TRUE(record.forNode(inner).empty());
}

TEST_F(RenderTextureTest, BeginAndEndFromAnUpdateRecordIntoThatFrame) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    // The texture never joins the scene, so this reference is what keeps it alive through the
    // frame.
    eng::RefPtr<RenderTexture> keep(rt);
    eng::RefPtr<Sprite> offscreen(square("offscreen"));
    scene->schedule(
        [&](float) {
            rt->beginWithClear(0, 0, 0, 1);
            // The sprite has no parent, so only this explicit visit draws it; with a pass open,
            // its command goes there and not to the screen.
            offscreen->visit(*eng::Director::instance()->getRenderer(), eng::Mat4::identity(), 0);
            rt->end();
        },
        "paint");
    const FrameRecord& record = frame();
    const eng::RenderPass* pass = record.passFor(rt->getTextureKey());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(countIn(pass->commands, offscreen.get()), 1u);
    EXPECT_TRUE(record.forNode(offscreen.get()).empty());
    EXPECT_EQ(rt->getClearColor(), eng::Color4F(0, 0, 0, 1));
    EXPECT_FALSE(rt->isInPass());
    // The callback captures locals by reference, so it must be gone before they go out of scope.
    scene->unschedule("paint");

    eng::test::LogCapture log;
    rt->end();
    EXPECT_TRUE(log.contains("end without begin"));
    EXPECT_EQ(rt->getPassCountForTests(), 1);
}

TEST_F(RenderTextureTest, CaptureSceneVisitsTheRunningSceneIntoThePass) {
    Sprite* a = square("a");
    Sprite* b = square("b");
    scene->addChild(a);
    scene->addChild(b);
    eng::RefPtr<RenderTexture> shot(RenderTexture::create(480, 320));

    const FrameRecord& before = frame();
    ASSERT_EQ(before.commands.size(), 2u);
    ASSERT_TRUE(eng::captureScene(shot.get()));
    const FrameRecord& record = frame();
    const eng::RenderPass* pass = record.passFor(shot->getTextureKey());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(countIn(pass->commands, a), 1u);
    EXPECT_EQ(countIn(pass->commands, b), 1u);
    // The screen still draws the scene normally in that frame.
    EXPECT_EQ(record.forNode(a).size(), 1u);
    // Equal corners mean the capture uses the same transforms as the screen. Index 0 is a in the
    // pass because a was added first at the same z.
    EXPECT_EQ(pass->commands[0].corners, record.forNode(a)[0]->corners);

    // The capture's sprite draws the texture wherever it is put.
    Sprite* blurred = Sprite::createWithTexture(shot->getTexture());
    scene->addChild(blurred);
    auto shown = frame().forNode(blurred);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->textureKey, shot->getTextureKey());
}

TEST_F(RenderTextureTest, CaptureRefusesWithoutSceneTargetOrInsideACapture) {
    eng::RefPtr<RenderTexture> shot(RenderTexture::create(32, 32));
    eng::test::LogCapture log;
    EXPECT_FALSE(eng::captureScene(nullptr));

    CapturingNode* nested = CapturingNode::create(shot.get());
    scene->addChild(nested);
    // The frame's draw captures; the capture draws the node again, whose own capture is refused.
    frame();
    // The outer capture starts first but finishes last: the nested call returns false and is
    // stored, then the outer one returns true.
    EXPECT_EQ(nested->results, (std::vector<bool>{false, true}));
    nested->results.clear();
    // Here the test itself makes the outer capture, so the node's draw is already the nested one
    // and adds a single false.
    ASSERT_TRUE(eng::captureScene(shot.get()));
    EXPECT_EQ(nested->results, (std::vector<bool>{false}));
    EXPECT_TRUE(log.contains("inside another capture"));

    // The target outlives the reset through its RefPtr, so the refusal below comes from the lack
    // of a scene. The nested pointer is not used after this.
    eng::resetForTests();
    EXPECT_FALSE(eng::captureScene(shot.get()));
    EXPECT_TRUE(log.contains("no running scene"));
}

TEST_F(RenderTextureTest, NewImageIsWhiteAndSavesAsPng) {
    eng::RefPtr<RenderTexture> rt(RenderTexture::create(3, 2));
    std::unique_ptr<eng::Image> image = rt->newImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    // Nothing has been drawn, and the image is 3 * 2 pixels of 4 bytes, 24 bytes in all, each
    // 0xFF: opaque white.
    EXPECT_EQ(image->getData(), eng::Data(3 * 2 * 4, 0xFF));

    ASSERT_TRUE(rt->saveToFile("shots/rt.png"));
    eng::Image back;
    ASSERT_TRUE(back.initWithImageFile(eng::FileUtils::instance()->getWritablePath() + "shots/rt.png"));
    EXPECT_EQ(back.getData(), image->getData());
}

TEST_F(RenderTextureTest, RemovedRenderTexturesFreeEverything) {
    eng::Director::instance()->getTextureCache()->getWhiteTexture(); // the cache keeps this one
    // Counted after the white texture exists; otherwise its creation later in the test would look
    // like a leak.
    const long before = eng::Ref::liveCountForTests();
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->addChild(square("child"));
    rt->setAutoDraw(true);
    scene->addChild(rt);
    frame();
    rt->removeFromParent();
    // Another full frame runs before the count, so objects whose release waits for a frame to
    // finish are gone too.
    frame();
    EXPECT_EQ(eng::Ref::liveCountForTests(), before);
}

} // namespace
