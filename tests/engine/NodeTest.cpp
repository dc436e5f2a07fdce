/*
 * Checks the scene graph's nodes against a running engine: who owns a child, what adding, moving,
 * removing and destroying do to timers, actions and listeners, and how order, transforms, opacity
 * and colour are worked out. The fixture starts a fresh scene for each test, and time passes only
 * when a test steps a frame of 1/60 s. Registrations write to counters or a log through borrowed
 * pointers, and the tests compare snapshots of these taken before and after a step. Nodes come
 * from an autorelease pool that lets go during a frame, so a node that must survive a removal is
 * retained first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "eng/Action.h"
#include "eng/ActionManager.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"

namespace {

using eng::Director;
using eng::Node;
using eng::Vec2;

// Counts its steps; stays registered for `duration`.
class CountingAction : public eng::ActionInterval {
public:
    // The counter is borrowed and must outlive the action. The action is autoreleased, so a caller
    // that reads it after it has finished must retain it.
    static CountingAction* create(float duration, int* updates) {
        auto* a = new (std::nothrow) CountingAction();
        a->_updates = updates;
        a->initWithDuration(duration);
        a->autorelease();
        return a;
    }
    // The copy takes the duration but adds to the same counter as the original.
    CountingAction* clone() const override { return create(_duration, _updates); }
    // The progress value is ignored: the counter tells how often the action was stepped, not how
    // far it got.
    void update(float) override { ++*_updates; }

private:
    int* _updates = nullptr;
};

// Records its lifecycle calls with what it saw of its parent at that moment.
class TracedNode : public Node {
public:
    // The log is borrowed and must outlive the node, since exit and cleanup still write to it
    // while the node is being taken down.
    static TracedNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = new (std::nothrow) TracedNode();
        n->_log = log;
        n->setName(name);
        n->autorelease();
        return n;
    }
    // Logged before the base runs: a child's line shows whether its parent was already running.
    void onEnter() override {
        _log->push_back(getName() + ".enter" + parentState());
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(getName() + ".enterFinished");
        Node::onEnterTransitionDidFinish();
    }
    // Logged after the base: the children's lines come first.
    void onExit() override {
        Node::onExit();
        _log->push_back(getName() + ".exit" + parentState());
    }
    void cleanup() override {
        Node::cleanup();
        _log->push_back(getName() + ".cleanup");
    }

private:
    // Empty without a parent, so such a node logs a bare "name.enter" or "name.exit".
    std::string parentState() const {
        if (!getParent()) return "";
        return getParent()->isRunning() ? " (parent running)" : " (parent stopped)";
    }
    std::vector<std::string>* _log = nullptr;
};

class NodeTest : public ::testing::Test {
protected:
    // The reset gives each test an engine free of the last test's state. The frame afterwards
    // leaves the scene running, so a node added by a test enters inside addChild.
    void SetUp() override {
        eng::resetForTests();
        scene = eng::Scene::create();
        Director::instance()->runFirstScene(scene);
        frame();
    }
    // The locals of the test body are already gone here, but the fixture's own members still
    // exist.
    void TearDown() override { eng::resetForTests(); }

    void frame() { Director::instance()->runFrame(1 / 60.f); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The engine may hold listeners of its own, so tests take this count first and compare
    // differences.
    std::size_t listeners() const { return Director::instance()->getEventDispatcher()->listenerCountForTests(); }

    // A node with one of everything that a cleanup must take away.
    struct Loaded {
        int timer = 0, update = 0, action = 0, event = 0;
    };
    // Each call adds one listener, one action and a timer that fires once a frame. The 100 s
    // action is far longer than any test runs, so it leaves the node only through a cleanup. The
    // counts are held by pointer and must outlive these registrations.
    void load(Node* n, Loaded* counts, const std::string& eventName = "poke") {
        n->schedule([counts](float) { ++counts->timer; }, "t");
        n->runAction(CountingAction::create(100, &counts->action));
        auto* listener = eng::EventListenerCustom::create(eventName, [counts](eng::EventCustom*) { ++counts->event; });
        n->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, n);
    }

    // Borrowed: the Director keeps the running scene alive. Once a test replaces the scene, this
    // pointer must not be used.
    eng::Scene* scene = nullptr;
    // Outlives the nodes that write to it, which the teardown may still exit.
    std::vector<std::string> log;
};

TEST_F(NodeTest, LiveCountsAcrossAddMoveAndRemoval) {
    // Already includes the running scene, so the checks below count only what the test adds.
    long base = eng::Ref::liveCountForTests();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    a->addChild(c);
    frame(); // the pool lets go; the tree alone holds them now
    EXPECT_EQ(eng::Ref::liveCountForTests(), base + 3);
    EXPECT_EQ(c->referenceCount(), 1u);

    // The reference from a is the only one left, so without this retain the removal would destroy
    // c before b could take it.
    c->retain();
    c->removeFromParentAndCleanup(false);
    b->addChild(c);
    // Gives back the test's own reference: the count goes from 2 to 1 and b is the sole owner.
    c->release();
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(c->referenceCount(), 1u);
    EXPECT_EQ(eng::Ref::liveCountForTests(), base + 3);

    // Drops the last reference, so c is gone at once, without a frame for the pool to drain.
    b->removeChild(c);
    EXPECT_EQ(eng::Ref::liveCountForTests(), base + 2);
    scene->removeAllChildren();
    EXPECT_EQ(eng::Ref::liveCountForTests(), base);
}

TEST_F(NodeTest, MovingWithoutCleanupPausesEverythingAndResumesWithElapsedIntact) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Node* c = Node::create();
    a->addChild(c);
    std::vector<int> fired;
    int frameNo = 0;
    // Due after 1 s of running time, which is 60 frames. It records the frame number it fired in,
    // so a timer that restarted or ran on while detached would show a different number.
    c->scheduleOnce([&](float) { fired.push_back(frameNo); }, 1.0f, "once");
    Loaded counts;
    load(c, &counts);
    // Adds to the same counter as the 100 s action from load, so the node now has two running
    // actions.
    auto* action = CountingAction::create(1.0f, &counts.action);
    c->runAction(action);
    // A finished action is dropped by its node, and the test still asks it for isDone at the end.
    action->retain();

    // The number goes up before the frame runs, so a callback sees its own frame counted from 1.
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ++frameNo;
            frame();
        }
    };
    run(30);
    EXPECT_NEAR(action->getElapsed(), 0.5, 1e-4);

    c->retain();
    // Without cleanup the registrations stay but are paused: the checks below find the timer still
    // scheduled and both actions still present, with none of them advancing.
    c->removeFromParentAndCleanup(false);
    EXPECT_FALSE(c->isRunning());
    // Taken after the removal, so any change during the 60 detached frames is a step that should
    // not have happened.
    Loaded before = counts;
    run(60);
    Director::instance()->getEventDispatcher()->dispatchCustomEvent("poke");
    EXPECT_EQ(counts.timer, before.timer);
    EXPECT_EQ(counts.action, before.action);
    EXPECT_EQ(counts.event, 0);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(c->isScheduled("once"));
    EXPECT_EQ(c->getNumberOfRunningActions(), 2u);
    EXPECT_NEAR(action->getElapsed(), 0.5, 1e-4);

    // Entering under b resumes the registrations. The event below arrives at once, with no frame
    // in between.
    b->addChild(c);
    c->release();
    Director::instance()->getEventDispatcher()->dispatchCustomEvent("poke");
    EXPECT_EQ(counts.event, 1);
    // With the 30 frames before the move this makes 59 running frames, one short of the second.
    run(29);
    EXPECT_TRUE(fired.empty());
    run(1);
    // 30 frames before the move, 60 detached and 30 after it: the timer fires in frame 120, its
    // 60th running frame.
    EXPECT_EQ(fired, (std::vector<int>{120}));
    EXPECT_TRUE(action->isDone());
    EXPECT_GT(counts.timer, before.timer);
    action->release();
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsTimersAndListenersForGood) {
    Node* parent = Node::create();
    scene->addChild(parent);
    Node* child = Node::create();
    parent->addChild(child);
    Loaded pc, cc;
    std::size_t base = listeners();
    load(parent, &pc);
    load(child, &cc);
    parent->scheduleUpdate();
    frame();
    ASSERT_EQ(listeners(), base + 2);

    // After the frame above only the scene holds the parent. This keeps it, and through it the
    // child, alive for the checks that follow.
    parent->retain();
    parent->removeFromParent();
    EXPECT_EQ(listeners(), base);
    // The child was never removed from its parent, so finding it stripped as well shows that
    // cleanup goes down the tree.
    for (Node* n : {parent, child}) {
        EXPECT_FALSE(n->isScheduled("t"));
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        // The per-frame update is registered under the node's address, apart from the keyed
        // timers, so it needs its own check.
        EXPECT_FALSE(n->getScheduler()->isUpdateScheduled(static_cast<void*>(n)));
    }
    Loaded pBefore = pc, cBefore = cc;
    scene->addChild(parent); // entering again brings nothing back
    frames(3);
    Director::instance()->getEventDispatcher()->dispatchCustomEvent("poke");
    EXPECT_EQ(pc.timer, pBefore.timer);
    EXPECT_EQ(cc.timer, cBefore.timer);
    EXPECT_EQ(pc.action, pBefore.action);
    EXPECT_EQ(cc.event, cBefore.event);
    parent->release();
}

TEST_F(NodeTest, DestroyingASceneWithRunningWorkUnregistersAllOfIt) {
    long base = eng::Ref::liveCountForTests();
    std::size_t baseListeners = listeners();
    // One set of counters is shared by the seven loaded nodes, so a single registration left
    // behind would show here.
    Loaded counts;
    {
        eng::Scene* doomed = eng::Scene::create();
        for (int i = 0; i < 3; ++i) {
            Node* n = Node::create();
            doomed->addChild(n);
            Node* leaf = Node::create();
            n->addChild(leaf);
            load(n, &counts);
            load(leaf, &counts);
            leaf->scheduleUpdate();
        }
        load(doomed, &counts);
        // The new scene takes over when a frame runs, hence the frames before the first counts are
        // read.
        Director::instance()->replaceScene(doomed);
    }
    frames(2);
    ASSERT_GT(counts.timer, 0);
    // Three nodes, their three leaves and the scene itself were each loaded with one listener: 3 +
    // 3 + 1 = 7.
    ASSERT_EQ(listeners(), baseListeners + 7);

    Director::instance()->replaceScene(eng::Scene::create());
    frame();
    EXPECT_EQ(listeners(), baseListeners);
    // This asks the manager for its total, not a node, since the old nodes no longer exist to be
    // asked.
    EXPECT_EQ(Director::instance()->getActionManager()->getNumberOfRunningActions(), 0u);
    // The new scene and its camera replaced the old scene and its camera.
    EXPECT_EQ(eng::Ref::liveCountForTests(), base);
    // The counters outlive the destroyed nodes, so a timer, action or listener still registered
    // would go on raising them.
    Loaded after = counts;
    frames(3);
    Director::instance()->getEventDispatcher()->dispatchCustomEvent("poke");
    EXPECT_EQ(counts.timer, after.timer);
    EXPECT_EQ(counts.action, after.action);
    EXPECT_EQ(counts.event, after.event);
}

TEST_F(NodeTest, ANodeDestroyedBeforeEnteringTakesItsRegistrationsWithIt) {
    std::size_t baseListeners = listeners();
    Loaded counts;
    {
        // Neither node is retained or added to the scene. Only the pool holds n, so both pointers
        // are dead after the next frame.
        Node* n = Node::create();
        Node* child = Node::create();
        n->addChild(child);
        load(n, &counts);
        load(child, &counts);
        n->scheduleUpdate();
    }
    // Listeners are registered at once, even on a node that has not entered.
    EXPECT_EQ(listeners(), baseListeners + 2);
    frames(3); // the pool destroys both in the first frame
    EXPECT_EQ(listeners(), baseListeners);
    EXPECT_EQ(Director::instance()->getActionManager()->getNumberOfRunningActions(), 0u);
    // Work scheduled on a node that never ran must not fire, not even in the frame that destroys
    // the node.
    EXPECT_EQ(counts.timer, 0);
    EXPECT_EQ(counts.action, 0);
}

TEST_F(NodeTest, AddChildRejectsNullSelfParentedAndAncestors) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grand = Node::create();
    Node* other = Node::create();
    parent->addChild(child);
    child->addChild(grand);
    struct Row {
        const char* name;
        Node* into;
        Node* child;
    };
    // The tree is parent, child, grand, with other standing apart. The last row would close a
    // loop, because parent is already above grand.
    std::vector<Row> rows = {
        {"null", parent, nullptr},
        {"itself", parent, parent},
        {"already parented elsewhere", other, grand},
        {"already its child", parent, child},
        {"an ancestor", grand, parent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        eng::test::LogCapture log;
        // The null row has no child to look at, so its reads and checks are skipped.
        unsigned refs = row.child ? row.child->referenceCount() : 0;
        Node* oldParent = row.child ? row.child->getParent() : nullptr;
        std::size_t count = row.into->getChildrenCount();
        // The tag 77 is used nowhere else: if a refused call had set it before giving up, the
        // check below would catch it.
        row.into->addChild(row.child, 3, 77);
        EXPECT_EQ(row.into->getChildrenCount(), count);
        EXPECT_TRUE(log.contains("addChild"));
        if (row.child) {
            EXPECT_EQ(row.child->referenceCount(), refs);
            EXPECT_EQ(row.child->getParent(), oldParent);
            EXPECT_NE(row.child->getTag(), 77);
        }
    }
}

TEST_F(NodeTest, SiblingsSortByLocalZThenArrival) {
    struct Row {
        const char* name;
        std::vector<int> addZ;                           // child i added with addZ[i]
        std::vector<std::pair<int, int>> reorders;       // (child, new z), in order
        std::vector<int> expected;                       // child indexes, drawing order
    };
    // In "negative before zero" children 1 and 3 share z -1 and keep their arrival order, then
    // come child 0 at z 0 and child 2 at z 5, which gives 1, 3, 0, 2.
    std::vector<Row> rows = {
        {"ascending z", {3, 1, 2}, {}, {1, 2, 0}},
        {"equal z keeps arrival", {0, 0, 0}, {}, {0, 1, 2}},
        {"negative before zero", {0, -1, 5, -1}, {}, {1, 3, 0, 2}},
        {"re-ordering takes a new arrival", {0, 0, 0}, {{0, 0}}, {1, 2, 0}},
        {"re-ordering to a lower z", {1, 1, 1}, {{2, 0}}, {2, 0, 1}},
        {"re-ordered twice", {0, 0, 0}, {{1, 2}, {0, 2}}, {2, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node* parent = Node::create();
        std::vector<Node*> kids;
        for (std::size_t i = 0; i < row.addZ.size(); ++i) {
            kids.push_back(Node::create());
            parent->addChild(kids.back(), row.addZ[i]);
        }
        // Applied in order, because setting a z gives the child a new place in the arrival order
        // even when the z stays the same. Giving child 0 of three equals its old z of 0 moves it
        // last: 1, 2, 0.
        for (auto [index, z] : row.reorders) kids[static_cast<std::size_t>(index)]->setLocalZOrder(z);
        std::vector<int> got;
        // Read without running a frame: the list must already be in drawing order when it is asked
        // for.
        for (Node* c : parent->getChildren()) {
            // Turns each pointer back into the index the child was created with, to compare with
            // the row.
            got.push_back(static_cast<int>(std::find(kids.begin(), kids.end(), c) - kids.begin()));
        }
        EXPECT_EQ(got, row.expected);
        // Touch priority sorts by the same key, so (z, arrival) must rebuild the list.
        std::vector<Node*> byKey = kids;
        std::sort(byKey.begin(), byKey.end(), [](Node* a, Node* b) {
            if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
            return a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        EXPECT_EQ(byKey, parent->getChildren());
    }
}

TEST_F(NodeTest, TagsAndNamesFindAndRemoveChildren) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0, 7);
    parent->addChild(b, 0, std::string("bee"));
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("bee"), b);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    parent->removeChildByTag(7);
    parent->removeChildByName("bee");
    // An unknown name must be harmless; here the parent has no children left.
    parent->removeChildByName("nobody");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, LifecycleEntersParentsFirstAndExitsChildrenFirst) {
    TracedNode* child = TracedNode::create(&log, "child");
    // Child is not running yet, so this logs nothing. Both nodes enter when child joins the scene.
    child->addChild(TracedNode::create(&log, "grand"));
    scene->addChild(child);
    // Two passes: the whole subtree enters first, then the finished calls go through it, parent
    // before child in both.
    EXPECT_EQ(log, (std::vector<std::string>{"child.enter (parent running)", "grand.enter (parent running)",
                                             "child.enterFinished", "grand.enterFinished"}));
    log.clear();
    child->removeFromParent();
    // Grand still sees a running parent after its own exit, so a node stops running only after its
    // children have left. Cleanup follows as a second pass, again children first.
    EXPECT_EQ(log, (std::vector<std::string>{"grand.exit (parent running)", "child.exit (parent running)",
                                             "grand.cleanup", "child.cleanup"}));
}

TEST_F(NodeTest, UnderAStoppedParentNothingEnters) {
    Node* detached = Node::create();
    detached->addChild(TracedNode::create(&log, "n"));
    EXPECT_TRUE(log.empty());
    // Entering the formerly stopped parent carries the entry down to the node that was waiting
    // under it.
    scene->addChild(detached);
    EXPECT_EQ(log, (std::vector<std::string>{"n.enter (parent running)", "n.enterFinished"}));
}

// One node's setup, a point in its own space and where that point must land. The node has no
// parent, so its parent space is the world.
struct TransformRow {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    eng::Size size;
    bool ignoreAnchor;
    float rotation;
    Vec2 scale;
    Vec2 skew;
    Vec2 nodePoint;
    Vec2 worldPoint;
};

TEST_F(NodeTest, TransformTable) {
    // Worked rows: turning about the anchor, (10, 5) lies 5 to the right of the pivot at (50, 50)
    // and lands 5 below it, at (50, 45). With the anchor ignored the pivot sits at (5, 5); the
    // origin is (-5, -5) from it, doubles to (-10, -10) and lands at (-5, -5).
    std::vector<TransformRow> rows = {
        {"anchor centres the node on its position", {100, 50}, {0.5f, 0.5f}, {20, 10}, false, 0, {1, 1}, {0, 0},
         {0, 0}, {90, 45}},
        {"ignored anchor puts the origin on the position", {100, 50}, {0.5f, 0.5f}, {20, 10}, true, 0, {1, 1},
         {0, 0}, {0, 0}, {100, 50}},
        {"rotation is clockwise", {0, 0}, {0, 0}, {10, 10}, false, 90, {1, 1}, {0, 0}, {10, 0}, {0, -10}},
        {"rotation turns about the anchor", {50, 50}, {0.5f, 0.5f}, {10, 10}, false, 90, {1, 1}, {0, 0}, {10, 5},
         {50, 45}},
        {"scale about the anchor", {0, 0}, {0.5f, 0.5f}, {10, 10}, false, 0, {2, 3}, {0, 0}, {10, 10}, {10, 15}},
        {"ignored anchor still pivots on it", {0, 0}, {0.5f, 0.5f}, {10, 10}, true, 0, {2, 2}, {0, 0}, {0, 0},
         {-5, -5}},
        {"skew x shears along x", {0, 0}, {0, 0}, {10, 10}, false, 0, {1, 1}, {45, 0}, {0, 10}, {10, 10}},
        {"skew y shears along y", {0, 0}, {0, 0}, {10, 10}, false, 0, {1, 1}, {0, 45}, {10, 0}, {10, 10}},
    };
    for (const TransformRow& r : rows) {
        SCOPED_TRACE(r.name);
        Node* n = Node::create();
        n->setContentSize(r.size);
        n->setAnchorPoint(r.anchor);
        n->setIgnoreAnchorPointForPosition(r.ignoreAnchor);
        n->setPosition(r.position);
        n->setRotation(r.rotation);
        n->setScale(r.scale.x, r.scale.y);
        n->setSkewX(r.skew.x);
        n->setSkewY(r.skew.y);
        Vec2 w = n->convertToWorldSpace(r.nodePoint);
        EXPECT_NEAR(w.x, r.worldPoint.x, 1e-3);
        EXPECT_NEAR(w.y, r.worldPoint.y, 1e-3);
        // The same row read backwards, so the inverse transform must agree with the forward one.
        Vec2 back = n->convertToNodeSpace(r.worldPoint);
        EXPECT_NEAR(back.x, r.nodePoint.x, 1e-3);
        EXPECT_NEAR(back.y, r.nodePoint.y, 1e-3);
        // The AR forms measure from the anchor.
        Vec2 ar = n->convertToNodeSpaceAR(r.worldPoint);
        // In the first row the anchor lies at (10, 5) in points, so node point (0, 0) has an AR x
        // of -10.
        EXPECT_NEAR(ar.x, r.nodePoint.x - n->getAnchorPointInPoints().x, 1e-3);
        Vec2 wAr = n->convertToWorldSpaceAR(ar);
        EXPECT_NEAR(wAr.x, r.worldPoint.x, 1e-3);
        EXPECT_NEAR(wAr.y, r.worldPoint.y, 1e-3);
    }
}

TEST_F(NodeTest, WorldTransformChainsParentsAndTheBoundingBoxIsInParentSpace) {
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 10);
    child->setContentSize({4, 2});
    child->setRotation(90);
    parent->addChild(child);
    Vec2 w = child->convertToWorldSpace({1, 0});
    // (1,0) turns clockwise to (0,-1), moves to (10,9) in the parent, then doubles and shifts.
    EXPECT_NEAR(w.x, 120, 1e-3);
    EXPECT_NEAR(w.y, 18, 1e-3);
    // The 4 x 2 box turned clockwise about (10, 10) covers x 10 to 12 and y 6 to 10. The parent's
    // scale of 2 has no part in it.
    eng::Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 10, 1e-3);
    EXPECT_NEAR(box.origin.y, 6, 1e-3);
    EXPECT_NEAR(box.size.width, 2, 1e-3);
    EXPECT_NEAR(box.size.height, 4, 1e-3);
    // A moved parent moves the child's world position with it.
    parent->setPosition(0, 0);
    // Only the parent's scale is left: 10 x 2 = 20.
    EXPECT_NEAR(child->convertToWorldSpace({1, 0}).x, 20, 1e-3);
    // The 3D parts are kept but do not enter the 2D transform.
    child->setRotation3D({30, 40, 90});
    child->setPositionZ(5);
    EXPECT_NEAR(child->convertToWorldSpace({1, 0}).x, 20, 1e-3);
    EXPECT_EQ(child->getRotation3D().x, 30);
}

TEST_F(NodeTest, CascadingOpacityAndColourAreDecidedByTheParent) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    EXPECT_EQ(mid->getDisplayedOpacity(), 255); // root does not cascade

    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255); // mid does not cascade
    mid->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    leaf->setOpacity(128);
    // The two shares multiply: 128 x 128 / 255 is about 64.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);
    root->setOpacity(0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 0);
    // Cascading changes only the displayed value; the node's own opacity stays as it was set.
    EXPECT_EQ(leaf->getOpacity(), 128);

    // A child added under a cascading parent shows the parent's share at once.
    Node* late = Node::create();
    mid->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 0);

    root->setOpacity(255);
    root->setCascadeColorEnabled(true);
    root->setColor({255, 128, 0});
    mid->setColor({128, 255, 255});
    // Colour multiplies per channel: red 255 x 128 / 255 = 128, green 128 x 255 / 255 = 128, blue
    // 0.
    EXPECT_EQ(mid->getDisplayedColor(), eng::Color3B(128, 128, 0));
    // Mid cascades opacity but not colour; the two switches are separate.
    EXPECT_EQ(leaf->getDisplayedColor(), eng::Color3B::White);

    // A child moved under a non-cascading parent shows its own values again.
    leaf->retain();
    leaf->removeFromParentAndCleanup(false);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    root->setCascadeOpacityEnabled(false);
    // Switching the cascade off reaches the children at once, with no frame or new opacity needed.
    EXPECT_EQ(mid->getDisplayedOpacity(), 255);
    mid->addChild(leaf);
    // Mid still cascades, but it now displays 255 itself, so leaf shows its own 128.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    leaf->release();
}

TEST_F(NodeTest, SceneTakesTheWindowSizeAndNodesFindTheirScene) {
    EXPECT_EQ(scene->getContentSize(), Director::instance()->getWinSize());
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    EXPECT_EQ(b->getScene(), scene);
    Node* loose = Node::create();
    // Without a scene among its ancestors a node reports none.
    EXPECT_EQ(loose->getScene(), nullptr);
    EXPECT_NE(a->getId(), b->getId());
}

TEST_F(NodeTest, SetParentOnlyLinksTheTransform) {
    Node* owner = Node::create();
    owner->setPosition(30, 40);
    Node* follower = Node::create();
    follower->retain();
    // Only the parent link is set: the owner lists no child, yet the follower's origin lands at
    // the owner's (30, 40).
    follower->setParent(owner);
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    EXPECT_NEAR(follower->convertToWorldSpace({0, 0}).x, 30, 1e-4);
    follower->setParent(nullptr);
    follower->release();
}

TEST_F(NodeTest, PauseAndResumeHoldTimersAndActionsOfARunningNode) {
    Node* n = Node::create();
    scene->addChild(n);
    Loaded counts;
    load(n, &counts);
    frame();
    n->pause();
    Loaded before = counts;
    frames(5);
    EXPECT_EQ(counts.timer, before.timer);
    EXPECT_EQ(counts.action, before.action);
    n->resume();
    frame();
    // Exactly one more step: the five paused frames are not made up for after the resume.
    EXPECT_EQ(counts.timer, before.timer + 1);
    EXPECT_EQ(counts.action, before.action + 1);
}

} // namespace
