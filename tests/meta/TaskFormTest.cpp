/*
 * Checks the daily tasks from the stored counts up to what the player sees: the task rows, the
 * tips that count progress up, the cookie bake, and the win form that plays the tips. Tests write
 * the stored tasks first and then open the data, after which the task manager holds the counts and
 * the forms draw from it. Tips need the old counts saved before anything is collected, because
 * they run from the old count to the new one. Time moves only by frames() and by the test clock.
 */
#include "meta/EventFormsFixture.h"

#include "app/CommonTools.h"
#include "game/uiform/SliderHead.h"
#include "game/uiform/UIFormDailyTask.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormWin.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using metatest::B;
using vesk::DailyTaskItem;
using vesk::DailyTaskTips;
using vesk::UIFormDailyTask;

class TaskFormTest : public metatest::EventFormsTest {
protected:
    static vesk::DailyTaskInfo task(int kind, int need, int group) {
        vesk::DailyTaskInfo t;
        t.taskType = kind;
        t.needCount = need;
        t.group = group;
        t.description = "task " + std::to_string(kind);
        t.goods = {{0, 10}};
        return t;
    }
    // Gives null when the bar or its head is missing, so a test can fail on an assertion instead
    // of crashing.
    static eng::Node* head(qk::UIBase* root, const std::string& bar) {
        qk::UIBase* b = root->getChildByName(bar);
        return b ? b->getChildByTag(sliderhead::kTag) : nullptr;
    }
};

// Group 3's kind 4 needs 4: open, finished, waiting after a claim; a task
// needing 0 is finished at once and draws a full bar.
TEST_F(TaskFormTest, ItemStatesByCountNeedAndClaim) {
    // The count label is capped at the need, so 7 of 5 reads "5". A claim 600 s ago leaves 50
    // minutes of an hour's wait, hence "00:50:00". The claimed row still shows the open bar, at 0
    // %, and its "-" texts are placeholders that are not compared.
    struct Case {
        int need, count, claimedAgo;
        int state;
        const char *count_, *needed;
        float bar;  // the open bar's percent, -1 when hidden
        bool claim, waiting;
        const char* countdown;
    } cases[] = {
        {5, 3, 0, DailyTaskItem::InProgress, "3", "5", 60, false, false, ""},
        {5, 0, 600, DailyTaskItem::Claimed, "-", "-", 0, false, true, "00:50:00"},
        {5, 7, 0, DailyTaskItem::Finished, "5", "5", -1, true, false, ""},
        {0, 0, 0, DailyTaskItem::Finished, "0", "0", -1, true, false, ""},
    };
    storeTasks({10, 11, 12, 4}, {0, 0, 0, 0});
    open(data(), 10);
    for (const Case& c : cases) {
        storeTasks({10, 11, 12, 4}, {0, 0, 0, c.count}, {0, 0, 0, c.claimedAgo});
        // A manager that is already loaded would keep the last case's counts, so it is dropped and
        // loaded again from what was just stored.
        TaskSystemManager::destroyInstance();
        TaskSystemManager::getInstance()->load();
        DailyTaskItem* item = DailyTaskItem::create();
        ASSERT_NE(item, nullptr);
        eng::RefPtr<DailyTaskItem> keep(item);
        item->initWithTaskInfo(task(4, c.need, 3));
        item->refershUI();
        qk::UIBase* control = item->getControl();
        SCOPED_TRACE(testing::Message() << "need " << c.need << " count " << c.count);
        EXPECT_EQ(item->getState(), c.state);
        if (c.state != DailyTaskItem::Claimed) {
            EXPECT_EQ(text(control, "tb10"), c.count_);
            EXPECT_EQ(text(control, "tb12"), c.needed);
        }
        EXPECT_EQ(shown(control, "or24"), c.bar >= 0);
        if (c.bar >= 0) {
            EXPECT_NEAR(percent(control, "or24"), c.bar, 0.01);
        }
        EXPECT_EQ(shown(control, "or25"), c.state == DailyTaskItem::Finished) << "the full bar";
        EXPECT_EQ(touchable(control, "bt4"), c.claim);
        EXPECT_EQ(shown(control, "or18"), c.waiting);
        EXPECT_EQ(shown(control, "or17"), !c.waiting);
        if (*c.countdown) {
            EXPECT_EQ(text(control, "tb8"), c.countdown);
        }
    }
}

