/*
 * Checks the buffer of particle quads: how writes, totals and resizing stay within the capacity,
 * and how drawing turns the live quads into one command with a count, texture, blend and bounds. A
 * small emitter node stands between the buffer and the renderer, drawing while it is running and
 * passing itself along so that the command can be found by node. The total, not the capacity,
 * decides what is drawn, so lowering it hides quads at the end of the buffer.
 */
#include <gtest/gtest.h>

#include <new>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Particles.h"
#include "eng/Program.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::Quad;
using eng::QuadBuffer;
using eng::Vec2;

// Only positions are filled in, with (x, y) as the lower left corner; the tests read nothing else
// from the quads.
Quad square(float x, float y, float size) {
    Quad q;
    q.bl.position = eng::Vec3(x, y, 0);
    q.br.position = eng::Vec3(x + size, y, 0);
    q.tl.position = eng::Vec3(x, y + size, 0);
    q.tr.position = eng::Vec3(x + size, y + size, 0);
    return q;
}

// The game's emitter in miniature: a node drawing its buffer.
class Emitter : public eng::Node, public eng::PlayableProtocol {
public:
    static Emitter* create(QuadBuffer* buffer) {
        auto* e = new (std::nothrow) Emitter();
        e->buffer = buffer;
        e->autorelease();
        return e;
    }
    void start() override { running = true; }
    void stop() override { running = false; }
    void draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t) override {
        // The total is read at draw time, so a change made after start() takes effect in the next
        // frame. Passing this ties the command to the node's name and id.
        if (running) buffer->drawQuads(renderer, transform, buffer->getTotalQuads(), eng::BlendFunc::Additive, this);
    }
    // Holds a reference, so the buffer lives as long as the emitter that draws it.
    eng::RefPtr<QuadBuffer> buffer;
    bool running = false;
};

class QuadBufferTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/spark.png", testsupport::solidPngBytes(4, 4));
        spark = eng::Director::instance()->getTextureCache()->addImage("spark.png");
        ASSERT_NE(spark, nullptr);
    }
    // The reference leads to the renderer's last frame, so results should be read before another
    // frame is run.
    const eng::FrameRecord& frame() {
        eng::Director::instance()->runFrame(1 / 60.f);
        return eng::Director::instance()->getRenderer()->lastFrame();
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
    eng::Texture2D* spark = nullptr;
};

TEST_F(QuadBufferTest, QuadsStayWithinTheCapacity) {
    eng::test::LogCapture log;
    EXPECT_EQ(QuadBuffer::create(spark, -1), nullptr);
    EXPECT_EQ(QuadBuffer::create(spark, QuadBuffer::kMaxCapacity + 1), nullptr);
    QuadBuffer* b = QuadBuffer::create(spark, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getCapacity(), 3);
    EXPECT_EQ(b->getTotalQuads(), 0);

    // Writing index 2 into an empty buffer gives a total of 3, so indexes 0 and 1 count as live
    // although nothing was written to them.
    b->updateQuad(square(5, 5, 1), 2);
    EXPECT_EQ(b->getTotalQuads(), 3) << "the total covers the highest quad written";
    // With a capacity of 3 the valid indexes are 0 to 2. Both 3 and -1 are refused with a log line
    // and change neither the total nor the stored quads.
    b->updateQuad(square(0, 0, 1), 3);
    b->updateQuad(square(0, 0, 1), -1);
    EXPECT_EQ(log.count("outside the capacity"), 2u);
    EXPECT_EQ(b->getTotalQuads(), 3);
    // The right edge of square(5, 5, 1) is 5 + 1 = 6, so the earlier write is still in place after
    // the refused ones.
    EXPECT_EQ(b->getQuads()[2].tr.position.x, 6.0f);

    // Totals are clamped and not refused: 10 becomes 3 and -2 becomes 0.
    b->setTotalQuads(10);
    EXPECT_EQ(b->getTotalQuads(), 3);
    b->setTotalQuads(-2);
    EXPECT_EQ(b->getTotalQuads(), 0);
    b->setTotalQuads(3);

    // Shrinking keeps what fits; growing keeps everything.
    ASSERT_TRUE(b->resizeCapacity(2));
    EXPECT_EQ(b->getTotalQuads(), 2);
    ASSERT_TRUE(b->resizeCapacity(50));
    EXPECT_EQ(b->getCapacity(), 50);
    EXPECT_EQ(b->getTotalQuads(), 2);
    // A negative capacity fails and leaves the buffer at its current 50.
    EXPECT_FALSE(b->resizeCapacity(-1));
    EXPECT_EQ(b->getCapacity(), 50);
    b->removeAllQuads();
    EXPECT_EQ(b->getTotalQuads(), 0);
}

