/*
 * Appends numbers, strings and arrays to one growing byte buffer. Integers go through two
 * templates, one for each byte order, and strings and arrays start with a big-endian 16-bit count.
 * The size checks come before the first append, so a refused string or array leaves the buffer as
 * it was. Nothing is padded or tagged, so the order of the calls is the layout.
 */
#include "datapack/PackedWriter.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace datapack {

namespace {

// The largest count a signed 16-bit prefix can hold without turning negative.
constexpr std::size_t kMaxCount = 32767;

// The reader's scramble (qk::InputStream::ReadEncryptStringUTF8): length,
// seed, then each byte XORed with m[i], m[0] = seed ^ 0xA5, m[i+1] = m[i] * 29 + 71.
constexpr uint8_t kScrambleMix = 0xA5;
constexpr unsigned kScrambleMul = 29;
constexpr unsigned kScrambleAdd = 71;

// Highest byte first: 0x1234 becomes 12 34. Going through the unsigned type keeps the bit pattern
// of negatives, so a 16-bit -2 becomes FF FE.
template <class T>
void appendBigEndian(std::vector<uint8_t>& out, T v) {
    using U = typename std::make_unsigned<T>::type;
    U u = static_cast<U>(v);
    for (int shift = static_cast<int>(sizeof(T) * 8) - 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}

// Lowest byte first: 0x1234 becomes 34 12.
template <class T>
void appendLittleEndian(std::vector<uint8_t>& out, T v) {
    using U = typename std::make_unsigned<T>::type;
    U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

} // namespace

void PackedWriter::WriteInt64(int64_t v) { appendLittleEndian(_bytes, v); }
void PackedWriter::WriteInt32(int32_t v) { appendLittleEndian(_bytes, v); }
void PackedWriter::WriteInt16(int16_t v) { appendLittleEndian(_bytes, v); }
void PackedWriter::WriteJInt64(int64_t v) { appendBigEndian(_bytes, v); }
void PackedWriter::WriteJInt32(int32_t v) { appendBigEndian(_bytes, v); }
void PackedWriter::WriteJUInt32(uint32_t v) { appendBigEndian(_bytes, v); }
void PackedWriter::WriteJInt16(int16_t v) { appendBigEndian(_bytes, v); }
void PackedWriter::WriteJUInt16(uint16_t v) { appendBigEndian(_bytes, v); }
void PackedWriter::WriteInt8(int8_t v) { _bytes.push_back(static_cast<uint8_t>(v)); }
void PackedWriter::WriteUInt8(uint8_t v) { _bytes.push_back(v); }
void PackedWriter::WriteBool(bool v) { _bytes.push_back(v ? 1 : 0); }

// Takes five bytes. For example, 1.25 with 2 places is the byte 2 followed by 125 as a big-endian
// int32.
void PackedWriter::WriteJFloat(double value, uint8_t places) {
    double scaled = std::round(value * std::pow(10.0, places));
    // Out of range (or NaN) saturates instead of wrapping.
    int32_t n = 0;
    // The range is tested before the cast because converting an out-of-range double to int32_t is
    // undefined. NaN fails both comparisons and the last test, so it is written as 0.
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        n = std::numeric_limits<int32_t>::max();
    else if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        n = std::numeric_limits<int32_t>::min();
    else if (!std::isnan(scaled))
        n = static_cast<int32_t>(scaled);
    WriteJFloatRaw(places, n);
}

void PackedWriter::WriteJFloatRaw(uint8_t places, int32_t scaled) {
    WriteUInt8(places);
    WriteJInt32(scaled);
}

bool PackedWriter::WriteStringUTF8(const std::string& s) {
    if (s.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(s.size()));
    write(s.data(), s.size());
    return true;
}

// The count covers the text only, not the seed byte after it. For "A" the seed is 1 * 31 + 65 =
// 0x60 and the first mask 0x60 ^ 0xA5 = 0xC5, so the output is 00 01 60 84.
bool PackedWriter::WriteEncryptStringUTF8(const std::string& s) {
    if (s.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(s.size()));
    // An empty string is just its zero count, with no seed byte.
    if (s.empty()) return true;
    // A seed from the text keeps the output reproducible from one build to the next.
    unsigned seed = static_cast<unsigned>(s.size());
    for (char c : s) seed = (seed * 31u + static_cast<uint8_t>(c)) & 0xFFu;
    WriteUInt8(static_cast<uint8_t>(seed));
    unsigned mask = (seed ^ kScrambleMix) & 0xFFu;
    for (char c : s) {
        _bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ mask));
        // The next mask depends only on the previous one, so a reader can rebuild the sequence
        // from the seed: 0xC5 is followed by 0x98.
        mask = (mask * kScrambleMul + kScrambleAdd) & 0xFFu;
    }
    return true;
}

bool PackedWriter::WriteArray1Int16(const std::vector<int16_t>& v) {
    if (v.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(v.size()));
    for (int16_t x : v) WriteJInt16(x);
    return true;
}

// Rows may differ in length, as each carries its own count: {{1, 2}, {}} is written as 2, 2, 1, 2,
// 0.
bool PackedWriter::WriteArray2Int16(const std::vector<std::vector<int16_t>>& v) {
    if (v.size() > kMaxCount) return false;
    // Checking every row before the outer count goes out means the row writes below cannot fail
    // halfway through.
    for (const auto& row : v)
        if (row.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(v.size()));
    for (const auto& row : v) WriteArray1Int16(row);
    return true;
}

bool PackedWriter::WriteArray1Int32(const std::vector<int32_t>& v) {
    if (v.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(v.size()));
    for (int32_t x : v) WriteJInt32(x);
    return true;
}

bool PackedWriter::WriteArray2Int32(const std::vector<std::vector<int32_t>>& v) {
    if (v.size() > kMaxCount) return false;
    // As in WriteArray2Int16, a row that is too long must be found before anything is appended.
    for (const auto& row : v)
        if (row.size() > kMaxCount) return false;
    WriteJInt16(static_cast<int16_t>(v.size()));
    for (const auto& row : v) WriteArray1Int32(row);
    return true;
}

// Adds raw bytes without a count; a null pointer or zero length adds nothing.
void PackedWriter::write(const void* data, std::size_t n) {
    if (!data || n == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    _bytes.insert(_bytes.end(), p, p + n);
}

} // namespace datapack
