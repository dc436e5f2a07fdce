#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostClock.h"
#include "HostOptions.h"
#include "eng/FileUtils.h"
#include "eng/UserStore.h"
#include "rapidjson/document.h"
#include "support/ChildProcess.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachDataManager.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whole demo runs of the meta game on a pinned clock, one writable folder per
// test, the store read back after each start.
class HostMetaRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("host_meta_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One start at the clock with the profile (empty: none) and the script,
    // in a child process so no start sees another's singletons; returns the
    // host's lines and leaves the store's keys in `stored`.
    std::string start(const std::string& clock, const std::string& profile, const std::string& script,
                      long frames, int expectedStatus = 0) {
        host::HostOptions o;
        o.assetsDir = DEMO_ASSETS_DIR;
        o.writableDir = (dir / "writable").string();
        o.fast = true;
        o.frames = frames;
        std::string error;
        EXPECT_TRUE(host::parseClockStart(clock, o.clockStart, error)) << error;
        o.clock = true;
        o.settingsPath = settingsPath;
        if (!profile.empty()) {
            o.profilePath = (dir / "profile.json").string();
            std::ofstream(o.profilePath) << profile;
        }
        if (!script.empty()) {
            o.scriptPath = (dir / ("script" + std::to_string(++starts) + ".txt")).string();
            std::ofstream(o.scriptPath) << script;
        }
        const std::filesystem::path report = dir / "report.txt";
        testsupport::Child child = testsupport::Child::spawn([&](int) {
            std::ostringstream out;
            const int status = host::Host(o, out).run();
            std::ofstream file(report);
            file << status << "\n";
            for (const auto& [key, entry] : eng::UserStore::instance()->rawEntriesForTests())
                file << key << "\t" << entry.text << "\n";
            file << "\n" << out.str();
            return 0;
        });
        EXPECT_EQ(child.finish(), 0);
        std::ifstream in(report);
        int status = -1;
        in >> status;
        in.ignore();
        stored.clear();
        std::string line;
        while (std::getline(in, line) && !line.empty()) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos) stored[line.substr(0, tab)] = line.substr(tab + 1);
        }
        std::stringstream rest;
        rest << in.rdbuf();
        EXPECT_EQ(status, expectedStatus) << rest.str();
        return rest.str();
    }

    static std::map<int, int> groups(const std::string& text) {
        std::map<int, int> out;
        qk::Tools::praseString(text, out);
        return out;
    }

    std::filesystem::path dir;
    std::map<std::string, std::string> stored;
    std::string settingsPath; // empty: none
    int starts = 0;
};

// The task day turns at 06:00 in the middle of a run: the claimed group and
// the counts of the day before are cleared.
TEST_F(HostMetaRun, TheTaskDayTurnsAtSixInTheMorningMidRun) {
    const int dayBefore = 739983; // 2027-01-03, the task day until 06:00 on the 4th
    const long claimedAt = 1799041800; // 2027-01-04 05:50:00 UTC
    const std::string profile = "{\"UserDefault_IsNewPlayer\": false, \"UserDefault_isFirstTimeEnterPreDirect\": false,"
                                " \"UserDefault_TopLevelId\": 9, \"UserDefault_Energy\": 5,"
                                " \"UserDefault_TaskDay\": " + std::to_string(dayBefore) + ","
                                " \"UserDefault_TaskTimeInfo\": \"0_" + std::to_string(claimedAt) + ",\","
                                " \"UserDefault_TaskCountInfo\": \"1_3,2_1,3_2,\"}";
    start("2027-01-04T05:59:50", profile, "", 60);
    EXPECT_EQ(stored["UserDefault_TaskDay"], std::to_string(dayBefore)) << "a second of play before six";
    EXPECT_EQ(groups(stored["UserDefault_TaskCountInfo"])[1], 3);

    start("2027-01-04T05:59:50", profile, "", 900);

    EXPECT_EQ(stored["UserDefault_TaskDay"], std::to_string(dayBefore + 1));
    for (const auto& [group, time] : groups(stored["UserDefault_TaskTimeInfo"])) EXPECT_EQ(time, 0) << group;
    for (const auto& [group, count] : groups(stored["UserDefault_TaskCountInfo"])) EXPECT_EQ(count, 0) << group;
}

} // namespace

