/*
 * Compiles JSON sources for forms, controls and actions, and checks the bytes against both the
 * dump tools and the game's own readers. The sources are three constants shared by the round-trip
 * test and the reading test, so a change to one must suit both. Forms and controls go through the
 * layout functions and are read into one UILayoutData, while actions have their own functions and
 * a singleton manager that TearDown destroys. A last test pins down the exact error messages.
 */
#include "datapack/GameActionWriter.h"
#include "datapack/UiLayoutWriter.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Engine.h"
#include "support/TempFolder.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UILayoutData.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Covers the ways to give an element its data: by named members, as in "or1", and by a list from
// value 0 on, as in "bt1", where 5 becomes value 1. Values not given take defaults, which the
// reading test checks.
const char* const kForms = R"({"format": "uiform", "animations": ["EFFECT/a"],
  "forms": [{"name": "f", "elements": [
    {"name": "f", "rect": [0, 0, 720, 1280]},
    {"name": "or1", "kind": 3, "ani3": 4, "rect": [1, 2, 3, 4], "align": 9, "hidden": 1},
    {"name": "bt1", "parent": "or1", "values": [0, 5]}]}]})";

// Type 0 has seven kinds and "bt1" gives one value for each, in the same order. The numbers test
// widths: -70000 does not fit in 16 bits, and 4000000000 is above the largest signed 32-bit value,
// 2147483647. "or1" has type -1 and so needs no values.
const char* const kControls = R"({"format": "uicontrol",
  "types": [{"name": "mixed", "kinds": [1, 2, 3, 4, 5, 6, 9]}],
  "forms": [{"name": "f", "elements": [
    {"name": "bt1", "type": 0, "values": ["text", -70000, -3, 4000000000, 1.25, 7, null]},
    {"name": "or1", "type": -1}]}]})";

// Three entries for three cases: start values with an action tree, nothing at all, and an action
// of type -1. Fractions such as 0.05 have no exact binary form, so the round trip holds only if
// the dump prints enough digits to compile back to the same bytes.
const char* const kActions = R"({"format": "gameaction", "types": "standard",
  "entries": [
    {"init": {"position": [10, -5], "scale": [0.5, 1.25], "rotation": [0, 0, 30], "color": [128, 255, 0, 0]},
     "action": {"type": 0, "children": [
       {"type": 5, "values": [0.05, [3, 4]]},
       {"type": 8, "values": [0.9, [0, 0, 90]]},
       {"type": 52, "values": ["sounds/tap.mp3"]}]}},
    {},
    {"action": {"type": -1}}]})";

class UiAndActionWritersTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override {
        qk::VelaActionDataManager::destroyInstance();
        eng::resetForTests();
    }
    // Joins folder and name without a separator, so folder.path() must end in one. The unnamed
    // stream is closed at the end of its statement, before the path is used.
    std::string put(const std::string& name, const Bytes& bytes) {
        const std::string path = folder.path() + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The flag chooses the parser and has to match the source's format. A failure is recorded with
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    static Bytes compile(const std::string& json, bool actions) {
        Bytes out;
        std::string error;
        const bool ok = actions ? datapack::gameActionFromJson(json, out, error)
                                : datapack::uiLayoutFromJson(json, out, error);
        EXPECT_TRUE(ok) << error;
        return out;
    }
    testsupport::TempFolder folder{"uilayout"};
};

TEST_F(UiAndActionWritersTest, DumpThenBuildGivesTheSameBytes) {
    struct Source {
        const char* file;
        const char* json;
        bool actions;
    };
    // The flag travels with each source, so compiling, dumping and compiling again stay on the
    // same pair of functions.
    for (const Source& source : {Source{"uiform.bin", kForms, false}, Source{"uicontrol.bin", kControls, false},
                                 Source{"gameaction.bin", kActions, true}}) {
        SCOPED_TRACE(source.file);
        const Bytes built = compile(source.json, source.actions);
        std::string json, error;
        const bool dumped = source.actions ? datapack::dumpGameActionFile(put(source.file, built), json, error)
                                           : datapack::dumpUiLayoutFile(put(source.file, built), json, error);
        ASSERT_TRUE(dumped) << error;
        // Compares bytes and not JSON, because the dump need not be written the way the source
        // was.
        EXPECT_EQ(compile(json, source.actions), built) << json;
    }
}

