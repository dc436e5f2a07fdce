/*
 * Checks how touches injected into a running scene travel through the event dispatcher to
 * listeners, by comparing the exact sequence of callbacks with an expected list of strings. Probe
 * listeners append entries such as "F:b0" (listener, phase, touch id) to a log shared by the
 * fixture, and the tests read it right after injecting because delivery is synchronous. A table of
 * small scenes covers ordering, claiming, swallowing and visibility. Separate tests then change
 * listeners or nodes in the middle of a dispatch, follow listeners through their node's life, and
 * check id allocation, cancelling and coordinate conversion.
 */
#include <gtest/gtest.h>

#include "support/RunningSceneTest.h"

#include <cctype>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "eng/Touch.h"

using namespace eng;

namespace {

const Rect kFull(0, 0, 1080, 1920);
// The left half ends at x = 540, so kLeftPoint (x 100) is inside it and kRightPoint (x 900) is
// outside, while kFull contains both.
const Rect kLeft(0, 0, 540, 1920);
const Vec2 kLeftPoint(100, 100);
const Vec2 kRightPoint(900, 100);

// A running scene on a view whose scene points equal its view points (design = frame).
class TouchDispatchTest : public testsupport::RunningSceneTest {
protected:
    // Hides the base helper so that nodes can also be looked up by name. The map holds plain
    // pointers and does not keep a node alive, and reusing a name replaces the earlier entry.
    Node* addNode(Node* parent, const std::string& name, int z = 0) {
        Node* node = RunningSceneTest::addNode(parent, name, z);
        nodes[name] = node;
        return node;
    }

    // A one-by-one listener that claims touches inside its area and logs every call.
    // It also checks that the event names the listener's node as its current target.
    EventListenerTouchOneByOne* probe(const std::string& name, Node* node, const Rect& area = kFull,
                                      bool swallow = false, int fixedPriority = 0) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The call is logged before the area test, so a listener that misses still leaves its "b"
        // entry. The returned value is the claim.
        l->onTouchBegan = [this, name, node, area](Touch* t, Event* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << name;
            record(name, "b", t);
            return area.containsPoint(t->getLocation());
        };
        l->onTouchMoved = [this, name, node](Touch* t, Event* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << name;
            record(name, "m", t);
        };
        l->onTouchEnded = [this, name, node](Touch* t, Event* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << name;
            record(name, "e", t);
        };
        l->onTouchCancelled = [this, name, node](Touch* t, Event* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << name;
            record(name, "c", t);
        };
        // fixedPriority matters only when there is no node. Such a listener captured a null node,
        // so its callbacks also check that the event has no current target.
        if (node) dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        else dispatcher()->addEventListenerWithFixedPriority(l, fixedPriority);
        return l;
    }

    // Writes one entry per callback, not per touch, so two touches delivered together would read
    // "all:b[0,1]". These listeners have no return value to claim with.
    EventListenerTouchAllAtOnce* allProbe(const std::string& name, Node* node) {
        auto* l = EventListenerTouchAllAtOnce::create();
        // Builds the four callbacks from one body. Capturing phase as a bare pointer is fine
        // because the arguments are string literals.
        auto logAll = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                std::string s = name + ":" + phase + "[";
                for (std::size_t i = 0; i < touches.size(); ++i) {
                    s += (i ? "," : "") + std::to_string(touches[i]->getId());
                }
                log.push_back(s + "]");
            };
        };
        l->onTouchesBegan = logAll("b");
        l->onTouchesMoved = logAll("m");
        l->onTouchesEnded = logAll("e");
        l->onTouchesCancelled = logAll("c");
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    // Logs the id the engine gave the touch, not the platform's finger id: the first finger down
    // shows as 0 even when it was injected as 1.
    void record(const std::string& name, const char* phase, const Touch* t) {
        log.push_back(name + ":" + phase + std::to_string(t->getId()));
    }

    void begin(intptr_t id, Vec2 p) { view()->injectTouch(TouchPhase::Began, id, p); }
    void move(intptr_t id, Vec2 p) { view()->injectTouch(TouchPhase::Moved, id, p); }
    void end(intptr_t id, Vec2 p) { view()->injectTouch(TouchPhase::Ended, id, p); }

    // Filled by addNode, plus a "scene" entry that the table test adds itself.
    std::map<std::string, Node*> nodes;
    std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

