/*
 * Checks when a video placement may be shown and what a watched video gives. The Java side is
 * replaced by fixed answers: ads are available, and remote settings come from a map that a test
 * fills before load(). Rules then come from that map or from the demo asset folder, and the tests
 * drive top level, clock, daily counts and target shortfall against them. Asking whether a video
 * can show may itself advance a cycle or use up a leave time, so the number and order of checks
 * matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ServicesFixture.h"
#include "eng/FileUtils.h"
#include "game/uiform/UIFormGame.h"
#include "profile/ads/ADsLogic.h"
#include "SourceDir.h"

namespace profiletest {
namespace {

const std::string kDemo = (std::filesystem::path(GAME_SOURCE_DIR "/tests/profile") / "../../assets/demo").string();

class VideoRulesTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        eng::FileUtils::instance()->setSearchPaths({kDemo});
        // With an ad reported as available for these three questions, a refusal in a test comes
        // from the rules.
        for (const char* name : {"hasRewardAd", "hasFull", "hasBanner"})
            side->returns(name, "(Ljava/lang/String;)Z", true);
        // The map is read when the call arrives, so a test may fill it after SetUp but before
        // load(). A missing key gives an empty text, which lets the file's rule apply.
        side->define("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;",
                     [this](const std::vector<jni::JValue>& args) -> jni::JValue {
                         auto it = remote.find(args.empty() ? "" : args[0].asString());
                         return it == remote.end() ? std::string() : it->second;
                     });
        user = start();
    }
    void TearDown() override {
        // The hook is static and would otherwise carry a test's lambda into the next test.
        vesk::UIFormGame::setTargetShortfallHook(nullptr);
        ServicesTest::TearDown();
    }

    VideoManager* load(int topLevel) {
        // The level is set before the rules are loaded, so that the manager never works with the
        // level of a fresh profile.
        user->setTopLevelId(topLevel);
        VideoManager* ads = VideoManager::getInstance();
        ads->load();
        return ads;
    }

    // 'x' where a check passes, '.' where it does not.
    static std::string pattern(VideoManager* ads, int placement, int checks) {
        std::string out;
        for (int i = 0; i < checks; ++i) out += ads->getVideoCanShowWithType(placement) ? 'x' : '.';
        return out;
    }

    std::map<std::string, std::string> remote;
    UserManager* user = nullptr;
};

TEST_F(VideoRulesTest, InterstitialCyclesFollowTheTopLevelOnTheDefaults) {
    struct Case {
        int placement;
        int top;
        const char* expected;
    };
    const Case cases[] = {
        {6, 25, "x.x.x.x"},
        {6, 10, "x..x..x"},
        {7, 10, "x.x.x.x"},
        {6, 1000, "......."}, // no entry holds the level
        {8, 9, "......."},    // the banner from level 10
        {8, 10, "xxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.placement) + " at " + std::to_string(c.top));
        // A new manager starts its cycle from the beginning; without this, a case would go on
        // where the last one stopped.
        VideoManager::destroyInstance();
        EXPECT_EQ(pattern(load(c.top), c.placement, 7), c.expected);
    }
}

TEST_F(VideoRulesTest, DailyLimitsPassWhileTheCountIsAtMostTimes) {
    VideoManager* ads = load(30);
    // The bound of 10 only ends the loop if the limit fails to work.
    int shown = 0;
    while (ads->showVideoWithType(VideoManager::ExitInter) && shown < 10) ++shown;
    EXPECT_EQ(shown, 3) << "times 2: the counts 0, 1 and 2 pass";
    EXPECT_EQ(raw("UserDefault_ExitVideoCount"), "3");
    EXPECT_EQ(side->callsOf("showFullAd").size(), 3u);

    // With the count back at zero, the daily limit can no longer explain the refusals below.
    ads->resetVideoDailyCount();
    ads->isFirstRun = true;
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::ExitInter)) << "a new player's first run";
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::OpenInter));
}

TEST_F(VideoRulesTest, TheReviveVideoFollowsTheTargetShortfall) {
    VideoManager* ads = load(30);
    struct Case {
        int remaining, total;
        bool offered;
    };
    // At least half of the target must remain: 5 of 10 is exactly 50 % and passes. 1 of 2 is also
    // 50 %, but a single remaining item is refused whatever the share.
    const Case cases[] = {
        {4, 10, false}, // 40 % left, below "percent" 50
        {7, 10, true},  {5, 10, true}, {1, 2, false}, // exactly one item left
        {0, 0, false},  // nothing countable
        {3, -4, false},
    };
    for (const Case& c : cases) {
        vesk::UIFormGame::setTargetShortfallHook([c] { return vesk::TargetShortfall{c.remaining, c.total}; });
        EXPECT_EQ(ads->getVideoCanShowWithType(VideoManager::ReviveVideo), c.offered)
            << c.remaining << " of " << c.total;
    }
    vesk::UIFormGame::setTargetShortfallHook([] { return vesk::TargetShortfall{7, 10}; });
    // Taking the gift marks the video as used for the level and raises the daily count to 1. Both
    // would block later, so the flag is cleared by hand to test the count alone.
    ads->getVideoGiftWithType(VideoManager::ReviveVideo);
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::ReviveVideo)) << "once per level";
    ads->reviveVideoUsed = false;
    ads->addFreeReviveDailyCount();
    EXPECT_TRUE(ads->getVideoCanShowWithType(VideoManager::ReviveVideo)) << "count 2, times 2";
    ads->addFreeReviveDailyCount();
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::ReviveVideo));
    EXPECT_EQ(raw("UserDefault_FreeReviveVideoCount"), "3");
}

TEST_F(VideoRulesTest, TheReturnInterstitialUsesTheLeaveTimeOnce) {
    VideoManager* ads = load(30);
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::HomeInter)) << "never left";
    ads->leaveGame();
    clock->advance(30);
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::HomeInter));
    // 90 have passed since leaving, more than the 60 that are enough below, so only the used-up
    // leave time can refuse here.
    clock->advance(60);
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::HomeInter)) << "the first check used the leave time";
    ads->leaveGame();
    clock->advance(60);
    EXPECT_TRUE(ads->getVideoCanShowWithType(VideoManager::HomeInter));
}

TEST_F(VideoRulesTest, RemovedAdsBlockEveryPlacementButTheRewardedOnes) {
    remote["show_open_inter"] = R"({"show": true, "times": 5})";
    VideoManager* ads = load(30);
    // The target, the leave time and the raised limit for the open interstitial give the
    // placements good reason to pass, so that their refusal shows the effect of freeAD().
    vesk::UIFormGame::setTargetShortfallHook([] { return vesk::TargetShortfall{8, 10}; });
    ads->leaveGame();
    clock->advance(100);
    ads->freeAD();
    std::string seen;
    for (int p = 1; p <= 8; ++p) seen += ads->getVideoCanShowWithType(p) ? 'x' : '.';
    EXPECT_EQ(seen, "xx......");
}

TEST_F(VideoRulesTest, RulesComeFromTheRemoteValueElseTheFileElseNothing) {
    eng::FileUtils::instance()->setSearchPaths({"/nowhere"});
    VideoManager* ads = load(30);
    std::string seen;
    vesk::UIFormGame::setTargetShortfallHook([] { return vesk::TargetShortfall{8, 10}; });
    // 0 and 9 lie outside the placements 1 to 8 and must be refused as well.
    for (int p = 0; p <= 9; ++p) seen += ads->showVideoWithType(p) ? 'x' : '.';
    EXPECT_EQ(seen, "..........") << "no configuration anywhere shows nothing";
    EXPECT_TRUE(side->callsOf("showFullAd").empty());
    EXPECT_TRUE(side->callsOf("showRewardAd").empty());

    // Rules are read at load(), so the new remote values need a new manager.
    VideoManager::destroyInstance();
    remote["pre_level_video"] = R"({"show": true, "level": 0, "times": 0})";
    remote["show_exit_inter"] = R"({"show": true})";
    remote["revival_video_percent"] = R"({"show": true, "level": 0, "percent": 0})";
    remote["show_banner"] = R"({"show": "yes", "level": 1})";
    ads = load(30);
    EXPECT_TRUE(ads->getVideoCanShowWithType(VideoManager::PrevPropVideo)) << "times 0 sets no cycle";
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::ExitInter)) << "an absent daily limit stays -1";
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::ReviveVideo)) << "an absent daily limit stays -1";
    EXPECT_FALSE(ads->getVideoCanShowWithType(VideoManager::Banner)) << "a text is no bool";
}

TEST_F(VideoRulesTest, TheOpenInterstitialComesAfterItsDelay) {
    VideoManager* ads = load(30);
    ASSERT_TRUE(ads->showVideoWithType(VideoManager::OpenInter));
    // The daily count rises when the request is accepted, before the ad call is made.
    EXPECT_EQ(raw("UserDefault_OpenVideoCount"), "1");
    int frames = 0;
    while (side->callsOf("showFullAd").empty() && frames < 400) {
        frame();
        ++frames;
    }
    // The delay is about 180 frames; the small range allows for rounding in the summed frame
    // times.
    EXPECT_GE(frames, 179);
    EXPECT_LE(frames, 182);
    // Waiting well over a second delay shows that the ad comes once and does not repeat.
    for (int i = 0; i < 400; ++i) frame();
    EXPECT_EQ(side->callsOf("showFullAd").size(), 1u);
}

TEST_F(VideoRulesTest, WatchedVideosGiveTheirGifts) {
    loadTables({}, {10020, 10021, 10022, 10023});
    VideoManager* ads = load(30);
    ADsLogic::init();
    // Neither an unsuccessful video nor a successful one for placement 3 may give a gift.
    VelaSDK::deliverRewardAd(false, 1);
    VelaSDK::deliverRewardAd(true, 3);
    EXPECT_TRUE(GameData::getInstance()->prevProps.empty());
    EXPECT_EQ(ads->freeReviveVideoCount(), 0);

    VelaSDK::deliverRewardAd(true, 1);
    ASSERT_EQ(GameData::getInstance()->prevProps.size(), 1u);
    const GameProp& gift = GameData::getInstance()->prevProps[0];
    // 10021 is in the loaded table as well but is not an accepted gift, so the choice must not
    // simply be any loaded booster.
    EXPECT_TRUE(gift.kind == 10020 || gift.kind == 10022 || gift.kind == 10023) << gift.kind << ": indexes 3, 8, 2";
    EXPECT_EQ(gift.source, GameProp::Teach);
    VelaSDK::deliverRewardAd(true, 2);
    EXPECT_EQ(ads->freeReviveVideoCount(), 1);
    EXPECT_TRUE(ads->reviveVideoUsed);
    const auto& sent = ProfileRefresh::sentForTests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "RewardAD_PrevPropVideo"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "RewardAD_FreeReviveVideo"), sent.end());

    GameData::getInstance()->prevProps.clear();
    // Without the tables no booster can be looked up; the delivery must then leave the list empty
    // and log the reason.
    vesk::RunDataManager::destroyInstance();
    eng::test::LogCapture log;
    VelaSDK::deliverRewardAd(true, 1);
    EXPECT_TRUE(GameData::getInstance()->prevProps.empty());
    EXPECT_TRUE(log.contains("no pre-level booster"));
}

} // namespace
} // namespace profiletest