// The tips count 2 up to 5 of 5 over 60 frames with the bar from 40 % to
// full; without the notice's actions the effect still ends.
TEST_F(TaskFormTest, TipsCountUpOverSixtyFramesAndEndWithOrWithoutTheirActions) {
    storeTasks({10, 11, 12, 4}, {0, 0, 0, 2});
    open(data(), 10);
    TaskSystemManager* tasks = TaskSystemManager::getInstance();
    // Must come before the collecting: it fixes 2 as the count the tips start from.
    tasks->saveOldCollectCount();
    for (int i = 0; i < 5; ++i) tasks->collectElem(4);  // 7 of 5
    // A copy, so that raising the need to 5 leaves the manager's own task as it is. The start is
    // then 2 of 5, or 40 %.
    vesk::DailyTaskInfo current = *tasks->getCurrentTask(3);
    current.needCount = 5;
    DailyTaskTips* tips = DailyTaskTips::create();
    ASSERT_NE(tips, nullptr);
    scene->addChild(tips);
    tips->refershWithTask(current);
    qk::UIBase* control = tips->getControl();
    EXPECT_EQ(text(control, "tb3"), "2");
    EXPECT_NEAR(percent(control, "tb2"), 40, 0.01);

    int ended = 0;
    tips->showSliderIncrease([&] { ++ended; });
    // Adding 100 makes a wrongly kept second callback stand out: the total of 1 below shows that
    // only the first one ran.
    tips->showSliderIncrease([&] { ended += 100; });  // already running: ignored
    frames(1);
    EXPECT_EQ(text(control, "tb3"), "2");
    // Frame 30 is halfway: 2 plus half of 3 is 3.5, shown as 3, while the bar moves smoothly from
    // 40 to 70 %. The next step stops at frame 59, one short of the end.
    frames(29);
    EXPECT_EQ(text(control, "tb3"), "3");
    EXPECT_NEAR(percent(control, "tb2"), 70, 0.01);
    frames(29);
    EXPECT_EQ(ended, 0);
    frames(1);
    EXPECT_EQ(text(control, "tb3"), "5");
    EXPECT_NEAR(percent(control, "tb2"), 100, 0.01);
    EXPECT_EQ(ended, 1);
    ASSERT_NE(head(control, "tb2"), nullptr);
    EXPECT_TRUE(head(control, "tb2")->isVisible());

    // In 30 frames, counted up in 60, out in 42; or counted up alone.
    int effects = 0;
    // With the actions the effect takes 30 + 60 + 42 = 132 frames, so it is still running at 128
    // and over by 136. Without them only the 60 frames of counting remain, checked at 58 and 66.
    // The pass with actions must come first, since the other destroys their data and nothing here
    // loads it again.
    for (bool actions : {true, false}) {
        SCOPED_TRACE(actions ? "with actions 160 and 161" : "without them");
        if (!actions) qk::VelaActionDataManager::destroyInstance();
        tips->refershWithTask(current);
        const int before = effects;
        tips->showEffect([&] { ++effects; });
        frames(actions ? 128 : 58);
        EXPECT_EQ(effects, before);
        frames(8);
        EXPECT_EQ(effects, before + 1) << "the effect ends so the win form goes on";
    }
    tips->removeFromParent();
}

// The finger comes 3 s after the form sees the cookie ready; bake and take
// through "bt3" with an hour on the clock between.
TEST_F(TaskFormTest, TheFingerAndABakeAndTakeThroughTheBakeButton) {
    storeTasks({10, 11, 12, 4}, {0, 0, 0, 0});
    open(data(), 10);
    for (int item = 14; item <= 17; ++item) UserManager::getInstance()->addItem(item, 1);
    TaskSystemManager* tasks = TaskSystemManager::getInstance();
    tasks->update();
    ASSERT_TRUE(tasks->cookieCanMake());
    auto* form = popUp<UIFormDailyTask>("task");
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->getCook(), nullptr) << "the baking skeleton";
    EXPECT_TRUE(touchable(form, "bt3"));
    EXPECT_FALSE(shown(form, "or38"));
    frames(179);
    EXPECT_FALSE(shown(form, "or38"));
    // Three seconds are 180 frames at 60 a second; the checks at 179 and 181 leave one frame of
    // room on each side.
    frames(2);
    EXPECT_TRUE(shown(form, "or38"));

    tap(form->getChildByName("bt3"));
    EXPECT_EQ(tasks->getCookieState(), TaskSystemManager::CookieBaking);
    EXPECT_FALSE(shown(form, "or38"));
    EXPECT_FALSE(touchable(form, "bt3"));
    EXPECT_EQ(UserManager::getInstance()->getUserPropNumber(14), 0);
    frames(120);  // the cook's bake and its "clock" event show the clock
    EXPECT_TRUE(form->getClock()->isVisible());

    clock->advance(3600);
    // The order matters: the manager first works out from the new time that the bake is over, then
    // the refresh passes that on to the form, whose button was locked until now.
    tasks->update();
    ui()->callUIRefreshFunctionsWithName("UpdateTimerUI", false);
    ASSERT_TRUE(tasks->makeCookieOver());
    EXPECT_TRUE(touchable(form, "bt3"));
    const int gold = UserManager::getInstance()->getGolds();
    // The same button now takes the cookie instead of baking one. The stored time goes back to 0,
    // and -1 as the default shows that the 0 was really written.
    tap(form->getChildByName("bt3"));
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 50) << "cookie 0's gift";
    EXPECT_EQ(eng::UserStore::instance()->getInt("UserDefault_TaskCookieTime", -1), 0);
    tap(form->getChildByName("bt3"));
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 50) << "taken once";
}

