/*
 * Checks how EventSystemManager unlocks events by level, runs the tutorials of one level as a
 * chain, and keeps red points, the beginner pack and album records. The chain tests register plain
 * layouts before start, load the managers, and then swap in a tutorial runner that only records
 * each request. The test thereby decides when a tutorial ends, by calling the recorded callback,
 * and when a form closes, by calling leave. Each of these moves the chain one step, and the checks
 * in between show what it is waiting for.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/CommonTools.h"
#include "meta/MetaFixture.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

using metatest::B;
using metatest::MetaTest;

// An icon-fly form that stays until the test removes it, so the chain's
// wait for it shows.
class HeldIconFly : public qk::CreateSimpleT<HeldIconFly, qk::UICustomBase> {
public:
    explicit HeldIconFly(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}
};

// Gives the tests control over the chain's waits. The manager is fetched anew on each call,
// because a test may destroy and rebuild the singleton.
class EventHubTest : public MetaTest {
protected:
    // Registers the held form under the name the manager opens, so the icon fly stays up until
    // leave is called.
    static void holdIconFly() { ui()->registUIFormCreate<HeldIconFly>(EventSystemManager::kIconFlyForm); }
    static EventSystemManager* events() { return EventSystemManager::getInstance(); }
    static bool isOpen(const char* name) { return ui()->isPopUpFormExit(name); }
    // The two frames let the step that follows a closing run before the test looks at the result.
    static void leave(const char* name) {
        CommonTools::removePopUp(name);
        frames(2);
    }
    // Tutorials that start and wait for the test to end them.
    std::vector<std::pair<int, EventSystemManager::Callback>> teaches;
    void stubTeaches() {
        // Returning true reports the tutorial as started, so the chain waits until the stored
        // onEnd is called.
        events()->setTeachRunner([this](int index, EventSystemManager::Callback onEnd) {
            teaches.emplace_back(index, std::move(onEnd));
            return true;
        });
    }
};

TEST_F(EventHubTest, LoadUnlocksOnlyPastTheLowestEventLevel) {
    B noRows;
    // The only row has level 0, which does not count as an event level, so even top level 50
    // unlocks nothing.
    noRows.table(17, "itpiti").row(17, {B::num(0), B::text(""), B::pair(-1, -1), B::num(0), B::text(""), B::num(0)});
    struct Case {
        B data;
        int top;
        bool unlocked;
    };
    // The lowest event level in the meta data is 5 and must be passed, not just reached: 5 stays
    // locked and 6 unlocks.
    const std::vector<Case> cases = {
        {metatest::metaData(), 5, false}, {metatest::metaData(), 6, true}, {noRows, 50, false}};
    for (const Case& c : cases) {
        // Both data holders are dropped so that each case sees only its own tables.
        vesk::RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        ASSERT_TRUE(c.data.load());
        vesk::RunDataManager::getInstance()->initDatas();
        // The unlock is saved, so the true stored by the second case would otherwise unlock the
        // third.
        eng::UserStore::instance()->remove("UserDefault_EventUnlock");
        UserManager::getInstance()->setTopLevelId(c.top);
        EventSystemManager::destroyInstance();
        events()->load();
        EXPECT_EQ(events()->getEventSystemUnlock(), c.unlocked) << c.top;
        EXPECT_EQ(eng::UserStore::instance()->getBool("UserDefault_EventUnlock"), c.unlocked) << c.top;
    }
}

// Level 5 opens the album, the first win and the sign-in: the album's
// tutorial and icon fly, then the sign-in's, and one call back at the end.
TEST_F(EventHubTest, TutorialsOfOneLevelRunOneAfterAnotherWithOneCallback) {
    // Layouts must be added before start, which loads them.
    for (const char* name : {"photos", "sign_in", "daily_win", "icon_fly"}) plainForm(name);
    start(metatest::metaData(), 5);
    holdIconFly();
    loadMeta();
    stubTeaches();
    int called = 0;
    EXPECT_FALSE(events()->checkLevelHaveEventTeach(4));
    EXPECT_FALSE(events()->runEventTeach(4, [&] { ++called; }));
    EXPECT_EQ(called, 1) << "a level without tutorials calls back at once";

    ASSERT_TRUE(events()->runEventTeach(5, [&] { ++called; }));
    EXPECT_TRUE(isOpen("photos"));
    ASSERT_EQ(teaches.size(), 1u);
    // 40 is the tutorial number in the "photos" row of table 17.
    EXPECT_EQ(teaches[0].first, 40);
    EXPECT_FALSE(isOpen("sign_in")) << "the next waits for the icon fly";
    // Ending the tutorial by hand closes the album form and brings up the icon fly, some frames
    // later.
    teaches[0].second();
    frames(30);
    EXPECT_FALSE(isOpen("photos")) << "the tutorial's end closes its form";
    ASSERT_TRUE(isOpen("icon_fly"));
    leave("icon_fly");
    EXPECT_FALSE(isOpen("daily_win")) << "the first win never ends, so it is passed over";
    ASSERT_TRUE(isOpen("sign_in"));
    EXPECT_EQ(called, 1);
    // The sign-in never reaches the tutorial runner, although its row names tutorial 44; closing
    // its form is what leads on to the icon fly.
    leave("sign_in");
    ASSERT_TRUE(isOpen("icon_fly"));
    leave("icon_fly");
    EXPECT_EQ(called, 2) << "once, after the last icon fly";
    EXPECT_EQ(teaches.size(), 1u);
}

TEST_F(EventHubTest, AnEventWhoseFormOrTutorialCannotStartIsPassedOver) {
    // The "task" layout is left out on purpose, so the only event of level 8 has no form to open
    // and the chain ends within the call.
    plainForm("icon_fly");
    start(metatest::metaData(), 8);
    loadMeta();
    int called = 0;
    ASSERT_TRUE(events()->checkLevelHaveEventTeach(8));
    events()->runEventTeach(8, [&] { ++called; });
    EXPECT_EQ(called, 1) << "no layout for the task form";
    EXPECT_EQ(UserManager::getInstance()->getUserPropNumber(14), 0) << "no tutorial materials without the form";
}

TEST_F(EventHubTest, TheTaskTutorialWaitsForTheAwardFormThenRunsTheClaimTutorial) {
    for (const char* name : {"task", "icon_fly", "tips_2"}) plainForm(name);
    start(metatest::metaData(), 8);
    loadMeta();
    stubTeaches();
    int called = 0;
    ASSERT_TRUE(events()->runEventTeach(8, [&] { ++called; }));
    // The materials are granted as the tutorial starts, so they are there before any callback has
    // run.
    EXPECT_TRUE(TaskSystemManager::getInstance()->hasTeachMaterial());
    EXPECT_EQ(UserManager::getInstance()->getUserPropNumber(17), 1);
    // Opens the award form "tips_2" while the first tutorial is still running, so its end finds
    // that form in the way.
    ASSERT_NE(CommonTools::showAward(CommonTools::GoodsList{{0, 5}}, "task", 0), nullptr);
    ASSERT_EQ(teaches.size(), 1u);
    teaches[0].second();
    EXPECT_EQ(teaches.size(), 1u) << "waits for the award form";
    leave("tips_2");
    ASSERT_EQ(teaches.size(), 2u);
    EXPECT_EQ(teaches[1].first, EventSystemManager::kTaskClaimTeach);
    EXPECT_TRUE(isOpen("task"));
    // Only the end of the claim tutorial takes the materials back and closes the task form. The
    // final callback still waits for the icon fly.
    teaches[1].second();
    frames(30);
    EXPECT_FALSE(TaskSystemManager::getInstance()->hasTeachMaterial());
    EXPECT_FALSE(isOpen("task"));
    leave("icon_fly");
    EXPECT_EQ(called, 1);
}

TEST_F(EventHubTest, DotsBeginnerPackAndAlbumRecords) {
    start(metatest::metaData(), 1);
    loadMeta();
    events()->setEventHasRedPoint(vesk::EventType_Album, true);
    events()->setEventHasRedPoint(vesk::EventType_SignIn, true);
    // Setting a point to false adds nothing, so three calls give a count of 2.
    events()->setEventHasRedPoint(vesk::EventType_DailyTask, false);
    EXPECT_EQ(events()->mainUIRedPointCount(), 2);
    EXPECT_TRUE(events()->mainUINeedShowRedPoint());

    EXPECT_TRUE(events()->checkNewBieUnlock());
    EXPECT_FALSE(events()->hasNewbieGift());
    // Set beforehand to show that unlocking the pack clears this flag again.
    UserManager::getInstance()->getUserExtendRef()->setFirstPopForm(4, true);
    events()->unlockNewbieGift();
    EXPECT_TRUE(events()->hasNewbieGift());
    EXPECT_FALSE(UserManager::getInstance()->getUserExtendRef()->isFirstPopForm(4));
    events()->buyNewbieGift();

    EXPECT_EQ(events()->albumGetDay(3), "");
    // The day is stored apart from the gift's taken mark, and is later read back as the manual
    // clock's date without leading zeros.
    events()->setAlbumTodayGit(3);
    // Marked as 3 and then 1, yet stored as "1_1,3_1,": the record is kept in order of number, not
    // of marking.
    events()->setAlbumGiftAlreadyGit(3);
    events()->setAlbumGiftAlreadyGit(1);
    // Everything checked from here on comes from the store file, as the managers have been
    // rebuilt.
    restart();
    EXPECT_FALSE(events()->hasNewbieGift());
    EXPECT_FALSE(events()->checkNewBieUnlock());
    EXPECT_EQ(events()->albumGetDay(3), "2021.1.4");
    EXPECT_TRUE(events()->albumGiftGetOver(1));
    EXPECT_FALSE(events()->albumGiftGetOver(2));
    EXPECT_EQ(events()->getAlbumGiftGetCount(), 2);
    EXPECT_EQ(raw("UserDefault_AlbumGiftGitOver"), "1_1,3_1,");
    EXPECT_EQ(events()->mainUIRedPointCount(), 0) << "dots are not stored";
}

} // namespace
