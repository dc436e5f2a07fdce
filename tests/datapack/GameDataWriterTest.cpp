/*
 * Checks the way from a JSON description to game data tables, from tables to the binary layout,
 * and from a binary file back to JSON. gameDataFromJson fills the table vector, writeGameData
 * turns it into bytes, and dumpGameDataFile reads such bytes by path and gives a description
 * again. The first two are tested singly, then all three as a loop that has to come back to
 * identical bytes. A failed read of a description or a failed write has to name the place in the
 * error string and leave the caller's output as it was.
 */
#include "datapack/GameDataWriter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/GameDataDump.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

using datapack::GameDataTable;
using Cell = datapack::GameDataCell;
using Bytes = std::vector<uint8_t>;

// Clears the shared engine and editor state on both sides of a test, so no test depends on which
// one ran before it.
class GameDataWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        qk::EditorDataManager::destroyInstance();
    }
    void TearDown() override {
        qk::EditorDataManager::destroyInstance();
        eng::resetForTests();
    }
};

// Pins the bytes themselves, because a round trip alone would miss a mistake made alike by the
// writer and the reader. Numbers are big-endian, and counts and lengths take 16 bits. A row's
// links are written before its cells, the reverse of their order in the row struct.
TEST_F(GameDataWriterTest, WritesTheFileLayout) {
    // The column, not the cell, picks the width: Int(-2) gives FF FF FF FE in the kind 1 column
    // and FF FE in the kind 4 column. Text carries its length first, and Pair(1, -1) is two 16-bit
    // halves, 00 01 FF FF.
    const std::vector<GameDataTable> tables = {
        {"t", {1, 4, 0, 2}, {{{Cell::Int(-2), Cell::Int(-2), Cell::Text("ab"), Cell::Pair(1, -1)}, {{1, 2, 3, 4}}}}},
    };
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(datapack::writeGameData(tables, bytes, error)) << error;
    const Bytes expected = {
        0x00, 0x01,                                                  // tables
        0x00, 0x01, 't',                                             // name
        0x00, 0x04,                                                  // columns: kind, unused
        0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x00,                                                  // unused
        0x00, 0x01,                                                  // rows
        0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04,  // one link
        0x00, 0x04,                                                  // cells
        0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0x00, 0x02, 'a', 'b', 0x00, 0x01, 0xFF, 0xFF,
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(GameDataWriterTest, RejectsCellsThatDoNotMatchTheirColumn) {
    struct Case {
        const char* what;
        GameDataTable table;
        const char* error;
    };
    // Int(40000) is the right type of cell for kind 4 but exceeds 32767, the top of a signed
    // 16-bit number. The unknown kind is refused even though its table has no rows, so kinds have
    // to be checked apart from the cells.
    const Case cases[] = {
        {"int in a text column", {"x", {0}, {{{Cell::Int(1)}, {}}}}, "table 0 (x) row 0 column 0: an int cell in a column of kind 0"},
        {"text in an int column", {"x", {1}, {{{Cell::Text("1")}, {}}}}, "a text cell in a column of kind 1"},
        {"pair in a short column", {"x", {5}, {{{Cell::Pair(1, 2)}, {}}}}, "a pair cell in a column of kind 5"},
        {"int in a pair column", {"x", {3}, {{{Cell::Int(1)}, {}}}}, "an int cell in a column of kind 3"},
        {"short out of range", {"x", {4}, {{{Cell::Int(40000)}, {}}}}, "40000 does not fit the 16-bit kind 4"},
        {"cell count", {"x", {1, 1}, {{{Cell::Int(1)}, {}}}}, "row 0: 1 cells for 2 columns"},
        {"unknown kind", {"x", {7}, {}}, "column 0: unknown kind 7"},
        {"long text", {"x", {0}, {{{Cell::Text(std::string(40000, 'a'))}, {}}}}, "longer than 32767"},
        {"long name", {std::string(40000, 'n'), {}, {}}, "table 0: name longer than 32767 bytes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starts non-empty, so a writer that cleared or partly filled the output before failing
        // would be caught.
        Bytes bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(datapack::writeGameData({k.table}, bytes, error));
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
        EXPECT_EQ(bytes, (Bytes{1, 2, 3})) << "nothing is handed out on failure";
    }
}

// A table's number, not its place in the array, is its index in the result. Number 3 comes first
// here and 0 second, giving 3 + 1 = 4 slots, with blank tables in 1 and 2.
TEST_F(GameDataWriterTest, ReadsTheDescriptionAndPlacesTablesAtTheirNumbers) {
    const std::string json = R"({"format":"gamedata","tables":[
        {"number":3,"name":"combo","columns":["anim","text","int","pair3","short","short5","short6","pair"],
         "rows":[{"cells":[[1,2],"sound",-70000,[3,4],-5,6,7,[-32768,32767]],"links":[[0,10003,2,0],[1,2,3,-4]]},
                 {"cells":[[0,0],"",0,[0,0],0,0,0,[0,0]]}]},
        {"number":0,"name":"first"}]})";
    std::vector<GameDataTable> tables;
    std::string error;
    ASSERT_TRUE(datapack::gameDataFromJson(json, tables, error)) << error;
    // An ASSERT, since tables[3] below would read out of bounds if the size were wrong.
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[0].name, "first");
    EXPECT_TRUE(tables[1].name.empty() && tables[1].kinds.empty() && tables[1].rows.empty()) << "a gap";
    EXPECT_TRUE(tables[2].kinds.empty() && tables[2].rows.empty());
    const GameDataTable& combo = tables[3];
    // "anim" and "pair" both become kind 2, so the table does not keep which of the two names was
    // used.
    EXPECT_EQ(combo.kinds, (std::vector<int16_t>{2, 0, 1, 3, 4, 5, 6, 2}));
    ASSERT_EQ(combo.rows.size(), 2u);
    const auto& cells = combo.rows[0].cells;
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0].type, Cell::Type::Pair);
    EXPECT_EQ(cells[0].first, 1);
    EXPECT_EQ(cells[0].second, 2);
    EXPECT_EQ(cells[1].text, "sound");
    EXPECT_EQ(cells[2].value, -70000);
    EXPECT_EQ(cells[4].value, -5);
    EXPECT_EQ(cells[7].first, -32768);
    // A link's numbers keep their written order: 10003 is the second, index, and -4 the fourth,
    // value2. The second row leaves "links" out, which means none.
    ASSERT_EQ(combo.rows[0].links.size(), 2u);
    EXPECT_EQ(combo.rows[0].links[0].index, 10003);
    EXPECT_EQ(combo.rows[0].links[1].value2, -4);
    EXPECT_TRUE(combo.rows[1].links.empty());

    // The blank tables that fill the gaps must be writable too.
    Bytes bytes;
    EXPECT_TRUE(datapack::writeGameData(tables, bytes, error)) << error;
}

