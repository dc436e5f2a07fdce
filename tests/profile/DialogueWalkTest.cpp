/*
 * Tests DialogueWalk, which steps through the entries of one conversation: next() follows links,
 * pick() answers a choice and stores the answer, last() goes back and skip() runs ahead. An answer
 * is stored under a running choice number, not under the entry's id, so a second pass round the
 * cycle in the test conversation asks entry 2 anew. skip() replays stored answers once tapped()
 * has been called, which is why the tests mostly call the two in pairs.
 */
#include <gtest/gtest.h>

#include "StoryFixture.h"
#include "game/story/DialogueWalk.h"

namespace profiletest {
namespace {

// Conversation 2, the last of chapter 0, at level 2:
// 0 start -> 1 line -> 2 choice (3, 4); 3 -> 5, 4 (skipped) -> 5; 5 -> 6 choice
// (7, 8); 7 -> 1 (a cycle); 8 -> 9 line -> 10 cut-scene, the chapter's last.
std::string walkChapter() {
    return sx::chapter({}, {{2,
                             2,
                             {{0, {}, {1}},
                              {1, {}, {2}},
                              {2, {}, {3, 4}},
                              {3, {}, {5}},
                              {4, {{"Skip", "True"}}, {5}},
                              {5, {}, {6}},
                              {6, {}, {7, 8}},
                              {7, {}, {1}},
                              {8, {}, {9}},
                              {9, {}, {10}},
                              {10, {{"Style", "3"}}, {}}}}});
}

class WalkTest : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        routes::chooseRoutes(server, routes::chooseBody({}));
        // The 2 makes this conversation the chapter's last, which isChapterLast and the stop at
        // entry 10 depend on.
        tables({{writeChapter("c0.xml", walkChapter()), 1000, 2}});
        story = loadAll();
        ASSERT_EQ(story->getChapters().size(), 1u);
    }

    DialogueWalk walk() const { return DialogueWalk(0, story->getChapters()[0].conversations[0]); }

    static int at(const DialogueWalk& w) { return w.current() ? w.current()->id : -1; }

    // Has to be set again after destroyInstance, as the skip test does.
    DialogueSystem* story = nullptr;
};

TEST_F(WalkTest, NextPickAndBackKeepHistoryAndChoiceNumbers) {
    DialogueWalk w = walk();
    w.start();
    EXPECT_EQ(at(w), 1) << "the start node is never shown";
    w.next();
    EXPECT_EQ(at(w), 2);
    EXPECT_EQ(w.storedAnswer(w.current()), -1);
    EXPECT_FALSE(w.pick(2)) << "no such option";
    EXPECT_TRUE(w.pick(1));
    EXPECT_EQ(at(w), 5) << "the picked entry 4 is passed over";
    EXPECT_EQ(w.choiceNumber(), 1);
    // The picked entry 4 is kept although it was passed over, while the choice entry 2 is not
    // kept.
    EXPECT_EQ(w.history(), (std::deque<int>{1, 4}));
    EXPECT_EQ(raw(DialogueSystem::kChoiceKey), "0_2_0_1_,");

    EXPECT_FALSE(w.last()) << "entry 4 is passed over, so back stops";
    w.next();
    EXPECT_EQ(at(w), 6);
    EXPECT_TRUE(w.pick(0));
    EXPECT_EQ(at(w), 7);
    EXPECT_TRUE(w.last());
    EXPECT_EQ(at(w), 5);
    w.next();
    EXPECT_EQ(at(w), 6);
    EXPECT_EQ(w.choiceNumber(), 2) << "going back never lowers the choice number";
    EXPECT_TRUE(w.pick(1));
    // Entry 6 is answered twice, as number 1 with option 0 and as number 2 with option 1; the
    // second answer does not replace the first.
    EXPECT_EQ(raw(DialogueSystem::kChoiceKey), "0_2_0_1_,0_2_1_0_,0_2_2_1_,");
    EXPECT_EQ(at(w), 8);
    w.next();
    w.next();
    EXPECT_EQ(at(w), 10);
    EXPECT_TRUE(w.isChapterLast(w.current()));
    EXPECT_TRUE(w.backAvailable());
    w.next();
    EXPECT_EQ(w.current(), nullptr);
}

TEST_F(WalkTest, SkipStopsAtAnOpenChoiceTheChapterEndOrACycle) {
    DialogueWalk w = walk();
    w.start();
    w.tapped();
    w.skip();
    EXPECT_EQ(at(w), 2) << "an open choice";
    w.pick(0);
    w.tapped();
    w.skip();
    EXPECT_EQ(at(w), 6);
    w.pick(0);
    EXPECT_EQ(at(w), 7);
    w.tapped();
    w.skip();
    EXPECT_EQ(at(w), 2) << "round the cycle, the choice counts on: number 2 has no stored answer";

    // A second playing replays answers 0 and 0, which lead round the cycle.
    DialogueWalk again = walk();
    again.start();
    // With answers stored for numbers 2 to 4 as well, no open choice can stop the walk, and the
    // repeat of entry 1 has to end it.
    story->setOptionsIsSelect(0, 2, 2, 0);
    story->setOptionsIsSelect(0, 2, 3, 0);
    story->setOptionsIsSelect(0, 2, 4, 0);
    again.tapped();
    again.skip();
    EXPECT_EQ(at(again), 1) << "skip stops when it reaches an entry a second time";
    EXPECT_EQ(again.choiceNumber(), 2);
    again.skip();
    EXPECT_EQ(at(again), 2) << "without a tap the choice is not replayed again";
    EXPECT_FALSE(again.replaysStoredAnswer(again.current()));
    again.tapped();
    EXPECT_TRUE(again.replaysStoredAnswer(again.current()));

    DialogueSystem::destroyInstance();
    // Option 1 at both choices leads through 4, 5, 6, 8 and 9 to 10. The record for number 9 is
    // not reached on this way.
    eng::UserStore::instance()->setString(DialogueSystem::kChoiceKey, "0_2_0_1_,0_2_1_1_,0_2_9_7_,");
    story = loadAll();
    DialogueWalk toEnd = walk();
    toEnd.start();
    toEnd.tapped();
    toEnd.skip();
    EXPECT_EQ(at(toEnd), 10) << "the chapter's last entry is shown, never run past";
    EXPECT_EQ(toEnd.choiceNumber(), 2);
    EXPECT_EQ(toEnd.storedAnswer(toEnd.current()), -1);
}

TEST_F(WalkTest, AStoredAnswerNamingNoLinkIsNoAnswer) {
    story->setOptionsIsSelect(0, 2, 0, 5);
    DialogueWalk w = walk();
    w.start();
    w.next();
    EXPECT_EQ(at(w), 2);
    EXPECT_EQ(w.storedAnswer(w.current()), -1);
    // Option 5 does not exist at entry 2, which has two links. next() then takes the first link
    // and the choice number stays 0, since nothing was answered.
    w.next();
    EXPECT_EQ(at(w), 3) << "the first link";
    EXPECT_EQ(w.choiceNumber(), 0);
}

} // namespace
} // namespace profiletest
