/*
 * Drives the user manager through its public calls and compares three results: the value in
 * memory, the raw text in the store and the refresh broadcasts sent. Many tests end with a
 * restart, which shows that a value came back from the store and not from memory. The broadcast
 * list and the write count are shared state that keeps growing, so tests clear the first and
 * remember the second before the step they measure.
 */
#include "ProfileFixture.h"

#include "app/runData/RDRoleClothes.h"
#include "board/logic/GameMode.h"
#include "veskCore/component/SoundManager.h"
#include "profile/StoredList.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

using profiletest::ProfileTest;
using Names = std::vector<std::string>;

TEST_F(ProfileTest, SpendingGoldCountsItAndARefusedSpendChangesNothing) {
    UserManager* m = start();
    ASSERT_TRUE(m->addGolds(100));
    EXPECT_EQ(ProfileRefresh::sentForTests(), (Names{"RefreshGolds"}));
    EXPECT_EQ(raw("UserDefault_DailyCostCoins"), "-") << "gaining gold is no spend";

    // Clears the broadcast of the gain, so that the comparison below sees only what the spend
    // sends.
    ProfileRefresh::clearForTests();
    ASSERT_TRUE(m->addGolds(-50));
    EXPECT_EQ(m->getGolds(), 50);
    EXPECT_EQ(raw("UserDefault_Golds"), "50");
    EXPECT_EQ(raw("UserDefault_DailyCostCoins"), "50");
    EXPECT_EQ(raw("UserDefault_DailyThreeCostCoins"), "50");
    // The spent gold is also kept as a pair list, here 50 under key 0.
    EXPECT_EQ(raw("UserDefault_GoldDot"), "0_50,");
    EXPECT_EQ(ProfileRefresh::sentForTests(), (Names{"RefreshUserGolds", "RefreshGolds"}));

    ProfileRefresh::clearForTests();
    // The write count is taken before the refused spends. An equal count afterwards proves that
    // nothing was written, not even the same value again.
    const long writes = eng::UserStore::instance()->writeCountForTests();
    EXPECT_FALSE(m->addGolds(-51));
    EXPECT_FALSE(m->addItem(0, -51));
    EXPECT_EQ(m->getGolds(), 50);
    EXPECT_EQ(eng::UserStore::instance()->writeCountForTests(), writes);
    EXPECT_TRUE(ProfileRefresh::sentForTests().empty());

    ASSERT_TRUE(m->addGolds(-50)) << "the whole balance may be spent";
    EXPECT_EQ(m->getGolds(), 0);
    // One below the cap plus INT32_MAX must stop at the cap and not wrap to a negative balance.
    m->setGolds(StoredList::kCountCap - 1);
    ASSERT_TRUE(m->addGolds(INT32_MAX));
    EXPECT_EQ(m->getGolds(), StoredList::kCountCap);
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation to get the cost would
    // overflow. The spend has to be refused like one that is merely too large.
    EXPECT_FALSE(m->addGolds(INT32_MIN));
    ASSERT_TRUE(m->addGolds(-StoredList::kCountCap));
    EXPECT_EQ(m->getGolds(), 0);
    // The two spends of 50 had already brought this count to 100, so adding the whole cap would
    // pass the cap.
    EXPECT_EQ(m->getUserAnalysisRef()->getDailyCostCoins(), StoredList::kCountCap) << "spent counts saturate";
    EXPECT_EQ(restart()->getGolds(), 0);
}