TEST_F(UiAndActionWritersTest, TheGameReadsWhatTheSourcesSay) {
    qk::UILayoutData layout;
    const Bytes forms = compile(kForms, false);
    const Bytes controls = compile(kControls, false);
    // The streams are made from pointers into the vectors above, which stay alive until the end of
    // the test.
    qk::InputStream fs(forms.data(), forms.size());
    qk::InputStream cs(controls.data(), controls.size());
    ASSERT_TRUE(layout.readForms(fs));
    ASSERT_TRUE(layout.readControls(cs));
    EXPECT_EQ(layout.getBlockRect("f", "or1"), eng::Rect(1, 2, 3, 4));
    // No member of "or1" in the source is -1, so this is a default and not a value read from the
    // file.
    EXPECT_EQ(layout.getBlockDataByType("f", "or1", 24), -1);
    EXPECT_EQ(layout.getBlockDataByType("f", "or1", 22), 4);
    EXPECT_EQ(layout.getBlockDataByType("f", "or1", 7), 1);
    EXPECT_EQ(layout.getBlockDataByType("f", "bt1", 1), 5);
    // The list for "bt1" ends at value 1, so 15 comes from the defaults; a zero here would mean
    // the gaps were not filled.
    EXPECT_EQ(layout.getBlockDataByType("f", "bt1", 15), 100) << "unnamed values keep their defaults";
    const qk::UISourceControlData* bt1 = layout.getControlData("f", "bt1");
    // Stops the test before the pointer is used below.
    ASSERT_NE(bt1, nullptr);
    EXPECT_EQ(layout.getString(*bt1, 0), "text");
    EXPECT_EQ(layout.getInt(*bt1, 1), -70000);
    EXPECT_EQ(layout.getInt(*bt1, 2), -3);
    // Needs the unsigned getter, as the value is too large for a signed 32-bit integer.
    EXPECT_EQ(layout.getUInt(*bt1, 3), 4000000000u);
    EXPECT_FLOAT_EQ(layout.getFloat(*bt1, 4), 1.25f);
    EXPECT_EQ(layout.getInt(*bt1, 5), 7);
    // The null at the end still takes a place, otherwise there would be six.
    EXPECT_EQ(bt1->values.size(), 7u);

    const Bytes actions = compile(kActions, true);
    qk::InputStream as(actions.data(), actions.size());
    qk::VelaActionDataManager* manager = qk::VelaActionDataManager::getInstance();
    ASSERT_TRUE(manager->read(as));
    // Must hold before the entries are indexed, as must the count of children further down.
    ASSERT_EQ(manager->getControlActions().size(), 3u);
    const qk::ControlActionData& first = manager->getControlActions()[0];
    EXPECT_TRUE(first.hasInitData);
    // The source's color is [128, 255, 0, 0], with alpha first and then red.
    EXPECT_EQ(first.color.a, 128);
    EXPECT_EQ(first.color.r, 255);
    EXPECT_FLOAT_EQ(first.scaleY, 1.25f);
    ASSERT_EQ(first.action.children.size(), 3u);
    // The first number picks the child and the second its value: child 0 has the values [0.05, [3,
    // 4]], so value 1 is the pair.
    EXPECT_EQ(manager->getVec2(first.action.children[0], 1), eng::Vec2(3, 4));
    EXPECT_EQ(manager->getString(first.action.children[2], 0), "sounds/tap.mp3");
    // An empty entry has no action, while the next one has an action whose type is -1. The game
    // can tell the two apart, so the writer must keep them distinct.
    EXPECT_FALSE(manager->getControlActions()[1].hasAction);
    EXPECT_TRUE(manager->getControlActions()[2].hasAction);
    EXPECT_EQ(manager->getControlActions()[2].action.type, -1);
}

TEST_F(UiAndActionWritersTest, SourceErrorsNameTheirPlace) {
    struct Bad {
        const char* json;
        bool actions;
        const char* error;
    };
    // One rule is broken in each source. The list of 26 numbers is one over the limit of 25. With
    // no types declared, the highest type index is 0 - 1 = -1, which is why the range reads "from
    // -1 to -1".
    const std::vector<Bad> cases = {
        {R"({"format": "uiform", "forms": [{"elements": []}]})", false, "forms[0].name: missing"},
        {R"({"format": "uiform", "forms": [{"name": "f", "elements": [{"values": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26]}]}]})",
         false, "forms[0].elements[0].values: at most 25 numbers"},
        {R"({"format": "uiform", "forms": [{"name": "f", "elements": [{"size": 1}]}]})", false,
         "forms[0].elements[0]: unknown member \"size\""},
        {R"({"format": "uicontrol", "types": [{"kinds": [1]}], "forms": [{"name": "f", "elements": [{"name": "a", "type": 0, "values": [1]}]}]})",
         false, "forms[0].elements[0].values[0]: expected a string"},
        {R"({"format": "uicontrol", "types": [], "forms": [{"name": "f", "elements": [{"name": "a", "type": 0}]}]})", false,
         "forms[0].elements[0].type: expected an integer from -1 to -1"},
        {R"({"format": "gameaction", "types": "standard", "entries": [{"action": {"type": 4, "values": [0.5, 3]}}]})", true,
         "entries[0].action.values[1]: expected 2 numbers"},
        {R"({"format": "gameaction", "types": "standard", "entries": [{"action": {"values": []}}]})", true,
         "entries[0].action.type: missing"},
    };
    for (const Bad& c : cases) {
        Bytes out;
        std::string error;
        const bool ok = c.actions ? datapack::gameActionFromJson(c.json, out, error) : datapack::uiLayoutFromJson(c.json, out, error);
        EXPECT_FALSE(ok) << c.json;
        // The whole message is compared here, not a fragment, so any rewording in the writers has
        // to be repeated in this table.
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