// A claim tapped twice, or its button's callback replayed, grants once and
// shows the goods once; the form leaving with the award open frees nothing twice.
TEST_F(TaskFormTest, AClaimTappedTwiceGrantsOnce) {
    storeTasks({10, 11, 12, 4}, {1, 0, 0, 0});
    open(data(), 10);
    auto* form = popUp<UIFormDailyTask>("task");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->getItems().size(), 4u);
    // A borrowed pointer into the form's list, used only until the form is removed below.
    DailyTaskItem* item = form->getItems()[0].get();
    ASSERT_EQ(item->getState(), DailyTaskItem::Finished);
    qk::UIBase* claim = item->getControl()->getChildByName("bt4");
    const int gold = UserManager::getInstance()->getGolds();
    tap(claim);
    tap(claim);
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 10);
    EXPECT_EQ(item->getState(), DailyTaskItem::Claimed);
    EXPECT_NE(raw("UserDefault_TaskTimeInfo").find("0_" + std::to_string(now())), std::string::npos);
    EXPECT_EQ(ui()->popUpCount(), 2u) << "one award form";
    // The task form goes first, while the award opened from it is still up; the frames afterwards
    // let any late work of either one run.
    ui()->removePopUpFormByName("task");
    ui()->removePopUpFormByName(vesk::UIFormShowAward::kFormName);
    frames(2);
}

// The win form shows the tips of each task that moved in group order, then
// removes them; with none there is no tips node.
TEST_F(TaskFormTest, TheWinFormShowsEachMovedTaskInTurn) {
    for (int moved : {2, 0}) {
        SCOPED_TRACE(testing::Message() << moved << " tasks moved");
        storeTasks({10, 11, 12, 4}, {0, 0, 0, 0});
        open(data(), 10);
        TaskSystemManager* tasks = TaskSystemManager::getInstance();
        tasks->saveOldCollectCount();
        if (moved) {
            // Kinds 10 and 12 sit in groups 0 and 2, so the tips must skip group 1 between them.
            tasks->collectElem(10);
            tasks->collectElem(12);
        }
        auto* win = popUp<vesk::UIFormWin>(vesk::UIFormWin::kFormName);
        ASSERT_NE(win, nullptr);
        win->initWithScore(100, 1, 0);
        win->playAction();
        qk::UIBase* holder = win->getChildByName("or22");
        ASSERT_NE(holder, nullptr);
        // Looks the node up afresh on each call, because the win form removes it after the last
        // task and a kept pointer would dangle.
        auto tips = [&]() -> DailyTaskTips* {
            for (eng::Node* child : holder->getChildren())
                if (auto* t = dynamic_cast<DailyTaskTips*>(child)) return t;
            return nullptr;
        };
        if (!moved) {
            EXPECT_EQ(tips(), nullptr);
            continue;
        }
        ASSERT_NE(tips(), nullptr);
        EXPECT_EQ(tips()->getTask().group, 0);
        // One task's effect lasts 132 frames, so 140 frames lead a little way into the second
        // task, and 280 in all pass the 264 that both need.
        frames(140);
        ASSERT_NE(tips(), nullptr);
        EXPECT_EQ(tips()->getTask().group, 2);
        EXPECT_EQ(text(tips()->getControl(), "tb5"), "3");
        frames(140);
        EXPECT_EQ(tips(), nullptr) << "past the last the node goes";
        nextCase();
    }
}

} // namespace