TEST_F(QuadBufferTest, DrawRecordsOneParticlesCommandWithCountTextureAndBounds) {
    QuadBuffer* b = QuadBuffer::create(spark, 8);
    b->updateQuad(square(0, 0, 2), 0);
    b->updateQuad(square(10, 4, 2), 1);
    // Placed far away on purpose: if this quad were counted, the bounds would reach 102 and not
    // stop at 12 x 6.
    b->updateQuad(square(100, 100, 2), 2);
    eng::ProgramState* state =
        eng::ProgramState::create(eng::Program::builtin(eng::Program::Builtin::PositionTextureColor));
    b->setProgramState(state);

    Emitter* e = Emitter::create(b);
    e->setName("sparks");
    e->setPosition(50, 60);
    scene->addChild(e);
    EXPECT_TRUE(frame().forNode(e).empty()) << "nothing before start";

    e->start();
    b->setTotalQuads(2); // the third quad is a dead particle
    auto found = frame().forNode(e);
    ASSERT_EQ(found.size(), 1u);
    const DrawCommand* c = found[0];
    EXPECT_EQ(c->kind, DrawCommand::Kind::Particles);
    EXPECT_EQ(c->nodeName, "sparks");
    EXPECT_EQ(c->detail("count"), "2");
    EXPECT_EQ(c->textureId, spark->getId());
    EXPECT_EQ(c->textureKey, "/assets/spark.png");
    EXPECT_EQ(c->blend, eng::BlendFunc::Additive);
    EXPECT_EQ(c->programStateId, state->getId());
    // The two live quads span (0, 0) to (12, 6), and the node's position moves that to (50, 60).
    EXPECT_EQ(c->worldBounds(), eng::Rect(50, 60, 12, 6));

    // Counts are clamped to the total; zero draws nothing.
    eng::Renderer& r = *eng::Director::instance()->getRenderer();
    // Called between frames and without a node, so the command shows up in the next frame's record
    // with node id 0.
    b->drawQuads(r, eng::Mat4::identity(), 99, eng::BlendFunc::AlphaPremultiplied);
    b->drawQuads(r, eng::Mat4::identity(), 0, eng::BlendFunc::AlphaPremultiplied);
    // Silences the emitter, so the one command found below must come from the direct calls.
    e->stop();
    const eng::FrameRecord& record = frame();
    ASSERT_EQ(record.count(DrawCommand::Kind::Particles), 1u);
    EXPECT_EQ(record.commands[0].detail("count"), "2");
    EXPECT_EQ(record.commands[0].nodeId, 0u);
    EXPECT_EQ(record.commands[0].worldBounds(), eng::Rect(0, 0, 12, 6));
}

TEST_F(QuadBufferTest, BatchNodeIsAPlainContainerWithATexture) {
    eng::test::LogCapture log;
    eng::ParticleBatchNode* none = eng::ParticleBatchNode::create("missing.png");
    // A missing image still gives a usable node, with a null texture.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getTexture(), nullptr);
    eng::ParticleBatchNode* batch = eng::ParticleBatchNode::create("spark.png", 100);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), spark);
    EXPECT_EQ(batch->getCapacity(), 100);
    eng::TextureProtocol* asTexture = batch;
    asTexture->setBlendFunc(eng::BlendFunc::Additive);
    EXPECT_EQ(batch->getBlendFunc(), eng::BlendFunc::Additive);

    Emitter* e = Emitter::create(QuadBuffer::create(spark, 1));
    e->buffer->updateQuad(square(0, 0, 1), 0);
    e->start();
    batch->addChild(e);
    scene->addChild(batch);
    // The batch records nothing for itself; its child is visited as usual and draws under its own
    // id.
    const eng::FrameRecord& record = frame();
    EXPECT_TRUE(record.forNode(batch).empty());
    EXPECT_EQ(record.forNode(e).size(), 1u);
}

} // namespace