// ---- The dispatch rules, one small scene per case -------------------------

struct NodeSpec {
    std::string name;
    // Nodes are created in list order and the parent is found with at(), which throws for an
    // unknown name, so a parent has to be listed before its children.
    std::string parent;  // empty: the scene
    int z = 0;
    bool visible = true;
    uint8_t opacity = 255;
};

struct ListenerSpec {
    std::string name;
    std::string node;  // empty with fixedPriority: a fixed listener
    Rect area = kFull;
    bool swallow = false;
    int fixedPriority = 0;
    // When set, the test uses allProbe and skips the rest of the setup, so area, swallow,
    // fixedPriority and the three fields below have no effect.
    bool allAtOnce = false;
    // An int rather than a bool because there are three cases: -1 leaves the flag, 0 turns
    // swallowing off, 1 turns it on, from inside the callback.
    int swallowSetInBegan = -1;  // -1: left alone
    int swallowSetInMoved = -1;
    bool stopInBegan = false;
};

struct Input {
    // Any letter other than b, m or e is injected as a cancel.
    char phase;  // b, m, e, c
    intptr_t id;
    Vec2 point;
};

struct DispatchCase {
    const char* name;
    std::vector<NodeSpec> nodes;
    std::vector<ListenerSpec> listeners;
    std::vector<Input> inputs;
    // Compared as a whole, so an extra call or a different order fails just as a missing call
    // does.
    Strings expected;
};

// The helpers below take a spec by value and return the changed copy, so they nest:
// leftOnly(swallowing(L("F", "front"))) gives a swallowing listener limited to the left half.
ListenerSpec L(const std::string& name, const std::string& node) {
    ListenerSpec s;
    s.name = name;
    s.node = node;
    return s;
}
ListenerSpec swallowing(ListenerSpec s) { s.swallow = true; return s; }
ListenerSpec leftOnly(ListenerSpec s) { s.area = kLeft; return s; }
// Takes effect only on a spec with an empty node name, since probe prefers the node when there is
// one.
ListenerSpec fixedAt(ListenerSpec s, int p) { s.fixedPriority = p; return s; }
ListenerSpec allAtOnce(ListenerSpec s) { s.allAtOnce = true; return s; }

NodeSpec N(const std::string& name, const std::string& parent = "", int z = 0) {
    NodeSpec s;
    s.name = name;
    s.parent = parent;
    s.z = z;
    return s;
}
NodeSpec hidden(NodeSpec s) { s.visible = false; return s; }

// One finger goes down, moves 10 points to the right and lifts. Ending each sequence matters,
// because the table test requires that no touch is left down.
const std::vector<Input> kTap = {{'b', 1, kLeftPoint}, {'m', 1, {110, 100}}, {'e', 1, {110, 100}}};
const std::vector<Input> kTapRight = {{'b', 1, kRightPoint}, {'m', 1, {910, 100}}, {'e', 1, {910, 100}}};

