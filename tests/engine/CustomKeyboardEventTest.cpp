/*
 * These tests drive the event dispatcher through custom events and key presses and check who hears
 * an event and in what order. The helpers register listeners that append a tag to a shared log,
 * and each test compares that log with the exact sequence it expects. Custom events go in by name
 * or as an event object through the dispatcher, while keys enter through the view. Node-bound
 * listeners follow the scene graph, so the z orders given to the nodes decide the expected
 * sequences.
 */
#include <gtest/gtest.h>

#include "support/RunningSceneTest.h"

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

using namespace eng;

namespace {

using Strings = std::vector<std::string>;

// Listeners made by the helpers capture this and write to log, so they may only fire while the
// fixture is alive.
class CustomKeyboardEventTest : public testsupport::RunningSceneTest {
protected:
    // node null: fixed priority.
    EventListenerCustom* custom(const std::string& tag, const std::string& eventName, Node* node, int priority = 0) {
        // The expected target is captured along with the tag. A fixed-priority listener therefore
        // checks for a null current target and a node-bound one for its own node.
        auto* l = EventListenerCustom::create(eventName, [this, tag, node](EventCustom* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << tag;
            log.push_back(tag);
        });
        // A node takes precedence over the number: when node is set, priority is ignored.
        if (node) dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        else dispatcher()->addEventListenerWithFixedPriority(l, priority);
        return l;
    }

