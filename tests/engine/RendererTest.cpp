/*
 * Builds small node trees, runs frames and compares the draw commands the renderer recorded with
 * the order, camera, clips and pass expected. Three helper nodes supply the input: one records a
 * quad when drawn, and two wrap the base visit in a clip or a pass, so the commands of their
 * subtrees carry that context. The fixture has a scene running before a test starts. Results are
 * then read from the last frame's record, mostly by node name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "eng/Camera.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"

namespace {

using eng::Director;
using eng::DrawCommand;
using eng::Node;

// Records one Quad per draw, the way the real drawables will.
class QuadNode : public Node {
public:
    static QuadNode* create(const std::string& name, float globalZ = 0) {
        auto* n = new (std::nothrow) QuadNode();
        n->setName(name);
        n->setGlobalZOrder(globalZ);
        n->setContentSize({10, 10});
        n->autorelease();
        return n;
    }
    void draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t) override {
        // The visiting camera is set while a camera visits the scene and is null after the frame,
        // so it has to be noted here.
        seenCamera = eng::Camera::getVisitingCamera();
        renderer.addCommand(DrawCommand::fromNode(DrawCommand::Kind::Quad, *this, transform));
    }
    eng::Camera* seenCamera = nullptr;
};

// Pushes a clip around its children, as a clipping node does.
class ClipNode : public Node {
public:
    static ClipNode* create() {
        auto* n = new (std::nothrow) ClipNode();
        n->autorelease();
        return n;
    }
    // The clip must be pushed before the base visit and popped after it: that bracket is what
    // gives the subtree this clip and keeps it off siblings drawn later.
    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t flags) override {
        eng::ClipShape clip;
        clip.polygons.push_back({{0, 0}, {5, 0}, {5, 5}});
        clip.nodeId = getId();
        renderer.pushClip(clip);
        Node::visit(renderer, parentTransform, flags);
        renderer.popClip();
    }
};

// Draws its children into a pass of its own.
class PassNode : public Node {
public:
    static PassNode* create(const std::string& key) {
        auto* n = new (std::nothrow) PassNode();
        n->_key = key;
        n->autorelease();
        return n;
    }
    // endPass runs even when beginPass was refused, so the renderer has to keep the pair balanced
    // by itself.
    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t flags) override {
        renderer.beginPass(getId(), _key);
        Node::visit(renderer, parentTransform, flags);
        renderer.endPass();
    }

private:
    std::string _key;
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        scene = eng::Scene::create();
        Director::instance()->runFirstScene(scene);
        frame();
    }
    void TearDown() override { eng::resetForTests(); }

    void frame() { Director::instance()->runFrame(1 / 60.f); }
    const eng::FrameRecord& record() const { return Director::instance()->getRenderer()->lastFrame(); }
    // Keeps list order, so one comparison checks both which nodes drew and in what sequence.
    static std::vector<std::string> names(const std::vector<DrawCommand>& list) {
        std::vector<std::string> out;
        for (const DrawCommand& c : list) out.push_back(c.nodeName);
        return out;
    }

    eng::Scene* scene = nullptr;
};

TEST_F(RendererTest, VisitDrawsNegativeChildrenThenSelfThenTheRest) {
    QuadNode* parent = QuadNode::create("parent");
    scene->addChild(parent);
    parent->addChild(QuadNode::create("plus"), 1);
    parent->addChild(QuadNode::create("minus2"), -2);
    parent->addChild(QuadNode::create("zero"), 0);
    parent->addChild(QuadNode::create("minus1"), -1);
    QuadNode* hidden = QuadNode::create("hidden");
    hidden->addChild(QuadNode::create("under-hidden"));
    hidden->setVisible(false);
    parent->addChild(hidden, 2);
    frame();
    EXPECT_EQ(names(record().commands), (std::vector<std::string>{"minus2", "minus1", "parent", "zero", "plus"}));
    // With global z equal for all, sorting moves nothing and position equals visit index.
    for (std::size_t i = 0; i < record().commands.size(); ++i) EXPECT_EQ(record().commands[i].visitIndex, i);
}

TEST_F(RendererTest, OnlyNodesWhoseMaskMeetsTheVisitingCameraDraw) {
    QuadNode* masked = QuadNode::create("masked");
    QuadNode* inner = QuadNode::create("inner");
    masked->addChild(inner);
    scene->addChild(masked);
    // The false leaves the child's mask alone, so inner still meets the default camera and draws
    // although its parent does not.
    masked->setCameraMask(static_cast<unsigned short>(eng::CameraFlag::User1), false);
    frame();
    EXPECT_EQ(names(record().commands), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(inner->seenCamera, scene->getDefaultCamera());
    EXPECT_EQ(eng::Camera::getDefaultCamera(), scene->getDefaultCamera());
    EXPECT_EQ(eng::Camera::getVisitingCamera(), nullptr);

    // Adding the value 1 brings the parent back to the default camera. The child's mask is set
    // last, so it ends up as User2 whatever this call does to children.
    masked->setCameraMask(static_cast<unsigned short>(eng::CameraFlag::User1) | 1);
    inner->setCameraMask(static_cast<unsigned short>(eng::CameraFlag::User2), true);
    frame();
    EXPECT_EQ(names(record().commands), (std::vector<std::string>{"masked"}));
}

// Commands are ordered by global z and equal values keep their visit order: a0, c0 and f0 stay in
// sequence between d-1 and the two at +1. The index is not renumbered, so d-1, fourth to be
// visited, comes first with index 3.
TEST_F(RendererTest, GlobalZSortsStablyAfterTheVisit) {
    const char* order[] = {"a0", "b+1", "c0", "d-1", "e+1", "f0"};
    float zs[] = {0, 1, 0, -1, 1, 0};
    for (int i = 0; i < 6; ++i) scene->addChild(QuadNode::create(order[i], zs[i]));
    frame();
    EXPECT_EQ(names(record().commands), (std::vector<std::string>{"d-1", "a0", "c0", "f0", "b+1", "e+1"}));
    // The visit index still tells the visit order.
    EXPECT_EQ(record().commands.front().visitIndex, 3u);
}

TEST_F(RendererTest, CommandsCarryTheClipStackTheyWereDrawnIn) {
    ClipNode* outer = ClipNode::create();
    ClipNode* inner = ClipNode::create();
    scene->addChild(QuadNode::create("free"));
    scene->addChild(outer);
    outer->addChild(QuadNode::create("in-outer"));
    outer->addChild(inner);
    inner->addChild(QuadNode::create("in-both"));
    // Z 5 has this node visited after inner, so it shows that inner's clip was popped while
    // outer's is still in force.
    outer->addChild(QuadNode::create("after-inner"), 5);
    frame();
    const eng::FrameRecord& r = record();
    ASSERT_EQ(r.clips.size(), 2u);
    EXPECT_EQ(r.clips[0].nodeId, outer->getId());
    EXPECT_EQ(r.clips[1].nodeId, inner->getId());
    EXPECT_EQ(r.clips[1].id, 1);
    auto clipsOf = [&](const std::string& name) {
        auto found = r.find([&](const DrawCommand& c) { return c.nodeName == name; });
        // An empty list is a valid answer for an unclipped node, so a missing or repeated name
        // returns -99 to make the comparison fail.
        return found.size() == 1 ? found[0]->clips : std::vector<int>{-99};
    };
    EXPECT_EQ(clipsOf("free"), (std::vector<int>{}));
    EXPECT_EQ(clipsOf("in-outer"), (std::vector<int>{0}));
    EXPECT_EQ(clipsOf("in-both"), (std::vector<int>{0, 1}));
    EXPECT_EQ(clipsOf("after-inner"), (std::vector<int>{0}));
    EXPECT_EQ(Director::instance()->getRenderer()->clipDepth(), 0u);
}

TEST_F(RendererTest, PassesKeepTheirOwnListsAndNestUpToEight) {
    scene->addChild(QuadNode::create("screen"));
    Node* parent = scene;
    for (int depth = 1; depth <= 9; ++depth) {
        PassNode* pass = PassNode::create("rt:" + std::to_string(depth));
        parent->addChild(pass);
        pass->addChild(QuadNode::create("at-" + std::to_string(depth)));
        parent = pass;
    }
    eng::test::LogCapture log;
    frame();
    const eng::FrameRecord& r = record();
    EXPECT_EQ(names(r.commands), (std::vector<std::string>{"screen"}));
    ASSERT_EQ(r.passes.size(), 8u);
    for (int depth = 1; depth <= 8; ++depth) {
        const eng::RenderPass* p = r.passFor("rt:" + std::to_string(depth));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->depth, depth);
        EXPECT_EQ(names(p->commands), (std::vector<std::string>{"at-" + std::to_string(depth)}));
    }
    // The ninth is refused and what it would hold is dropped, not spilled into the eighth.
    EXPECT_EQ(r.passFor("rt:9"), nullptr);
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(Director::instance()->getRenderer()->passDepth(), 0);
}

TEST_F(RendererTest, APassDrawnFromAnUpdateLandsInThatFramesRecord) {
    QuadNode* content = QuadNode::create("captured");
    // Outside the scene nothing else holds the node, so without this reference it could be freed
    // before the callback draws it. The release at the end of the test balances it.
    content->retain();
    scene->schedule(
        [&](float) {
            eng::Renderer* renderer = Director::instance()->getRenderer();
            renderer->beginPass(42, "rt:shot");
            content->visit(*renderer, eng::Mat4::identity(), 0);
            renderer->endPass();
        },
        0, 0, 0, "shot");
    frame();
    const eng::RenderPass* p = record().passFor("rt:shot");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(names(p->commands), (std::vector<std::string>{"captured"}));
    frame();
    // The callback ran once, and a pass belongs to a single frame's record, so the second frame
    // has none.
    EXPECT_EQ(record().passFor("rt:shot"), nullptr);
    content->release();
}

TEST_F(RendererTest, RecordQueriesAndDump) {
    QuadNode* a = QuadNode::create("alpha");
    a->setPosition(100, 200);
    a->setOpacity(128);
    a->setTag(5);
    scene->addChild(a);
    frame();
    const eng::FrameRecord& r = record();
    EXPECT_EQ(r.count(DrawCommand::Kind::Quad), 1u);
    EXPECT_EQ(r.count(DrawCommand::Kind::Text), 0u);
    auto mine = r.forNode(a);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->nodeTag, 5);
    EXPECT_EQ(mine[0]->opacity, 128);
    EXPECT_EQ(mine[0]->corners[0], eng::Vec2(100, 200));
    // The corner opposite corners[0]: the position plus the 10x10 size, 100 + 10 and 200 + 10.
    EXPECT_EQ(mine[0]->corners[2], eng::Vec2(110, 210));
    EXPECT_TRUE(r.texts().empty());
    std::string dump = r.dump();
    EXPECT_NE(dump.find("Quad"), std::string::npos);
    EXPECT_NE(dump.find("name=\"alpha\""), std::string::npos);
    EXPECT_NE(dump.find("opacity=128"), std::string::npos);
    // The record holds the number the frame had while running; the counter has moved on by one
    // since.
    EXPECT_EQ(r.frame + 1, Director::instance()->getFrameCount());
}

TEST_F(RendererTest, RecordingOffLeavesEmptyRecords) {
    scene->addChild(QuadNode::create("q"));
    eng::Renderer* renderer = Director::instance()->getRenderer();
    // Switching recording off takes effect in the frame that follows, and switching it on again
    // needs no other setup.
    renderer->setRecording(false);
    frame();
    EXPECT_TRUE(record().commands.empty());
    renderer->setRecording(true);
    frame();
    EXPECT_EQ(record().commands.size(), 1u);
}

TEST_F(RendererTest, VisibleAreaIsTheWindowWithoutAView) {
    eng::Renderer* renderer = Director::instance()->getRenderer();
    eng::Size win = Director::instance()->getWinSize();
    EXPECT_TRUE(renderer->isInVisibleArea({10, 10, 5, 5}));
    // This rect reaches 1 unit past the origin, from -10 to -10 + 11 = 1, so partial overlap
    // counts. The next one ends at -5 and lies wholly outside.
    EXPECT_TRUE(renderer->isInVisibleArea({-10, -10, 11, 11}));
    EXPECT_FALSE(renderer->isInVisibleArea({-10, -10, 5, 5}));
    EXPECT_FALSE(renderer->isInVisibleArea({win.width + 1, 0, 5, 5}));
}

TEST_F(RendererTest, UnbalancedPopsAndEndsAreLoggedAndHarmless) {
    eng::Renderer* renderer = Director::instance()->getRenderer();
    eng::test::LogCapture log;
    renderer->popClip();
    renderer->endPass();
    // Each stray call logs one entry. The frame afterwards checks that the renderer can still run.
    EXPECT_EQ(log.count("without"), 2u);
    frame();
}

} // namespace