TEST_F(ProfileTest, LivesAndInfiniteLives) {
    UserManager* m = start();
    m->setEnergy(2);
    ProfileRefresh::clearForTests();
    // 2 - 3 would fall below zero, so the change is refused as a whole and not cut to the 2 lives
    // left. The second argument asks for the broadcast; a refusal sends none even when it is true.
    EXPECT_FALSE(m->addEnergy(-3, true));
    EXPECT_EQ(m->getEnergy(), 2);
    EXPECT_TRUE(ProfileRefresh::sentForTests().empty());
    EXPECT_TRUE(m->addEnergy(-2, false));
    EXPECT_EQ(raw("UserDefault_Energy"), "0");
    EXPECT_TRUE(ProfileRefresh::sentForTests().empty());
    EXPECT_TRUE(m->addEnergy(9, true));
    EXPECT_EQ(m->getEnergy(), 9) << "no upper bound on granted lives";
    EXPECT_EQ(ProfileRefresh::sentForTests(), (Names{"RefreshLife"}));

    // A grant of item 13 counts in minutes, raises the lives to at least 5 and extends the end
    // time from the later of now and the old end. With 10 minutes left, 30 more end in 40; an end
    // 20 minutes past is ignored, so 60 more end in 60. Seven lives stay seven.
    struct Case {
        int32_t lives, remainingMinutes, grantMinutes, livesAfter, endsInMinutes;
    } cases[] = {{7, 0, 30, 7, 30}, {2, 0, 30, 5, 30}, {5, 10, 30, 5, 40}, {0, -20, 60, 5, 60}};
    for (const Case& c : cases) {
        m->setEnergy(c.lives);
        m->setInfiniteEnergyOverTime(now() + c.remainingMinutes * 60);
        ASSERT_TRUE(m->addItem(13, c.grantMinutes));
        EXPECT_EQ(m->getEnergy(), c.livesAfter) << c.lives;
        EXPECT_EQ(m->getUserExtendRef()->getInfiniteEnergyOverTime(), now() + c.endsInMinutes * 60) << c.lives;
    }
    // The last case left an end time in the future, so adding INT32_MAX to it must exceed the
    // 32-bit range.
    m->addInfiniteEnergyTime(INT32_MAX);
    EXPECT_EQ(raw("UserDefault_NotConsumeEnergyBuff"), std::to_string(INT32_MAX)) << "saturates";
}

TEST_F(ProfileTest, BoostersKeepTheOrderOfFirstGainAndGoBelowOne) {
    UserManager* m = start();
    m->addUserPropNumber(3, 2, false);
    m->addUserPropNumber(1, 4, false);
    m->addUserPropNumber(3, 1, false);
    // Booster 3 was gained first and keeps its place when it grows from 2 to 3; the list is not
    // sorted by number.
    EXPECT_EQ(raw("UserDefault_Props"), "3_3,1_4,");
    EXPECT_TRUE(ProfileRefresh::sentForTests().empty());
    // Unlike gold and lives, taking more boosters than there are is not refused: 3 - 5 is below 1,
    // so the entry leaves the list.
    m->addUserPropNumber(3, -5, true);
    EXPECT_EQ(m->getUserProp(3), nullptr);
    EXPECT_EQ(raw("UserDefault_Props"), "1_4,");
    EXPECT_EQ(ProfileRefresh::sentForTests(), (Names{"RefreshProp", "RefreshPrevProp"}));
    m->addUserPropNumber(1, INT32_MAX, false);
    EXPECT_EQ(m->getUserPropNumber(1), StoredList::kCountCap);

    // A damaged list keeps what it can, and no entry below 1.
    ASSERT_TRUE(eng::UserStore::instance()->setString("UserDefault_Props", "2_3,x_1,4_0,5_-2,6_2,2_7,"));
    m = restart();
    // Number 2 is listed twice, and the later 7 replaces the 3.
    EXPECT_EQ(m->getUserPropNumber(2), 7);
    EXPECT_EQ(m->getUserPropNumber(6), 2);
    EXPECT_EQ(m->getUserProp(4), nullptr);
    EXPECT_EQ(m->getUserProps().size(), 2u);
}

