/*
 * Reads numbers, strings and arrays from a byte buffer through one cursor, _position. Reads obtain
 * their bytes from take, which advances only when the full amount is there. The first failure sets
 * _overran, after which reads give zero, empty or false, so a caller can parse a whole record and
 * check validity once at the end. Strings and arrays put the cursor back to their own start when a
 * later part fails.
 */
#include "veskCore/component/InputStream.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "eng/FileUtils.h"
#include "eng/Log.h"

// Plain reads take the bytes as the machine stores them; the data files'
// little-endian fields rely on that.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "plain reads assume a little-endian machine");

namespace qk {

namespace {

// Scrambled strings (ReadEncryptStringUTF8), used by the asset layer's
// companions so piece names are not readable in the package:
//   big-endian int16 L   number of text bytes; 0 is the empty text and nothing
//                        follows; a negative L is malformed
//   uint8 seed           (only when L > 0)
//   L bytes              c[i] = t[i] ^ m[i], where m[0] = seed ^ 0xA5 and
//                        m[i + 1] = (m[i] * 29 + 71) mod 256
// The datapack writer's WriteEncryptStringUTF8 is the other half.
constexpr uint8_t kScrambleMix = 0xA5;
// Both constants must match the writer's, or the text after the first character comes out wrong.
constexpr unsigned kScrambleMul = 29;
constexpr unsigned kScrambleAdd = 71;

} // namespace

// The bytes are kept in _owned and _data points into it. An empty name or an empty read leaves a
// stream that is not valid.
InputStream::InputStream(const std::string& fileName) : _name(fileName) {
    if (fileName.empty()) return;
    _owned = eng::FileUtils::instance()->readBytes(fileName);
    _data = _owned.data();
    _size = _owned.size();
}

InputStream::InputStream(const char* fileName) : InputStream(std::string(fileName ? fileName : "")) {}

// The buffer is borrowed, not copied, so it must outlive the stream.
InputStream::InputStream(const void* data, std::size_t size) {
    if (!data) return;
    _data = static_cast<const uint8_t*>(data);
    _size = size;
}

bool InputStream::valid() const { return _size > 0 && !_overran; }

void InputStream::fail(const char* what, long long detail) {
    // Only the first failure is logged; what follows is a consequence of it. The message prints
    // _position, which is why some callers rewind before calling fail.
    if (_overran) return;
    _overran = true;
    eng::logAt(eng::LogLevel::Warning, "qk", "InputStream %s: %s %lld at byte %zu of %zu; stream marked invalid",
               _name.empty() ? "(buffer)" : _name.c_str(), what, detail, _position, _size);
}

const uint8_t* InputStream::take(std::size_t n) {
    if (_overran) return nullptr;
    // Comparing with what is left, rather than adding n to the cursor, keeps a huge n from
    // wrapping round.
    if (n > remaining()) {
        fail("read past the end, bytes wanted:", static_cast<long long>(n));
        return nullptr;
    }
    const uint8_t* p = _data + _position;
    _position += n;
    return p;
}

template <class T>
T InputStream::readPlain() {
    const uint8_t* p = take(sizeof(T));
    // Zero is also a legal value, so a caller tells a failed read from a stored zero by the
    // stream's validity.
    return p ? valueCopy<T>(p) : T(0);
}

template <class T>
T InputStream::readReverse() {
    const uint8_t* p = take(sizeof(T));
    return p ? valueCopyReverse<T>(p) : T(0);
}

int64_t InputStream::ReadInt64() { return readPlain<int64_t>(); }
int32_t InputStream::ReadInt32() { return readPlain<int32_t>(); }
int16_t InputStream::ReadInt16() { return readPlain<int16_t>(); }
int64_t InputStream::ReadJInt64() { return readReverse<int64_t>(); }
int32_t InputStream::ReadJInt32() { return readReverse<int32_t>(); }
uint32_t InputStream::ReadJUInt32() { return readReverse<uint32_t>(); }
int16_t InputStream::ReadJInt16() { return readReverse<int16_t>(); }
uint16_t InputStream::ReadJUInt16() { return readReverse<uint16_t>(); }

int8_t InputStream::ReadInt8() {
    const uint8_t* p = take(1);
    return p ? static_cast<int8_t>(*p) : 0;
}

uint8_t InputStream::ReadUInt8() {
    const uint8_t* p = take(1);
    return p ? *p : 0;
}

// Any byte other than 1 reads as false, as does a failed read.
bool InputStream::ReadBool() { return ReadUInt8() == 1; }

float InputStream::ReadJFloat() {
    // Both fields or neither: a cut between them must not consume the places byte.
    if (remaining() < 5 && !_overran) {
        fail("decimal cut short, bytes left:", static_cast<long long>(remaining()));
        return 0.0f;
    }
    // A decimal is a count of places followed by a scaled integer: places 2 and scaled 314 give
    // 3.14.
    uint8_t places = ReadUInt8();
    int32_t scaled = ReadJInt32();
    if (_overran) return 0.0f;
    // 10^38 still fits a float, so places of 39 and above give zero.
    double divisor = std::pow(10.0, places);
    // Past the float range the quotient is zero anyway; converting would be undefined.
    if (divisor > FLT_MAX) return 0.0f;
    return static_cast<float>(scaled) / static_cast<float>(divisor);
}

std::string InputStream::ReadStringUTF8() {
    if (_overran) return {};
    std::size_t start = _position;
    int16_t length = ReadJInt16();
    // Zero or negative length is taken as an empty text: the two length bytes stay consumed and
    // the stream stays valid.
    if (length <= 0) return {};
    const uint8_t* p = take(static_cast<std::size_t>(length));
    if (!p) {
        // take has already marked the stream invalid; this also gives back the length bytes.
        _position = start;
        return {};
    }
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
}

std::string InputStream::ReadEncryptStringUTF8() {
    if (_overran) return {};
    std::size_t start = _position;
    int16_t length = ReadJInt16();
    if (_overran || length == 0) return {};
    if (length < 0) {
        // Rewound before fail, so the log names the byte where the text starts.
        _position = start;
        fail("scrambled text with negative length", length);
        return {};
    }
    // The seed and the text are taken together, so a cut between them cannot leave the seed
    // consumed.
    const uint8_t* p = take(1 + static_cast<std::size_t>(length));
    if (!p) {
        _position = start;
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    // A seed of 0xA5 gives a first mask of 0, then 71, then (71 * 29 + 71) mod 256 = 82. The mask
    // depends on the position and not on the text.
    unsigned mask = static_cast<uint8_t>(p[0] ^ kScrambleMix);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>(p[1 + i] ^ mask);
        mask = (mask * kScrambleMul + kScrambleAdd) & 0xFFu;
    }
    return text;
}

// Reads the 16-bit count in front of an array, so an array has at most 32767 elements. On failure
// count is 0 and the cursor is where it was before the call.
bool InputStream::readCount(std::size_t elementSize, std::size_t& count) {
    count = 0;
    if (_overran) return false;
    std::size_t start = _position;
    int16_t n = ReadJInt16();
    if (_overran) return false;
    if (n < 0) {
        _position = start;
        fail("negative array count", n);
        return false;
    }
    // Checked before anything is allocated, so a count cannot ask for more than the file holds.
    if (static_cast<std::size_t>(n) * elementSize > remaining()) {
        _position = start;
        fail("array count beyond the data:", n);
        return false;
    }
    count = static_cast<std::size_t>(n);
    return true;
}

template <class T>
bool InputStream::readArray1(std::vector<T>& out) {
    out.clear();
    std::size_t count = 0;
    if (!readCount(sizeof(T), count)) return false;
    out.reserve(count);
    // readCount has already confirmed that the bytes are there, so these reads cannot run short.
    for (std::size_t i = 0; i < count; ++i) out.push_back(readReverse<T>());
    return true;
}

template <class T>
std::vector<std::vector<T>> InputStream::readArray2() {
    std::vector<std::vector<T>> rows;
    std::size_t count = 0;
    // Taken before the outer count, so that a bad row rewinds past the count and the rows already
    // read.
    std::size_t start = _position;
    // Each row holds at least its own 16-bit count.
    if (!readCount(2, count)) return rows;
    // The count is at most half the bytes left, which bounds this allocation.
    rows.resize(count);
    for (auto& row : rows) {
        if (!readArray1(row)) {
            _position = start;
            return {};
        }
    }
    return rows;
}

std::vector<int16_t> InputStream::ReadArray1Int16() {
    std::vector<int16_t> out;
    // The result can be dropped: a failure leaves out empty and the stream invalid, while a stored
    // count of 0 leaves it empty and valid.
    readArray1(out);
    return out;
}

std::vector<std::vector<int16_t>> InputStream::ReadArray2Int16() { return readArray2<int16_t>(); }

std::vector<int32_t> InputStream::ReadArray1Int32() {
    std::vector<int32_t> out;
    readArray1(out);
    return out;
}

std::vector<std::vector<int32_t>> InputStream::ReadArray2Int32() { return readArray2<int32_t>(); }

bool InputStream::read(void* destination, std::size_t n) {
    if (_overran) return false;
    // Comes before the null check because an empty vector's data() may be null.
    if (n == 0) return true;
    if (!destination) {
        fail("raw read into nowhere, bytes:", static_cast<long long>(n));
        return false;
    }
    const uint8_t* p = take(n);
    if (!p) return false;
    std::memcpy(destination, p, n);
    return true;
}

void InputStream::ReadInt8Array(std::vector<int8_t>& out) {
    // The caller's vector size sets how many bytes are read; no count is taken from the stream.
    // After a failure the vector holds zeros rather than its old contents.
    if (!read(out.data(), out.size())) std::fill(out.begin(), out.end(), int8_t(0));
}

void InputStream::ReadUInt8Array(std::vector<uint8_t>& out) {
    if (!read(out.data(), out.size())) std::fill(out.begin(), out.end(), uint8_t(0));
}

// Only the cursor goes back. _overran stays set, so a failed stream still refuses reads.
void InputStream::reset() { _position = 0; }

void InputStream::Skip(long n) {
    if (n >= 0) {
        // Skipping exactly to the end is allowed. The cast is sound because n is not negative
        // here.
        if (static_cast<unsigned long>(n) > remaining()) {
            fail("skip past the end by", n);
            return;
        }
        _position += static_cast<std::size_t>(n);
        return;
    }
    // -(n + 1) + 1 stays defined for the most negative long.
    unsigned long back = static_cast<unsigned long>(-(n + 1)) + 1u;
    // From byte 3 a skip of -3 lands on 0; from byte 2 it fails and the cursor stays.
    if (back > _position) {
        fail("skip before the start by", n);
        return;
    }
    _position -= back;
}

bool loadPackedFile(const std::string& fileName, const std::function<bool(InputStream&)>& init) {
    InputStream stream(fileName);
    // init alone decides success. A file that gave no bytes still reaches it, as a stream whose
    // valid() is false. The stream ends with this function, so init must not keep a reference to
    // it.
    if (init(stream)) return true;
    eng::logAt(eng::LogLevel::Warning, "qk", "LoadFile :%s Failed!", fileName.c_str());
    return false;
}

} // namespace qk
