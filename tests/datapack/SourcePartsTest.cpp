/*
 * Merges a source file x.pack.json with the part files in the folder x.pack.d beside it, and
 * checks the resulting JSON. The merged helper writes the source, runs mergeSourceParts and keeps
 * the error for the test to look at. Tests put part files in place before calling it, and remove
 * or overwrite them between merges, because whatever JSON parts lie in the folder take part in the
 * next merge.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <rapidjson/document.h>

#include "datapack/SourceParts.h"
#include "support/TempFolder.h"

namespace {

class SourcePartsTest : public ::testing::Test {
protected:
    // The name may lead into a subfolder, but that folder must exist first: ofstream creates
    // files, not folders, and a failed write is not reported here.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder.path() + name) << text;
    }
    // The text is passed both on disk and in json, which goes in as the source and comes back
    // merged. With expectOk false the merge has to fail, and the caller reads the reason from
    // lastError, which every call overwrites.
    std::string merged(const std::string& source, bool expectOk = true) {
        write("x.pack.json", source);
        std::string json = source, error;
        EXPECT_EQ(datapack::mergeSourceParts(folder.path() + "x.pack.json", json, error), expectOk) << error;
        lastError = error;
        return json;
    }
    testsupport::TempFolder folder{"parts"};
    std::string lastError;
};

TEST_F(SourcePartsTest, PartsAppendInNameOrderAndFillPlaceholderTables) {
    EXPECT_TRUE(datapack::isSourcePartsFolder("a/x.pack.d"));
    EXPECT_FALSE(datapack::isSourcePartsFolder("a/.pack.d"));
    const std::string alone = R"({"format":"uiform","forms":[{"name":"a"}]})";
    EXPECT_EQ(merged(alone), alone); // no folder: untouched

    ASSERT_EQ(::mkdir((folder.path() + "x.pack.d").c_str(), 0755), 0);
    // Written in reverse, so that the order of names and not of creation decides: "a" from the
    // source, then "b" from 1-a.json, then "c" from 2-b.json.
    write("x.pack.d/2-b.json", R"({"forms":[{"name":"c"}]})");
    write("x.pack.d/1-a.json", R"({"forms":[{"name":"b"}],"animations":["z"]})");
    // Not JSON, so the merge could not take it as a part; it must be passed over for its name.
    write("x.pack.d/notes.txt", "ignored");
    rapidjson::Document doc;
    doc.Parse(merged(alone).c_str());
    ASSERT_TRUE(doc.IsObject());
    ASSERT_EQ(doc["forms"].Size(), 3u);
    EXPECT_STREQ(doc["forms"][1]["name"].GetString(), "b");
    EXPECT_STREQ(doc["forms"][2]["name"].GetString(), "c");
    // The source has no "animations", so an array that only a part has is added whole.
    EXPECT_STREQ(doc["animations"][0].GetString(), "z");

    ::remove((folder.path() + "x.pack.d/1-a.json").c_str());
    ::remove((folder.path() + "x.pack.d/2-b.json").c_str());
    // Table 5 stands in the source with just a number and a name, so the part fills it in place.
    // Table 9 is new and is appended, which gives two tables and not three.
    write("x.pack.d/t.json", R"({"tables":[{"number":5,"name":"five","columns":["int"],"rows":[]},{"number":9,"name":"nine"}]})");
    doc.Parse(merged(R"({"format":"gamedata","tables":[{"number":5,"name":"five"}]})").c_str());
    ASSERT_EQ(doc["tables"].Size(), 2u);
    EXPECT_TRUE(doc["tables"][0].HasMember("columns"));
    EXPECT_EQ(doc["tables"][1]["number"].GetInt(), 9);
}

// Here "id" is a position in the merged array. The source fills 0 and 1, id 3 leaves 2 empty
// before it, id 6 leaves 4 and 5, and the entry without an id goes to the end at 7, so there are 8
// in all.
TEST_F(SourcePartsTest, ActionsAndTutorialsArePinnedToTheirNumbers) {
    ASSERT_EQ(::mkdir((folder.path() + "x.pack.d").c_str(), 0755), 0);
    write("x.pack.d/2-late.json", R"({"entries":[{"id":6,"note":"six"},{"note":"appended"}]})");
    write("x.pack.d/1-early.json", R"({"entries":[{"id":3,"note":"three"}]})");
    rapidjson::Document doc;
    doc.Parse(merged(R"({"format":"gameaction","entries":[{"note":"zero"},{}]})").c_str());
    ASSERT_TRUE(doc.IsObject());
    const auto& entries = doc["entries"];
    ASSERT_EQ(entries.Size(), 8u);
    EXPECT_STREQ(entries[0]["note"].GetString(), "zero");
    EXPECT_EQ(entries[1].MemberCount(), 0u);
    EXPECT_STREQ(entries[3]["note"].GetString(), "three");
    // The id has done its work once the entry is placed, and is taken out of the result.
    EXPECT_FALSE(entries[3].HasMember("id"));
    EXPECT_STREQ(entries[6]["note"].GetString(), "six");
    EXPECT_STREQ(entries[7]["note"].GetString(), "appended");

    // Other formats keep "id" as data.
    ::remove((folder.path() + "x.pack.d/1-early.json").c_str());
    ::remove((folder.path() + "x.pack.d/2-late.json").c_str());
    write("x.pack.d/f.json", R"({"forms":[{"id":4,"name":"a"}]})");
    doc.Parse(merged(R"({"format":"uiform","forms":[]})").c_str());
    // One form and not five: an id of 4 causes no padding in this format.
    ASSERT_EQ(doc["forms"].Size(), 1u);
    EXPECT_EQ(doc["forms"][0]["id"].GetInt(), 4);
}

TEST_F(SourcePartsTest, ConflictsAndBadPartsAreRefused) {
    ASSERT_EQ(::mkdir((folder.path() + "x.pack.d").c_str(), 0755), 0);
    // The first case differs from the placeholder above in that the source's table 5 already has
    // columns, so a part may not supply it again.
    struct Case {
        const char* source;
        const char* part;
        const char* error;
    } cases[] = {
        {R"({"format":"gamedata","tables":[{"number":5,"columns":["int"]}]})", R"({"tables":[{"number":5}]})",
         "already filled in"},
        {R"({"format":"uiform","forms":[]})", R"({"forms":{"name":"a"}})", "must be an array"},
        {R"({"format":"uiform","forms":[]})", R"({"format":["x"]})", "is not an array"},
        {R"({"format":"uiform","forms":[]})", "[1,2]", "not a JSON object"},
        {R"({"format":"gameaction","entries":[{},{"note":"1"}]})", R"({"entries":[{"id":1}]})", "already taken"},
        {R"({"format":"gameaction","entries":[]})", R"({"entries":[{"id":-1}]})", "must be a number"},
        {R"({"format":"teachdata","tutorials":[]})", R"({"tutorials":[{"id":"3"}]})", "must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Replaces the same part file each time, so one case's bad part never reaches the next.
        write("x.pack.d/p.json", c.part);
        merged(c.source, false);
        EXPECT_NE(lastError.find(c.error), std::string::npos) << lastError;
    }
}

} // namespace