// B is usually registered before F, so seeing F first in the expected lists shows that node order
// decides, not registration order.
std::vector<DispatchCase> dispatchCases() {
    const std::vector<NodeSpec> twoLayers = {N("back"), N("front", "", 1)};
    std::vector<DispatchCase> cases;

    cases.push_back({"claim", {N("a")}, {L("A", "a")}, kTap, {"A:b0", "A:m0", "A:e0"}});
    // x = 900 lies outside the left half, so onTouchBegan returns false. Without a claim, the move
    // and the end never reach A.
    cases.push_back({"no claim gets nothing after began", {N("a")}, {leftOnly(L("A", "a"))}, kTapRight, {"A:b0"}});
    cases.push_back({"front swallows", twoLayers, {L("B", "back"), swallowing(L("F", "front"))}, kTap,
                     {"F:b0", "F:m0", "F:e0"}});
    cases.push_back({"claimed but not swallowed still reaches lower listeners", twoLayers,
                     {L("B", "back"), L("F", "front")}, kTap,
                     {"F:b0", "B:b0", "F:m0", "B:m0", "F:e0", "B:e0"}});
    // F's swallow flag is set, but swallowing needs a claim: F returns false, so B is still asked
    // and claims the touch.
    cases.push_back({"front misses, lower claims", twoLayers, {L("B", "back"), leftOnly(swallowing(L("F", "front")))},
                     kTapRight, {"F:b0", "B:b0", "B:m0", "B:e0"}});
    {
        // F is registered without swallowing. B hearing nothing shows that the flag is read after
        // onTouchBegan returns, not before the call.
        ListenerSpec f = L("F", "front");
        f.swallowSetInBegan = 1;
        cases.push_back({"swallow turned on inside onTouchBegan", twoLayers, {L("B", "back"), f}, kTap,
                         {"F:b0", "F:m0", "F:e0"}});
        ListenerSpec g = swallowing(L("F", "front"));
        g.swallowSetInBegan = 0;
        cases.push_back({"swallow turned off inside onTouchBegan", twoLayers, {L("B", "back"), g}, kTap,
                         {"F:b0", "B:b0", "F:m0", "B:m0", "F:e0", "B:e0"}});
        // B really did claim here, as its "b" entry shows, yet it loses both the move and the end.
        // F runs first in each of those events and swallows from the move onwards.
        ListenerSpec h = L("F", "front");
        h.swallowSetInMoved = 1;
        cases.push_back({"a claimant swallowing on move hides it from later claimants", twoLayers, {L("B", "back"), h},
                         kTap, {"F:b0", "B:b0", "F:m0", "F:e0"}});
    }
    // front itself is visible. Being below a hidden panel is enough to leave F out, so B gets the
    // touch although F would have swallowed it.
    cases.push_back({"invisible ancestor", {N("back"), hidden(N("panel", "", 1)), N("front", "panel")},
                     {L("B", "back"), swallowing(L("F", "front"))}, kTap, {"B:b0", "B:m0", "B:e0"}});
    cases.push_back({"invisible node", {N("back"), hidden(N("front", "", 1))},
                     {L("B", "back"), swallowing(L("F", "front"))}, kTap, {"B:b0", "B:m0", "B:e0"}});
    {
        NodeSpec clear = N("front", "", 1);
        // Opacity is treated differently from visibility: a fully transparent node still claims
        // and swallows.
        clear.opacity = 0;
        cases.push_back({"transparent node still catches", {N("back"), clear},
                         {L("B", "back"), swallowing(L("F", "front"))}, kTap, {"F:b0", "F:m0", "F:e0"}});
    }
    {
        // Stopping the began event keeps it from B and from the all-at-once listener. F's claim
        // still stands, so F gets the move and the end. B never claimed and stays silent, while
        // the all-at-once listener needs no claim and hears the later events.
        ListenerSpec f = L("F", "front");
        f.stopInBegan = true;
        cases.push_back({"stopPropagation in onTouchBegan ends that event only", twoLayers,
                         {L("B", "back"), f, allAtOnce(L("all", "back"))}, kTap,
                         {"F:b0", "F:m0", "all:m[0]", "F:e0", "all:e[0]"}});
    }
    // The all-at-once listener sits on the front node and is registered first, yet B is called
    // before it in every phase.
    cases.push_back({"all-at-once after one-by-one whatever its place", twoLayers,
                     {allAtOnce(L("all", "front")), L("B", "back")}, kTap,
                     {"B:b0", "all:b[0]", "B:m0", "all:m[0]", "B:e0", "all:e[0]"}});
    // Finger 1 is swallowed on the left, so nothing is passed on for it, not even an empty list.
    // Finger 2 misses F on the right and arrives as "all:b[1]". The ends follow the same split.
    cases.push_back({"all-at-once gets only the touches nobody swallowed", twoLayers,
                     {leftOnly(swallowing(L("F", "front"))), allAtOnce(L("all", "back"))},
                     {{'b', 1, kLeftPoint}, {'b', 2, kRightPoint}, {'e', 1, kLeftPoint}, {'e', 2, kRightPoint}},
                     {"F:b0", "F:b1", "all:b[1]", "F:e0", "all:e[1]"}});
    // Drawing order: under (z -1), scene, y subtree (c z -1, y, d), x, w.
    cases.push_back({"z order, arrival, children and listeners sharing a node",
                     {N("x", "", 1), N("y"), N("w", "", 1), N("c", "y", -1), N("d", "y"), N("under", "", -1)},
                     {L("S", "scene"), L("C", "c"), L("Y", "y"), L("X", "x"), L("W", "w"), L("D", "d"),
                      L("Y2", "y"), L("U", "under")},
                     {{'b', 1, kLeftPoint}, {'e', 1, kLeftPoint}},
                     {"W:b0", "X:b0", "D:b0", "Y:b0", "Y2:b0", "C:b0", "S:b0", "U:b0", "W:e0", "X:e0", "D:e0", "Y:e0",
                      "Y2:e0", "C:e0", "S:e0", "U:e0"}});
    // Negative priorities run before scene-graph listeners and positive ones after, each in
    // ascending order: -10, -5, G, 1, 1, 3. The equal pair P1 and P1b keeps the order in which it
    // was added.
    cases.push_back({"fixed priorities around scene-graph listeners", {N("g")},
                     {fixedAt(L("P3", ""), 3), fixedAt(L("N5", ""), -5), L("G", "g"), fixedAt(L("P1", ""), 1),
                      fixedAt(L("N10", ""), -10), fixedAt(L("P1b", ""), 1)},
                     {{'b', 1, kLeftPoint}, {'e', 1, kLeftPoint}},
                     {"N10:b0", "N5:b0", "G:b0", "P1:b0", "P1b:b0", "P3:b0", "N10:e0", "N5:e0", "G:e0", "P1:e0",
                      "P1b:e0", "P3:e0"}});
    cases.push_back({"fixed swallower ahead of the scene", {N("g")},
                     {L("G", "g"), swallowing(fixedAt(L("N1", ""), -1))}, kTap, {"N1:b0", "N1:m0", "N1:e0"}});
    return cases;
}

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of dumping the struct's bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class TouchDispatchRules : public TouchDispatchTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(TouchDispatchRules, CallbackSequence) {
    const DispatchCase& c = GetParam();
    // Lets a case attach a listener to the scene itself by naming "scene" as its node.
    nodes["scene"] = scene;
    for (const NodeSpec& n : c.nodes) {
        Node* parent = n.parent.empty() ? scene : nodes.at(n.parent);
        Node* node = addNode(parent, n.name, n.z);
        node->setVisible(n.visible);
        node->setOpacity(n.opacity);
    }
    // Listeners are added after the whole tree exists, so a case can list them in an order
    // unrelated to the order of the nodes.
    for (const ListenerSpec& s : c.listeners) {
        Node* node = s.node.empty() ? nullptr : nodes.at(s.node);
        if (s.allAtOnce) {
            allProbe(s.name, node);
            continue;
        }
        auto* l = probe(s.name, node, s.area, s.swallow, s.fixedPriority);
        // Copy the probe's callback before replacing it. The wrapper calls this copy, so logging
        // and the target check are kept while the flags add their effect.
        auto began = l->onTouchBegan;
        // The spec is captured by value and the listener as a plain pointer. A counted reference
        // to the listener inside its own callback would keep it alive for ever.
        l->onTouchBegan = [began, s, l](Touch* t, Event* e) {
            // The claim is taken before the flag changes or the event is stopped, so neither can
            // alter what is returned.
            const bool claimed = began(t, e);
            if (s.swallowSetInBegan >= 0) l->setSwallowTouches(s.swallowSetInBegan == 1);
            if (s.stopInBegan) e->stopPropagation();
            return claimed;
        };
        auto moved = l->onTouchMoved;
        l->onTouchMoved = [moved, s, l](Touch* t, Event* e) {
            moved(t, e);
            if (s.swallowSetInMoved >= 0) l->setSwallowTouches(s.swallowSetInMoved == 1);
        };
    }
    for (const Input& in : c.inputs) {
        const TouchPhase phase = in.phase == 'b'   ? TouchPhase::Began
                                 : in.phase == 'm' ? TouchPhase::Moved
                                 : in.phase == 'e' ? TouchPhase::Ended
                                                   : TouchPhase::Cancelled;
        view()->injectTouch(phase, in.id, in.point);
    }
    EXPECT_EQ(log, c.expected);
    // Touches that nobody claimed must be released too, not just those with a claimant.
    EXPECT_EQ(view()->touchesDownForTests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TouchDispatchRules, ::testing::ValuesIn(dispatchCases()),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "front swallows" becomes "front_swallows". Case names must still
                             // differ after this replacement. The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// A claim must not outlive its touch: the same finger id comes back for the next tap.
TEST_F(TouchDispatchTest, ClaimsEndWithTheTouchEvenWhenTheClaimantWasHidden) {
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front", 1);
    probe("B", back, kFull);
    probe("F", front, kLeft);
    begin(1, kLeftPoint);
    // F has claimed touch 0 by now. While hidden it does not hear the end, so its claim has to be
    // dropped without a callback.
    front->setVisible(false);
    end(1, kLeftPoint);
    front->setVisible(true);
    // Finger 2 receives id 0 again and lands outside F's area. F is asked and declines; a claim
    // left over from finger 1 would show up as "F:m0" after the move.
    begin(2, kRightPoint);
    move(2, kRightPoint);
    end(2, kRightPoint);
    EXPECT_EQ(log, (Strings{"F:b0", "B:b0", "B:e0", "F:b0", "B:b0", "B:m0", "B:e0"}));
}

TEST_F(TouchDispatchTest, ListenerRemovingItselfIsNotCalledAgainAndSurvivesItsCall) {
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front", 1);
    probe("B", back);
    auto* self = probe("F", front);
    auto began = self->onTouchBegan;
    // Reading this through the callback's captures after the removal shows that the function
    // object is not destroyed while it is still running.
    auto marker = std::make_shared<int>(7);
    self->onTouchBegan = [this, self, began, marker](Touch* t, Event* e) {
        dispatcher()->removeEventListener(self);
        // The captures still have to be there after the removal.
        EXPECT_EQ(*marker, 7);
        return began(t, e);
    };
    // Only the dispatcher holds it now.
    AutoreleasePool::drain();
    WeakRef<EventListenerTouchOneByOne> weak(self);
    begin(1, kLeftPoint);
    EXPECT_EQ(weak.get(), nullptr) << "released once the dispatch is over";
    // F returned true from onTouchBegan, but a removed listener must not receive the rest of the
    // touch, so only B hears the move and the end.
    move(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_EQ(log, (Strings{"F:b0", "B:b0", "B:m0", "B:e0"}));
}

TEST_F(TouchDispatchTest, ListenerRemovedByAnotherIsSkippedForTheRestOfTheDispatch) {
    Node* back = addNode(scene, "back");
    Node* middle = addNode(scene, "middle", 1);
    Node* front = addNode(scene, "front", 2);
    probe("B", back);
    auto* victim = probe("M", middle);
    auto* killer = probe("F", front);
    auto began = killer->onTouchBegan;
    // The callback runs once for each of the two touches. The flag limits the removal to the
    // first, so that victim, a plain pointer, is not used again once it may be gone.
    bool removed = false;
    killer->onTouchBegan = [&, began, victim](Touch* t, Event* e) {
        if (!removed) {
            removed = true;
            dispatcher()->removeEventListener(victim);
        }
        return began(t, e);
    };
    // Two fingers in one event: M is gone for the second touch too.
    const intptr_t ids[] = {1, 2};
    const float xs[] = {100, 200};
    const float ys[] = {100, 100};
    // Both fingers travel in a single call, and each touch goes through all listeners before the
    // next one starts: F and B for touch 0, then F and B for touch 1.
    view()->handleTouchesBegin(2, ids, xs, ys);
    EXPECT_EQ(log, (Strings{"F:b0", "B:b0", "F:b1", "B:b1"}));
}

TEST_F(TouchDispatchTest, ListenerAddedDuringDispatchFirstHearsTheNextEvent) {
    Node* back = addNode(scene, "back");
    // At z 5 this node is in front of B, so once its listener is active it is called first.
    Node* top = addNode(scene, "top", 5);
    auto* adder = probe("B", back);
    auto began = adder->onTouchBegan;
    // Without this guard the second tap would register another "T" probe.
    bool added = false;
    adder->onTouchBegan = [&, began, top](Touch* t, Event* e) {
        if (!added) {
            added = true;
            probe("T", top);
        }
        return began(t, e);
    };
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    // T was absent from the whole first tap: it was not asked at the began, so it had no claim and
    // missed the end as well. It now comes ahead of B.
    begin(1, kLeftPoint);
    EXPECT_EQ(log, (Strings{"B:b0", "B:e0", "T:b0", "B:b0"}));
}

TEST_F(TouchDispatchTest, NodeRemovedWithCleanupInsideItsOwnOnTouchEnded) {
    Node* back = addNode(scene, "back");
    Node* button = addNode(scene, "button", 1);
    probe("B", back);
    auto* l = probe("X", button);
    auto ended = l->onTouchEnded;
    l->onTouchEnded = [ended, button](Touch* t, Event* e) {
        ended(t, e);
        // The probe's callback has to run before this line, because the removal destroys the node
        // it compares with the event's target. B must still get its end after the button is gone.
        button->removeFromParent();
    };
    const std::size_t before = dispatcher()->listenerCountForTests();
    // The parent is the button's only owner, so the removal destroys it inside the call.
    AutoreleasePool::drain();
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(log, (Strings{"X:b0", "B:b0", "X:e0", "B:e0"}));
    EXPECT_EQ(scene->getChildByName("button"), nullptr);
    // The button's listener leaves together with its node, so of the two registered probes only
    // B's remains.
    EXPECT_EQ(dispatcher()->listenerCountForTests(), before - 1);
    begin(2, kLeftPoint);
    EXPECT_EQ(log.back(), "B:b0");
}

TEST_F(TouchDispatchTest, SceneGraphListenerIsActiveOnlyWhileItsNodeRuns) {
    // The test holds its own reference, so the panel survives each detach and its silence cannot
    // be explained by its destruction.
    RefPtr<Node> panel(Node::create());
    probe("P", panel.get());
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_TRUE(log.empty()) << "added before the node entered";

    scene->addChild(panel.get());
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_EQ(log, (Strings{"P:b0", "P:e0"}));

    log.clear();
    // Passing false skips cleanup, so the listener stays registered but inactive, and adding the
    // panel again below brings it back without a new registration.
    panel->removeFromParentAndCleanup(false);
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_TRUE(log.empty()) << "detached without cleanup";

    scene->addChild(panel.get());
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_EQ(log, (Strings{"P:b0", "P:e0"})) << "kept and resumed on re-entry";

    log.clear();
    panel->removeFromParent();
    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, DestroyedNodeTakesItsListenersAlong) {
    // A reference that outlives the node makes it possible to inspect the listener's state after
    // the node has been destroyed.
    RefPtr<EventListenerTouchOneByOne> kept;
    {
        RefPtr<Node> node(Node::create());
        kept = probe("K", node.get());
        probe("L", node.get());
        scene->addChild(node.get());
        EXPECT_EQ(dispatcher()->listenerCountForTests(), 2u);
        node->removeFromParent();
    }
    Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(dispatcher()->listenerCountForTests(), 0u);
    // A listener that someone still holds must be able to tell that it was unregistered, and must
    // not keep a pointer to the dead node.
    EXPECT_FALSE(kept->isRegistered());
    EXPECT_EQ(kept->getAssociatedNode(), nullptr);

    // Destroyed without ever running cleanup.
    const long live = Ref::liveCountForTests();
    {
        RefPtr<Node> orphan(Node::create());
        probe("O", orphan.get());
    }
    Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(dispatcher()->listenerCountForTests(), 0u);
    EXPECT_EQ(Ref::liveCountForTests(), live);
    begin(1, kLeftPoint);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, DisabledListenersAreSkippedAndPriorityZeroIsRejected) {
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front", 1);
    probe("B", back);
    // F is in front and swallows, so B's first tap reaching the log shows that a disabled listener
    // neither hears nor blocks touches.
    auto* f = probe("F", front, kFull, true);
    f->setEnabled(false);
    test::LogCapture capture;
    auto* zero = EventListenerTouchOneByOne::create();
    // Would log "Z:b0" if the rejected registration had taken effect after all; the exact
    // comparison at the end rules that out.
    zero->onTouchBegan = [this](Touch* t, Event*) {
        record("Z", "b", t);
        return true;
    };
    dispatcher()->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    EXPECT_TRUE(capture.contains("priority 0"));
    // probe has already registered f. The second attempt is logged and ignored, so F appears once,
    // not twice, in the last event.
    dispatcher()->addEventListenerWithSceneGraphPriority(f, front);
    EXPECT_TRUE(capture.contains("already registered"));
    // A null listener and a null node must both be tolerated and leave nothing behind that hears
    // the touches below.
    dispatcher()->addEventListenerWithSceneGraphPriority(nullptr, front);
    dispatcher()->addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), nullptr);

    begin(1, kLeftPoint);
    end(1, kLeftPoint);
    // Enabling needs no new registration. F is asked first again and swallows, which is why no
    // second "B:b0" follows.
    f->setEnabled(true);
    begin(1, kLeftPoint);
    EXPECT_EQ(log, (Strings{"B:b0", "B:e0", "F:b0"}));
}

