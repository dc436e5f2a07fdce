/*
 * Compiles tutorial sources from JSON to the game's binary form and checks them in two ways. One
 * test dumps the bytes and compiles the dump again, expecting identical bytes; the others load the
 * bytes into TeachDataManager and query single values by tutorial, step and value number. That
 * manager is a singleton, so TearDown destroys it to keep one test's tutorials out of the next.
 */
#include "datapack/TeachDataWriter.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Engine.h"
#include "support/TempFolder.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/teach/TeachDataManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every kind, values in order and numbered, with gaps, and a type beyond the list.
const char* const kSource = R"({"format": "teachdata",
  "types": [{"name": "all", "kinds": [1, 2, 3, 4, 5, 6, 7, 8, 9]}],
  "tutorials": [
    {"steps": [{"type": 0, "values": [-7, "hole.png", [1, 2, 3, 4], 1.25, [3, 4], -2, [-2.5, 3], true, null]},
               {"type": 0, "values": {"1": "x", "6": [1, 1]}},
               {"type": 4, "values": [null, null]}]},
    {"steps": []}]})";

class TeachDataWriterTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override {
        qk::TeachDataManager::destroyInstance();
        eng::resetForTests();
    }
    // Records a failure with EXPECT, since ASSERT cannot be used in a function that returns a
    // value; the test goes on and its later checks may fail too.
    static Bytes compile(const std::string& json) {
        Bytes out;
        std::string error;
        EXPECT_TRUE(datapack::teachDataFromJson(json, out, error)) << error;
        return out;
    }
    testsupport::TempFolder folder{"teachdata"};
};

TEST_F(TeachDataWriterTest, DumpThenBuildGivesTheSameBytes) {
    const Bytes built = compile(kSource);
    const std::string path = folder.path() + "teachData.bin";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // dump opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
    std::string json, error;
    ASSERT_TRUE(datapack::dumpTeachDataFile(path, json, error)) << error;
    EXPECT_EQ(compile(json), built) << json;
}

// Values given by number leave gaps, and a gap must read as "nothing" for its kind, not simply as
// zero: -1 for an action, the pair -1, -1 for an animation, 0 for a switch.
TEST_F(TeachDataWriterTest, NumberedValuesLeftOutReadAsNoActionAndNoAnimation) {
    const Bytes built = compile(R"({"format": "teachdata", "types": "standard",
      "tutorials": [{"steps": [{"type": 0, "values": {"3": "hole.png", "12": 90}}]}]})");
    qk::InputStream in(built.data(), built.size());
    qk::TeachDataManager* store = qk::TeachDataManager::getInstance();
    ASSERT_TRUE(store->read(in));
    // The highest number given is 12, so the step holds places 0 to 12, which is 13, although the
    // source names two.
    EXPECT_EQ(store->getTeachDataByIndex(0, 0).valueIndexes.size(), 13u);
    EXPECT_EQ(store->getTeachStringDataBy(0, 0, 3), "hole.png");
    EXPECT_EQ(store->getTeachIntDataBy(0, 0, 12), 90);
    EXPECT_EQ(store->getTeachActionDataBy(0, 0, 5), -1);
    EXPECT_EQ(store->getTeachAniDataBy(0, 0, 7), std::make_pair(-1, -1));
    EXPECT_EQ(store->getTeachListDataBy(0, 0, 1), 0) << "a switch left out is off";
}

// The free places a pinned tutorial leaves before it ({}) are tutorials of no
// steps; any other tutorial still needs its steps.
TEST_F(TeachDataWriterTest, FreePlacesBeforeAPinnedTutorialHaveNoSteps) {
    const Bytes built = compile(R"({"format": "teachdata", "types": "standard",
      "tutorials": [{}, {}, {"steps": [{"type": 2, "values": [60, -1, -1]}]}]})");
    qk::InputStream in(built.data(), built.size());
    qk::TeachDataManager* store = qk::TeachDataManager::getInstance();
    ASSERT_TRUE(store->read(in));
    // The two empty tutorials keep their places, so the one with a step is still number 2.
    EXPECT_EQ(store->getTeachIntDataBy(2, 0, 0), 60);
    Bytes out;
    std::string error;
    // This tutorial has a member but no steps, so it is not a free place and must be refused.
    EXPECT_FALSE(datapack::teachDataFromJson(R"({"format": "teachdata", "tutorials": [{"note": "x"}]})", out, error));
    EXPECT_NE(error.find("steps"), std::string::npos) << error;
}

} // namespace