    EventListenerKeyboard* keys(const std::string& tag, Node* node, bool stop = false) {
        // The key code goes into the log as a number, so a press of Back under tag "form" becomes
        // "form:down6". Stopping applies to presses only; the release handler just logs.
        auto* l = EventListenerKeyboard::create();
        l->onKeyPressed = [this, tag, node, stop](KeyCode code, Event* e) {
            EXPECT_EQ(e->getCurrentTarget(), node) << tag;
            log.push_back(tag + ":down" + std::to_string(static_cast<int>(code)));
            if (stop) e->stopPropagation();
        };
        l->onKeyReleased = [this, tag](KeyCode code, Event*) {
            log.push_back(tag + ":up" + std::to_string(static_cast<int>(code)));
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    Strings log;
};

// ---- Custom events ---------------------------------------------------------

TEST_F(CustomKeyboardEventTest, CustomOrderIgnoresVisibilityButNotRunning) {
    Node* board = addNode(scene, "board");
    Node* popup = addNode(scene, "popup", 10);
    popup->setVisible(false);
    RefPtr<Node> detached(Node::create());
    // Registration order is deliberately unlike the expected order. Negative priorities run first,
    // then node-bound listeners front to back, popup at z 10 before board, then positive
    // priorities in rising order.
    custom("fixed+2", "evt", nullptr, 2);
    custom("board", "evt", board);
    dispatcher()->addCustomEventListener("evt", [this](EventCustom* e) {
        EXPECT_EQ(e->getCurrentTarget(), nullptr);
        log.push_back("fixed+1");
    });
    custom("fixed-1", "evt", nullptr, -1);
    custom("popup(hidden)", "evt", popup);
    // This node was never added to the scene, so its listener must stay silent. The hidden popup
    // is in the running scene and does hear the event.
    custom("detached", "evt", detached.get());
    custom("other", "other", board);

    dispatcher()->dispatchCustomEvent("evt");
    EXPECT_EQ(log, (Strings{"fixed-1", "popup(hidden)", "board", "fixed+1", "fixed+2"}));
}

TEST_F(CustomKeyboardEventTest, RemoveCustomListenersByNameTakesNodeBoundAndFixed) {
    Node* board = addNode(scene, "board");
    custom("bound", "evt", board);
    dispatcher()->addCustomEventListener("evt", [this](EventCustom*) { log.push_back("fixed"); });
    custom("other-bound", "other", board);
    custom("other-fixed", "other", nullptr, -3);
    ASSERT_EQ(dispatcher()->listenerCountForTests(), 4u);

    // Two of the four listeners carry this name, one bound to a node and one fixed. Both go and
    // the two for "other" stay.
    dispatcher()->removeCustomEventListeners("evt");
    EXPECT_EQ(dispatcher()->listenerCountForTests(), 2u);
    dispatcher()->dispatchCustomEvent("evt");
    dispatcher()->dispatchCustomEvent("other");
    EXPECT_EQ(log, (Strings{"other-fixed", "other-bound"}));
    // An unknown name is accepted and leaves the count as it was.
    dispatcher()->removeCustomEventListeners("nothing-by-that-name");
    EXPECT_EQ(dispatcher()->listenerCountForTests(), 2u);
}

TEST_F(CustomKeyboardEventTest, NestedDispatchAndChangesMidDispatch) {
    Node* board = addNode(scene, "board");
    EventListenerCustom* late = nullptr;
    EventListenerCustom* second = nullptr;
    // The lambdas below capture these locals by reference, so every dispatch that reaches them has
    // to happen inside this test body.
    int depth = 0;
    dispatcher()->addCustomEventListener("evt", [&](EventCustom*) {
        log.push_back("first@" + std::to_string(depth));
        // The handler sends its own event again, so this guard ends the recursion: the nested call
        // sees depth 1, logs "first@1" and sends nothing.
        if (depth == 0) {
            ++depth;
            // Added meanwhile: misses this event, hears the nested one.
            if (!late) late = custom("late", "evt", nullptr, 5);
            dispatcher()->dispatchCustomEvent("inner");
            dispatcher()->dispatchCustomEvent("evt");
            --depth;
        }
    });
    second = custom("second", "evt", nullptr, 2);
    custom("inner", "inner", board);
    dispatcher()->addCustomEventListener("inner", [&](EventCustom*) {
        // Removed while the outer dispatch still has it ahead.
        dispatcher()->removeEventListener(second);
        log.push_back("inner-fixed");
    });

    dispatcher()->dispatchCustomEvent("evt");
    // The outer pass logs first@0, the inner event logs its node-bound and fixed listeners and
    // removes second, and the nested pass logs first@1 and late. Back in the outer pass, second is
    // gone and late was not there when it began, so nothing more is logged.
    EXPECT_EQ(log, (Strings{"first@0", "inner", "inner-fixed", "first@1", "late"}));
    // Now late is in both snapshots: the nested one and then the outer one.
    log.clear();
    dispatcher()->dispatchCustomEvent("evt");
    EXPECT_EQ(log, (Strings{"first@0", "inner", "inner-fixed", "first@1", "late", "late"}));
    ASSERT_NE(late, nullptr);
}

// The event name is fixed in the constructor, so listeners registered for "board" receive it
// through the ordinary name lookup and can cast to reach row and col.
struct BoardEvent : EventCustom {
    BoardEvent(int r, int c) : EventCustom("board"), row(r), col(c) {}
    int row, col;
};

TEST_F(CustomKeyboardEventTest, UserDataDerivedEventsAndStopPropagation) {
    int payload = 42;
    std::vector<std::pair<int, int>> cells;
    void* seenData = nullptr;
    dispatcher()->addCustomEventListener("plain", [&](EventCustom* e) { seenData = e->getUserData(); });
    dispatcher()->addCustomEventListener("board", [&](EventCustom* e) {
        // Listeners are matched by name alone, so a plain custom event called "board" arrives here
        // too. The cast tells them apart, and (0, 0) marks the plain one.
        auto* b = dynamic_cast<BoardEvent*>(e);
        if (!b) {
            cells.emplace_back(0, 0);
            return;
        }
        cells.emplace_back(b->row, b->col);
        // A negative row stops the event before the second "board" listener, so (-1, 0) is not
        // followed by (9, 9).
        if (b->row < 0) e->stopPropagation();
    });
    dispatcher()->addCustomEventListener("board", [&](EventCustom*) { cells.emplace_back(9, 9); });

    // The pointer must come back unchanged, which is why the addresses are compared and not the
    // values.
    dispatcher()->dispatchCustomEvent("plain", &payload);
    EXPECT_EQ(seenData, &payload);

    BoardEvent hit(3, 4);
    dispatcher()->dispatchEvent(&hit);
    BoardEvent stopped(-1, 0);
    dispatcher()->dispatchEvent(&stopped);
    EXPECT_TRUE(stopped.isStopped());
    // A plain event under the same name is not taken for a board event.
    dispatcher()->dispatchCustomEvent("board");
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{3, 4}, {9, 9}, {-1, 0}, {0, 0}, {9, 9}}));

