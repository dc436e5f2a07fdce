/*
 * Checks the text snapshot of a player's progress: building it from the user manager, reading it
 * back into a CloudDataKit, reading the old format, and turning down bad input. A bad top level or
 * gold value refuses the whole snapshot, while a bad entry within a list is dropped and the rest
 * is kept.
 */
#include "ProfileFixture.h"

#include "profile/FBLogic.h"
#include "profile/StoredList.h"

namespace {

using profiletest::ProfileTest;
using Map = std::map<int, int>;

class CloudSnapshotTest : public ProfileTest {
protected:
    // The highest level is set after the base setup. The parser checks top levels against it, so
    // 100 is what makes 101 and 500 out of range below.
    void SetUp() override {
        ProfileTest::SetUp();
        GameData::getInstance()->maxLevel = 100;
    }
};

TEST_F(CloudSnapshotTest, TheSnapshotReadsBackWhatWasBuilt) {
    UserManager* m = start();
    m->setTopLevelId(12);
    m->addGolds(321);
    // Prop 3 is added before prop 1 on purpose: the text keeps the order of adding, "3_2,1_4,",
    // while the map read back sorts by id.
    m->addUserPropNumber(3, 2, false);
    m->addUserPropNumber(1, 4, false);
    m->setUserStarsMap({{1, 3}, {2, 1}});
    m->getUserRef()->setUserGoldLandmarkMap({{1, 1}, {2, 1}});
    m->setLoginInFBFirstTime(false);
    const std::string text = m->buildUserDefaultInfoJson();
    EXPECT_EQ(text,
              "{\"UserDefault_TopLevelId\":12,\"UserDefault_Golds\":321,\"UserDefault_isLoginInFBFirstTime\":false,"
              "\"UserDefault_Props\":\"3_2,1_4,\",\"UserDefault_Stars\":\"1_3,2_1,\","
              "\"UserDefault_Golds_Landmark\":\"1_1,2_1,\"}");
    CloudDataKit kit;
    ASSERT_TRUE(FBLogic::parseUserDefaultInfo(text, kit));
    EXPECT_EQ(kit.topLevel, 12);
    EXPECT_EQ(kit.golds, 321);
    EXPECT_FALSE(kit.loginInFBFirstTime);
    EXPECT_EQ(kit.props, (Map{{1, 4}, {3, 2}}));
    EXPECT_EQ(kit.stars, (Map{{1, 3}, {2, 1}}));
    EXPECT_EQ(kit.goldLandmarks, (Map{{1, 1}, {2, 1}}));
}

TEST_F(CloudSnapshotTest, AnOldFormatSnapshot) {
    CloudDataKit kit;
    // The old names map onto the new fields: UnlockLv is the top level, Item_0 the gold and
    // Item_15 the legacy value. Items 11, 12 and 13 become props 7, 5 and 6, and Item_4 is left
    // out. LvStars holds one digit a level, so "320" means 3, 2 and 0 stars for levels 1 to 3.
    ASSERT_TRUE(FBLogic::parseUserDefaultInfo(
        R"({"UnlockLv":4,"PrologueLv":2,"FBgift":false,"Item_0":90,"Item_1":1,"Item_2":2,"Item_3":3,"Item_4":9,)"
        R"("Item_11":7,"Item_12":5,"Item_13":6,"Item_15":44,"LvStars":"320","UserDefault_Golds_Landmark":"1_1,"})",
        kit));
    EXPECT_EQ(kit.topLevel, 4);
    EXPECT_EQ(kit.prologueLevel, 2);
    EXPECT_FALSE(kit.loginInFBFirstTime);
    EXPECT_EQ(kit.golds, 90);
    EXPECT_EQ(kit.legacyValue, 44);
    EXPECT_EQ(kit.props, (Map{{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 7}}));
    EXPECT_EQ(kit.stars, (Map{{1, 3}, {2, 2}, {3, 0}}));
    EXPECT_EQ(kit.goldLandmarks, (Map{{1, 1}}));
}

TEST_F(CloudSnapshotTest, HostileSnapshots) {
    const std::string cap = std::to_string(StoredList::kCountCap);
    // The maps count only for accepted texts. In the mixed row a count at the cap stays and one
    // above it goes; stars must be 0 to 3; and with top level 5 the landmarks 1 and 4 stay while 5
    // and 9 go. In "3a9-1" the bad characters still take up their places, so the last 1 belongs to
    // level 5.
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        Map props, stars, landmarks;
    } cases[] = {
        {"no JSON", "{\"UserDefault_TopLevelId\":", false, {}, {}, {}},
        {"an array", "[1,2]", false, {}, {}, {}},
        {"no top level", R"({"UserDefault_Golds":5})", false, {}, {}, {}},
        {"top level 0", R"({"UserDefault_TopLevelId":0})", false, {}, {}, {}},
        {"above the highest level", R"({"UserDefault_TopLevelId":101})", false, {}, {}, {}},
        {"a fractional top level", R"({"UserDefault_TopLevelId":5.5})", false, {}, {}, {}},
        {"a top level as text", R"({"UserDefault_TopLevelId":"5"})", false, {}, {}, {}},
        {"negative gold", R"({"UserDefault_TopLevelId":5,"UserDefault_Golds":-1})", false, {}, {}, {}},
        {"gold above the cap", R"({"UserDefault_TopLevelId":5,"UserDefault_Golds":)" + std::to_string(StoredList::kCountCap + 1) + "}",
         false, {}, {}, {}},
        {"old format out of range", R"({"UnlockLv":500,"Item_0":5})", false, {}, {}, {}},
        {"entries dropped one by one",
         R"({"UserDefault_TopLevelId":5,"UserDefault_Golds":)" + cap +
             R"(,"UserDefault_Props":"1_2,8_3,9_1,14_)" + cap + R"(,2_-1,3_)" + std::to_string(StoredList::kCountCap + 1) +
             R"(,x_1,","UserDefault_Stars":"1_3,2_4,3_-1,4_0,","UserDefault_Golds_Landmark":"1_1,4_1,5_1,9_1,"})",
         true, {{1, 2}, {14, StoredList::kCountCap}}, {{1, 3}, {4, 0}}, {{1, 1}, {4, 1}}},
        {"old stars that are no digits 0 to 3", R"({"UnlockLv":5,"LvStars":"3a9-1"})", true, {}, {{1, 3}, {5, 1}}, {}},
        {"members of the wrong type", R"({"UserDefault_TopLevelId":5,"UserDefault_Props":7,"UserDefault_Stars":[1]})", true,
         {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A new kit for each case, so that no entry from an earlier text can pass for a result of
        // this one.
        CloudDataKit kit;
        EXPECT_EQ(FBLogic::parseUserDefaultInfo(c.text, kit), c.accepted) << c.name;
        if (!c.accepted) continue;
        EXPECT_EQ(kit.props, c.props) << c.name;
        EXPECT_EQ(kit.stars, c.stars) << c.name;
        EXPECT_EQ(kit.goldLandmarks, c.landmarks) << c.name;
    }
}

} // namespace
