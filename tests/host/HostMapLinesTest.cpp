/*
 * Covers script lines that wait for the game to reach a state, and the profile file that fills the
 * user store before a run. The script tests play the host's part by hand: takeDue() hands out the
 * events for a frame, dueWait() names the line now holding the script, and waitMet() releases it
 * and sets the frame from which later lines count. The profile tests apply JSON text to an
 * in-memory store, and the last one runs a whole host with a refused profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostProfile.h"
#include "InputScript.h"
#include "eng/Engine.h"
#include "eng/UserStore.h"

namespace {

using host::InputScript;
using host::ScriptEvent;

TEST(InputScriptWaits, LaterLinesWaitAndCountFromTheFrameMet) {
    // The frame numbers in this script are relative to the last wait met, not to the start of the
    // run. The lines after the first wait therefore fall due at 100 plus their number, and those
    // after the level line at 300 plus theirs.
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("0 wait scene top_ui\n"
                             "5 tap 10 20\n"
                             "2 key back\n"
                             "3 level 4 50\n"
                             "1 dump map\n"
                             "0 tap standby bt2\n"
                             "0 wait form standby 7\n",
                             error))
        << error;
    EXPECT_TRUE(script.takeDue(100).empty()) << "held by the first wait";
    // A wait is not handed out by takeDue(); it has to be asked for here and stays due until
    // waitMet() is called.
    const ScriptEvent* wait = script.dueWait(100);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->kind, ScriptEvent::Kind::WaitScene);
    EXPECT_EQ(wait->form, "top_ui");
    // The line gives no limit, so the default applies; the level line below sets its own 50.
    EXPECT_EQ(wait->maxFrames, InputScript::kDefaultMaxFrames);
    script.waitMet(100);

    // Within a stretch lines go by frame: the key (102) before the tap (105).
    EXPECT_TRUE(script.takeDue(101).empty());
    // Two events come from the one key line, as a press and its release, both within frame 103.
    // The tap is spread over frames 105 and 106 instead.
    auto due = script.takeDue(103);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].kind, ScriptEvent::Kind::Key);
    EXPECT_TRUE(script.takeDue(104).empty());
    EXPECT_EQ(script.dueWait(104), nullptr) << "the level line waits for the lines before it";
    EXPECT_EQ(script.takeDue(105).size(), 1u) << "the tap's down";
    EXPECT_EQ(script.takeDue(106).size(), 1u) << "the tap's up";
    const ScriptEvent* level = script.dueWait(106);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->level, 4);
    EXPECT_EQ(level->maxFrames, 50);
    // The level line was due at 100 + 3 = 103, although the tap written before it held it back
    // until 106.
    EXPECT_EQ(script.dueFrame(*level), 103);
    EXPECT_TRUE(script.takeDue(200).empty()) << "the level line holds the rest";
    script.waitMet(300);

    due = script.takeDue(301);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].kind, ScriptEvent::Kind::DumpMap);
    // A tap that names a control behaves as a wait too, since the control may not be there yet. It
    // is due at 300 + 0 but comes after the dump at 301.
    ASSERT_NE(script.dueWait(301), nullptr);
    EXPECT_EQ(script.dueWait(301)->kind, ScriptEvent::Kind::TapControl);
    EXPECT_EQ(script.dueWait(301)->control, "bt2");
    script.waitMet(310);
    // The last line counts from 310 with an offset of 0, so it is due in the very frame in which
    // the tap was met.
    ASSERT_NE(script.dueWait(310), nullptr);
    EXPECT_EQ(script.dueWait(310)->text, "0 wait form standby 7");
    script.waitMet(311);
    // Meeting the last wait is enough to finish the script, as no events remain behind it.
    EXPECT_TRUE(script.finished());
}

TEST(InputScriptWaits, ReportsTheBadLine) {
    // Each text breaks one rule and is paired with a fragment of its message. Two words after tap
    // can be a point or a form and a control, but a number followed by a name is reported as a bad
    // point.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 wait\n", "expected wait scene NAME"},
        {"1 wait stage cover\n", "expected wait scene NAME"},
        {"1 wait form\n", "missing NAME"},
        {"1 wait form standby -2\n", "bad MAX"},
        {"1 level 0\n", "bad level"},
        {"1 level 2.5\n", "bad level"},
        {"1 level 3 x\n", "bad MAX"},
        {"1 tap cover\n", "bad point"},
        {"1 tap 3 bt1\n", "bad point"},
        {"1 tap cover bt1 9 9\n", "unexpected"},
        {"1 dump scene\n", "expected dump or dump map"},
    };
    for (const auto& [text, fragment] : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(text, error)) << text;
        EXPECT_NE(error.find(fragment), std::string::npos) << text << " -> " << error;
    }
}

class HostProfileTest : public ::testing::Test {
protected:
    // An in-memory store starts empty and leaves no file behind, which the check for no entries
    // relies on.
    void SetUp() override { ASSERT_TRUE(eng::UserStore::instance()->openInMemory()); }
    void TearDown() override { eng::UserStore::instance()->close(); }
};

TEST_F(HostProfileTest, RefusesUnknownKeysAndWrongTypesWritingNothing) {
    // The value 4294967296 is 2^32 and would become 0 if cut to 32 bits, so it must be refused. In
    // the last case a valid key precedes the unknown one, which shows that nothing is written
    // until the whole text has been checked.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1]", "no JSON object"},
        {"{\"UserDefault_TopLevelId\": 3", "no JSON object"},
        {"{\"UserDefault_TopLevel\": 3}", "unknown stored key \"UserDefault_TopLevel\""},
        {"{\"UserDefault_TopLevelId\": \"3\"}", "\"UserDefault_TopLevelId\" takes an integer"},
        {"{\"UserDefault_TopLevelId\": 2.5}", "takes an integer"},
        {"{\"UserDefault_Golds\": 4294967296}", "\"UserDefault_Golds\" takes an integer"},
        {"{\"UserDefault_IsNewPlayer\": 0}", "\"UserDefault_IsNewPlayer\" takes true or false"},
        {"{\"UserDefault_Stars\": {}}", "\"UserDefault_Stars\" takes a text"},
        {"{\"UserDefault_Golds\": 5, \"nope\": 1}", "unknown stored key \"nope\""},
    };
    for (const auto& [text, fragment] : cases) {
        std::string error;
        EXPECT_FALSE(host::applyHostProfileText(text, error)) << text;
        EXPECT_NE(error.find(fragment), std::string::npos) << text << " -> " << error;
        // The store is shared by all cases in the loop, so an entry left by one would make the
        // later ones fail too.
        EXPECT_TRUE(eng::UserStore::instance()->rawEntriesForTests().empty()) << text;
    }
}

TEST_F(HostProfileTest, WritesEachKeyWithItsType) {
    std::string error;
    ASSERT_TRUE(host::applyHostProfileText("{\"UserDefault_TopLevelId\": 7, \"UserDefault_IsNewPlayer\": false, "
                                           "\"UserDefault_Stars\": \"1_3,\"}",
                                           error))
        << error;
    eng::UserStore* store = eng::UserStore::instance();
    // Each default differs from the value in the profile, so a key that was not written cannot
    // pass unnoticed.
    EXPECT_EQ(store->getInt("UserDefault_TopLevelId", 0), 7);
    EXPECT_FALSE(store->getBool("UserDefault_IsNewPlayer", true));
    EXPECT_EQ(store->getString("UserDefault_Stars", ""), "1_3,");
}

// Uses no fixture, since the host opens its own store; the engine reset and the removal of the
// folder are therefore done by hand.
TEST(HostProfileRun, ARefusedProfileStopsTheHostNamingTheKey) {
    eng::resetForTests();
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("host_profile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "assets");
    // A JSON true is refused for an integer key and not turned into 1.
    std::ofstream(dir / "profile.json") << "{\"UserDefault_Energy\": true}";
    host::HostOptions o;
    o.assetsDir = (dir / "assets").string();
    o.writableDir = (dir / "writable").string();
    o.profilePath = (dir / "profile.json").string();
    o.fast = true;
    std::ostringstream out;
    EXPECT_EQ(host::Host(o, out).run(), 2);
    EXPECT_NE(out.str().find("\"UserDefault_Energy\" takes an integer"), std::string::npos) << out.str();
    eng::resetForTests();
    std::filesystem::remove_all(dir);
}

} // namespace
