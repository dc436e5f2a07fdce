/*
 * These tests build small scenes, run one or more frames and inspect the record the renderer
 * leaves: draw commands, world bounds and the clip shapes in force. They cover colour layers, draw
 * nodes, clipping nodes, grids and motion streaks. Commands refer to clips by index into the
 * frame's clip list, so nesting shows up as a list of indices. Time advances only through frame(),
 * a sixtieth of a second per call, which makes action and fade timings countable in frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/DrawNode.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/MotionStreak.h"
#include "eng/NodeGrid.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::ClippingNode;
using eng::Color4B;
using eng::Color4F;
using eng::DrawCommand;
using eng::DrawNode;
using eng::FrameRecord;
using eng::Rect;
using eng::Sprite;
using eng::Vec2;

using Polygon = std::vector<Vec2>;

class DrawablesTest : public testsupport::RunningSceneTest {
protected:
    // The result refers to the renderer's last frame, so finish reading it before running another
    // frame, or fetch it again.
    const FrameRecord& frame() {
        eng::Director::instance()->runFrame(1 / 60.f);
        return eng::Director::instance()->getRenderer()->lastFrame();
    }

    // A 10 x 10 sprite whose bottom-left corner is at p in its parent.
    Sprite* square(eng::Node* parent, const std::string& name, const Vec2& p = Vec2()) {
        // A sprite is placed by its centre, so half the size is added to p. With a null parent it
        // stays unattached, which is what a clipping node requires of a stencil.
        Sprite* s = Sprite::create();
        s->setTextureRect(Rect(0, 0, 10, 10));
        s->setName(name);
        s->setPosition(p + Vec2(5, 5));
        if (parent) parent->addChild(s);
        return s;
    }

    // Fails the test unless the node has exactly one command. That failure does not stop the test,
    // so callers that dereference the result should assert it is not null first.
    static const DrawCommand* only(const FrameRecord& f, const eng::Node* node) {
        auto cmds = f.forNode(node);
        EXPECT_EQ(cmds.size(), 1u) << node->getName();
        return cmds.empty() ? nullptr : cmds[0];
    }

    // Corners run from the bottom left through bottom right and top right to top left. Clip
    // polygons are compared point by point, so this order matters.
    static Polygon quad(float x, float y, float w, float h) {
        return {Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)};
    }
};

// ---- colour layers ----

TEST_F(DrawablesTest, LayerColorDrawsARectOfItsColourPlacedByItsCorner) {
    // Without a size the layer covers the window.
    auto* full = eng::LayerColor::create(Color4B(10, 20, 30, 128));
    scene->addChild(full);
    auto* bar = eng::LayerColor::create(Color4B(200, 0, 0, 255), 100, 50);
    bar->setPosition(30, 40);
    scene->addChild(bar);

    const FrameRecord& f = frame();
    const DrawCommand* c = only(f, full);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, DrawCommand::Kind::Rect);
    EXPECT_EQ(c->color, eng::Color3B(10, 20, 30));
    EXPECT_EQ(c->opacity, 128);
    EXPECT_EQ(c->contentSize, eng::Director::instance()->getWinSize());
    EXPECT_EQ(c->blend, eng::BlendFunc::AlphaNonPremultiplied);
    c = only(f, bar);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->worldBounds(), Rect(30, 40, 100, 50));

    // The steps build on each other: 100 x 50 becomes 70 x 50, then 70 x 20, then 5 x 6, and the
    // NaN width turns into 0 while the height stays 6. Reordering them changes the expected
    // values.
    struct Step {
        const char* what;
        void (*apply)(eng::LayerColor*);
        Rect expected;
    } steps[] = {
        {"changeWidth", [](eng::LayerColor* l) { l->changeWidth(70); }, Rect(30, 40, 70, 50)},
        {"changeHeight", [](eng::LayerColor* l) { l->changeHeight(20); }, Rect(30, 40, 70, 20)},
        {"changeWidthAndHeight", [](eng::LayerColor* l) { l->changeWidthAndHeight(5, 6); }, Rect(30, 40, 5, 6)},
        {"a bad width is zero", [](eng::LayerColor* l) { l->changeWidth(NAN); }, Rect(30, 40, 0, 6)},
    };
    eng::test::LogCapture log;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply(bar);
        const DrawCommand* cmd = only(frame(), bar);
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->worldBounds(), s.expected);
    }
}

// ---- draw nodes ----

TEST_F(DrawablesTest, DrawNodeRecordsItsShapesInWorldSpace) {
    eng::Node* parent = addNode(scene, "parent");
    parent->setPosition(100, 50);
    // World positions are the parent's position plus twice the local one, so the dot at (5, 5)
    // lands on (110, 60).
    parent->setScale(2);
    DrawNode* dn = DrawNode::create();
    parent->addChild(dn);
    dn->drawSolidRect(Vec2(0, 0), Vec2(10, 5), Color4F(1, 0, 0, 1));
    dn->drawDot(Vec2(5, 5), 2, Color4F(0, 1, 0, 1));
    // The width applies to the line drawn after it. Line width and dot radius are recorded
    // unscaled, 3 and 2, while the points and bounds carry the parent's scale.
    dn->setLineWidth(3);
    dn->drawLine(Vec2(0, 0), Vec2(20, 0), Color4F(0, 0, 1, 1));

    const DrawCommand* c = only(frame(), dn);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, DrawCommand::Kind::Shapes);
    // All shapes of one node travel in a single command, numbered in the order they were drawn.
    EXPECT_EQ(c->detail("shapes"), "3");
    EXPECT_EQ(c->detail("shape0"), "polygon fill=255,0,0,255 border=0:0,0,0,0 points=100,50 120,50 120,60 100,60");
    EXPECT_EQ(c->detail("shape1"), "dot fill=0,255,0,255 border=0:0,0,0,0 radius=2 points=110,60");
    EXPECT_EQ(c->detail("shape2"), "line fill=0,0,0,0 border=3:0,0,255,255 points=100,50 140,50");
    // Local bounds x 0..20, y 0..7 (the dot reaches 7), scaled by 2.
    EXPECT_EQ(c->worldBounds(), Rect(100, 50, 40, 14));

    // An empty draw node issues no command at all, rather than one without shapes.
    dn->clear();
    EXPECT_TRUE(frame().forNode(dn).empty()) << "nothing to draw";
}

TEST_F(DrawablesTest, DrawNodeRefusesShapesItCannotDraw) {
    DrawNode* dn = DrawNode::create();
    eng::test::LogCapture log;
    // One bad coordinate is enough to reject the whole polygon.
    const Vec2 bad[3] = {Vec2(0, 0), Vec2(NAN, 1), Vec2(1, 1)};
    const Vec2 good[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)};
    dn->drawSolidPoly(nullptr, 3, Color4F::White);
    dn->drawSolidPoly(good, 0, Color4F::White);
    dn->drawPolygon(good, -2, Color4F::White, 1, Color4F::White);
    dn->drawSolidPoly(bad, 3, Color4F::White);
    // The segment count is tried just outside both ends of its range, at 0 and one past the
    // maximum.
    dn->drawCircle(Vec2(), 5, 0, 0, false, Color4F::White);
    dn->drawCircle(Vec2(), 5, 0, DrawNode::kMaxSegments + 1, false, Color4F::White);
    dn->drawDot(Vec2(INFINITY, 0), 1, Color4F::White);
    EXPECT_TRUE(dn->getShapes().empty());
    // Seven calls were refused, and each is expected to leave at least one log entry.
    EXPECT_GE(log.entries().size(), 7u);
    // The same points that were refused with a bad count are accepted here, so the count was the
    // cause.
    dn->drawSolidPoly(good, 3, Color4F::White);
    EXPECT_EQ(dn->getShapes().size(), 1u);
}

// ---- clipping ----

TEST_F(DrawablesTest, ClippingNodeClipsItsChildrenToTheStencilAndNeverDrawsIt) {
    // The stencil belongs to the clipping node without being one of its children, so its position
    // is relative to that node.
    ClippingNode* clip = ClippingNode::create(square(nullptr, "stencil"));
    clip->setName("clip");
    clip->setPosition(100, 100);
    scene->addChild(clip);
    Sprite* inside = square(clip, "inside");
    Sprite* outside = square(scene, "outside");

    const FrameRecord& f = frame();
    ASSERT_EQ(f.clips.size(), 1u);
    const eng::ClipShape& shape = f.clips[0];
    EXPECT_EQ(shape.nodeId, clip->getId());
    EXPECT_FALSE(shape.inverted);
    EXPECT_FLOAT_EQ(shape.alphaThreshold, 1.0f);
    // The stencil's corner sits at the clip node's origin, so its 10 x 10 square appears in the
    // world at (100, 100).
    EXPECT_EQ(shape.polygons, std::vector<Polygon>{quad(100, 100, 10, 10)});
    ASSERT_NE(only(f, inside), nullptr);
    // The 0 is the position of the shape in f.clips, not a node id.
    EXPECT_EQ(only(f, inside)->clips, std::vector<int>{0});
    EXPECT_TRUE(only(f, outside)->clips.empty());
    EXPECT_TRUE(f.forNode(clip->getStencil()).empty()) << "the stencil is never drawn";

    // Without a stencil it is a plain container.
    clip->setStencil(nullptr);
    const FrameRecord& plain = frame();
    EXPECT_TRUE(plain.clips.empty());
    EXPECT_TRUE(only(plain, inside)->clips.empty());
}

TEST_F(DrawablesTest, ClipShapeComesFromTheStencilKind) {
    // Each case supplies a function, so its stencil is created only when the loop reaches it.
    struct Case {
        const char* what;
        eng::Node* (*makeStencil)();
        std::vector<Polygon> polygons; // world, the clip node at (100, 100)
    } cases[] = {
        {"a draw node clips to its polygons",
         [] {
             DrawNode* dn = DrawNode::create();
             // Moved by (1, 2) within the clip node at (100, 100), the first corner becomes (101,
             // 102). The line drawn next adds no polygon.
             const Vec2 tri[3] = {Vec2(0, 0), Vec2(8, 0), Vec2(0, 8)};
             dn->drawSolidPoly(tri, 3, Color4F::White);
             dn->drawLine(Vec2(0, 0), Vec2(50, 50), Color4F::White); // no area, no clip
             dn->setPosition(1, 2);
             return static_cast<eng::Node*>(dn);
         },
         {{Vec2(101, 102), Vec2(109, 102), Vec2(101, 110)}}},
        {"a node clips to its world quad, scaled and with its visible children",
         [] {
             eng::Node* n = eng::Node::create();
             n->setContentSize(eng::Size(4, 2));
             // The scale reaches the child as well: its offset of 10 becomes 20 and its size 2 x
             // 2, giving a quad at (120, 100). The hidden child contributes nothing.
             n->setScale(2);
             eng::Node* child = eng::Node::create();
             child->setContentSize(eng::Size(1, 1));
             child->setPosition(10, 0);
             n->addChild(child);
             eng::Node* hidden = eng::Node::create();
             hidden->setContentSize(eng::Size(1, 1));
             hidden->setVisible(false);
             n->addChild(hidden);
             return n;
         },
         {quad(100, 100, 8, 4), quad(120, 100, 2, 2)}},
        {"an invisible stencil clips to nothing",
         [] {
             eng::Node* n = eng::Node::create();
             n->setContentSize(eng::Size(4, 2));
             // Clipping to nothing differs from not clipping: the frame still holds a clip shape,
             // just without polygons, and the child still refers to it.
             n->setVisible(false);
             return n;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClippingNode* clip = ClippingNode::create(c.makeStencil());
        clip->setPosition(100, 100);
        scene->addChild(clip);
        Sprite* child = square(clip, "child");
        const FrameRecord& f = frame();
        ASSERT_EQ(f.clips.size(), 1u);
        const auto& got = f.clips[0].polygons;
        ASSERT_EQ(got.size(), c.polygons.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), c.polygons[i].size());
            for (std::size_t k = 0; k < got[i].size(); ++k) {
                // Transformed coordinates can carry rounding error, so they are compared with a
                // tolerance.
                EXPECT_NEAR(got[i][k].x, c.polygons[i][k].x, 1e-4);
                EXPECT_NEAR(got[i][k].y, c.polygons[i][k].y, 1e-4);
            }
        }
        EXPECT_EQ(only(f, child)->clips, std::vector<int>{0});
        // The next case expects exactly one clip in its frame, so this one has to leave the scene.
        clip->removeFromParent();
    }
}

TEST_F(DrawablesTest, NestedAndInvertedClipsStackInTheFrameRecord) {
    ClippingNode* outer = ClippingNode::create(square(nullptr, "outerStencil"));
    // Both settings differ from those of the inner clip, so the checks can tell whether one node's
    // values leak into the other's.
    outer->setInverted(true);
    outer->setAlphaThreshold(0.5f);
    scene->addChild(outer);
    Sprite* before = square(outer, "before");
    ClippingNode* inner = ClippingNode::create(square(nullptr, "innerStencil", Vec2(2, 2)));
    outer->addChild(inner);
    Sprite* deep = square(inner, "deep");
    Sprite* after = square(outer, "after");
    Sprite* top = square(scene, "top");

    const FrameRecord& f = frame();
    ASSERT_EQ(f.clips.size(), 2u);
    EXPECT_EQ(f.clips[0].nodeId, outer->getId());
    EXPECT_TRUE(f.clips[0].inverted);
    EXPECT_FLOAT_EQ(f.clips[0].alphaThreshold, 0.5f);
    EXPECT_EQ(f.clips[1].nodeId, inner->getId());
    EXPECT_FALSE(f.clips[1].inverted);
    EXPECT_EQ(f.clips[1].polygons, std::vector<Polygon>{quad(2, 2, 10, 10)});

    // Clips are listed from the outermost inwards. The outer one holds for before, deep and after,
    // and the inner one is added only for deep.
    EXPECT_EQ(only(f, before)->clips, std::vector<int>{0});
    EXPECT_EQ(only(f, deep)->clips, (std::vector<int>{0, 1}));
    EXPECT_EQ(only(f, after)->clips, std::vector<int>{0}) << "the inner clip was popped";
    EXPECT_TRUE(only(f, top)->clips.empty());
}

TEST_F(DrawablesTest, GlobalZSortingKeepsEachCommandsClips) {
    ClippingNode* clip = ClippingNode::create(square(nullptr, "stencil"));
    scene->addChild(clip);
    Sprite* raised = square(clip, "raised");
    // A global z above the default of the other sprites moves this one to the end of the frame,
    // beyond its siblings and the unclipped sprite.
    raised->setGlobalZOrder(5);
    Sprite* clipped = square(clip, "clipped");
    Sprite* later = square(scene, "later");

    const FrameRecord& f = frame();
    std::vector<std::string> order;
    for (const DrawCommand& c : f.commands) order.push_back(c.nodeName);
    // Each command must carry its own clips. If they were taken from whatever was active at its
    // sorted place, raised would lose its clip.
    EXPECT_EQ(order, (std::vector<std::string>{"clipped", "later", "raised"}));
    EXPECT_EQ(only(f, raised)->clips, std::vector<int>{0}) << "sorted past the pop, still clipped";
    EXPECT_EQ(only(f, clipped)->clips, std::vector<int>{0});
    EXPECT_TRUE(only(f, later)->clips.empty());
}

TEST_F(DrawablesTest, StencilEntersExitsAndIsCleanedUpWithItsClippingNode) {
    Sprite* stencil = square(nullptr, "stencil");
    stencil->runAction(eng::MoveBy::create(1.0f, Vec2(60, 0)));
    // The reference keeps the clipping node alive before it joins the scene and after it is
    // removed at the end.
    eng::RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
    EXPECT_FALSE(stencil->isRunning());
    // The action is attached but must not advance while the stencil is not running.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(stencil->getPosition(), Vec2(5, 5)) << "waits until its clipping node runs";

    scene->addChild(clip.get());
    EXPECT_TRUE(stencil->isRunning());
    EXPECT_TRUE(stencil->hasEnterTransitionFinished());
    // Thirty frames are half of the one-second move, so the centre goes from 5 to 5 + 30 = 35 and
    // the left edge to 30.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(stencil->getPositionX(), 35, 1e-3);
    // The clip follows the moving stencil.
    EXPECT_NEAR(eng::Director::instance()->getRenderer()->lastFrame().clips.at(0).polygons.at(0).at(0).x, 30, 1e-3);

    // Swapping while running: the old stencil exits, the new one enters.
    eng::RefPtr<Sprite> old(stencil);
    Sprite* next = square(nullptr, "next");
    clip->setStencil(next);
    EXPECT_FALSE(old->isRunning());
    EXPECT_TRUE(next->isRunning());
    EXPECT_EQ(old->getNumberOfRunningActions(), 1u) << "paused, not cleaned up";

    // A stencil that already has a parent is refused.
    {
        eng::test::LogCapture log;
        Sprite* parented = square(scene, "parented");
        // The refusal leaves the current stencil in place and is reported in the log.
        clip->setStencil(parented);
        EXPECT_EQ(clip->getStencil(), next);
        EXPECT_TRUE(log.contains("stencil"));
    }

    // Gives the new stencil an action, so that the zero count after removal shows a real cleanup
    // and not just an empty start. Swapping only pauses the actions, whereas removal drops them.
    next->runAction(eng::MoveBy::create(1.0f, Vec2(1, 0)));
    clip->removeFromParent();
    EXPECT_FALSE(next->isRunning());
    EXPECT_EQ(next->getNumberOfRunningActions(), 0u) << "cleaned up with its clipping node";
}

TEST_F(DrawablesTest, NodeGridDrawsOnlyItsChildren) {
    eng::NodeGrid* grid = eng::NodeGrid::create(Rect(0, 0, 50, 50));
    scene->addChild(grid);
    Sprite* child = square(grid, "child");
    const FrameRecord& f = frame();
    // The grid itself issues no command; its child is drawn as usual.
    EXPECT_TRUE(f.forNode(grid).empty());
    EXPECT_NE(only(f, child), nullptr);
    EXPECT_EQ(grid->getGridRect(), Rect(0, 0, 50, 50));
}

// ---- motion streak ----

class MotionStreakTest : public DrawablesTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then file access is switched to memory. The streak can
        // then find its texture by the short name without touching the disk.
        DrawablesTest::SetUp();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/streak.png", testsupport::solidPngBytes(4, 4));
    }

    // fade 0.5 s, at least 10 apart.
    eng::MotionStreak* streak(eng::Node* parent) {
        // Creation returns null when the texture or a number is unusable, so the result is checked
        // before it is attached.
        auto* s = eng::MotionStreak::create(0.5f, 10, 4, eng::Color3B(255, 0, 0), "streak.png");
        if (s && parent) parent->addChild(s);
        return s;
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(MotionStreakTest, NeedsItsTexture) {
    eng::test::LogCapture log;
    EXPECT_EQ(eng::MotionStreak::create(0.5f, 10, 4, eng::Color3B::White, "missing.png"), nullptr);
    // The cast selects the overload that takes a texture pointer.
    EXPECT_EQ(eng::MotionStreak::create(0.5f, 10, 4, eng::Color3B::White, static_cast<eng::Texture2D*>(nullptr)),
              nullptr);
    EXPECT_TRUE(log.contains("missing.png"));
    // The texture exists here, so it is the NaN fade time that causes the refusal. The last line
    // shows that good arguments succeed.
    EXPECT_EQ(eng::MotionStreak::create(NAN, 10, 4, eng::Color3B::White, "streak.png"), nullptr);
    EXPECT_NE(streak(nullptr), nullptr);
}

TEST_F(MotionStreakTest, KeepsPositionsAtLeastASegmentApart) {
    eng::MotionStreak* s = streak(scene);
    ASSERT_NE(s, nullptr);
    frame();
    EXPECT_EQ(s->getPointCount(), 0u) << "nothing before a position is set";

    // One streak goes through all steps, so points accumulate. From (10, 0) to (12, 5) is about
    // 5.4, less than the required 10, and nothing is kept; (10, 20) is 20 away and is.
    struct Step {
        Vec2 position;
        std::vector<Vec2> points;
    } steps[] = {
        {Vec2(0, 0), {Vec2(0, 0)}},
        {Vec2(5, 0), {Vec2(0, 0)}},                         // too close to the last point
        {Vec2(9.9f, 0), {Vec2(0, 0)}},                      // still too close
        {Vec2(10, 0), {Vec2(0, 0), Vec2(10, 0)}},           // exactly a segment
        {Vec2(12, 5), {Vec2(0, 0), Vec2(10, 0)}},           // measured from the last point kept
        {Vec2(10, 20), {Vec2(0, 0), Vec2(10, 0), Vec2(10, 20)}},
    };
    for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Setting the position records nothing by itself; the frame that follows takes the sample.
        s->setPosition(steps[i].position);
        frame();
        EXPECT_EQ(s->getPoints(), steps[i].points);
    }
}

TEST_F(MotionStreakTest, DropsEachPointOnTheFrameItIsFadeSecondsOld) {
    eng::MotionStreak* s = streak(scene);
    s->setPosition(0, 0);
    frame(); // point A, age 0
    // Nine frames bring A to age 9, and the frame that records B makes it 10.
    for (int i = 0; i < 9; ++i) frame();
    s->setPosition(20, 0);
    frame(); // point B, 10 updates after A
    ASSERT_EQ(s->getPointCount(), 2u);
    // A has aged 10 updates; at 60 fps 0.5 s is 30 of them.
    for (int i = 0; i < 19; ++i) frame();
    EXPECT_EQ(s->getPoints(), (std::vector<Vec2>{Vec2(0, 0), Vec2(20, 0)})) << "29 updates old";
    frame();
    EXPECT_EQ(s->getPoints(), std::vector<Vec2>{Vec2(20, 0)}) << "30 updates old: gone";
}

TEST_F(MotionStreakTest, DrawsAStripWhereThePointsWereLeft) {
    eng::Node* parent = addNode(scene, "parent");
    // An offset parent separates the parent's space from the world: local 0 and 20 appear as 100
    // and 120 in the path.
    parent->setPosition(100, 0);
    eng::MotionStreak* s = streak(parent);
    s->setPosition(0, 0);
    const FrameRecord& one = frame();
    EXPECT_TRUE(one.forNode(s).empty()) << "one point is no strip";

    s->setPosition(20, 0);
    // This frame is needed to record (20, 0). Without it the streak would go straight from the
    // first position to the last and miss the corner.
    frame();
    s->setPosition(20, 30);
    const DrawCommand* c = only(frame(), s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, DrawCommand::Kind::Strip);
    // The node's own position does not move the trail: points are in the parent's space.
    EXPECT_EQ(c->detail("path"), "100,0 120,0 120,30");
    EXPECT_EQ(c->detail("points"), "3");
    // The box spans the recorded points alone: x from 100 to 120 and y from 0 to 30.
    EXPECT_EQ(c->worldBounds(), Rect(100, 0, 20, 30));
    EXPECT_EQ(c->color, eng::Color3B(255, 0, 0));
    EXPECT_NE(c->textureKey.find("streak.png"), std::string::npos);

    // After the reset the next frame can gather at most one point, which is too few for a strip.
    s->reset();
    EXPECT_TRUE(frame().forNode(s).empty());
}

} // namespace
