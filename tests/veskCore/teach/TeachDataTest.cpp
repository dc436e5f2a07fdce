/*
 * Checks how the tutorial store reads its packed file and answers typed lookups. A type table in
 * the file names the kind of each value by position; a step refers to a type, and its values are
 * read by those kinds into pools. The getters then go from tutorial, step and value number to the
 * pooled value, or to a default when the kind does not match. The store is a singleton, so it is
 * destroyed around each test.
 */
#include <gtest/gtest.h>

#include "datapack/PackedWriter.h"
#include "support/TeachFixture.h"

namespace {

using testsupport::TeachFile;

class TeachDataTest : public ::testing::Test {
protected:
    void SetUp() override { qk::TeachDataManager::destroyInstance(); }
    void TearDown() override { qk::TeachDataManager::destroyInstance(); }
    static qk::TeachDataManager* store() { return qk::TeachDataManager::getInstance(); }
};

TEST_F(TeachDataTest, ValuesReadByKindAndAreKeptOnce) {
    TeachFile f;
    // One type whose six kinds match the step's six values in order: rectangle, float, vector,
    // animation pair, text and integer.
    f.file.types = {{"all", {3, 4, 7, 5, 2, 1}}};
    const datapack::TeachStep step{0, {TeachFile::rect(640, 900, 80, 80), TeachFile::num(1.5), TeachFile::vec(-2.5, 3),
                                       TeachFile::vec(4, 7), TeachFile::text("hole.png"), TeachFile::num(-1)}};
    f.tutorial({step, step});
    f.load();
    const eng::Rect& r = store()->getTeachRectDataBy(0, 0, 0);
    EXPECT_EQ(r.origin.x, 640.f);
    EXPECT_EQ(r.origin.y, 900.f);
    EXPECT_EQ(r.size.width, 80.f) << "rectangles are not scaled";
    EXPECT_FLOAT_EQ(store()->getTeachFloatDataBy(0, 0, 1), 1.5f);
    EXPECT_FLOAT_EQ(store()->getTeachVec2DataBy(0, 0, 2).x, -2.5f);
    EXPECT_FLOAT_EQ(store()->getTeachVec2DataBy(0, 0, 2).y, 3.f);
    EXPECT_EQ(store()->getTeachAniDataBy(0, 0, 3), std::make_pair(4, 7));
    EXPECT_EQ(store()->getTeachStringDataBy(0, 0, 4), "hole.png");
    EXPECT_EQ(store()->getTeachActionDataBy(0, 0, 5), -1);
    // Comparing addresses shows that equal values share one pool entry, which equal contents alone
    // would not prove.
    EXPECT_EQ(&store()->getTeachRectDataBy(0, 1, 0), &r) << "one pooled copy for both steps";
    EXPECT_EQ(&store()->getTeachStringDataBy(0, 1, 4), &store()->getTeachStringDataBy(0, 0, 4));
}

TEST_F(TeachDataTest, AValueOfAnUnlistedOrOtherKindReadsAsTheGettersDefault) {
    TeachFile f;
    f.file.types = {{"three", {1, 1, 2}}};
    // Pools with a first value, which an unchecked key 0 would read.
    f.tutorial({{0, {TeachFile::num(7), TeachFile::num(9), TeachFile::text("x"), {}, {}}}, {9, {{}, {}}}});
    f.load();
    ASSERT_EQ(store()->getTeachDataByIndex(0, 0).valueIndexes.size(), 5u) << "values beyond the kinds still count";
    struct Case {
        int s, v;
    };
    // In turn: two values past the listed kinds, two of an unknown type, a value number past the
    // end, and a step that doesn't exist.
    for (const Case c : {Case{0, 3}, Case{0, 4}, Case{1, 0}, Case{1, 1}, Case{0, 9}, Case{5, 0}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.s << " value " << c.v);
        // Defaults differ by getter: 0 for a plain integer, but -1 for lists and actions.
        EXPECT_EQ(store()->getTeachIntDataBy(0, c.s, c.v), 0);
        EXPECT_EQ(store()->getTeachListDataBy(0, c.s, c.v), -1);
        EXPECT_EQ(store()->getTeachActionDataBy(0, c.s, c.v), -1);
        EXPECT_EQ(store()->getTeachStringDataBy(0, c.s, c.v), "");
    }
    EXPECT_EQ(store()->getTeachIntDataBy(0, 0, 2), 0) << "a text asked for as a number";
    EXPECT_EQ(store()->getTeachStringDataBy(0, 0, 0), "") << "a number asked for as a text";
    EXPECT_EQ(store()->getTeachAniDataBy(0, 0, 0), std::make_pair(-1, -1));
    EXPECT_EQ(store()->getTeachDataCountByIndex(-1), -1);
    EXPECT_EQ(store()->getTeachDataCountByIndex(1), -1);
    EXPECT_EQ(store()->getTeachDataSourceTypeByIndex(0, 2), -1);
}

// Reading is all or nothing: after a failure neither tutorials nor types remain, even where the
// type table itself was sound.
TEST_F(TeachDataTest, ABrokenFileLoadsNothing) {
    auto bytes = [](const std::function<void(datapack::PackedWriter&)>& write) {
        datapack::PackedWriter w;
        write(w);
        return w.take();
    };
    // A valid start with one type named "t", so that the cases using it fail only on what follows.
    auto header = [](datapack::PackedWriter& w) {
        w.WriteJInt16(1);
        w.WriteJInt16(1);
        w.WriteInt8('t');
        w.WriteJInt16(1);
        w.WriteJInt16(1); // one kind: a 32-bit integer
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"negative type count", bytes([](datapack::PackedWriter& w) { w.WriteJInt16(-1); })},
        {"more tutorials than bytes", bytes([&](datapack::PackedWriter& w) { header(w), w.WriteJInt16(30000); })},
        {"a value cut short", bytes([&](datapack::PackedWriter& w) {
             // One tutorial, one step of type 0 and one value, but the 7 has two bytes where a
             // 32-bit integer needs four.
             header(w), w.WriteJInt16(1), w.WriteJInt16(1), w.WriteJInt16(0), w.WriteJInt16(1), w.WriteJInt16(7);
         })},
        // Values of unlisted kinds take no bytes: only the cap stops a count like this.
        {"too many values", bytes([&](datapack::PackedWriter& w) {
             // Type 3 is not in the table, so its 30000 values would be accepted without reading a
             // byte each.
             header(w), w.WriteJInt16(1), w.WriteJInt16(1), w.WriteJInt16(3), w.WriteJInt16(30000);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qk::TeachDataManager::destroyInstance();
        qk::InputStream in(c.data.data(), c.data.size());
        EXPECT_FALSE(store()->read(in));
        EXPECT_EQ(store()->getTeachDataCount(), 0);
        EXPECT_TRUE(store()->getSourceTypes().empty());
    }
}

} // namespace