    // The same event object sent again: the earlier stop does not stick.
    cells.clear();
    stopped.row = 5;
    dispatcher()->dispatchEvent(&stopped);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{5, 0}, {9, 9}}));
    // A null event is reported in the log and otherwise ignored.
    test::LogCapture capture;
    dispatcher()->dispatchEvent(nullptr);
    EXPECT_TRUE(capture.contains("null event"));
}

TEST_F(CustomKeyboardEventTest, DisabledDispatcherAndListenersStayQuiet) {
    auto* l = custom("a", "evt", nullptr, 1);
    // Three dispatches follow: one with the listener off, one with the dispatcher off, one with
    // both on. Only the last is heard, and the earlier two are not delivered late.
    l->setEnabled(false);
    dispatcher()->dispatchCustomEvent("evt");
    l->setEnabled(true);
    dispatcher()->setEnabled(false);
    dispatcher()->dispatchCustomEvent("evt");
    dispatcher()->setEnabled(true);
    dispatcher()->dispatchCustomEvent("evt");
    EXPECT_EQ(log, Strings{"a"});
}

// ---- Keyboard --------------------------------------------------------------

TEST_F(CustomKeyboardEventTest, BackKeyReachesFrontMostPopupFirstAndHiddenNodesHearIt) {
    // The expected log strings below spell out 6, so they depend on this enumerator value.
    EXPECT_EQ(static_cast<int>(KeyCode::Back), 6);
    EXPECT_GE(static_cast<int>(KeyCode::Menu), 100);

    // Keys visit nodes in reverse drawing order: the popups branch at z 102 before forms at 100, a
    // child before its parent, and the scene last. Being hidden does not take a node out of that
    // order.
    Node* forms = addNode(scene, "forms", 100);
    Node* popups = addNode(scene, "popups", 102);
    Node* popup = addNode(popups, "popup");
    Node* hiddenForm = addNode(forms, "hidden");
    hiddenForm->setVisible(false);
    keys("scene", scene);
    keys("form", forms);
    keys("hidden", hiddenForm);
    keys("popup", popup);

    view()->handleKey(KeyCode::Back, true);
    view()->handleKey(KeyCode::Back, false);
    EXPECT_EQ(log, (Strings{"popup:down6", "hidden:down6", "form:down6", "scene:down6", "popup:up6", "hidden:up6",
                            "form:up6", "scene:up6"}));
}

TEST_F(CustomKeyboardEventTest, KeyStopPropagationAndPopupClosingItself) {
    Node* form = addNode(scene, "form", 100);
    Node* popup = addNode(scene, "popup", 102);
    keys("scene", scene);
    keys("form", form);
    auto* closer = EventListenerKeyboard::create();
    // The callback removes the very node its listener is bound to while the event is still being
    // delivered, so the dispatcher has to cope with the listener going away under it.
    closer->onKeyPressed = [this, popup](KeyCode, Event* e) {
        log.push_back("popup closes");
        popup->removeFromParent();
        e->stopPropagation();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(closer, popup);
    // Draining first drops the pool's pending references, so during the callback they no longer
    // keep the popup alive.
    AutoreleasePool::drain();

    view()->handleKey(KeyCode::Back, true);
    // The first press ends at the popup. By the second one the popup has left the scene with its
    // listener, so the form and the scene hear it.
    view()->handleKey(KeyCode::Back, true);
    EXPECT_EQ(log, (Strings{"popup closes", "form:down6", "scene:down6"}));

    log.clear();
    auto* top = keys("top", addNode(scene, "top", 200), true);
    view()->handleKey(KeyCode::Enter, true);
    EXPECT_EQ(log, (Strings{"top:down" + std::to_string(static_cast<int>(KeyCode::Enter))}));
    // Once the stopping listener is disabled, the key falls through to the form and the scene,
    // hence two entries.
    top->setEnabled(false);
    log.clear();
    view()->handleKey(KeyCode::A, true);
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