TEST_F(TouchDispatchTest, NestedInjectionFromInsideACallback) {
    Node* front = addNode(scene, "front", 1);
    Node* back = addNode(scene, "back");
    probe("B", back);
    auto* f = probe("F", front, kLeft);
    auto began = f->onTouchBegan;
    // The callback runs again for the second finger. The flag keeps it from ending finger 1, which
    // is no longer down by then.
    bool nested = false;
    f->onTouchBegan = [&, began](Touch* t, Event* e) {
        const bool claimed = began(t, e);
        // A tutorial step ends the finger from inside the touch it reacts to.
        if (!nested) {
            nested = true;
            // Runs inside the began dispatch, before F has returned its claim, so this end finds
            // no claimant and logs nothing.
            view()->injectTouch(TouchPhase::Ended, 1, kLeftPoint);
        }
        return claimed;
    };
    begin(1, kLeftPoint);
    // Nobody had claimed yet when the nested end ran; B is still asked after it.
    EXPECT_EQ(log, (Strings{"F:b0", "B:b0"}));
    EXPECT_EQ(view()->touchesDownForTests(), 0u);

    // The next finger reuses id 0; the claims made after the nested end must not stick to it.
    log.clear();
    begin(2, kRightPoint);
    // Finger 2 is outside F's area, so F must not hear this move. "F:m0" here would mean that the
    // claim F returned after the nested end had been stored under id 0.
    move(2, kRightPoint);
    EXPECT_EQ(log, (Strings{"F:b0", "B:b0", "B:m0"}));
}