namespace {

// Sign-in over three starts in one folder: day 1 claimed, the next day offers
// day 2, and after a missed day the cycle starts again at day 1.
TEST_F(HostMetaRun, SignInOffersTheNextDayAndStartsAgainAfterAMissedDay) {
    const std::string claim = "0 wait form sign_in 600\n30 tap sign_in bt2 300\n30 quit\n";
    const std::string profile = "{\"UserDefault_IsNewPlayer\": false, \"UserDefault_isFirstTimeEnterPreDirect\": false,"
                                " \"UserDefault_TopLevelId\": 9, \"UserDefault_Energy\": 5}";
    const std::string cover = "0 wait scene cover\n0 tap cover bt1 300\n";
    struct Start {
        const char* clock;
        const char* record; // "day,signed days," after the claim
    } starts[] = {
        {"2027-01-04T12:00:00", "739984,1,"},
        {"2027-01-05T12:00:00", "739985,2,"},
        {"2027-01-07T12:00:00", "739987,1,"},
    };
    bool first = true;
    for (const Start& s : starts) {
        SCOPED_TRACE(s.clock);
        const std::string lines = start(s.clock, first ? profile : "", cover + claim, 3000);
        first = false;
        EXPECT_NE(lines.find("pop-up \"sign_in\" opens"), std::string::npos) << lines;
        EXPECT_EQ(stored["UserDefault_SignInInfo"], s.record) << lines;
    }
}

} // namespace

namespace {

// The sign-in form's guide for day d is tutorial 27 + d, a tap passed through
// to that day's claim button.
TEST(DemoMetaData, TheSignInGuidesTapEachDaysClaimButton) {
    rapidjson::Document layouts;
    layouts.Parse(readFile(SCRIPTS_DIR "../assets/demo/UI/uiform.bin.pack.d/41-signin.json").c_str());
    ASSERT_TRUE(layouts.IsObject() && layouts.HasMember("forms"));
    std::map<std::string, eng::Rect> holders;
    for (const auto& form : layouts["forms"].GetArray()) {
        if (std::string(form["name"].GetString()) != "sign_in") continue;
        for (const auto& e : form["elements"].GetArray()) {
            const auto& r = e["rect"];
            holders[e["name"].GetString()] = eng::Rect(r[0].GetFloat(), r[1].GetFloat(), r[2].GetFloat(), r[3].GetFloat());
        }
    }
    eng::FileUtils::instance()->setSearchPaths({DEMO_ASSETS_DIR});
    qk::TeachDataManager* teach = qk::TeachDataManager::getInstance();
    ASSERT_TRUE(teach->initWithFile("teachData.bin"));
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        const int t = 27 + day;
        ASSERT_GE(teach->getTeachDataCountByIndex(t), 1);
        EXPECT_EQ(teach->getTeachDataSourceTypeByIndex(t, 0), 0) << "a tap in a rectangle";
        EXPECT_EQ(teach->getTeachRectDataBy(t, 0, 0), holders["or" + std::to_string(4 + day)]);
        EXPECT_EQ(teach->getTeachListDataBy(t, 0, 23), 1) << "the tap reaches the button";
    }
    qk::TeachDataManager::destroyInstance();
}

// The demo's streak player (a saved activity copy, a game server that never
// answers, "streakmoves" in the settings): the activity runs from its saved
// copy after three failed requests, and its time goes down a second a second.
TEST_F(HostMetaRun, TheDemoStreakActivityRunsFromItsSavedCopy) {
    settingsPath = SCRIPTS_DIR "streak.settings.json";
    const std::string profile = readFile(SCRIPTS_DIR "profiles/level30_streak.json");
    const std::string script = "0 wait scene cover\n0 tap cover bt1 300\n0 wait form sign_in 600\n"
                               "30 tap sign_in bt2 300\n0 tap tips_2 bt1 600\n";
    start("2027-01-04T12:00:00", profile, script, 4200);
    const std::vector<std::string> saved = qk::Tools::split(stored["ActTag_streak_LastSave"], "-");
    ASSERT_EQ(saved.size(), 3u) << stored["ActTag_streak_LastSave"];
    const int left = std::stoi(saved[0]);
    EXPECT_LT(left, 2592000) << "the activity's time runs";
    EXPECT_GT(left, 2592000 - 75);
    EXPECT_EQ(stored["UserDefault_StreakStage"], "0");
}

} // namespace

namespace {

// The wardrobe and the bag walked by the demo script: the red coat (300
// gold) bought, the white coat saved as worn, the everyday suit's reward
// (100 gold) taken, the bag opened by the top bar's data action.
TEST_F(HostMetaRun, TheWardrobeBuysSavesAndTakesTheSuitRewardThenTheBagOpens) {
    const std::string lines = start("2027-01-04T12:00:00", readFile(SCRIPTS_DIR "profiles/level30_dress.json"),
                                    readFile(SCRIPTS_DIR "dress_bag.script"), 3000);
    EXPECT_NE(lines.find("pop-up \"bag\" opens"), std::string::npos) << lines;
    EXPECT_EQ(stored["UserDefault_Golds"], "800") << lines;
    const std::vector<std::string> bought = qk::Tools::split(stored["UserDefault_AlreadyBuyClothes"], ",");
    EXPECT_NE(std::find(bought.begin(), bought.end(), "1"), bought.end()) << "the red coat";
    EXPECT_EQ(stored["UserDefault_RoleDressUpClothes"], "0,0,0,-1,") << "the white coat saved";
    EXPECT_EQ(stored["UserDefault_AlreadyGetSuitAwardList"], "0,");
}

} // namespace
