/*
 * Runs the level tool as a separate process and checks its printed lines and its exit status. A
 * test builds levels, run writes them to a temporary file, and runOn starts the tool through the
 * shell and collects what it prints into a ToolRun. The tests expect status 0 for a level without
 * errors, 2 for one with errors and 1 when the file has no such level.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/LevelBuilder.h"
#include "support/TempFolder.h"

using testsupport::LevelBuilder;
using testsupport::LevelFile;

namespace {

struct ToolRun {
    // Stays -1 when the tool could not be started, which matches none of the statuses the tests
    // expect.
    int status = -1;
    std::string output;

    // Matches up to the end of a line but not from its start, and a last line without a newline is
    // not found.
    bool has(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
    // Counts lines that begin with the prefix: a hit counts only at the start of the output or
    // right after a newline, so a mention inside a line is passed over.
    int count(const std::string& prefix) const {
        int n = 0;
        for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
            if (at == 0 || output[at - 1] == '\n') ++n;
        return n;
    }
};

// The real tool on a level file, its output and exit status.
class LevelInfoTest : public ::testing::Test {
protected:
    ToolRun run(const LevelFile& file, int number) {
        const std::string path = folder.path() + "levels.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool opens it.
        std::ofstream(path) << file.json();
        return runOn(path, std::to_string(number));
    }
    static ToolRun runOn(const std::string& path, const std::string& number) {
        ToolRun r;
        // The quotes keep a path with spaces in one piece, so the path itself must hold no single
        // quote. Standard error is merged in, so messages on either stream can be checked.
        const std::string command = std::string(LEVELINFO_PATH) + " '" + path + "' " + number + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
        const int status = ::pclose(pipe);
        // A tool ended by a signal has no exit status and is reported as -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // Sets no target, so a level left like this draws the "no target" error, as level 2 of the
    // first test does.
    static LevelBuilder plain(int number) { return LevelBuilder(number).board({"1 1 1", "1 1 1"}); }

    testsupport::TempFolder folder{"levelinfo"};
};

} // namespace

TEST_F(LevelInfoTest, ErrorsArePrintedOneALineAndFailTheRun) {
    LevelFile file;
    file.add(plain(1).target("1_1", 5));
    file.add(plain(2).mode("Mystery"));
    file.add(plain(3).target("1_1", 5).colours(0));

    const ToolRun clean = run(file, 1);
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_TRUE(clean.has("error: none"));

    const ToolRun two = run(file, 2);
    EXPECT_EQ(two.status, 2) << two.output;
    EXPECT_TRUE(two.has("error: mode:Mystery;")) << two.output;
    EXPECT_TRUE(two.has("error: no target")) << two.output;
    EXPECT_EQ(two.count("error: "), 2);

    const ToolRun colourless = run(file, 3);
    EXPECT_EQ(colourless.status, 2) << colourless.output;
    EXPECT_TRUE(colourless.has("error: no colours;")) << colourless.output;

    // A level the file does not hold is no level with errors.
    EXPECT_EQ(run(file, 9).status, 1);
}

TEST_F(LevelInfoTest, WarnsOfColourTargetsThatCanNeverBeMet) {
    struct Case {
        const char* name;
        LevelBuilder level;
        bool warns;
    };
    const std::string keepThree = R"({"1": {"KPDatas": [{"k": "1_8", "expects": "3", "probability": 10}]}})";
    // The last two cases share a board with two pieces of colour 3: a target of 2 can be met from
    // the board alone, a target of 3 cannot.
    const Case cases[] = {
        {"colour 3 in five colours", plain(1).target("1_3", 15).colours(5), true},
        {"colour 3 in six colours", plain(1).target("1_3", 15).colours(6), false},
        {"colour 2 in five colours", plain(1).target("1_2", 15).colours(5), false},
        {"a keep rule adds colour 3", plain(1).target("1_3", 15).gameData("cannonRules", keepThree), false},
        {"a piece of colour 3 keeps it in play", LevelBuilder(1).board({"1:3 1 1"}).target("1_3", 15), false},
        {"the board holds all it needs", LevelBuilder(1).board({"1:1 1:2 1:3 1:4 1:5 1:3"}).colours(4).target("1_3", 2),
         false},
        {"the board holds too few", LevelBuilder(1).board({"1:1 1:2 1:3 1:4 1:5 1:3"}).colours(4).target("1_3", 3),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFile file;
        file.add(c.level);
        const ToolRun r = run(file, 1);
        EXPECT_EQ(r.status, 0) << "a warning is no error\n" << r.output;
        EXPECT_EQ(r.count("warning: target 1_"), c.warns ? 1 : 0) << r.output;
    }
}

TEST_F(LevelInfoTest, DemoLevelsHaveNoErrorAndNoTargetThatCanNeverBeMet) {
    const std::string path = std::string(SOURCE_DIR) + "/assets/demo/data/levels.json";
    int levels = 0;
    for (int n = 1; n < 1000; ++n) {
        const ToolRun r = runOn(path, std::to_string(n));
        // Levels must be numbered from 1 without a gap, as the first missing number ends the loop.
        // Status 1 with any other text is taken as a level and fails below.
        if (r.status == 1 && r.output.find("has no level") != std::string::npos) break;
        SCOPED_TRACE("level " + std::to_string(n));
        ++levels;
        EXPECT_EQ(r.status, 0) << r.output.substr(0, 400);
        EXPECT_EQ(r.count("warning: "), 0) << r.output.substr(0, 400);
    }
    // Without this a file with no levels would pass, since the loop would end at once.
    EXPECT_GE(levels, 28);
}
