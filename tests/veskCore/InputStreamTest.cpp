/*
 * Checks the binary reader against hand-written bytes and against the datapack writer.
 * Table-driven tests run a small function on a stream and compare its result as text, together
 * with the position reached, the validity flags and the number of log lines. The rule behind the
 * failure tests is that a read either completes or consumes nothing, and that the first failure
 * makes the stream invalid for good. The remaining tests cover skipping, opening files, unaligned
 * copies, full round trips and the limits of the writer.
 */
#include "veskCore/component/InputStream.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/PackedWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Read = std::function<std::string(qk::InputStream&)>;

// Renders numbers as text, for example [-2,5]. std::to_string promotes 8-bit elements to int, so
// they appear as numbers and not as characters.
template <class T>
std::string join(const std::vector<T>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

// Chosen for nested vectors as the more specialized template. It calls the flat version for each
// row, so {{7},{}} becomes [[7],[]].
template <class T>
std::string join(const std::vector<std::vector<T>>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + join(v[i]);
    return out + "]";
}

// Fixed at three places so that floats can be compared as text: 123.45 gives 123.450. Differences
// below that are hidden here and need a direct comparison.
std::string decimal(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(f));
    return buf;
}

// Each reader turns its result into text, which lets a single table of cases hold all types. The
// names with J read the high byte first, and the plain multi-byte ones read the low byte first.
const Read jInt16 = [](qk::InputStream& s) { return std::to_string(s.ReadJInt16()); };
const Read jUInt16 = [](qk::InputStream& s) { return std::to_string(s.ReadJUInt16()); };
const Read int16 = [](qk::InputStream& s) { return std::to_string(s.ReadInt16()); };
const Read jInt32 = [](qk::InputStream& s) { return std::to_string(s.ReadJInt32()); };
const Read jUInt32 = [](qk::InputStream& s) { return std::to_string(s.ReadJUInt32()); };
const Read int32 = [](qk::InputStream& s) { return std::to_string(s.ReadInt32()); };
const Read jInt64 = [](qk::InputStream& s) { return std::to_string(s.ReadJInt64()); };
const Read int64 = [](qk::InputStream& s) { return std::to_string(s.ReadInt64()); };
const Read int8 = [](qk::InputStream& s) { return std::to_string(s.ReadInt8()); };
const Read uint8 = [](qk::InputStream& s) { return std::to_string(s.ReadUInt8()); };
const Read boolean = [](qk::InputStream& s) { return std::string(s.ReadBool() ? "true" : "false"); };
const Read jFloat = [](qk::InputStream& s) { return decimal(s.ReadJFloat()); };
// The quotes make an empty result visible in a failure message.
const Read text = [](qk::InputStream& s) { return "'" + s.ReadStringUTF8() + "'"; };
const Read scrambled = [](qk::InputStream& s) { return "'" + s.ReadEncryptStringUTF8() + "'"; };
const Read array1Int16 = [](qk::InputStream& s) { return join(s.ReadArray1Int16()); };
const Read array2Int16 = [](qk::InputStream& s) { return join(s.ReadArray2Int16()); };
const Read array1Int32 = [](qk::InputStream& s) { return join(s.ReadArray1Int32()); };
const Read array2Int32 = [](qk::InputStream& s) { return join(s.ReadArray2Int32()); };
const Read raw4 = [](qk::InputStream& s) {
    // Filled with 9 so that an untouched buffer can be told from one that was zeroed: a refused
    // raw read must leave these values as they are.
    uint8_t out[4] = {9, 9, 9, 9};
    bool ok = s.read(out, 4);
    return std::string(ok ? "ok " : "no ") + join(std::vector<int>(out, out + 4));
};
const Read uint8Array3 = [](qk::InputStream& s) {
    // The vector's size decides how many bytes are read, as no count is stored in the stream. The
    // 9s show whether the elements were overwritten; a refused read sets them to 0, unlike the raw
    // read above.
    std::vector<uint8_t> out(3, 9);
    s.ReadUInt8Array(out);
    return join(out);
};
const Read int8Array2 = [](qk::InputStream& s) {
    std::vector<int8_t> out(2, 9);
    s.ReadInt8Array(out);
    return join(out);
};

