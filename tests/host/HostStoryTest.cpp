/*
 * Plays a scripted conversation through the whole host and checks the traces it leaves: the
 * printed text, the requests that reached the loopback server and the choices kept in UserStore.
 * play() puts a run together and can cut the script short, which leaves the dialogue form open for
 * inspection. This works because the managers and the store outlive the host; the fixture waits
 * for HTTP work and then clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostReset.h"
#include "HostClock.h"
#include "HostOptions.h"
#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "eng/Http.h"
#include "eng/UserStore.h"
#include "game/story/DialogueSystem.h"
#include "game/story/UIFormDialogue.h"
#include "jni/JavaSide.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/SDKConfig.h"
#include "support/GameServerRoutes.h"
#include "support/LoopbackGuard.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/richtext/RichText.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace {

namespace routes = testsupport::routes;

// The level-2 conversation played by scripts/story_level2.script as a
// player at top level 2 on a pinned clock, against a loopback game server.
class HostStory : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        dir = std::filesystem::path(::testing::TempDir()) / ("host_story_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // A fatal failure in SetUp skips the test body, so no run starts without a server.
        ASSERT_TRUE(server.ok());
        // Options count from 1 on the server: the row {0, 1, kShare} answers for dialogue 0 and
        // its first option, the one the script picks.
        routes::chooseRoutes(server, routes::chooseBody({{0, 1, kShare}, {0, 2, "39%"}, {1, 1, "72%"}}));
        std::ofstream(dir / "settings.json") << "{\"gameServer\": \"" << server.url("/") << "\"}";
    }
    void TearDown() override {
        // Must come before the reset, or a reply could still arrive for a DialogueSystem that is
        // gone.
        eng::HttpClient::instance()->waitIdleForTests(20);
        reset();
        std::filesystem::remove_all(dir);
    }
    static void reset() {
        resetHostRunState();
        DialogueSystem::destroyInstance();
    }
    // Runs the script, or its lines up to and with the line numbered last (from 1).
    int play(int last = 0) {
        std::ifstream in(std::string(SCRIPTS_DIR) + "story_level2.script");
        std::ostringstream script;
        std::string line;
        // Counts the file's lines as they stand, comments and blank ones included, so inserting a
        // line into the script shifts what play(7) covers.
        for (int n = 1; std::getline(in, line); ++n)
            if (last == 0 || n <= last) script << line << "\n";
        // With frames set to 0 below, the script has to end the run, and a cut one has lost
        // whatever ending came later.
        if (last != 0) script << "60 quit\n";
        std::ofstream((dir / "run.script").string()) << script.str();
        host::HostOptions o;
        o.assetsDir = DEMO_ASSETS_DIR;
        o.writableDir = (dir / "writable").string();
        o.settingsPath = (dir / "settings.json").string();
        o.profilePath = std::string(SCRIPTS_DIR) + "profiles/level2_story.json";
        o.scriptPath = (dir / "run.script").string();
        o.fast = true;
        o.frames = 0;
        std::string error;
        o.clock = host::parseClockStart("2027-01-04T12:00:00", o.clockStart, error);
        // Not an ASSERT, because those return without a value and so do not compile in a function
        // that returns int.
        EXPECT_TRUE(o.clock) << error;
        std::ostringstream out;
        host::Host h(o, out);
        testsupport::installLoopbackGuard();
        const int code = h.run();
        log = out.str();
        return code;
    }

    // Holds markup on purpose, to show whether the label escapes text that comes from the server.
    static constexpr const char* kShare = "61% <b>took</b> it";
    testsupport::LoopbackServer server;
    std::filesystem::path dir;
    std::string log;
};

TEST_F(HostStory, TheScriptPlaysTheConversationAndTheServerLogsTheGetAndEachPick) {
    ASSERT_EQ(play(), 0) << log;
    // The position is kept for the order check that follows. If "standby" never opens, find()
    // gives npos, the largest value, and that check holds too.
    const std::size_t closes = log.find("pop-up \"perform\" closes");
    EXPECT_NE(closes, std::string::npos) << log;
    // No tap on the conversation reaches the map beneath and opens the level's pre-level form.
    EXPECT_GT(log.find("pop-up \"standby\" opens"), closes) << log;
    // One get and two picks make three requests. A fast run can be over before the server has
    // logged them, hence the wait.
    ASSERT_TRUE(server.waitForRequests(3, std::chrono::seconds(20)));
    std::vector<std::string> story;
    // Other game traffic reaches the same server, so the two story routes are picked out before
    // counting.
    for (const auto& r : server.requests())
        if (r.path == routes::kGetChoose || r.path == routes::kSetChoose) story.push_back(r.path + "?" + r.query);
    ASSERT_EQ(story.size(), 3u);
    EXPECT_EQ(story[0], std::string(routes::kGetChoose) + "?chapterId=0&curtainId=2");
    EXPECT_EQ(story[1], std::string(routes::kSetChoose) + "?chapterId=0&curtainId=2&dialogue=0&value=1")
        << "option 0 is value 1";
    EXPECT_EQ(story[2], std::string(routes::kSetChoose) + "?chapterId=0&curtainId=2&dialogue=1&value=1");
    eng::UserStore* store = eng::UserStore::instance();
    // An entry joins chapter, curtain, dialogue and option, and the store counts options from 0.
    // The pick sent as dialogue=1&value=1 is therefore kept as "0_2_1_0_,".
    EXPECT_EQ(store->getString(DialogueSystem::kChoiceKey, ""), "0_2_0_0_,0_2_1_0_,");
    EXPECT_EQ(store->getString(DialogueSystem::kOverKey, ""), "0_2_1_,") << "the conversation is over";
}

TEST_F(HostStory, ThePickedOptionShowsTheServersShareInItsRichLabel) {
    ASSERT_EQ(play(7), 0) << log;  // through the first option's tap
    auto* form = qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormDialogue>(vesk::UIFormDialogue::kFormName);
    ASSERT_NE(form, nullptr) << log;
    EXPECT_EQ(form->getShareText(), kShare);
    // This item exists while the pick's effect is running, which is why the script must stop soon
    // after the tap.
    qk::UIBase* item = form->getSelectEffectItem();
    ASSERT_NE(item, nullptr) << "the pick's effect runs";
    auto* share = item->getChildByName<qk::UIRichTextSimple>("tb5");
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isVisible());
    // The form keeps the share as the server sent it, while the label holds the escaped text, so
    // "<b>" appears as characters and does not switch to bold.
    EXPECT_EQ(share->getString(), qk::RichText::escape(kShare));
}

} // namespace
