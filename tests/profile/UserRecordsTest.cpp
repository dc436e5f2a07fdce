/*
 * Pins down how profile records are stored. A table gives each key its value type, its default and
 * a sample text, and one test runs the whole table twice: on an empty store, then after a restart
 * over the samples. The other tests cover rules that a table row cannot express, such as values
 * limited on reading, lists that keep duplicates and flags that last only as long as the manager.
 * Getter results are turned into text, so that values of different types can share one table.
 */
#include <functional>

#include "ProfileFixture.h"

namespace {

using profiletest::ProfileTest;

// One row of the table. The type code goes to the store along with the sample, so a getter that
// reads its key as another type gets its default and fails.
struct Key {
    const char* key;
    int type; // 1 bool, 2 int, 3 float, 5 string
    const char* fallback; // what the getter gives on an empty store
    const char* sample;   // a stored text
    const char* read;     // what the getter gives for it
    std::function<std::string(UserManager*)> get;
};

// The overload is picked by the getter's return type, so a bool gives "1" or "0" like an int of
// the same value. A getter returning const char* would land here too, because a pointer converts
// to bool before it converts to std::string.
std::string text(bool v) { return v ? "1" : "0"; }
std::string text(int32_t v) { return std::to_string(v); }
// Cut to a whole number, so 12.0 gives "12" and not "12.000000". Samples for float keys must
// therefore be whole numbers, as a lost fraction would go unnoticed.
std::string text(float v) { return std::to_string(int(v)); }
std::string text(const std::string& v) { return v; }

// These are macros because the getter's name has to be pasted into the lambda. Rows whose getter
// needs an argument, or whose value is looked up in a map, write the lambda out; they cast count()
// to int32_t, since a size_t would be ambiguous among the text overloads.
#define REF(getter) [](UserManager* m) { return text(m->getUserRef()->getter()); }
#define EXT(getter) [](UserManager* m) { return text(m->getUserExtendRef()->getter()); }
#define ANA(getter) [](UserManager* m) { return text(m->getUserAnalysisRef()->getter()); }

// Each sample reads differently from its default, so a getter that ignores the store or uses
// another key name fails the second pass. List samples are read through one entry: "2_20205,"
// asked for event 2 gives 20205. The landmark sample "1_1,2_1,3_0," gives 2, because the entry
// with 0 does not count.
const Key kKeys[] = {
    {"UserDefault_TopLevelId", 2, "1", "17", "17", REF(getTopLevelId)},
    {"UserDefault_Energy", 2, "5", "2", "2", REF(getEnergy)},
    {"UserDefault_EnergyUpdateTime", 2, "0", "1700000000", "1700000000", REF(getEnergyUpdateTime)},
    {"UserDefault_Golds", 2, "0", "250", "250", REF(getGolds)},
    {"UserDefault_IsNewPlayer", 1, "1", "0", "0", REF(isNewPlayer)},
    {"UserDefault_isFirstTimeEnterPreDirect", 1, "1", "0", "0", REF(isFirstTimeEnterPreDirect)},
    {"UserDefault_Score", 5, "0", "1_300,", "300", [](UserManager* m) { return text(m->getUserRef()->getUserScore(1)); }},
    {"UserDefault_Stars", 5, "0", "2_3,", "3", [](UserManager* m) { return text(m->getUserRef()->getUserStar(2)); }},
    {"UserDefault_Golds_Landmark", 5, "0", "1_1,2_1,3_0,", "2",
     [](UserManager* m) { return text(m->getUserRef()->getTotalGoldLandmarkCount()); }},
    {"UserDefault_EventTopLevelId", 5, "20201", "2_20205,", "20205",
     [](UserManager* m) { return text(m->getUserRef()->getEventTopLevelId(2)); }},
    {"UserDefault_IsEventFirstUnlockMap", 5, "0", "4_1,", "1",
     [](UserManager* m) { return text(int32_t(m->getUserRef()->getEventFirstUnlockMap().count(4))); }},
    {"UserDefault_IsEventGiftGet", 5, "0", "name_1,", "1",
     [](UserManager* m) { return text(int32_t(m->getUserRef()->getEventGiftGetMap().count("name"))); }},
    {"UserDefault_NextSignIndate", 5, "", "738000D_DailySignIn", "738000D_DailySignIn", EXT(getNextSignInDate)},
    {"UserDefault_Day", 5, "", "738000", "738000", EXT(getDay)},
    {"UserDefault_NotConsumeEnergyBuff", 2, "0", "1700000000", "1700000000", EXT(getInfiniteEnergyOverTime)},
    {"UserDefault_RevivalGiftValueHasBuy", 1, "0", "1", "1", EXT(isRevivalGiftBought)},
    {"UserDefault_Signlv", 2, "1", "4", "4", EXT(getDailySignInLv)},
    {"UserDefault_ReviveCount", 2, "0", "3", "3", EXT(getReviveCount)},
    {"UserDefault_TodayRevive", 1, "1", "0", "0", EXT(getTodayRevive)},
    {"UserDefault_Language", 2, "-1", "8", "8", EXT(getLanguage)},
    {"UserDefault_isCanGetDailySignInGift", 1, "1", "0", "0", EXT(isCanGetDailyGift)},
    {"UserDefault_isRemoveAd", 1, "0", "1", "1", EXT(isRemoveAd)},
    {"UserDefault_iconName", 5, "", "face.png", "face.png", EXT(getIconName)},
    {"UserDefault_iconIndex", 2, "1", "7", "7", EXT(getIconIndex)},
    {"UserDefault_isLoginInFBFirstTime", 1, "1", "0", "0", EXT(isLoginInFBFirstTime)},
    {"UserDefault_userUUID", 2, "0", "4242", "4242", EXT(getUserUUID)},
    {"UserDefault_Pay_Info", 5, "0", "7_1,", "1",
     [](UserManager* m) { return text(int32_t(m->getUserExtendRef()->getPayInfo().count(7))); }},
    {"UserDefault_fail_times", 2, "0", "6", "6", EXT(getFailTimes)},
    {"LevelFailTimes", 2, "0", "2", "2", EXT(getFailCount)},
    {"FailADTimes", 2, "0", "3", "3", EXT(getFailADTimes)},
    {"UserDefault_NewVer", 5, "", "1.2.3", "1.2.3", EXT(getVersion)},
    {"NotPopNewVersionTipsTimestamp", 2, "0", "1700000000", "1700000000", EXT(getNewVersionTipsTime)},
    {"DailyEnterTime", 2, "0", "1700000000", "1700000000", EXT(getDailyEnterTime)},
    {"DailyLifeVideoWatchCount", 2, "0", "2", "2", EXT(getDailyLifeVideoCount)},
    {"IsDisplayRateForm", 1, "0", "1", "1", EXT(isPopupRateForm)},
    {"ExtraGiftPopDays", 2, "0", "3", "3", EXT(getExtraGiftPopDays)},
    {"UserDefault_IsFirstPay", 1, "1", "0", "0", EXT(isFirstPay)},
    {"UserDefault_IsFirstRevive", 1, "1", "0", "0", EXT(isFirstRevive)},
    {"UserDefault_IsFirstUseProp", 1, "1", "0", "0", EXT(isFirstUseProp)},
    {"UserDefault_IsFirstGoldNotEnough", 1, "1", "0", "0", EXT(isFirstGoldNotEnough)},
    {"RecallButtonState", 1, "1", "0", "0", EXT(isRecallButtonOn)},
    {"UserDefault_openGameTips", 1, "1", "0", "0", EXT(isOpenGameTips)},
    {"UserDefault_FirstPopForm", 5, "0", "2_1,", "1",
     [](UserManager* m) { return text(m->getUserExtendRef()->isFirstPopForm(2)); }},
    {"UserDefault_AreaOverIndex", 5, "0", "3,", "1", [](UserManager* m) { return text(m->getUserExtendRef()->areaIsOver(3)); }},
    {"UserDefault_AreaGiftOverIndex", 5, "0", "4,", "1",
     [](UserManager* m) { return text(m->getUserExtendRef()->areaGiftIsGot(4)); }},
    {"UserDefault_GoldDot", 5, "0", "0_70,", "70", [](UserManager* m) { return text(m->getUserExtendRef()->getGoldUseCount()); }},
    {"UserDefault_TodayPaymentPayid", 5, "0", "12_1,", "1",
     [](UserManager* m) { return text(m->getUserExtendRef()->getTodayBuy(12)); }},
    {"UserDefault_PayCash", 3, "0", "12", "12", ANA(getPayCash)},
    {"UserDefault_AllRewardAdSuccess", 2, "0", "9", "9", ANA(getAllRewardAdSuccess)},
    {"UserDefault_AllRewardAdShow", 2, "0", "11", "11", ANA(getAllRewardAdShow)},
    {"UserDefault_FirstEnterGameDay", 2, "0", "738000", "738000", ANA(getFirstEnterGameDay)},
    {"UserDefault_AllEnterGameDay", 2, "0", "12", "12", ANA(getAllEnterGameDay)},
    {"UserDefault_AllPlayTime", 2, "0", "5000", "5000", ANA(getAllPlayTime)},
    {"UserDefault_DailyPlayTime", 2, "0", "600", "600", ANA(getDailyPlayTime)},
    {"UserDefault_First_Enter_BigMap", 2, "0", "1700000000", "1700000000", ANA(getFirstEnterBigMap)},
    {"UserDefault_Enter_BigMap_Count", 2, "0", "4", "4", ANA(getEnterBigMapCount)},
    {"UserDefault_DailyPassLevelCount", 2, "0", "5", "5", ANA(getDailyPassLevelCount)},
    {"UserDefault_DailyShareCount", 2, "0", "1", "1", ANA(getDailyShareCount)},
    {"UserDefault_DailyCostCoins", 2, "0", "300", "300", ANA(getDailyCostCoins)},
    {"UserDefault_DailyThreeCostCoins", 2, "0", "900", "900", ANA(getDailyThreeCostCoins)},
    {"UserDefault_DailyRevivalTimes", 2, "0", "2", "2", ANA(getDailyRevivalTimes)},
    {"UserDefault_DailyWishingTimes", 2, "0", "1", "1", ANA(getDailyWishingTimes)},
};

TEST_F(ProfileTest, EveryKeyHasItsNameTypeAndDefault) {
    UserManager* fresh = start();
    for (const Key& k : kKeys) EXPECT_EQ(k.get(fresh), k.fallback) << k.key << " on an empty store";

    // The samples are written past the setters, so the key names and types come from the table and
    // not from the code being tested. They are read only after the restart, as the running manager
    // has already loaded its values.
    for (const Key& k : kKeys) ASSERT_TRUE(eng::UserStore::instance()->setRawForTests(k.key, k.type, k.sample));
    UserManager* stored = restart();
    for (const Key& k : kKeys) EXPECT_EQ(k.get(stored), k.read) << k.key;

    // A value stored with another type reads as the default.
    ASSERT_TRUE(eng::UserStore::instance()->setRawForTests("UserDefault_Energy", 5, "2"));
    // This 5 is the default number of lives; the 5 in the line above is the type code for a
    // string. Had the text been converted, the result would be 2.
    EXPECT_EQ(restart()->getEnergy(), 5);
}

TEST_F(ProfileTest, RecordRulesOfTheirOwn) {
    UserManager* m = start();
    UserRef* user = m->getUserRef();
    UserExtendRef* extend = m->getUserExtendRef();

    // A nickname is made once, stored, and kept.
    const std::string name = extend->getNickName();
    // The seven characters of "player1" are followed by five more, which the test leaves open.
    ASSERT_EQ(name.size(), 12u);
    EXPECT_EQ(name.substr(0, 7), "player1");
    EXPECT_EQ(raw("UserDefault_nickName"), name);
    EXPECT_EQ(restart()->getUserExtendRef()->getNickName(), name);
    // The restart brought up the profile anew, so the manager and both records are fetched again
    // and the old pointers are not used any more.
    m = UserManager::getInstance();
    user = m->getUserRef();
    extend = m->getUserExtendRef();

    // Reading limits the index to 1..9: 12 gives 9, and both 0 and -4 give 1. The store keeps the
    // number as it was set, so the limit has to be applied at each read.
    struct Icon {
        int32_t stored, read;
    } icons[] = {{0, 1}, {1, 1}, {9, 9}, {12, 9}, {-4, 1}};
    for (const Icon& c : icons) {
        extend->setIconIndex(c.stored);
        EXPECT_EQ(extend->getIconIndex(), c.read) << c.stored;
        EXPECT_EQ(raw("UserDefault_iconIndex"), std::to_string(c.stored)) << "stored unclamped";
    }

    // Stars read 0..3 and add up clamped.
    user->setUserStarsMap({{1, 5}, {2, -1}, {3, 2}});
    EXPECT_EQ(user->getUserStar(1), 3);
    EXPECT_EQ(user->getUserStar(2), 0);
    // The total adds the limited values, 3 + 0 + 2 = 5; the stored numbers would add up to 6.
    EXPECT_EQ(user->getTotalStarCount(), 5);
    EXPECT_EQ(raw("UserDefault_Stars"), "1_5,2_-1,3_2,");
    EXPECT_EQ(user->getEventTopLevelId(2), 20201);

    // Marking an area twice lists it twice, and unmarking takes out one entry, so area 3 is still
    // listed after one unmark.
    extend->setAreaOver(3, true);
    extend->setAreaOver(3, true);
    EXPECT_EQ(raw("UserDefault_AreaOverIndex"), "3,3,");
    extend->setAreaOver(3, false);
    EXPECT_EQ(raw("UserDefault_AreaOverIndex"), "3,");
    extend->setFirstPopForm(4, false);
    EXPECT_FALSE(extend->isFirstPopForm(4));
    // A false is stored as an entry with 0 and does not remove the entry.
    EXPECT_EQ(raw("UserDefault_FirstPopForm"), "4_0,");

    user->setLevelAlreadyTry(6);
    user->setLevelAlreadyTry(6);
    EXPECT_TRUE(user->getLevelAlreadyTry(6));
    EXPECT_FALSE(restart()->getUserRef()->getLevelAlreadyTry(6)) << "never stored";
}

TEST_F(ProfileTest, ReturningPlayerNeedsMoreThanFourDaysAway) {
    // The days away are today minus the last day entered: 10 - 5 = 5 counts as returning, 10 - 6 =
    // 4 does not.
    struct Case {
        int entered, today;
        bool returning;
    } cases[] = {{5, 10, true}, {6, 10, false}, {10, 10, false}};
    for (const Case& c : cases) {
        // The day is written while no manager exists, so that start() loads it and no earlier case
        // carries over.
        UserManager::destroyInstance();
        ASSERT_TRUE(eng::UserStore::instance()->setInt("EnterGameDays", c.entered));
        UserManager* m = start();
        m->getUserExtendRef()->checkIsReturnDays(c.today);
        EXPECT_EQ(m->getUserExtendRef()->isReturnPlayer(), c.returning) << c.entered;
        // The check also moves the stored day to today, whether or not the player counts as
        // returning, so the next check measures from this visit.
        EXPECT_EQ(raw("EnterGameDays"), std::to_string(c.today));
    }
}


} // namespace