// One read and its outcome. The consumed value is the stream position afterwards, which is 0 when
// the read is refused.
struct ReadCase {
    const char* name;
    Bytes bytes;
    Read read;
    std::string expected;
    std::size_t consumed;
};

class InputStreamTest : public testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override { eng::resetForTests(); }
};

// Several cases have bytes left over after the value, so the position check also catches a read
// that takes too much.
TEST_F(InputStreamTest, ReadsEachKindFromItsBytes) {
    // The bytes FF FE are 0xFFFE, or -2, high byte first, and 0xFEFF, or -257, low byte first. A
    // JFloat is a byte of decimal places and a 32-bit whole number: 2 and 0x3039, or 12345, give
    // 123.45. Text has a 16-bit length counting bytes, not characters. Scrambled text has a seed
    // after the length: C4 xor A5 is 61, and 9A xor F8 is 62, which spell ab.
    const std::vector<ReadCase> cases = {
        {"JInt16 negative", {0xFF, 0xFE}, jInt16, "-2", 2},
        {"JUInt16", {0xFF, 0xFE}, jUInt16, "65534", 2},
        {"Int16 little-endian", {0xFF, 0xFE}, int16, "-257", 2},
        {"JInt32 minimum + 1", {0x80, 0x00, 0x00, 0x01}, jInt32, "-2147483647", 4},
        {"JUInt32 above int range", {0xFF, 0xFF, 0xFF, 0xFE}, jUInt32, "4294967294", 4},
        {"Int32 little-endian", {0x01, 0x02, 0x03, 0x04}, int32, "67305985", 4},
        {"JInt64", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, jInt64, "72623859790382856", 8},
        {"Int64 little-endian negative", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, int64, "-2", 8},
        {"Int8", {0xFF}, int8, "-1", 1},
        {"UInt8", {0xFF}, uint8, "255", 1},
        {"Bool 1", {0x01}, boolean, "true", 1},
        {"Bool 2 is not true", {0x02}, boolean, "false", 1},
        {"Bool 0", {0x00}, boolean, "false", 1},
        {"JFloat two places", {0x02, 0x00, 0x00, 0x30, 0x39}, jFloat, "123.450", 5},
        {"JFloat negative three places", {0x03, 0xFF, 0xFF, 0xCF, 0xC7}, jFloat, "-12.345", 5},
        {"JFloat no places", {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, jFloat, "-1.000", 5},
        {"JFloat places beyond float range", {0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, jFloat, "0.000", 5},
        {"string", {0x00, 0x03, 0x61, 0x62, 0x63}, text, "'abc'", 5},
        {"string of UTF-8", {0x00, 0x02, 0xC3, 0xA9, 0x7A}, text, "'\xC3\xA9'", 4},
        {"string empty", {0x00, 0x00, 0x61}, text, "''", 2},
        {"string negative length reads only the length", {0xFF, 0xFF, 0x61}, text, "''", 2},
        // Pins the scramble independently of the writer: seed 0 gives masks A5, F8.
        {"scrambled", {0x00, 0x02, 0x00, 0xC4, 0x9A}, scrambled, "'ab'", 5},
        {"scrambled empty has no seed", {0x00, 0x00, 0x61}, scrambled, "''", 2},
        {"Array1Int16", {0x00, 0x02, 0xFF, 0xFE, 0x00, 0x05}, array1Int16, "[-2,5]", 6},
        {"Array1Int16 empty", {0x00, 0x00, 0x00, 0x05}, array1Int16, "[]", 2},
        {"Array1Int32", {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, array1Int32, "[-2]", 6},
        {"Array2Int16", {0x00, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00}, array2Int16, "[[7],[]]", 8},
        {"Array2Int32", {0x00, 0x01, 0x00, 0x02, 0, 0, 0, 1, 0, 0, 0, 2}, array2Int32, "[[1,2]]", 12},
        {"raw read", {1, 2, 3, 4, 5}, raw4, "ok [1,2,3,4]", 4},
        {"UInt8Array fills the vector as long as it is", {200, 2, 3, 4}, uint8Array3, "[200,2,3]", 3},
        {"Int8Array", {0xFF, 0x7F}, int8Array2, "[-1,127]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::test::LogCapture logs;
        qk::InputStream s(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.read(s), c.expected);
        EXPECT_EQ(s.position(), c.consumed);
        EXPECT_TRUE(s.valid());
        // A good read must be silent, including odd but accepted input such as a negative length
        // for plain text.
        EXPECT_TRUE(logs.entries().empty());
    }
}

TEST_F(InputStreamTest, DecimalDividesInSinglePrecision) {
    const Bytes bytes = {0x02, 0x00, 0x00, 0x30, 0x39};
    qk::InputStream s(bytes.data(), bytes.size());
    // Compared exactly, without tolerance, so a division that rounds differently in the last bit
    // is noticed.
    EXPECT_EQ(s.ReadJFloat(), 12345.0f / 100.0f);
}

// Each of these would leave the buffer or reads a negative count: nothing is
// consumed, the result is zero or empty, the stream turns invalid, one log line.
TEST_F(InputStreamTest, ReadsThatWouldLeaveTheBufferReadNothing) {
    // Reads made of several parts must go back to their start. In the case of the second row cut
    // short, the first row is complete, yet the result is empty and the position 0. A count of
    // 0x7FFF asks for 65,534 bytes of 16-bit values where two are left. A negative length is
    // refused for scrambled text, although plain text accepts it as empty.
    const std::vector<ReadCase> cases = {
        {"JInt32 on three bytes", {1, 2, 3}, jInt32, "0", 0},
        {"JInt64 on seven bytes", {1, 2, 3, 4, 5, 6, 7}, jInt64, "0", 0},
        {"Int16 on one byte", {1}, int16, "0", 0},
        {"UInt8 on nothing", {}, uint8, "0", 0},
        {"JFloat without its last byte", {0x02, 0x00, 0x00, 0x30}, jFloat, "0.000", 0},
        {"string longer than the rest", {0x00, 0x05, 0x61, 0x62}, text, "''", 0},
        {"string cut in its length", {0x00}, text, "''", 0},
        {"scrambled negative length", {0xFF, 0xFF, 0x00}, scrambled, "''", 0},
        {"scrambled without its seed", {0x00, 0x01}, scrambled, "''", 0},
        {"scrambled cut short", {0x00, 0x03, 0x00, 0x61}, scrambled, "''", 0},
        {"array negative count", {0xFF, 0xFF, 0x00, 0x01}, array1Int16, "[]", 0},
        {"array count beyond the data", {0x7F, 0xFF, 0x00, 0x01}, array1Int16, "[]", 0},
        {"Int32 array count beyond the data", {0x00, 0x02, 0, 0, 0, 1, 0, 0, 0}, array1Int32, "[]", 0},
        {"rows beyond the data", {0x7F, 0xFF, 0x00, 0x00}, array2Int16, "[]", 0},
        {"negative row count", {0x80, 0x00}, array2Int32, "[]", 0},
        {"second row cut short", {0x00, 0x02, 0x00, 0x01, 0, 0, 0, 1, 0x00, 0x01, 0, 0}, array2Int32, "[]", 0},
        {"negative count inside a row", {0x00, 0x01, 0xFF, 0xFE}, array2Int16, "[]", 0},
        {"raw read longer than the rest", {1, 2, 3}, raw4, "no [9,9,9,9]", 0},
        {"UInt8Array longer than the rest", {1, 2}, uint8Array3, "[0,0,0]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::test::LogCapture logs;
        // An exact-size heap copy, so the address sanitizer sees any over-read.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        // The case without bytes makes an array of length zero, which new allows, and then copies
        // nothing.
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        qk::InputStream s(exact.get(), c.bytes.size());
        EXPECT_EQ(c.read(s), c.expected);
        EXPECT_EQ(s.position(), c.consumed);
        EXPECT_FALSE(s.valid());
        EXPECT_TRUE(s.invalid());
        EXPECT_TRUE(s.overran());
        // Exactly one line, also for nested arrays, where the failure happens inside an inner
        // read.
        EXPECT_EQ(logs.count("InputStream"), 1u);
    }
}

TEST_F(InputStreamTest, AfterAFailedReadEveryReadGivesZeroAndLogsNoMore) {
    eng::test::LogCapture logs;
    const Bytes bytes = {0x00, 0x01, 0x02};
    qk::InputStream s(bytes.data(), bytes.size());
    // Needs four bytes and finds three.
    EXPECT_EQ(s.ReadJInt32(), 0);
    // These would fit, but the stream is already known to be misread.
    EXPECT_EQ(s.ReadJInt16(), 0);
    EXPECT_EQ(s.ReadUInt8(), 0);
    EXPECT_EQ(s.position(), 0u);
    // Resetting moves the position but does not clear the failure, so the byte at the start stays
    // unreadable.
    s.reset();
    EXPECT_EQ(s.ReadUInt8(), 0);
    EXPECT_FALSE(s.valid());
    // One line for the four failed reads together: only the first is logged.
    EXPECT_EQ(logs.count("InputStream"), 1u);
}

// A small file of every field kind, written by the datapack writer.
struct Sample {
    static Bytes bytes() {
        datapack::PackedWriter w;
        w.WriteJInt16(-3);
        w.WriteJInt32(70000);
        // Stored with one decimal place, that is as 15 and a places byte of 1.
        w.WriteJFloat(1.5, 1);
        w.WriteStringUTF8("ab");
        w.WriteEncryptStringUTF8("key");
        w.WriteArray1Int16({4, -4});
        w.WriteArray2Int32({{1}, {2, 3}});
        w.WriteBool(true);
        w.WriteInt64(-9);
        return w.take();
    }
    // Must read in exactly the order bytes() writes, since the data carries no marks for its
    // fields. Each read has its own statement because C++ does not fix the order in which the
    // operands of one long sum are evaluated.
    static std::string read(qk::InputStream& s) {
        std::string out = std::to_string(s.ReadJInt16());
        out += " " + std::to_string(s.ReadJInt32());
        out += " " + decimal(s.ReadJFloat());
        out += " " + s.ReadStringUTF8();
        out += " " + s.ReadEncryptStringUTF8();
        out += " " + join(s.ReadArray1Int16());
        out += " " + join(s.ReadArray2Int32());
        out += std::string(" ") + (s.ReadBool() ? "true" : "false");
        out += " " + std::to_string(s.ReadInt64());
        return out;
    }
};

TEST_F(InputStreamTest, TruncatedFileAtEveryCutIsInvalidAndStaysInside) {
    const Bytes full = Sample::bytes();
    {
        // Proves first that the whole sample is valid and used to its last byte. Only then does it
        // follow that each shorter copy lacks something a read needs.
        qk::InputStream s(full.data(), full.size());
        EXPECT_EQ(Sample::read(s), "-3 70000 1.500 ab key [4,-4] [[1],[2,3]] true -9");
        EXPECT_TRUE(s.valid());
        EXPECT_EQ(s.remaining(), 0u);
    }
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        eng::test::LogCapture logs;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[cut]);
        std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut), exact.get());
        qk::InputStream s(exact.get(), cut);
        // The text is ignored, because fields before the cut may still be read correctly. Only the
        // state of the stream matters here.
        Sample::read(s);
        EXPECT_FALSE(s.valid());
        EXPECT_LE(s.position(), cut);
        // The reads after the first failure go on to the end of the sample, and none of them may
        // add a line.
        EXPECT_EQ(logs.count("InputStream"), 1u);
    }
}

TEST_F(InputStreamTest, SkipAndReset) {
    const Bytes bytes = {10, 11, 12, 13, 14, 15};
    qk::InputStream s(bytes.data(), bytes.size());
    // Skips are relative to the current position. From 0 to 4, reading 14 moves to 5; back 3 to 2,
    // reading 12 moves to 3.
    s.Skip(4);
    EXPECT_EQ(s.ReadUInt8(), 14);
    s.Skip(-3);
    EXPECT_EQ(s.ReadUInt8(), 12);
    s.reset();
    EXPECT_EQ(s.ReadUInt8(), 10);
    // After the reset and one read the position is 1, so this lands on 6, the size. Standing at
    // the very end is legal.
    s.Skip(5);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_TRUE(s.valid());

    // Pairs of start and distance in a buffer of 6 bytes. They go one past the end or one before
    // the start, and the last two would overflow a careless sum or negation of a long.
    const std::vector<std::pair<std::size_t, long>> refused = {
        {0, 7}, {6, 1}, {0, -1}, {3, -4}, {3, LONG_MIN}, {0, LONG_MAX},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE("from " + std::to_string(r.first) + " by " + std::to_string(r.second));
        eng::test::LogCapture logs;
        qk::InputStream t(bytes.data(), bytes.size());
        // This first skip is legal in each case, 6 being the end, so the single log line below
        // comes from the second one.
        t.Skip(static_cast<long>(r.first));
        t.Skip(r.second);
        // A refused skip leaves the position where it was and does not stop at the nearest end.
        EXPECT_EQ(t.position(), r.first);
        EXPECT_FALSE(t.valid());
        EXPECT_EQ(logs.count("InputStream"), 1u);
    }
}

TEST_F(InputStreamTest, OpensFilesThroughTheFileUtility) {
    auto memory = std::make_shared<eng::MemoryFileSource>();
    // A text of length 2, which reads as hi, followed by the 16-bit number 7.
    memory->addFile("/assets/Scene/music.bin", Bytes{0x00, 0x02, 0x68, 0x69, 0x00, 0x07});
    eng::FileUtils::instance()->setFileSource(memory);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});

    std::string name = "Scene/music.bin";
    qk::InputStream byString(name);
    // The stream owns its copy: the file going away changes nothing.
    memory->clear();
    EXPECT_TRUE(byString.valid());
    EXPECT_EQ(byString.size(), 6u);
    EXPECT_EQ(byString.ReadStringUTF8(), "hi");
    EXPECT_EQ(byString.ReadJInt16(), 7);

    // The same path with new content: the second stream must see the current file, while the first
    // kept its old bytes.
    memory->addFile("/assets/Scene/music.bin", Bytes{0x2A});
    qk::InputStream byChars("Scene/music.bin");
    EXPECT_TRUE(byChars.valid());
    EXPECT_EQ(byChars.ReadUInt8(), 0x2A);

    eng::test::LogCapture logs;
    // A stream without a file is invalid from the start and has size 0, and reading it gives zero
    // like any other failed read.
    auto expectEmpty = [](qk::InputStream& missing) {
        EXPECT_FALSE(missing.valid());
        EXPECT_EQ(missing.size(), 0u);
        EXPECT_EQ(missing.ReadJInt32(), 0);
    };
    qk::InputStream absent("Scene/none.bin");
    expectEmpty(absent);
    // The cast selects the constructor taking a character pointer.
    qk::InputStream nullName(static_cast<const char*>(nullptr));
    expectEmpty(nullName);
    // Braces are needed: with parentheses this line would declare a function and not a stream.
    qk::InputStream emptyName{std::string()};
    expectEmpty(emptyName);
}