TEST_F(ProfileTest, AddItemGrantsByItemType) {
    // A zero prop or timedType means that the case expects nothing of that sort, and its check is
    // skipped. The broadcasts are compared in full, order and repeats included: items 1 and 7 send
    // RefreshPrevProp twice, 14 and 18 once.
    struct Case {
        int32_t item, count;
        bool granted;
        int32_t prop, propCount; // booster count after, 0 none
        int32_t timedType, timedRecords;
        Names sent;
    } cases[] = {
        {1, 2, true, 1, 2, 0, 0, {"RefreshProp", "RefreshPrevProp", "RefreshPrevProp"}},
        {7, 1, true, 7, 1, 0, 0, {"RefreshProp", "RefreshPrevProp", "RefreshPrevProp"}},
        {14, 3, true, 14, 3, 0, 0, {"RefreshProp", "RefreshPrevProp"}},
        {18, 1, true, 18, 1, 0, 0, {"RefreshProp", "RefreshPrevProp"}},
        {10, 1, true, 0, 0, 1, 1, {}},
        {11, 2, true, 0, 0, 2, 2, {}},
        {12, 1, true, 0, 0, 3, 1, {}},
        {19, 1, true, 0, 0, 4, 1, {}},
        {20, 1, true, 0, 0, 18, 1, {}},
        {21, 1, true, 0, 0, 6, 1, {}},
        {8, 1, false, 0, 0, 0, 0, {}},
        {9, 1, false, 0, 0, 0, 0, {}},
        {22, 1, false, 0, 0, 0, 0, {}},
        {-1, 1, false, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Cases must not see each other's grants, so the singletons are rebuilt and the stored
        // timed list is removed before the profile starts again.
        resetSingletons();
        eng::UserStore::instance()->remove("UserDefault_TimeLimitPropList");
        UserManager* m = start();
        EXPECT_EQ(m->addItem(c.item, c.count), c.granted) << c.item;
        if (c.prop) {
            EXPECT_EQ(m->getUserPropNumber(c.prop), c.propCount) << c.item;
        }
        if (c.timedType) {
            EXPECT_EQ(TimeLimitPropSystem::getInstance()->getPropCountWithType(c.timedType), c.timedRecords) << c.item;
            EXPECT_TRUE(m->getUserTimeProps().empty()) << "the manager's own list stays as stored";
        }
        EXPECT_EQ(ProfileRefresh::sentForTests(), c.sent) << c.item;
        ProfileRefresh::clearForTests();
    }
    // Timed grants survive a restart.
    eng::UserStore::instance()->remove("UserDefault_TimeLimitPropList");
    restart();
    EXPECT_TRUE(UserManager::getInstance()->addItem(11, 2));
    restart();
    EXPECT_EQ(TimeLimitPropSystem::getInstance()->getPropCountWithType(2), 2);
    // A count of 2 is stored as two equal rows, not as one row with a number.
    EXPECT_EQ(raw("UserDefault_TimeLimitPropList"),
              std::to_string(now()) + "_7200_1_2_2_0_," + std::to_string(now()) + "_7200_1_2_2_0_,");
}

TEST_F(ProfileTest, StoredTimedBoostersKeepOnlyRowsOfSixNumbers) {
    ASSERT_TRUE(eng::UserStore::instance()->setString(
        "UserDefault_TimeLimitPropList", "100_7200_1_4_4_0_,bad,1_2_3_,100_x_1_2_2_0_,100_60_1_3_3_1_,"));
    start();
    const auto& props = TimeLimitPropSystem::getInstance()->props();
    ASSERT_EQ(props.size(), 2u);
    // The row of type 3 is stored last but comes out first. The other three rows are dropped for a
    // text, for too few numbers and for an x among the numbers.
    EXPECT_EQ(props[0]->propType, 3) << "sorted by booster type";
    EXPECT_EQ(props[1]->propType, 4);
    EXPECT_EQ(props[1]->duration, 7200);
}

TEST_F(ProfileTest, TutorialsAreAddedOnceAndStored) {
    UserManager* m = start();
    m->setTeachList(12);
    m->setTeachList(3);
    const long writes = eng::UserStore::instance()->writeCountForTests();
    m->setTeachList(12);
    // A repeated tutorial must neither be listed twice nor cost a write.
    EXPECT_EQ(eng::UserStore::instance()->writeCountForTests(), writes) << "already seen: nothing written";
    EXPECT_EQ(raw("UserDefault_Teach"), "12,3,");
    EXPECT_TRUE(restart()->isTeached(3));
    EXPECT_FALSE(UserManager::getInstance()->isTeached(4));
}

TEST_F(ProfileTest, TimedBoostersOfTheManagersListGoAtTheirEndTime) {
    ASSERT_TRUE(eng::UserStore::instance()->setString(
        "UserDefault_TimeProps", "1_3_" + std::to_string(now() + 2) + ",2_1_" + std::to_string(now() + 10) + ",3_0_" +
                                     std::to_string(now() + 10) + ",4_2_0,junk,"));
    UserManager* m = start();
    // Loading drops only the unreadable "junk". The entries with count 0 and end time 0 are still
    // here and go at the first tick.
    EXPECT_EQ(m->getUserTimeProps().size(), 4u);
    runSeconds(1);
    EXPECT_EQ(raw("UserDefault_TimeProps"), "1_3_" + std::to_string(now() + 1) + ",2_1_" + std::to_string(now() + 9) + ",")
        << "a count below 1 or no end time goes at the first tick";
    // After two seconds the end time of booster 1 equals now, which is already enough to remove
    // it.
    runSeconds(1);
    EXPECT_EQ(raw("UserDefault_TimeProps"), "2_1_" + std::to_string(now() + 8) + ",");
}

TEST_F(ProfileTest, TheBoardsTopLevelIsTheStoredOne) {
    // The manager is fetched without start(), because the state before load() is part of the
    // check.
    UserManager* m = UserManager::getInstance();
    EXPECT_FALSE(OrderMode::topLevelSource) << "not before the profile is loaded";
    m->load();
    m->setTopLevelId(12);
    ASSERT_TRUE(OrderMode::topLevelSource);
    EXPECT_EQ(OrderMode::topLevelSource(), 12);
    vesk::Clothes piece;
    // The level needed is itself enough: the piece is locked at 12 and unlocked at 13.
    piece.unlockLevel = 13;
    piece.updateState();
    EXPECT_FALSE(piece.unlocked);
    m->setTopLevelId(13);
    piece.updateState();
    EXPECT_TRUE(piece.unlocked);
    m->setTopLevelId(1);
    piece.updateState();
    EXPECT_TRUE(piece.unlocked) << "never locked again";
    piece.setPurchaseOver();
    EXPECT_TRUE(piece.bought);
    UserManager::destroyInstance();
    // The source goes away with the manager, so the board cannot ask a destroyed one for its
    // level.
    EXPECT_FALSE(OrderMode::topLevelSource);
}

TEST_F(ProfileTest, SoundSwitchesAreStoredAndSwitchTheSoundManager) {
    // Stored before the start, so that the switch has to travel from the store to the sound
    // manager without a setter call.
    ASSERT_TRUE(eng::UserStore::instance()->setBool("UserDefault_Music", false));
    UserManager* m = start();
    EXPECT_FALSE(qk::SoundManager::getInstance()->isMusicCanPlay());
    EXPECT_TRUE(qk::SoundManager::getInstance()->isSoundCanPlay());
    m->setSoundCanPlay(false);
    EXPECT_FALSE(qk::SoundManager::getInstance()->isSoundCanPlay());
    EXPECT_EQ(raw("UserDefault_Sound"), "0");
    EXPECT_FALSE(restart()->isSoundCanPlay());
}

TEST_F(ProfileTest, BroadcastsReachOpenFormsOnceAtTheNextTurn) {
    UserManager* m = start();
    qk::UIBase* form = qk::UIBase::create();
    scene->addChild(form);
    std::vector<std::string> heard;
    for (const char* name : {"RefreshGolds", "RefreshUserGolds", "RefreshLife"}) {
        // The name is captured by value because the loop variable is gone when the callback runs;
        // heard outlives the frames and is captured by reference.
        qk::UIManager::getInstance()->registerUIRefreshFunctionWithName(name, form,
                                                                         [&heard, name]() { heard.push_back(name); });
    }
    m->addGolds(100);
    m->addGolds(-30);
    EXPECT_TRUE(heard.empty()) << "deferred";
    eng::Director::instance()->runFrame(1 / 60.f);
    // The gain sends RefreshGolds and the spend sends RefreshUserGolds and RefreshGolds. These
    // three sends reach the form as two calls, one for each name.
    EXPECT_EQ(heard, (Names{"RefreshGolds", "RefreshUserGolds"}));
    // A further frame shows that delivered broadcasts are not repeated.
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
