/*
 * Tests the host's settable clock at three levels: parsing a start time, parsing the script lines
 * that move it, and whole host runs. The runs write a script into a temporary folder, pass it
 * through HostOptions and judge the result by the exit status, the host's output and, in the last
 * test, the saved store. Engine state is global to the process, so the run fixture resets it
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Host.h"
#include "HostClock.h"
#include "InputScript.h"
#include "eng/Engine.h"
#include "eng/UserStore.h"

namespace {

TEST(HostClock, ReadsLocalTimesAtTheirOffset) {
    // The first four texts name the same instant: 07:59:50 at +02:00 is 05:59:50 UTC, and 21:29:50
    // at -08:30 is 05:59:50 UTC on the next day. A text without an offset is read as UTC. The last
    // one is a valid leap day.
    const std::vector<std::pair<std::string, int64_t>> good = {
        {"2027-01-04T05:59:50", 1799042390},
        {"2027-01-04T05:59:50+00:00", 1799042390},
        {"2027-01-04T07:59:50+02:00", 1799042390},
        {"2027-01-03T21:29:50-08:30", 1799042390},
        {"2028-02-29T00:00:00", 1835395200},
    };
    for (const auto& [text, epoch] : good) {
        host::HostClockStart start;
        std::string error;
        ASSERT_TRUE(host::parseClockStart(text, start, error)) << text << ": " << error;
        EXPECT_EQ(start.epoch, epoch) << text;
        // The first 19 characters are the date and time without the offset, so a time given
        // without one can be compared too.
        EXPECT_EQ(host::formatClockTime(start.epoch, start.utcOffset).substr(0, 19), text.substr(0, 19));
    }
    // Covers a missing time, a space instead of the T, month 13, 29 February in a common year,
    // hour 24, a Z suffix, offsets out of range, a time before the epoch and a trailing non-digit.
    for (const char* bad : {"", "2027-01-04", "2027-01-04 05:59:50", "2027-13-04T05:59:50", "2027-02-29T00:00:00",
                            "2027-01-04T24:00:00", "2027-01-04T05:59:50Z", "2027-01-04T05:59:50+15:00",
                            "2027-01-04T05:59:50+01:60", "1969-12-31T23:59:59", "2027-01-04T05:59:5x"}) {
        host::HostClockStart start;
        std::string error;
        EXPECT_FALSE(host::parseClockStart(bad, start, error)) << bad;
        EXPECT_NE(error.find("bad clock time"), std::string::npos) << bad;
    }
}

TEST(HostClock, ScriptLinesMoveBySignedSeconds) {
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("5 clock +3600\n6 clock -60\n", error)) << error;
    ASSERT_EQ(script.events().size(), 2u);
    EXPECT_EQ(script.events()[0].kind, host::ScriptEvent::Kind::Clock);
    EXPECT_EQ(script.events()[0].seconds, 3600);
    EXPECT_EQ(script.events()[1].seconds, -60);
    EXPECT_EQ(script.firstClockLine(), &script.events()[0]);
    // The sign is required and may appear once, so "60" and "+-5" both fail. The number must also
    // be in range and end the line.
    for (const char* bad : {"1 clock\n", "1 clock 60\n", "1 clock +\n", "1 clock +-5\n", "1 clock +5s\n",
                            "1 clock +999999999999\n", "1 clock +5 6\n"}) {
        host::InputScript s;
        EXPECT_FALSE(s.parse(bad, error)) << bad;
    }
}

class HostClockRun : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        dir = std::filesystem::path(::testing::TempDir()) / ("host_clock_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets");
    }
    void TearDown() override {
        eng::resetForTests();
        std::filesystem::remove_all(dir);
    }
    // Writes the script as a side effect, so a second call in one test would overwrite the first
    // script. With frames at 0 the runs are not cut short by a frame count; their quit line ends
    // them.
    host::HostOptions options(const std::string& script, const std::string& assets) const {
        std::ofstream(dir / "input.txt") << script;
        host::HostOptions o;
        o.assetsDir = assets;
        o.writableDir = (dir / "writable").string();
        o.scriptPath = (dir / "input.txt").string();
        o.frames = 0;
        o.fast = true;
        return o;
    }
    std::filesystem::path dir;
};

TEST_F(HostClockRun, ClockLinesAreRefusedWithoutTheOption) {
    std::ostringstream out;
    // The message counts script lines, not frames: the clock line is the second line although it
    // is due at frame 3.
    EXPECT_EQ(host::Host(options("1 tap 1 2\n3 clock +60\n", (dir / "assets").string()), out).run(), 2);
    EXPECT_NE(out.str().find("line 2: clock lines need --clock"), std::string::npos) << out.str();
}

TEST_F(HostClockRun, AnHourOnAndBackMovesTheWallTimeOnly) {
    host::HostOptions o = options("6 clock +3600\n12 clock -3600\n14 quit\n", (dir / "assets").string());
    std::string error;
    ASSERT_TRUE(host::parseClockStart("2027-01-04T11:59:59+01:00", o.clockStart, error));
    o.clock = true;
    std::ostringstream out;
    EXPECT_EQ(host::Host(o, out).run(), 0) << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("[host] clock pinned at 2027-01-04T11:59:59+01:00"), std::string::npos) << text;
    // 6 frames of 1/60 s, then an hour; 6 more frames make 0.2 s in all.
    EXPECT_NE(text.find("[host] frame 6: clock +3600 s, now 2027-01-04T12:59:59+01:00"), std::string::npos) << text;
    EXPECT_NE(text.find("[host] frame 12: clock -3600 s, now 2027-01-04T11:59:59+01:00"), std::string::npos) << text;
}

#ifdef DEMO_ASSETS_DIR
// Two lives spent at the start; an hour on brings back two, the hour back
// takes none away and restarts the period.
TEST_F(HostClockRun, LivesRecoverAcrossTheMoveAndKeepThemWhenItGoesBack) {
    const std::string start = "2027-01-04T12:00:00";
    // The stored update time equals the clock start, so the recovery period begins exactly when
    // the run does, with 2 lives.
    std::ofstream(dir / "profile.json") << R"({"UserDefault_IsNewPlayer": false,
        "UserDefault_isFirstTimeEnterPreDirect": false, "UserDefault_TopLevelId": 1, "UserDefault_Energy": 2,
        "UserDefault_EnergyUpdateTime": 1799064000})";
    // At 1/60 s a frame, the hour is added after 0.5 s and taken back after 2 s, and the run quits
    // at 4 s.
    host::HostOptions o = options("30 clock +3600\n120 clock -3600\n240 quit\n", DEMO_ASSETS_DIR);
    o.profilePath = (dir / "profile.json").string();
    std::string error;
    ASSERT_TRUE(host::parseClockStart(start, o.clockStart, error));
    ASSERT_EQ(o.clockStart.epoch, 1799064000);
    o.clock = true;
    std::ostringstream out;
    ASSERT_EQ(host::Host(o, out).run(), 0) << out.str();
    // Clears the engine state left by the host, so the values below come from the database file
    // and not from memory.
    eng::resetForTests();
    eng::UserStore* store = eng::UserStore::instance();
    ASSERT_TRUE(store->open((dir / "writable" / "userstore.db").string()));
    // The default of -1 keeps a missing key from passing for a count of lives.
    EXPECT_EQ(store->getInt("UserDefault_Energy", -1), 4);
    // The period restarted at the move back: 1 s of frames after 13:00:02 - 3600.
    const int64_t restarted = store->getInt("UserDefault_EnergyUpdateTime", 0);
    // A value above the start shows that the period was restarted. The upper bound rules out a
    // time still an hour ahead, 1799067600 or later.
    EXPECT_GT(restarted, 1799064000);
    EXPECT_LT(restarted, 1799064000 + 10);
    store->close();
}
#endif

} // namespace