TEST_F(InputStreamTest, ValueCopyReadsUnalignedMemory) {
    // Reading starts at index 1, so the address need not be aligned for the wider types. The
    // leading 0xEE would show up in the result if the offset were lost.
    const uint8_t bytes[] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The plain copy is expected to give the low byte first, as on a little-endian machine, and
    // the reversed copy the high byte first.
    EXPECT_EQ(qk::valueCopy<uint16_t>(bytes + 1), 0x0201u);
    EXPECT_EQ(qk::valueCopyReverse<uint16_t>(bytes + 1), 0x0102u);
    EXPECT_EQ(qk::valueCopy<uint32_t>(bytes + 1), 0x04030201u);
    EXPECT_EQ(qk::valueCopyReverse<int32_t>(bytes + 1), 0x01020304);
    EXPECT_EQ(qk::valueCopy<uint64_t>(bytes + 1), 0x0807060504030201ull);
    int64_t v = 0;
    // This form fills a variable and takes the width from its type, here 8 bytes.
    qk::valueCopyReverse(v, bytes + 1);
    EXPECT_EQ(v, 0x0102030405060708ll);
}

TEST_F(InputStreamTest, WriterRoundTripsEveryRead) {
    // 32,767 is the largest length a signed 16-bit count can hold, so the text and the array below
    // sit right at the limit.
    const std::string longText(32767, 'x');
    std::string allBytes;
    // All 256 byte values, zero included, so scrambling may neither stop at a zero nor lose a high
    // byte.
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    std::vector<int16_t> manyInt16(32767, -7);
    // Combines an empty row with the lowest and highest 32-bit numbers.
    std::vector<std::vector<int32_t>> rows = {
        {}, {std::numeric_limits<int32_t>::min(), 0}, {std::numeric_limits<int32_t>::max()}};

    datapack::PackedWriter w;
    w.WriteInt64(std::numeric_limits<int64_t>::min());
    w.WriteInt32(-123456789);
    w.WriteInt16(std::numeric_limits<int16_t>::min());
    w.WriteJInt64(std::numeric_limits<int64_t>::max());
    w.WriteJInt32(std::numeric_limits<int32_t>::min());
    w.WriteJUInt32(std::numeric_limits<uint32_t>::max());
    w.WriteJInt16(-32767);
    w.WriteJUInt16(65535);
    w.WriteInt8(-128);
    w.WriteUInt8(255);
    w.WriteBool(true);
    w.WriteBool(false);
    // No number of places is given, so the default has to keep at least the two that 123.45 needs.
    w.WriteJFloat(123.45);
    w.WriteJFloat(-0.125, 3);
    // Gives the places and the whole number directly: 5 divided by 10 to the power of 4 is 0.0005,
    // as read below.
    w.WriteJFloatRaw(4, 5);
    // ASSERT, because a refused write would leave its field out and shift all the reads after it.
    ASSERT_TRUE(w.WriteStringUTF8(""));
    ASSERT_TRUE(w.WriteStringUTF8(longText));
    ASSERT_TRUE(w.WriteEncryptStringUTF8(""));
    ASSERT_TRUE(w.WriteEncryptStringUTF8(allBytes));
    ASSERT_TRUE(w.WriteEncryptStringUTF8("pieces/UI/uiform.bin.0"));
    ASSERT_TRUE(w.WriteArray1Int16(manyInt16));
    ASSERT_TRUE(w.WriteArray2Int16({{1, 2}, {}, {-3}}));
    ASSERT_TRUE(w.WriteArray1Int32({std::numeric_limits<int32_t>::min(), 1}));
    ASSERT_TRUE(w.WriteArray2Int32(rows));
    const uint8_t raw[] = {1, 2, 3, 250, 251};
    // Raw bytes carry no count. They are read back in three pieces by three different calls: 1 and
    // 2, then 3, then 250 and 251.
    w.write(raw, sizeof raw);

    const Bytes bytes = w.take();
    qk::InputStream s(bytes.data(), bytes.size());
    // From here on the reads follow the writes one for one, and the order must stay the same on
    // both sides.
    EXPECT_EQ(s.ReadInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(s.ReadInt32(), -123456789);
    EXPECT_EQ(s.ReadInt16(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(s.ReadJInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(s.ReadJInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.ReadJUInt32(), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(s.ReadJInt16(), -32767);
    EXPECT_EQ(s.ReadJUInt16(), 65535);
    EXPECT_EQ(s.ReadInt8(), -128);
    EXPECT_EQ(s.ReadUInt8(), 255);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
    EXPECT_FLOAT_EQ(s.ReadJFloat(), 123.45f);
    EXPECT_FLOAT_EQ(s.ReadJFloat(), -0.125f);
    EXPECT_FLOAT_EQ(s.ReadJFloat(), 0.0005f);
    EXPECT_EQ(s.ReadStringUTF8(), "");
    EXPECT_EQ(s.ReadStringUTF8(), longText);
    EXPECT_EQ(s.ReadEncryptStringUTF8(), "");
    EXPECT_EQ(s.ReadEncryptStringUTF8(), allBytes);
    EXPECT_EQ(s.ReadEncryptStringUTF8(), "pieces/UI/uiform.bin.0");
    EXPECT_EQ(s.ReadArray1Int16(), manyInt16);
    EXPECT_EQ(s.ReadArray2Int16(), (std::vector<std::vector<int16_t>>{{1, 2}, {}, {-3}}));
    EXPECT_EQ(s.ReadArray1Int32(), (std::vector<int32_t>{std::numeric_limits<int32_t>::min(), 1}));
    EXPECT_EQ(s.ReadArray2Int32(), rows);
    std::vector<uint8_t> head(2);
    s.ReadUInt8Array(head);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 2}));
    std::vector<int8_t> signedByte(1);
    s.ReadInt8Array(signedByte);
    EXPECT_EQ(signedByte[0], 3);
    uint8_t tail[2] = {};
    EXPECT_TRUE(s.read(tail, 2));
    EXPECT_EQ(tail[1], 251);
    // Nothing left over means that both sides agree on the size of each field, not just on the
    // values.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_TRUE(s.valid());
}

TEST_F(InputStreamTest, WriterRefusesWhatTheCountsCannotHold) {
    datapack::PackedWriter w;
    // 32,768 is one more than a signed 16-bit count can hold; the round trip above shows that
    // 32,767 still works.
    EXPECT_FALSE(w.WriteStringUTF8(std::string(32768, 'x')));
    EXPECT_FALSE(w.WriteEncryptStringUTF8(std::string(32768, 'x')));
    EXPECT_FALSE(w.WriteArray1Int16(std::vector<int16_t>(32768)));
    EXPECT_FALSE(w.WriteArray1Int32(std::vector<int32_t>(32768)));
    // The first row would fit and only the second is too long. The whole array must be refused
    // before that first row is written.
    EXPECT_FALSE(w.WriteArray2Int16({{1}, std::vector<int16_t>(32768)}));
    EXPECT_FALSE(w.WriteArray2Int32(std::vector<std::vector<int32_t>>(32768)));
    // Nothing half-written before the refusal.
    EXPECT_EQ(w.size(), 0u);

    // Out of the 32-bit range saturates rather than wrapping to a wrong sign.
    w.WriteJFloat(1e12, 2);
    w.WriteJFloat(-1e12, 0);
    qk::InputStream s(w.bytes().data(), w.size());
    // Checks only the sign, not the exact limit. 1e12 with two places would be 1e14 as a whole
    // number, far above 2,147,483,647.
    EXPECT_GT(s.ReadJFloat(), 0.0f);
    EXPECT_LT(s.ReadJFloat(), 0.0f);
}

TEST_F(InputStreamTest, ScrambledTextDoesNotShowInTheBytes) {
    datapack::PackedWriter w;
    ASSERT_TRUE(w.WriteEncryptStringUTF8("pieces/gamedata.bin.0"));
    // Takes the length and seed bytes along with the text and searches them all for the plain
    // words. The exact scramble is pinned by the hand-written case earlier.
    const std::string stored(w.bytes().begin(), w.bytes().end());
    EXPECT_EQ(stored.find("pieces"), std::string::npos);
    EXPECT_EQ(stored.find("gamedata"), std::string::npos);
}

} // namespace