// Errors call a table by its array place, as tables[0], until its number is known. After that they
// use the number, with the name in brackets if there is one.
TEST_F(GameDataWriterTest, DescriptionErrorsNameTheirPlace) {
    // Takes the inside of the array, so one string may hold two tables, as the case with the
    // repeated number does.
    auto doc = [](const std::string& table) { return R"({"format":"gamedata","tables":[)" + table + "]}"; };
    // The cell text is pasted in as it is, so "1,2" makes two cells for the one column.
    auto oneColumn = [&](const std::string& kind, const std::string& cell) {
        return doc(R"({"number":2,"name":"props","columns":[")" + kind + R"("],"rows":[{"cells":[)" + cell + "]}]}");
    };
    struct Case {
        std::string json;
        const char* error;
    };
    // The highest number allowed is 32766, which makes a table count of 32767, the largest signed
    // 16-bit value. An "anim" column is reported as "pair" because both are kind 2. The last case
    // is not a raw literal, so that \xff becomes a real byte, one that cannot occur in UTF-8.
    const Case cases[] = {
        {"{", "JSON error at offset 1"},
        {"[]", "must be a JSON object"},
        {R"({"tables":[]})", "missing \"format\""},
        {R"({"format":"split","tables":[]})", "\"format\" must be \"gamedata\""},
        {R"({"format":"gamedata"})", "missing \"tables\""},
        {R"({"format":"gamedata","tables":{}})", "\"tables\" must be an array"},
        {R"({"format":"gamedata","tables":[],"extra":1})", "unknown member \"extra\" at the top level"},
        {R"({"format":"gamedata","format":"gamedata","tables":[]})", "\"format\" is given twice"},
        {doc("1"), "tables[0] must be an object"},
        {doc(R"({"name":"x"})"), "tables[0]: \"number\" must be an integer"},
        {doc(R"({"number":-1})"), "\"number\" must be an integer from 0 to 32766"},
        {doc(R"({"number":1.5})"), "\"number\" must be an integer"},
        {doc(R"({"number":40000})"), "\"number\" must be an integer"},
        {doc(R"({"number":1},{"number":1})"), "table 1 is given twice"},
        {doc(R"({"number":1,"row":[]})"), "table 1: unknown member \"row\""},
        {doc(R"({"number":1,"name":5})"), "table 1: \"name\" must be a string"},
        {doc(R"({"number":1,"columns":"int"})"), "table 1: \"columns\" must be an array"},
        {doc(R"({"number":1,"name":"x","columns":["int","float"]})"), "table 1 (x) column 1: a kind is one of"},
        {doc(R"({"number":1,"columns":[1]})"), "table 1 column 0: a kind is one of"},
        {doc(R"({"number":1,"rows":{}})"), "\"rows\" must be an array"},
        {doc(R"({"number":1,"rows":[[1]]})"), "table 1 row 0: a row must be an object"},
        {doc(R"({"number":1,"rows":[{}]})"), "table 1 row 0: missing \"cells\""},
        {doc(R"({"number":1,"rows":[{"cells":[],"flags":1}]})"), "row 0: unknown member \"flags\""},
        {doc(R"({"number":1,"rows":[{"cells":[],"cells":[]}]})"), "row 0: \"cells\" is given twice"},
        {oneColumn("int", "1,2"), "table 2 (props) row 0: 2 cells for 1 columns"},
        {oneColumn("text", "1"), "table 2 (props) row 0 column 0: expected a string"},
        {oneColumn("int", "\"1\""), "row 0 column 0: expected a 32-bit integer"},
        {oneColumn("int", "1.5"), "expected a 32-bit integer"},
        {oneColumn("int", "3000000000"), "expected a 32-bit integer"},
        {oneColumn("short", "40000"), "expected an integer from -32768 to 32767 for a \"short\" column"},
        {oneColumn("short6", "true"), "for a \"short6\" column"},
        {oneColumn("anim", "[1,2,3]"), "expected two integers from -32768 to 32767, as [a, b], for a \"pair\" column"},
        {oneColumn("pair3", "1"), "for a \"pair3\" column"},
        {oneColumn("pair", "[1,40000]"), "expected two integers"},
        {oneColumn("pair", "[1,\"2\"]"), "expected two integers"},
        {doc(R"({"number":0,"rows":[{"cells":[],"links":{}}]})"), "\"links\" must be an array"},
        {doc(R"({"number":0,"rows":[{"cells":[],"links":[[1,2,3]]}]})"), "table 0 row 0 link 0: expected [type, index"},
        {doc(R"({"number":0,"rows":[{"cells":[],"links":[[1,2,3,4],[1,2,3,99999]]}]})"), "row 0 link 1: expected"},
        {"{\"format\":\"gamedata\",\"tables\":[{\"number\":0,\"name\":\"\xff\"}]}", "JSON error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        // A table that was there beforehand shows whether a failed read replaced or extended the
        // caller's list.
        std::vector<GameDataTable> tables = {GameDataTable{"kept", {}, {}}};
        std::string error;
        EXPECT_FALSE(datapack::gameDataFromJson(k.json, tables, error));
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
        ASSERT_EQ(tables.size(), 1u) << "nothing is handed out on failure";
        EXPECT_EQ(tables[0].name, "kept");
    }
}

// Goes from description to bytes, to a dump, and to bytes again, so a loss in the dump or in
// reading it shows up. The input has escapes, non-ASCII and empty text, the least 32-bit integer,
// a table without rows, and gaps at 1 and 4. The blank table 5 has to survive at the end as well,
// or the count would fall from 6 to 4.
TEST_F(GameDataWriterTest, DumpBuildsBackToTheSameBytes) {
    const std::string json = R"({"format":"gamedata","tables":[
        {"number":0,"name":"combo","columns":["anim","text","int"],
         "rows":[{"cells":[[1,2],"sound \"quoted\"\n\u00e9\u4e2d",3],"links":[[0,10003,2,0]]},
                 {"cells":[[1,2],"",-2147483648]}]},
        {"number":2,"name":"every kind","columns":["text","int","pair","pair3","short","short5","short6"],
         "rows":[{"cells":["sound",3,[-1,-1],[1,2],-32768,32767,5],"links":[[1,2,3,4],[-1,-2,-3,-4]]}]},
        {"number":3,"name":"no rows","columns":["int","text"]},
        {"number":5}]})";
    std::vector<GameDataTable> tables;
    Bytes first;
    std::string error;
    ASSERT_TRUE(datapack::gameDataFromJson(json, tables, error)) << error;
    ASSERT_TRUE(datapack::writeGameData(tables, first, error)) << error;

    // The dump takes a path, so the bytes go into a memory source, which must be installed before
    // the call.
    auto memory = std::make_shared<eng::MemoryFileSource>();
    memory->addFile("/out/gamedata.bin", first);
    eng::FileUtils::instance()->setFileSource(memory);
    std::string dumped;
    ASSERT_TRUE(datapack::dumpGameDataFile("/out/gamedata.bin", dumped, error)) << error;

    std::vector<GameDataTable> again;
    Bytes second;
    ASSERT_TRUE(datapack::gameDataFromJson(dumped, again, error)) << error << "\n" << dumped;
    ASSERT_TRUE(datapack::writeGameData(again, second, error)) << error;
    EXPECT_EQ(second, first) << dumped;

    memory->addFile("/out/again.bin", second);
    std::string dumpedAgain;
    ASSERT_TRUE(datapack::dumpGameDataFile("/out/again.bin", dumpedAgain, error)) << error;
    // The same bytes under another path have to give the same text, so the path must not find its
    // way into the dump.
    EXPECT_EQ(dumpedAgain, dumped);
    // One row a line, so a person can read it.
    EXPECT_NE(dumped.find("\n        {\"cells\":[\"sound\",3,[-1,-1],[1,2],-32768,32767,5],"
                          "\"links\":[[1,2,3,4],[-1,-2,-3,-4]]}\n"),
              std::string::npos)
        << dumped;

    EXPECT_FALSE(datapack::dumpGameDataFile("/out/missing.bin", dumped, error));
    EXPECT_NE(error.find("/out/missing.bin"), std::string::npos) << error;
}

} // namespace
