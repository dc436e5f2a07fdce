/*
 * Exercises the manager's refresh broadcasts, where controls register callables under a name or
 * without one and a send runs them at once or on the next frame. Most listeners append a mark to
 * the shared calls vector, so one comparison checks who was called, how often and in what order.
 * The tests also cover listeners that vanish during a delivery, since a control is unregistered
 * when it leaves the scene or is destroyed. The manager is a singleton, so it is destroyed around
 * each test to keep registrations from leaking into the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

using qk::UIBase;
using qk::UIManager;

class UIBroadcastTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        // Drops an instance that other tests in the same process may have left behind, before the
        // scene is set up.
        UIManager::destroyInstance();
        RunningSceneTest::SetUp();
    }
    void TearDown() override {
        // The base goes first, while the manager still exists, because controls unregister from it
        // when they leave the scene.
        RunningSceneTest::TearDown();
        UIManager::destroyInstance();
    }

    // The scene holds the control, so the returned pointer is good only while the control stays in
    // it, unless something else retains it.
    UIBase* control(const std::string& name) {
        UIBase* c = UIBase::create();
        c->setName(name);
        scene->addChild(c);
        return c;
    }
    // The mark is captured by value, as the callable outlives this call.
    void listen(const std::string& broadcast, UIBase* owner, const std::string& mark) {
        manager()->registerUIRefreshFunctionWithName(broadcast, owner, [this, mark]() { calls.push_back(mark); });
    }
    static UIManager* manager() { return UIManager::getInstance(); }
    // One turn of the director, which is what delivers the deferred sends.
    static void frame() { eng::Director::instance()->runFrame(1 / 60.f); }

    std::vector<std::string> calls;
};

TEST_F(UIBroadcastTest, NamedSendCallsListenersInRegistrationOrderAndKeepsTheFirstCallable) {
    UIBase* b = control("b");
    UIBase* a = control("a");
    listen("RefreshGolds", b, "b");
    listen("RefreshGolds", a, "a");
    // The same owner under the same name: this registration is ignored, so b keeps both its first
    // callable and its place ahead of a.
    listen("RefreshGolds", b, "b again");
    listen("RefreshLife", a, "life");

    manager()->callUIRefreshFunctionsWithName("RefreshGolds", false);
    // A name nobody registered is simply a send without listeners.
    manager()->callUIRefreshFunctionsWithName("NoSuchName", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}

TEST_F(UIBroadcastTest, DeferredSendsMergeIntoOneCallOnTheNextTurn) {
    UIBase* a = control("a");
    listen("RefreshLife", a, "life");
    int unnamed = 0;
    manager()->registerUIRefreshFunction(a, [&]() { ++unnamed; });

    // Named and unnamed sends are merged separately: three requests of each kind end in one call
    // of each.
    for (int i = 0; i < 3; ++i) {
        manager()->callUIRefreshFunctionsWithName("RefreshLife", true);
        manager()->callUIRefreshFunctions(true);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(unnamed, 0);
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"life"}));
    EXPECT_EQ(unnamed, 1);
    // A second turn shows that the pending requests were cleared and do not repeat.
    frame();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(unnamed, 1);
}

// One listener's refresh asking for the same refresh again makes no second
// delivery, so refreshes that broadcast cannot go on turn after turn.
TEST_F(UIBroadcastTest, ADeferredSendAskedForDuringItsDeliveryIsDropped) {
    UIBase* a = control("a");
    int named = 0;
    int unnamed = 0;
    manager()->registerUIRefreshFunctionWithName("UpdateTimerUI", a, [&]() {
        // The callable asks again only on its first run. If that request were kept, the next frame
        // would raise the count to 2.
        if (++named == 1) manager()->callUIRefreshFunctionsWithName("UpdateTimerUI", true);
    });
    manager()->registerUIRefreshFunction(a, [&]() {
        if (++unnamed == 1) manager()->callUIRefreshFunctions(true);
    });

    manager()->callUIRefreshFunctionsWithName("UpdateTimerUI", true);
    manager()->callUIRefreshFunctions(true);
    frame();
    EXPECT_EQ(named, 1);
    EXPECT_EQ(unnamed, 1);
    frame();
    EXPECT_EQ(named, 1);
    EXPECT_EQ(unnamed, 1);
    // Asked again after the delivery: delivered on the next turn.
    manager()->callUIRefreshFunctionsWithName("UpdateTimerUI", true);
    manager()->callUIRefreshFunctions(true);
    frame();
    EXPECT_EQ(named, 2);
    EXPECT_EQ(unnamed, 2);
}

// The first listener closes its own form and that of the third; the
// delivery goes on with the listeners still there (ASan sees any use after free).
TEST_F(UIBroadcastTest, AListenerThatClosesFormsDuringDeliveryStopsTheirListeners) {
    UIBase* first = control("first");
    UIBase* second = control("second");
    UIBase* third = control("third");
    manager()->registerUIRefreshFunctionWithName("RefreshProp", first, [&]() {
        calls.push_back("first");
        // The listener removes its own control while its callable is still running, so the
        // delivery has to cope with that registration disappearing under it.
        first->removeFromParent();
        third->removeFromParent();
    });
    listen("RefreshProp", second, "second");
    listen("RefreshProp", third, "third");
    manager()->registerUIRefreshFunction(first, [&]() {
        calls.push_back("unnamed first");
        first->removeFromParent();
        second->removeFromParent();
    });
    manager()->registerUIRefreshFunction(second, [&]() { calls.push_back("unnamed second"); });

    // The third listener was registered when the send began but is gone by its turn, so it must be
    // skipped, while the second is still reached.
    manager()->callUIRefreshFunctionsWithName("RefreshProp", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(manager()->hasUIRefreshFunctionWithName("RefreshProp", first));
    EXPECT_FALSE(manager()->hasUIRefreshFunctionWithName("RefreshProp", third));

    calls.clear();
    // Leaving the scene also dropped the first control's unnamed callable, which is why "unnamed
    // first" does not turn up below. The second control was already registered, and this repeat
    // does not lead to a second call.
    manager()->registerUIRefreshFunction(second, [&]() { calls.push_back("unnamed second"); });
    UIBase* again = control("again");
    UIBase* last = control("last");
    manager()->registerUIRefreshFunction(again, [&]() {
        calls.push_back("unnamed again");
        again->removeFromParent();
        last->removeFromParent();
    });
    manager()->registerUIRefreshFunction(last, [&]() { calls.push_back("unnamed last"); });
    // The unnamed path gets the same check: "again" removes itself and "last", so "last" is not
    // called.
    manager()->callUIRefreshFunctions(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"unnamed second", "unnamed again"}));
}

TEST_F(UIBroadcastTest, ControlsUnregisterWhenTheyLeaveTheSceneOrAreDestroyed) {
    UIBase* shown = control("shown");
    listen("RefreshGolds", shown, "shown");
    {
        // This control never enters the scene, so only its destruction can unregister it.
        eng::RefPtr<UIBase> offScene(UIBase::create());
        listen("RefreshGolds", offScene.get(), "off scene");
        manager()->registerUIRefreshFunction(offScene.get(), [this]() { calls.push_back("unnamed off scene"); });
    }
    // create() leaves a reference in the autorelease pool. Draining the pool releases it, so the
    // control is really destroyed before the sends below.
    eng::AutoreleasePool::drain();
    manager()->callUIRefreshFunctionsWithName("RefreshGolds", false);
    manager()->callUIRefreshFunctions(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown"}));

    shown->removeFromParent();
    // A name goes away with its last listener, so the count falls to 0 and no empty entry remains.
    EXPECT_EQ(manager()->namedRefreshCountForTests(), 0u);
}

TEST_F(UIBroadcastTest, RemovalByOwnerDropsEmptyNamesAndRemovalByNameDropsTheName) {
    UIBase* a = control("a");
    UIBase* b = control("b");
    listen("RefreshLife", a, "a life");
    listen("RefreshGolds", a, "a golds");
    listen("RefreshGolds", b, "b golds");

    // Takes the owner out of every name. "RefreshLife" had no other listener and disappears, while
    // "RefreshGolds" stays for b, leaving one name.
    manager()->removeUIRefreshByNameFunction(a);
    EXPECT_EQ(manager()->namedRefreshCountForTests(), 1u);
    manager()->callUIRefreshFunctionsWithName("RefreshGolds", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"b golds"}));

    // Removal by name drops the entry whoever registered under it, here b.
    manager()->removeUIRefreshByNameFunction(std::string("RefreshGolds"));
    EXPECT_EQ(manager()->namedRefreshCountForTests(), 0u);
}

TEST_F(UIBroadcastTest, IgnoreScrollCheckSendsThePauseOrResumeBroadcastDeferred) {
    UIBase* list = control("list");
    listen("_UIListViewPauseScrollEvent_", list, "pause");
    listen("_UIListViewResumeScrollEvent_", list, "resume");
    // The flag changes at once but the broadcast is deferred, so calls stays empty until the frame
    // runs. Turning the flag on sends the pause name, turning it off the resume name.
    manager()->setIgnoreScrollCheck(true);
    EXPECT_TRUE(manager()->isIgnoreScrollCheck());
    EXPECT_TRUE(calls.empty());
    frame();
    manager()->setIgnoreScrollCheck(false);
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume"}));
}

} // namespace
