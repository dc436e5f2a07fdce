/*
 * Plays levels through DcUtil's static calls and checks the statistics they leave in the shared
 * levelInfo. startLevel() opens a level and winLevel(), failLevel() or exitLevel() closes it; a
 * win is preceded by finishLevel() with its closing figures. The text is read after the ending,
 * since that is when the derived members are settled. The last two tests follow the record out of
 * the process, as a form upload to a loopback server and as an event to the Java side.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "support/GameServerRoutes.h"

namespace profiletest {
namespace {

namespace routes = testsupport::routes;

class StatisticsTest : public ServicesTest {
protected:
    // The value of one member of the statistics text.
    static int member(const std::string& text, const std::string& name) {
        // The opening quote and the colon belong to the key, so "props1" does not match inside
        // "standby_props1" or "props1_limited". A missing member gives -1000, which no case
        // expects, and stoi stops at the comma after the number.
        const std::string key = "\"" + name + "\":";
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return -1000;
        return std::stoi(text.substr(at + key.size()));
    }
};

TEST_F(StatisticsTest, AFirstWinWithoutRevivesSendsThisText) {
    // The play time is read at the start and again at the end: 145 - 100 gives the avg_time of 45.
    GameData::getInstance()->playTimeSinceStart = 100;
    DcUtil::startLevel(12, 3, true, "v2");
    DcUtil* dc = DcUtil::getInstance();
    // 10004 is used twice and gives props1 its 2. One of the other kinds counts as a revival prop,
    // yet the win is still filed under success_revival_0.
    for (int kind : {10004, 10004, 10003, 10020, 10030}) dc->usePropInLevel(GamePropsType(kind));
    GameData::getInstance()->playTimeSinceStart = 145;
    DcUtil::finishLevel(12, 5);
    DcUtil::winLevel(3);
    // The whole text is compared, so the order of the members and the zeros are fixed too.
    EXPECT_EQ(DcUtil::levelInfo.AllToString(),
              "[{\"level_id\":12,\"standby_props1\":1,\"standby_props2\":0,\"standby_props3\":0,\"avg_time\":45,"
              "\"standby_props1_limited\":0,\"standby_props2_limited\":0,\"props1\":2,\"props2\":0,\"props3\":0,"
              "\"props4\":0,\"props5\":0,\"props2_limited\":0,\"props3_limited\":0,\"props4_limited\":0,"
              "\"revival_video_times\":0,\"revival_coin_times\":0,\"revival_iap_times\":0,"
              "\"revival_props_times\":1,\"revival_discount_times\":0,\"revival_teach_times\":0,\"star_1\":0,"
              "\"star_2\":0,\"star_3\":1,\"revival_secondprompt_times\":0,\"success_revival_0\":1,"
              "\"success_revival_1\":0,\"success_revival_2\":0,\"fail_revival_0\":0,\"fail_revival_1\":0,"
              "\"fail_revival_2\":0,\"success_revival_more2\":0,\"fail_revival_more2\":0,\"props1_limited\":0,"
              "\"fail_times\":0,\"win_times\":1,\"exit_times\":0,\"golden_mark\":1,\"standby_props3_limited\":0,"
              "\"props5_limited\":0,\"streak_3\":1,\"first_move_0\":0,\"avg_moves_revival_0\":12,"
              "\"avg_target_revival_0\":-1}]");
}

TEST_F(StatisticsTest, EndingsAndRevivesSetTheDerivedMembers) {
    struct Case {
        const char* name;
        std::function<void()> play;
        std::vector<std::pair<const char*, int>> expected;
    };
    // Only the members that a case is about are listed. A failed first try reports -1 moves, while
    // a win that is a later try or needed revives reports 0.
    const std::vector<Case> cases = {
        {"first-try failure",
         [] {
             DcUtil::startLevel(4, 0, true, "");
             DcUtil::failLevel(7);
         },
         {{"avg_moves_revival_0", -1}, {"fail_revival_0", 1}, {"fail_times", 1}, {"streak_0", 1}}},
        {"win that is not a first try",
         [] {
             DcUtil::startLevel(4, 0, false, "");
             DcUtil::levelInfo.revivePrompts = 2;
             DcUtil::finishLevel(9, -1);
             DcUtil::winLevel(1);
         },
         {{"first_move_0", 0}, {"avg_moves_revival_0", 0}, {"avg_target_revival_0", -1}, {"golden_mark", 0},
          {"star_1", 1}}},
        {"two coin revives, then a win",
         [] {
             DcUtil::startLevel(4, 0, true, "");
             // The revives are set straight on the record. Two of them move the win to
             // success_revival_2, and the 6 targets left come out as avg_target_revival_0.
             DcUtil::levelInfo.goldRevives = 2;
             DcUtil::levelInfo.targetsLeftAtRevive = 6;
             DcUtil::finishLevel(3, 0);
             DcUtil::winLevel(2);
         },
         {{"revival_coin_times", 2}, {"success_revival_2", 1}, {"avg_moves_revival_0", 0},
          {"avg_target_revival_0", 6}}},
        {"three revives, then left",
         [] {
             DcUtil::startLevel(4, 0, true, "");
             // Leaving is neither a win nor a failure, so even three revives raise no "more2"
             // member.
             DcUtil::levelInfo.videoRevives = 3;
             DcUtil::exitLevel();
         },
         {{"exit_times", 1}, {"success_revival_more2", 0}, {"fail_revival_more2", 0}}},
    };
    // All the cases write to one record, so its text is taken before the next one starts a level.
    for (const Case& c : cases) {
        c.play();
        const std::string text = DcUtil::levelInfo.AllToString();
        for (const auto& [name, value] : c.expected) EXPECT_EQ(member(text, name), value) << c.name << ": " << name;
    }
}

TEST_F(StatisticsTest, TheUploadGoesToTheEndpointAsGivenWithEncodedValues) {
    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    routes::statistics(server);
    // Only the statistics address is set. It is used as it stands, with no path added, which the
    // path check below confirms.
    SDKConfig::setServers("", server.url(routes::kStatistics));
    SDKConfig::appid = "com.a&b=c";
    SDKConfig::uuid = "u 1+2";
    SDKConfig::version = "1.0";
    DcUtil::startLevel(7, 1, true, "7&sub_version=9");
    DcUtil::exitLevel();
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, routes::kStatistics);
    // Five separators mean six fields. A raw & from the appid or the sub_version would raise the
    // count.
    EXPECT_EQ(std::count(request.body.begin(), request.body.end(), '&'), 5) << request.body;
    EXPECT_EQ(routes::formValue(request.body, "appid"), "com.a&b=c");
    EXPECT_EQ(routes::formValue(request.body, "uid"), "u 1+2");
    EXPECT_EQ(routes::formValue(request.body, "sub_version"), "7&sub_version=9");
    EXPECT_EQ(routes::formValue(request.body, "levelInfo"), DcUtil::levelInfo.AllToString());
    // The server is a local and goes before TearDown, so the reply is collected while it still
    // exists.
    settleHttp();
}

TEST_F(StatisticsTest, WithoutAnAddressNothingIsSentAndUserInfoIsTracked) {
    UserManager* user = start();
    user->setTopLevelId(14);
    DcUtil::startLevel(7, 0, true, "");
    DcUtil::exitLevel();
    // Leaving the level would normally upload; with no address set, nothing is even queued.
    EXPECT_EQ(eng::HttpClient::instance()->pendingCount(), 0u);
    DcUtil::trackUserInfo();
    ASSERT_FALSE(VelaSDK::sentEventsForTests().empty());
    // The event's values are one comma-separated text of names and values in turn.
    EXPECT_EQ(VelaSDK::sentEventsForTests().back(),
              std::make_pair(std::string("event_graph"),
                             "topLevelId,14,gold," + std::to_string(user->getGolds())));
    EXPECT_EQ(side->callsOf("trackEvent").size(), 1u);
}

} // namespace
} // namespace profiletest
