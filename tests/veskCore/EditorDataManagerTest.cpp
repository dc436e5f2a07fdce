/*
 * Exercises the game-table reader from bytes to lookups: tables are built in memory, turned into
 * bytes by the datapack writer, loaded into the manager, and then asked for by table, row and
 * column. The manager is a singleton, so the fixture destroys it around each test, while inside a
 * test one load deliberately follows another to show what a failed load leaves behind. Malformed
 * input is written field by field with PackedWriter instead of going through the table writer.
 * Lookups outside the data are expected to give fixed defaults and not to fail.
 */
#include "veskCore/component/editorData/EditorDataManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/GameDataWriter.h"
#include "datapack/PackedWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/InputStream.h"

namespace {

using datapack::GameDataTable;
using Cell = datapack::GameDataCell;
using Bytes = std::vector<uint8_t>;
using qk::EditorDataManager;

// Grows the list only when needed, so tables may be put in any order. Numbers skipped on the way
// are left as default tables, without name, columns or rows.
void putTable(std::vector<GameDataTable>& tables, std::size_t number, GameDataTable table) {
    if (tables.size() <= number) tables.resize(number + 1);
    tables[number] = std::move(table);
}

// Uses EXPECT because ASSERT needs a function returning void. When the writer refuses, the test is
// marked failed with the writer's error, yet the caller still gets whatever bytes there are.
Bytes bytesOf(const std::vector<GameDataTable>& tables) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(datapack::writeGameData(tables, bytes, error)) << error;
    return bytes;
}

// Gives each test a fresh engine and a fresh manager. Teardown goes in the reverse order of setup,
// so the manager is destroyed before the engine is reset.
class EditorDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        EditorDataManager::destroyInstance();
    }
    void TearDown() override {
        EditorDataManager::destroyInstance();
        eng::resetForTests();
    }

    static EditorDataManager* data() { return EditorDataManager::getInstance(); }

    // The stream lives only for this call, and callers often pass a temporary byte vector. Lookups
    // made afterwards therefore have to work from what the manager itself kept.
    static bool load(const Bytes& bytes) {
        qk::InputStream stream(bytes.data(), bytes.size());
        return data()->initGameDataWithStream(stream);
    }

    // Four tables: two that share values across kinds, one without rows, one left as a gap.
    static std::vector<GameDataTable> sample() {
        std::vector<GameDataTable> tables;
        // The kinds are, in order, 32-bit number, text, pair and 16-bit number. Row 0 holds 5 in
        // both number widths and has two links, each written as type, index, value1, value2. Row 1
        // has no links and holds -70000, which does not fit 16 bits, and -32768, the lowest value
        // that does.
        putTable(tables, 0, {"alpha", {1, 0, 2, 4},
            {{{Cell::Int(5), Cell::Text("five"), Cell::Pair(1, 2), Cell::Int(5)}, {{0, 10003, 2, 0}, {1, 0, 50, 7}}},
             {{Cell::Int(-70000), Cell::Text(""), Cell::Pair(-1, -1), Cell::Int(-32768)}, {}}}});
        // Repeats the 5, the pair and the text of table 0 under other kind numbers and in other
        // columns, which lets the interning test compare addresses across tables.
        putTable(tables, 1, {"beta", {5, 3, 6, 0},
            {{{Cell::Int(5), Cell::Pair(1, 2), Cell::Int(32767), Cell::Text("five")}, {}}}});
        putTable(tables, 2, {"empty", {1, 0}, {}});
        // Adds table 3 as a default entry. It still counts as a table, so the total is 4 although
        // only three were filled.
        tables.resize(4);
        return tables;
    }
};

