/*
 * Runs GameBoardEvent through the dispatcher of a running scene: listeners are registered under an
 * event name, either free or bound to a node, then events are dispatched and the results compared.
 * The tests cover what payload arrives, who hears it and in which order, and what happens when
 * listeners are cancelled, lose their node or change during a dispatch. Callbacks made by note()
 * append to one shared vector, so a single comparison checks both which listeners ran and their
 * order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/logic/GameBoardEvent.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "support/RunningSceneTest.h"

namespace {

class BoardEventTest : public testsupport::RunningSceneTest {
protected:
    // Names of the listeners in the order they ran.
    std::vector<std::string> heard;

    // The callback keeps its own copy of who but reaches heard through the fixture pointer, so it
    // must not run once the fixture is gone. A call adds an entry such as
    // "bar:EVENT_BONUS_SPECIAL_EFFECTS".
    GameBoardEvent::Callback note(const std::string& who) {
        return [this, who](GameBoardEvent* e) { heard.push_back(who + ":" + e->getEventName()); };
    }
};

TEST_F(BoardEventTest, ListenersReceiveThePayload) {
    // Starts under a different name, so the later check of getEventName() also shows that
    // assigning an event carries its name across.
    GameBoardEvent received("none");
    int calls = 0;
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BROKEN, [&](GameBoardEvent* e) {
        ++calls;
        received = *e;
    });

    GameBoardEvent event(GameBoardEvent::EVENT_ITEM_BROKEN);
    EXPECT_TRUE(event.text.empty());
    GameItem& first = event.addItem(Snow);
    EXPECT_EQ(first.kind, Snow);
    EXPECT_EQ(first.color, AnimalColorNone);
    EXPECT_EQ(first.level, -1);
    // If adding an item moved the earlier ones, the write through first below would go to a stale
    // reference. Finding level 3 in received.items[0] shows that it reached the stored element.
    GameItem& second = event.addItem(Animal);
    // The first element is still the sender's to fill after the second came.
    first.level = 3;
    second.color = AnimalColor4;
    event.values = {7, -2};
    event.positions = {IntCoord{2, 5}, IntCoord{3, 5}};
    event.text = "combo";
    event.dispatch();

    // Stops the test here if the listener never ran, because received would still be the "none"
    // event and the checks below would say nothing useful.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(received.getEventName(), "EVENT_ITEM_BROKEN");
    EXPECT_EQ(received.text, "combo");
    EXPECT_EQ(received.values, (std::vector<int32_t>{7, -2}));
    // An assertion rather than an expectation, since the next lines index both elements.
    ASSERT_EQ(received.items.size(), 2u);
    EXPECT_EQ(received.items[0].first, Snow);
    EXPECT_EQ(received.items[0].second.level, 3);
    EXPECT_EQ(received.items[1].first, Animal);
    EXPECT_EQ(received.items[1].second.color, AnimalColor4);
    EXPECT_EQ(received.positions, (std::vector<IntCoord>{IntCoord{2, 5}, IntCoord{3, 5}}));

    // The short forms send an empty payload, with or without a text.
    std::vector<std::string> texts;
    GameBoardEvent::regist(GameBoardEvent::EVENT_PREV_PROPS, [&](GameBoardEvent* e) {
        EXPECT_TRUE(e->values.empty());
        EXPECT_TRUE(e->items.empty());
        EXPECT_TRUE(e->positions.empty());
        texts.push_back(e->text);
    });
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_PREV_PROPS);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_PREV_PROPS, "10003");
    // Nothing listens to this name here, so the dispatch must leave both texts and calls as they
    // were.
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_ITEM_BOMB);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "10003"}));
    EXPECT_EQ(calls, 1);
}

TEST_F(BoardEventTest, OnlyBoardEventsReachBoardListeners) {
    int board = 0;
    int raw = 0;
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BROKEN, [&](GameBoardEvent*) { ++board; });
    eng::Node* node = addNode(scene, "screen");
    GameBoardEvent::regist(node, GameBoardEvent::EVENT_ITEM_BROKEN, [&](GameBoardEvent*) { ++board; });
    // Registered straight on the dispatcher, this listener takes any event of that name. It is the
    // control: raw going up shows that the plain events were delivered and that the board
    // listeners ignored them.
    dispatcher()->addCustomEventListener(GameBoardEvent::EVENT_ITEM_BROKEN, [&](eng::EventCustom*) { ++raw; });

    // Same name, other class: a board listener would read a payload that is not there.
    eng::EventCustom plain(GameBoardEvent::EVENT_ITEM_BROKEN);
    dispatcher()->dispatchEvent(&plain);
    dispatcher()->dispatchCustomEvent(GameBoardEvent::EVENT_ITEM_BROKEN);
    EXPECT_EQ(raw, 2);
    EXPECT_EQ(board, 0);

    GameBoardEvent::dispatch(GameBoardEvent::EVENT_ITEM_BROKEN);
    EXPECT_EQ(raw, 3);
    // One real board event reaches the free and the bound listener, so board goes from 0 to 2,
    // while raw goes from 2 to 3.
    EXPECT_EQ(board, 2);
}

TEST_F(BoardEventTest, BoundListenersLiveWithTheirNode) {
    eng::Node* screen = addNode(scene, "screen");
    GameBoardEvent::regist(screen,
                           {GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS, GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS},
                           note("screen"));
    // A named vector must be accepted as well as the braced list used above.
    const std::vector<std::string> barNames = {GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS};
    eng::Node* bar = addNode(scene, "bar");
    GameBoardEvent::regist(bar, barNames, note("bar"));
    GameBoardEvent::regist(GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS, note("free"));

    // A node not yet in the scene hears nothing until it enters.
    eng::RefPtr<eng::Node> later(eng::Node::create());
    // Registration is accepted while the node is outside the scene. The RefPtr holds the node
    // until addChild gives it a parent.
    GameBoardEvent::regist(later.get(), GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS, note("later"));

    GameBoardEvent::dispatch(GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    EXPECT_EQ(heard, (std::vector<std::string>{"screen:EVENT_SWAP_COMPOUND_EFFECTS", "free:EVENT_SWAP_COMPOUND_EFFECTS",
                                               "screen:EVENT_DROP_COMPOUND_EFFECTS",
                                               "bar:EVENT_BONUS_SPECIAL_EFFECTS"}));

    heard.clear();
    // Entering the scene is enough to wake the listener registered earlier. Removing screen
    // silences both of its names, so the drop event below finds nobody.
    scene->addChild(later.get());
    screen->removeFromParent();
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS);
    // The "later" listener was registered after "free" yet is expected first: bound listeners run
    // before free ones, whatever the order of registration.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"later:EVENT_SWAP_COMPOUND_EFFECTS", "free:EVENT_SWAP_COMPOUND_EFFECTS"}));
}

TEST_F(BoardEventTest, NothingIsRegisteredWithoutACallbackOrANode) {
    // The checks compare against this starting count, so listeners that already exist do not
    // matter.
    const std::size_t before = dispatcher()->listenerCountForTests();
    eng::Node* node = addNode(scene, "screen");
    EXPECT_EQ(GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BOMB, GameBoardEvent::Callback()), nullptr);
    EXPECT_EQ(GameBoardEvent::regist(node, GameBoardEvent::EVENT_ITEM_BOMB, GameBoardEvent::Callback()), nullptr);
    // The result of the list form is not looked at here; the unchanged count further down is what
    // shows that neither name was registered.
    GameBoardEvent::regist(node, {GameBoardEvent::EVENT_ITEM_BOMB, GameBoardEvent::EVENT_ITEM_BROKEN},
                           GameBoardEvent::Callback());
    {
        eng::test::LogCapture log;
        EXPECT_EQ(GameBoardEvent::regist(nullptr, GameBoardEvent::EVENT_ITEM_BOMB, note("x")), nullptr);
        EXPECT_TRUE(log.contains("no node to bind to"));
    }
    EXPECT_EQ(dispatcher()->listenerCountForTests(), before);
    // The same node and name with a real callback do register and add exactly one, so the null
    // results above come from the missing argument.
    EXPECT_NE(GameBoardEvent::regist(node, GameBoardEvent::EVENT_ITEM_BOMB, note("x")), nullptr);
    EXPECT_EQ(dispatcher()->listenerCountForTests(), before + 1);
}

TEST_F(BoardEventTest, CancelRemovesBoundAndFreeListenersOfOneName) {
    eng::Node* screen = addNode(scene, "screen");
    GameBoardEvent::regist(screen, GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, note("bound"));
    GameBoardEvent::regist(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, note("free"));
    GameBoardEvent::regist(screen, GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED, note("bound"));

    // Cancelling goes by name alone and takes the bound and the free listener together. The
    // listener for the ENDED name stays, although it is bound to the same node.
    GameBoardEvent::cancel(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN);
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED);
    EXPECT_EQ(heard, (std::vector<std::string>{"bound:EVENT_PROPS_TIP_FOR_STREAK_ENDED"}));

    // A cancelled name can be listened to again.
    GameBoardEvent::regist(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, note("again"));
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN);
    EXPECT_EQ(heard.back(), "again:EVENT_PROPS_TIP_FOR_STREAK_BEGAN");
}

TEST_F(BoardEventTest, ListenersChangedDuringADispatch) {
    const std::string name = GameBoardEvent::EVENT_BONUS_SKIP_SPECIAL_EFFECTS;
    eng::Node* screen = addNode(scene, "screen");
    // The bound listener runs first; it takes its own node out of the scene.
    GameBoardEvent::regist(screen, name, [&, screen](GameBoardEvent* e) {
        heard.push_back("bound:" + e->text);
        screen->removeFromParent();
    });
    // The first free listener cancels the name and registers a new one.
    std::string captured = "kept alive";
    // The string is captured by value and so is stored inside the closure. Reading it after
    // cancel() works only if the dispatcher keeps the running closure until it returns.
    GameBoardEvent::regist(name, [&, captured](GameBoardEvent* e) {
        GameBoardEvent::cancel(name);
        GameBoardEvent::regist(name, note("added"));
        // Its own capture must outlive the removal it just made.
        heard.push_back("first:" + e->text + ":" + captured);
    });
    GameBoardEvent::regist(name, note("second"));

    GameBoardEvent::dispatch(name, "1");
    // "second" was cancelled before its turn and "added" joined too late for this round, so
    // neither appears.
    EXPECT_EQ(heard, (std::vector<std::string>{"bound:1", "first:1:kept alive"}));

    heard.clear();
    GameBoardEvent::dispatch(name, "2");
    // By now the bound listener's node has left the scene and both original free listeners are
    // cancelled, which leaves only the one added during the first dispatch.
    EXPECT_EQ(heard, (std::vector<std::string>{"added:" + name}));
}

TEST_F(BoardEventTest, ADispatchFromInsideAListener) {
    // The texts bound the recursion: "outer" triggers "inner", which triggers "nested", and
    // "nested" matches neither condition. The bomb listener is therefore entered a second time
    // while its first call is still running.
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BOMB, [&](GameBoardEvent* e) {
        heard.push_back("bomb:" + e->text);
        if (e->text == "outer") GameBoardEvent::dispatch(GameBoardEvent::EVENT_ITEM_BROKEN, "inner");
    });
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BROKEN, [&](GameBoardEvent* e) {
        heard.push_back("broken:" + e->text);
        if (e->text == "inner") GameBoardEvent::dispatch(GameBoardEvent::EVENT_ITEM_BOMB, "nested");
    });
    GameBoardEvent::dispatch(GameBoardEvent::EVENT_ITEM_BOMB, "outer");
    EXPECT_EQ(heard, (std::vector<std::string>{"bomb:outer", "broken:inner", "bomb:nested"}));
}

} // namespace
