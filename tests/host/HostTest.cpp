/*
 * Covers the host in three layers: its command line, the grammar of input scripts, and whole runs
 * on an empty assets folder. The parsing tests work on strings alone, while the HostRun fixture
 * resets the engine around a test and builds the options for a short, fast run. Runs are judged by
 * their exit code and printed text: here 0 means finished, 2 that the assets or the script were
 * refused, and 3 that a scripted tap waited too long.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>

#include "Host.h"
#include "HostOptions.h"
#include "InputScript.h"
#include "eng/Director.h"
#include "eng/Engine.h"

namespace {

using host::HostOptions;
using host::InputScript;
using host::ScriptEvent;

bool parseArgs(std::vector<const char*> args, HostOptions& o, std::string& error) {
    // The parser expects the program's name first, as main receives it. The vector is taken by
    // value, so the insertion does not touch the caller's list.
    args.insert(args.begin(), "game_host");
    return host::parseHostOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(HostOptions, ParsesAndRejects) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parseArgs({"--assets", "a", "--size", "1600x2560", "--frames", "0", "--fast", "--dump"}, o, error))
        << error;
    EXPECT_EQ(o.assetsDir, "a");
    EXPECT_EQ(o.frameWidth, 1600);
    EXPECT_EQ(o.frameHeight, 2560);
    EXPECT_EQ(o.frames, 0);
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.dumpAtEnd);
    // --png-every takes two values, the step and the folder, so both "30" and "shots" belong to
    // it.
    ASSERT_TRUE(parseArgs({"--assets", "a", "--png", "out.png", "--png-every", "30", "shots"}, o, error)) << error;
    EXPECT_EQ(o.pngPath, "out.png");
    EXPECT_EQ(o.pngEvery, 30);
    EXPECT_EQ(o.pngEveryDir, "shots");

    // Sizes are split at the "x" and read as decimal, so "0x10" means width 0 and height 10, not a
    // hexadecimal number. A frame count of 0 is accepted above, while a negative one is refused
    // here.
    const std::vector<std::vector<const char*>> bad = {
        {},                                   // no assets
        {"--assets"},                         // missing value
        {"--assets", "a", "--size", "100"},   // no x
        {"--assets", "a", "--size", "0x10"},  // zero width
        {"--assets", "a", "--frames", "-1"},  // negative
        {"--assets", "a", "--frames", "12z"}, // junk
        {"--assets", "a", "--bogus"},
        {"--assets", "a", "--png"},                    // no file
        {"--assets", "a", "--png-every", "0", "dir"},  // step 0
        {"--assets", "a", "--png-every", "3"},         // no folder
    };
    for (const auto& args : bad) {
        // Fresh objects per case, so an error text left by an earlier one cannot satisfy the check
        // below.
        HostOptions b;
        std::string e;
        EXPECT_FALSE(parseArgs(args, b, e)) << "accepted bad arguments";
        EXPECT_FALSE(e.empty());
    }
}

TEST(InputScript, ParsesEventsInFrameOrder) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# a comment\n"
                             "10 tap 100 200\n"
                             "3 down 1 5.5 6   # trailing comment\n"
                             "4 move 1 7 8\n"
                             "5 up 1 7 8\n"
                             "20 key back\n"
                             "30 background\n"
                             "31 foreground\n"
                             "40 dump\n"
                             "50 quit\n",
                             error))
        << error;
    const auto& ev = script.events();
    // Nine script lines give eleven events, because a tap becomes a press and a release one frame
    // later, and a key becomes a press and a release too. Sorting by frame puts the tap of frame
    // 10 at index 3, although it is written first.
    ASSERT_EQ(ev.size(), 11u);
    EXPECT_EQ(ev[0].frame, 3);
    EXPECT_EQ(ev[0].phase, eng::TouchPhase::Began);
    EXPECT_FLOAT_EQ(ev[0].point.x, 5.5f);
    EXPECT_EQ(ev[3].frame, 10);
    EXPECT_EQ(ev[4].frame, 11);
    EXPECT_EQ(ev[4].phase, eng::TouchPhase::Ended);
    EXPECT_EQ(ev[5].key, eng::KeyCode::Back);
    EXPECT_TRUE(ev[5].pressed);
    EXPECT_FALSE(ev[6].pressed);

    // takeDue() hands over the events up to the given frame and removes them: none by frame 2,
    // those of frames 3 and 4 next, then the remaining 9 of the 11.
    EXPECT_TRUE(script.takeDue(2).empty());
    EXPECT_EQ(script.takeDue(4).size(), 2u);
    EXPECT_EQ(script.takeDue(100).size(), 9u);
    EXPECT_TRUE(script.finished());
}

TEST(InputScript, ATapOfTwoWordsNamesAFormControlWithAnOptionalCap) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("5 tap win bt2\n6 tap goal bt1 40\n7 tap 1 2\n", error)) << error;
    const auto& ev = script.events();
    // A tap on a named control stays one event, since its place is not known until the form is up.
    // A tap on a point gives two, so the lines add up to 1 + 1 + 2.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, host::ScriptEvent::Kind::TapControl);
    EXPECT_EQ(ev[0].form, "win");
    EXPECT_EQ(ev[0].control, "bt2");
    EXPECT_EQ(ev[0].maxFrames, InputScript::kDefaultMaxFrames);
    EXPECT_EQ(ev[1].maxFrames, 40);
    EXPECT_EQ(ev[2].kind, host::ScriptEvent::Kind::Touch);
}

TEST(InputScript, ReportsTheBadLine) {
    // Some rows show how a tap is told apart: once one of its two words is a number it counts as a
    // point, so "1 bt2" is a bad point and not a control. In "win bt2 9 9" the first 9 is the cap
    // and the second is left over.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 tap 1 2\nx tap 1 2\n", "line 2"},
        {"1 jump\n", "unknown event"},
        {"1 down 1 2\n", "bad point"},
        {"1 down -1 2 3\n", "bad touch id"},
        {"1 key nosuchkey\n", "unknown key"},
        {"1 tap 1 2 3\n", "unexpected"},
        {"1 tap nan 2\n", "bad point"},
        {"1 tap 1 bt2\n", "bad point"},
        {"1 tap win\n", "bad point"},
        {"1 tap win bt2 -1\n", "bad MAX"},
        {"1 tap win bt2 9 9\n", "unexpected"},
        {"-5 quit\n", "bad frame"},
        {"7\n", "missing event"},
    };
    for (const auto& [text, fragment] : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(text, error)) << text;
        EXPECT_NE(error.find(fragment), std::string::npos) << text << " -> " << error;
        // The first row has a valid line before the bad one, so this checks that a failed parse
        // keeps no events at all.
        EXPECT_TRUE(script.events().empty());
    }
}

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        dir = std::filesystem::path(::testing::TempDir()) / ("host_run_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "assets");
    }
    void TearDown() override {
        eng::resetForTests();
        std::filesystem::remove_all(dir);
    }
    // A fast run of at most 100 frames on the empty assets with that input script.
    HostOptions scripted(const std::string& text) const {
        const std::filesystem::path script = dir / "input.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the host opens the file.
        std::ofstream(script) << text;
        HostOptions o;
        o.assetsDir = (dir / "assets").string();
        o.writableDir = (dir / "writable").string();
        o.scriptPath = script.string();
        o.frames = 100;
        o.fast = true;
        return o;
    }
    std::filesystem::path dir;
};

TEST_F(HostRun, LaunchesRunsFramesAndScriptsInput) {
    std::ostringstream out;
    host::Host h(scripted("2 tap 360 640\n3 key back\n4 dump\n6 quit\n"), out);
    EXPECT_EQ(h.run(), 0) << out.str();
    // The quit at frame 6 ends the run before that frame is counted: frames 0 to 5 make six, far
    // below the limit of 100.
    EXPECT_EQ(h.framesRun(), 6);
    const std::string text = out.str();
    EXPECT_NE(text.find("[host] frame 0: scene vesk::PreloadScene \"PreloadScene\""), std::string::npos) << text;
    EXPECT_NE(text.find("scene graph at frame 4"), std::string::npos) << text;
    EXPECT_NE(text.find("ran 6 frames"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "writable"));
    EXPECT_EQ(eng::Director::instance()->getFrameCount(), 6u);
}

TEST_F(HostRun, AFormTapThatNeverBecomesTouchableFailsTheRunAtItsCap) {
    std::ostringstream out;
    // No form named "win" opens on the empty assets, so the tap keeps waiting. It falls due at
    // frame 2 and may wait 5 frames, so the run gives up at frame 7, with frames 0 to 6 counted.
    host::Host h(scripted("2 tap win bt2 5\n"), out);
    EXPECT_EQ(h.run(), 3) << out.str();
    EXPECT_EQ(h.framesRun(), 7);
    EXPECT_NE(out.str().find("frame 7: line 1 \"2 tap win bt2 5\" unmet after 5 frames"), std::string::npos)
        << out.str();
}

TEST_F(HostRun, FailsCleanlyOnMissingAssetsOrBadScript) {
    HostOptions o;
    o.assetsDir = (dir / "missing").string();
    o.fast = true;
    std::ostringstream out;
    EXPECT_EQ(host::Host(o, out).run(), 2);
    EXPECT_NE(out.str().find("asset folder not found"), std::string::npos);

    std::filesystem::path script = dir / "bad.txt";
    std::ofstream(script) << "1 fly\n";
    // With the asset folder corrected, the same options now get past the first check and the run
    // fails on the script.
    o.assetsDir = (dir / "assets").string();
    o.scriptPath = script.string();
    // A second stream keeps the first run's message out of this check.
    std::ostringstream out2;
    EXPECT_EQ(host::Host(o, out2).run(), 2);
    EXPECT_NE(out2.str().find("line 1: unknown event"), std::string::npos) << out2.str();
}

} // namespace