TEST_F(EditorDataManagerTest, TypedLookupsReadEveryKindAndInternAcrossTables) {
    ASSERT_TRUE(load(bytesOf(sample())));

    ASSERT_EQ(data()->getTableCount(), 4);
    ASSERT_NE(data()->getDataType(1), nullptr);
    EXPECT_EQ(data()->getDataType(1)->name, "beta");
    EXPECT_EQ(data()->getDataType(1)->columnKinds, (std::vector<int16_t>{5, 3, 6, 0}));
    // A gap has a type entry with an empty name, whereas a number past the end has no entry and
    // gives null.
    EXPECT_EQ(data()->getDataType(3)->name, "");
    EXPECT_EQ(data()->getDataType(4), nullptr);

    EXPECT_EQ(data()->getValue<int>(0, 0, 0), 5);
    EXPECT_EQ(data()->getString(0, 0, 1), "five");
    EXPECT_EQ(data()->getVector<int>(0, 0, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(data()->getValue<int>(0, 1, 0), -70000);
    EXPECT_EQ(data()->getVector<int>(0, 1, 2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(data()->getValue<int>(0, 1, 3), -32768);
    EXPECT_EQ(data()->getValue<int>(1, 0, 0), 5);
    EXPECT_EQ(data()->getVector<int>(1, 0, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(data()->getValue<int>(1, 0, 2), 32767);
    // The reported kind is the one the column was stored with, even though its number is read
    // through the same getValue<int> as the other number kinds.
    EXPECT_EQ(data()->getCellKind(1, 0, 2), 6);

    // The 32-bit 5 of table 0 and the 16-bit 5s of both tables are one pool entry; the same for texts and pairs.
    const void* five = data()->getData(0, 0, 0);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(*static_cast<const int*>(five), 5);
    EXPECT_EQ(data()->getData(0, 0, 3), five);
    EXPECT_EQ(data()->getData(1, 0, 0), five);
    EXPECT_EQ(data()->getData(1, 0, 3), data()->getData(0, 0, 1));
    EXPECT_EQ(*static_cast<const std::string*>(data()->getData(1, 0, 3)), "five");
    EXPECT_EQ(data()->getData(1, 0, 1), data()->getData(0, 0, 2));
    // Rules out a pool that hands out one address for all numbers: -70000 must have its own entry.
    EXPECT_NE(data()->getData(0, 1, 0), five);

    EXPECT_EQ(data()->getDataCountByType(0), 2);
    EXPECT_EQ(data()->getDataCountByType(2), 0);
    // Zero is also the answer for a table that does not exist, so this count cannot tell a missing
    // table from one without rows.
    EXPECT_EQ(data()->getDataCountByType(-1), 0);
    EXPECT_EQ(data()->getDataCountByType(4), 0);
    // Counts the cells of one row: table 0 has 2 rows of 4 cells, and the result is 4, not 8.
    EXPECT_EQ(data()->getElementCountByType(0), 4);
    EXPECT_EQ(data()->getElementCountByType(2), 0) << "a table with columns but no rows";
    EXPECT_EQ(data()->getElementCountByType(3), 0);
    EXPECT_EQ(data()->getElementCountByType(9), 0);
}

TEST_F(EditorDataManagerTest, WrongKindsAndOutOfRangeGiveTheDefaults) {
    ASSERT_TRUE(load(bytesOf(sample())));
    // Keeps references to the shared defaults. Later lookups are compared by address, because a
    // value comparison would also accept a different object that happens to be empty.
    const std::string& emptyText = data()->getString(-1, 0, 0);
    const std::vector<int>& emptyPair = data()->getVector<int>(-1, 0, 0);

    EXPECT_EQ(data()->getValue<int>(0, 0, 1), 0) << "int asked of a text cell";
    EXPECT_EQ(&data()->getString(0, 0, 0), &emptyText) << "text asked of a 32-bit cell";
    EXPECT_EQ(&data()->getString(1, 0, 2), &emptyText) << "text asked of a 16-bit cell";
    EXPECT_EQ(&data()->getVector<int>(0, 0, 3), &emptyPair) << "pair asked of a 16-bit cell";
    EXPECT_EQ(data()->getValue<int>(1, 0, 1), 0) << "int asked of a pair cell";

    struct Case {
        const char* what;
        int t, r, c;
    };
    // Each entry breaks one bound. Table 0 has rows 0 to 1 and columns 0 to 3, so row 2 and column
    // 4 are the first ones outside.
    const Case outside[] = {
        {"negative table", -1, 0, 0}, {"table past the end", 4, 0, 0}, {"gap table", 3, 0, 0},
        {"table without rows", 2, 0, 0}, {"negative row", 0, -1, 0}, {"row past the end", 0, 2, 0},
        {"negative column", 0, 0, -1}, {"column past the end", 0, 0, 4},
    };
    for (const Case& k : outside) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(data()->rangeCheck(k.t, k.r, k.c));
        EXPECT_EQ(data()->getValue<int>(k.t, k.r, k.c), 0);
        EXPECT_EQ(&data()->getString(k.t, k.r, k.c), &emptyText);
        EXPECT_EQ(&data()->getVector<int>(k.t, k.r, k.c), &emptyPair);
        EXPECT_EQ(data()->getData(k.t, k.r, k.c), nullptr);
        // The answer has to be -1 because 0 is a real kind, that of text.
        EXPECT_EQ(data()->getCellKind(k.t, k.r, k.c), -1);
    }
    // The defaults are shared by all failed lookups, so they must still be empty after the whole
    // series.
    EXPECT_TRUE(emptyText.empty());
    EXPECT_TRUE(emptyPair.empty());
    // The last row and last column of table 0, to show that the upper bounds are not one too
    // strict.
    EXPECT_TRUE(data()->rangeCheck(0, 1, 3));
}

// A missing link gives -1 in all four fields, since 0 is a legal stored value: the first link has
// type 0 and value2 0. The count likewise keeps 0 for an existing row without links and -1 for a
// row that is not there.
TEST_F(EditorDataManagerTest, LinksAndTheirDefaults) {
    ASSERT_TRUE(load(bytesOf(sample())));

    EXPECT_EQ(data()->getLinkDataCount(0, 0), 2);
    EXPECT_EQ(data()->getLinkDataType(0, 0, 0), 0);
    EXPECT_EQ(data()->getLinkDataIndex(0, 0, 0), 10003);
    EXPECT_EQ(data()->getLinkDataValue1(0, 0, 0), 2);
    EXPECT_EQ(data()->getLinkDataValue2(0, 0, 0), 0);
    EXPECT_EQ(data()->getLinkDataType(0, 0, 1), 1);
    EXPECT_EQ(data()->getLinkDataIndex(0, 0, 1), 0);
    EXPECT_EQ(data()->getLinkDataValue1(0, 0, 1), 50);
    EXPECT_EQ(data()->getLinkDataValue2(0, 0, 1), 7);

    EXPECT_EQ(data()->getLinkDataCount(0, 1), 0) << "a row without links";
    // Row 0 of table 0 has links 0 and 1, so link 2 is the first past the end. Row 1 exists but
    // has none, row 2 does not exist, and table 2 has no rows at all.
    const int outside[][3] = {{0, 0, 2}, {0, 0, -1}, {0, 1, 0}, {0, 2, 0}, {0, -1, 0}, {2, 0, 0}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& at : outside) {
        SCOPED_TRACE(testing::Message() << at[0] << "," << at[1] << "," << at[2]);
        EXPECT_EQ(data()->getLinkDataType(at[0], at[1], at[2]), -1);
        EXPECT_EQ(data()->getLinkDataIndex(at[0], at[1], at[2]), -1);
        EXPECT_EQ(data()->getLinkDataValue1(at[0], at[1], at[2]), -1);
        EXPECT_EQ(data()->getLinkDataValue2(at[0], at[1], at[2]), -1);
    }
    EXPECT_EQ(data()->getLinkDataCount(0, 2), -1);
    EXPECT_EQ(data()->getLinkDataCount(0, -1), -1);
    EXPECT_EQ(data()->getLinkDataCount(4, 0), -1);
    EXPECT_EQ(data()->getLinkDataCount(2, 0), -1);
}

TEST_F(EditorDataManagerTest, ReadsTheFileThroughTheFileUtilsAndLogsAMissingOne) {
    auto memory = std::make_shared<eng::MemoryFileSource>();
    memory->addFile("/assets/gamedata.bin", bytesOf(sample()));
    eng::FileUtils::instance()->setFileSource(memory);
    // The bare name used below is found through this search path, as /assets/gamedata.bin.
    eng::FileUtils::instance()->setSearchPaths({"/assets"});

    ASSERT_TRUE(data()->initGameDataWithFile("gamedata.bin"));
    EXPECT_EQ(data()->getString(1, 0, 3), "five");

    eng::test::LogCapture log;
    EXPECT_FALSE(data()->initGameDataWithFile("missing.bin"));
    EXPECT_TRUE(log.contains("LoadFile :missing.bin Failed!"));
    EXPECT_EQ(data()->getTableCount(), 0) << "a failed load leaves nothing of the earlier file";
    EXPECT_EQ(data()->getString(1, 0, 3), "");
    EXPECT_EQ(data()->getLinkDataCount(0, 0), -1);
}

TEST_F(EditorDataManagerTest, EveryTruncationFailsCleanly) {
    const Bytes whole = bytesOf(sample());
    ASSERT_TRUE(load(whole));
    // Stops one short of the full size, because the whole file is valid. Cut 0 covers an empty
    // buffer.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << whole.size());
        // Reloads the good file before each cut. Without it the manager would already be empty
        // from the previous failure, and a table count of 0 would prove nothing.
        ASSERT_TRUE(load(whole));
        eng::test::LogCapture log;
        EXPECT_FALSE(load(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))));
        EXPECT_EQ(data()->getTableCount(), 0);
        EXPECT_EQ(data()->getValue<int>(0, 0, 0), 0);
        EXPECT_TRUE(log.contains("gamedata: ")) << "the reason is logged";
    }
}

TEST_F(EditorDataManagerTest, MalformedFilesFailCleanly) {
    using Write = std::function<void(datapack::PackedWriter&)>;
    struct Case {
        const char* what;
        Write write;
        // A part of the message expected in the log. It ties each case to its own fault, so a load
        // failing for another reason does not pass.
        const char* logged;
    };
    // One table named "t" with one int column, then the body given.
    auto oneIntColumn = [](const Write& body) {
        // Captures body by value: the argument may be a temporary that is gone by the time the
        // returned function runs.
        return [body](datapack::PackedWriter& w) {
            w.WriteJInt16(1);
            w.WriteStringUTF8("t");
            // The column count, then the column's kind and a zero, then one more zero. The body
            // that follows starts at the row count.
            w.WriteJInt16(1);
            w.WriteJInt16(1);
            w.WriteJInt16(0);
            w.WriteJInt16(0);
            body(w);
        };
    };
    // A row is written as link count, links, cell count, cells. The case with too many cells thus
    // writes 1 row, 0 links, 2 cells and two numbers, against a single declared column.
    const Case cases[] = {
        {"negative table count", [](datapack::PackedWriter& w) { w.WriteJInt16(-1); }, "negative table count"},
        {"more tables than bytes",
         [](datapack::PackedWriter& w) {
             w.WriteJInt16(32767);
             w.WriteJInt16(0);
             w.WriteJInt16(0);
         },
         "cannot fit"},
        {"negative column count",
         [](datapack::PackedWriter& w) {
             w.WriteJInt16(1);
             w.WriteStringUTF8("t");
             w.WriteJInt16(-3);
         },
         "negative column count"},
        {"negative row count", oneIntColumn([](datapack::PackedWriter& w) { w.WriteJInt16(-1); }),
         "negative row count"},
        {"negative link count",
         oneIntColumn([](datapack::PackedWriter& w) {
             w.WriteJInt16(1);
             w.WriteJInt16(-1);
         }),
         "negative link count"},
        {"more cells than columns",
         oneIntColumn([](datapack::PackedWriter& w) {
             w.WriteJInt16(1);
             w.WriteJInt16(0);
             w.WriteJInt16(2);
             w.WriteJInt32(1);
             w.WriteJInt32(2);
         }),
         "2 cells for 1 columns"},
        {"fewer cells than columns",
         oneIntColumn([](datapack::PackedWriter& w) {
             w.WriteJInt16(1);
             w.WriteJInt16(0);
             w.WriteJInt16(0);
         }),
         "0 cells for 1 columns"},
        {"text longer than the file",
         [](datapack::PackedWriter& w) {
             w.WriteJInt16(1);
             w.WriteJInt16(100);
             w.write("abc", 3);
         },
         "file ends inside"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starts from a loaded manager, so the empty results below show that the failing load
        // cleared it.
        ASSERT_TRUE(load(bytesOf(sample())));
        datapack::PackedWriter w;
        k.write(w);
        // Room for what the counts claim, so the fault itself is what fails.
        w.write(std::string(32, '\0').data(), 32);
        eng::test::LogCapture log;
        EXPECT_FALSE(load(w.bytes()));
        EXPECT_EQ(data()->getTableCount(), 0);
        EXPECT_EQ(data()->getLinkDataCount(0, 0), -1);
        EXPECT_TRUE(log.contains(k.logged)) << (log.entries().empty() ? "" : log.entries().back().text);
    }
}

TEST_F(EditorDataManagerTest, AColumnOfUnknownKindReadsNothing) {
    datapack::PackedWriter w;
    w.WriteJInt16(1);
    w.WriteStringUTF8("odd");
    w.WriteJInt16(2);
    w.WriteJInt16(9);  // a kind this reader does not know
    w.WriteJInt16(0);
    w.WriteJInt16(1);
    w.WriteJInt16(0);
    w.WriteJInt16(0);
    w.WriteJInt16(1);  // one row
    w.WriteJInt16(0);
    // Two cells are announced but only one number follows. The column of unknown kind takes no
    // bytes, so 42 belongs to column 1.
    w.WriteJInt16(2);
    w.WriteJInt32(42);
    ASSERT_TRUE(load(w.bytes()));

    // The cell is within range and still has no data: a passed range check does not promise a
    // non-null getData.
    EXPECT_TRUE(data()->rangeCheck(0, 0, 0));
    EXPECT_EQ(data()->getCellKind(0, 0, 0), 9);
    EXPECT_EQ(data()->getData(0, 0, 0), nullptr);
    EXPECT_EQ(data()->getValue<int>(0, 0, 0), 0);
    EXPECT_EQ(data()->getValue<int>(0, 0, 1), 42);
}

// A cell holds a 16-bit index, so each pool names at most 65,536 values.
TEST_F(EditorDataManagerTest, PoolsHoldAtMost65536DistinctValues) {
    GameDataTable ints{"ints", {1, 1, 1, 1}, {}};
    // 16,384 rows of 4 give the numbers 0 to 65,535, which fill the pool exactly.
    for (int r = 0; r < 16384; ++r) {
        ints.rows.push_back({{Cell::Int(4 * r), Cell::Int(4 * r + 1), Cell::Int(4 * r + 2), Cell::Int(4 * r + 3)}, {}});
    }
    ASSERT_TRUE(load(bytesOf({ints})));
    EXPECT_EQ(data()->getValue<int>(0, 16383, 3), 65535);

    GameDataTable texts{"texts", {0, 0, 0}, {}};
    // 21,846 rows of 3 give 65,538 distinct texts, two over the limit. The letter in front keeps
    // the columns from sharing values, and the row count still fits a signed 16-bit number.
    for (int r = 0; r < 21846; ++r) {
        texts.rows.push_back({{Cell::Text("a" + std::to_string(r)), Cell::Text("b" + std::to_string(r)),
                               Cell::Text("c" + std::to_string(r))}, {}});
    }
    eng::test::LogCapture log;
    EXPECT_FALSE(load(bytesOf({texts})));
    EXPECT_TRUE(log.contains("more than 65536 distinct strings"));
    // The overflow turns up partway through the load, yet neither the rows read so far nor the
    // earlier number table may remain.
    EXPECT_EQ(data()->getTableCount(), 0);
    EXPECT_EQ(data()->getString(0, 0, 0), "");
}

} // namespace