// ---- Touch ids and the injection door -----------------------------------

TEST_F(TouchDispatchTest, TouchIdsAreTheLowestFreeAndCappedAtTen) {
    Node* a = addNode(scene, "a");
    probe("A", a);
    struct Step {
        char phase;
        intptr_t platformId;
        const char* expected;  // the log line, or "" for ignored
    };
    // Fingers 500, 42 and 7 take ids 0, 1 and 2. Lifting 42 frees 1 for finger 9, and lifting 500
    // frees 0 for finger 1, while finger 7 keeps 2 throughout. That leaves 9, 1 and 7 down, the
    // three counted after the loop.
    const Step steps[] = {
        {'b', 500, "A:b0"}, {'b', 42, "A:b1"}, {'b', 7, "A:b2"},  {'e', 42, "A:e1"},
        {'b', 9, "A:b1"},   {'e', 500, "A:e0"}, {'b', 1, "A:b0"}, {'b', 1, ""} /* already down */,
        {'m', 3, ""} /* not down */, {'e', 3, ""}, {'m', 7, "A:m2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.phase << " " << s.platformId);
        log.clear();
        // A new capture for each step, so a message from an earlier step cannot satisfy the check
        // for an ignored touch.
        test::LogCapture capture;
        const TouchPhase phase = s.phase == 'b' ? TouchPhase::Began : s.phase == 'm' ? TouchPhase::Moved : TouchPhase::Ended;
        view()->injectTouch(phase, s.platformId, kLeftPoint);
        if (*s.expected) {
            EXPECT_EQ(log, Strings{s.expected});
        } else {
            EXPECT_TRUE(log.empty());
            EXPECT_FALSE(capture.entries().empty()) << "an ignored touch is logged";
        }
    }
    EXPECT_EQ(view()->touchesDownForTests(), 3u);

    view()->cancelAllTouches();
    EXPECT_EQ(view()->touchesDownForTests(), 0u);

    log.clear();
    // Fingers 100 to 109 fill ids 0 to 9, so the last entry is "A:b9" and finger 200 finds no free
    // id.
    for (intptr_t finger = 0; finger < 10; ++finger) begin(100 + finger, kLeftPoint);
    test::LogCapture capture;
    begin(200, kLeftPoint);
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(log.back(), "A:b9");
    EXPECT_EQ(view()->touchesDownForTests(), 10u);
    EXPECT_TRUE(capture.contains("200"));
    move(200, kLeftPoint);
    EXPECT_EQ(log.size(), 10u) << "the extra finger never went down";
}

TEST_F(TouchDispatchTest, CancelAllTouchesCancelsEveryClaimInIdOrder) {
    Node* a = addNode(scene, "a");
    probe("A", a);
    // Fingers 30, 10 and 20 get ids 0, 1 and 2. When 30 lifts, finger 40 takes over id 0, so id
    // order (40, 10, 20) differs from the order in which the remaining fingers went down (10, 20,
    // 40).
    begin(30, kLeftPoint);
    begin(10, kLeftPoint);
    begin(20, kLeftPoint);
    end(30, kLeftPoint);
    begin(40, kLeftPoint);
    log.clear();
    view()->cancelAllTouches();
    EXPECT_EQ(log, (Strings{"A:c0", "A:c1", "A:c2"}));
    log.clear();
    test::LogCapture capture;
    // Cancelling also forgets the platform ids, so a late move from finger 10 is logged and
    // dropped.
    move(10, kLeftPoint);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(capture.contains("not down"));
}

TEST_F(TouchDispatchTest, TouchLocationsFollowTheDesignFit) {
    // 1080x1920 frame on a 720x1280 design: scale 1.5 both ways.
    view()->setDesignResolution(720, 1280, FitPolicy::FixedWidth);
    Node* a = addNode(scene, "a");
    // Counted references keep the touches alive after their events, so they can still be inspected
    // at the end.
    std::vector<RefPtr<Touch>> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.emplace_back(t);
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) { seen.emplace_back(t); };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, a);

    const intptr_t id[] = {5};
    // View y runs downwards and scene y upwards. (150, 1620) becomes 150 / 1.5 = 100 and (1920 -
    // 1620) / 1.5 = 200. The move to (300, 1470) becomes (200, 300) in the same way.
    const float x0[] = {150}, y0[] = {1620};
    view()->handleTouchesBegin(1, id, x0, y0);
    const float x1[] = {300}, y1[] = {1470};
    view()->handleTouchesMove(1, id, x1, y1);
    ASSERT_EQ(seen.size(), 2u);
    Touch* t = seen[1].get();
    EXPECT_EQ(seen[0].get(), t) << "one Touch object for the whole finger";
    EXPECT_EQ(t->getId(), 0);
    // The Touch is updated in place, so after the move it still holds the start point, with the
    // previous location equal to it and a delta of (100, 100).
    EXPECT_EQ(t->getStartLocation(), Vec2(100, 200));
    EXPECT_EQ(t->getPreviousLocation(), Vec2(100, 200));
    EXPECT_EQ(t->getLocation(), Vec2(200, 300));
    EXPECT_EQ(t->getDelta(), Vec2(100, 100));
    // The InView getters return the raw frame coordinates, without the scaling or the y flip.
    EXPECT_EQ(t->getLocationInView(), Vec2(300, 1470));
    EXPECT_EQ(t->getStartLocationInView(), Vec2(150, 1620));

    // Injected scene points arrive as given.
    seen.clear();
    // Finger 5 has not been lifted, so a move is accepted. The point is already in scene units and
    // must come back exactly, with no rounding from a trip through view coordinates.
    view()->injectTouch(TouchPhase::Moved, 5, Vec2(33.3f, 77.7f));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->getLocation(), Vec2(33.3f, 77.7f));

    // Bad input is ignored, not trusted.
    test::LogCapture capture;
    // A null id array and a negative count must both return without calling a listener, which is
    // why seen still holds one entry.
    view()->handleTouchesMove(1, nullptr, x1, y1);
    view()->handleTouchesMove(-3, id, x1, y1);
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace
