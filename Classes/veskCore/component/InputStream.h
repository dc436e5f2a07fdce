#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veskCore/component/ValueCopy.h"

namespace qk {

// In-memory reader of the packed data files. "J" reads are big-endian, plain
// reads little-endian. A read that would leave the buffer reads nothing,
// returns zero or empty, marks the stream invalid and logs once; every read
// after that gives zero or empty too, so a reader's loops end quickly.
class InputStream {
public:
    InputStream() = default;
    explicit InputStream(const std::string& fileName);
    explicit InputStream(const char* fileName);
    // Reads the caller's buffer without owning it.
    InputStream(const void* data, std::size_t size);
    virtual ~InputStream() = default;

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    bool valid() const;
    bool invalid() const { return !valid(); }
    std::size_t size() const { return _size; }
    std::size_t position() const { return _position; }
    std::size_t remaining() const { return _size - _position; }
    // True once a read or skip tried to leave the buffer, or a count was negative.
    bool overran() const { return _overran; }
    // Whether count records of at least recordBytes each can still follow; false for a negative count.
    bool canHold(long long count, std::size_t recordBytes) const {
        return count >= 0 && remaining() / recordBytes >= static_cast<unsigned long long>(count);
    }

    int64_t ReadInt64();
    int32_t ReadInt32();
    int16_t ReadInt16();
    int64_t ReadJInt64();
    int32_t ReadJInt32();
    uint32_t ReadJUInt32();
    int16_t ReadJInt16();
    uint16_t ReadJUInt16();
    int8_t ReadInt8();
    uint8_t ReadUInt8();
    bool ReadBool();
    float ReadJFloat();
    std::string ReadStringUTF8();
    std::string ReadEncryptStringUTF8();
    std::vector<int16_t> ReadArray1Int16();
    std::vector<std::vector<int16_t>> ReadArray2Int16();
    std::vector<int32_t> ReadArray1Int32();
    std::vector<std::vector<int32_t>> ReadArray2Int32();
    // Copies n raw bytes; false (and nothing copied) when fewer remain.
    bool read(void* destination, std::size_t n);
    void ReadInt8Array(std::vector<int8_t>& out);
    void ReadUInt8Array(std::vector<uint8_t>& out);

    void reset();
    // Moves by n bytes, also backwards; a move outside the buffer is refused.
    void Skip(long n);

    static std::string getWritablePath() { return {}; }
    static bool isFileExist(const std::string&) { return true; }

private:
    // The start of n bytes to read, or null (stream marked invalid) when they are not there.
    const uint8_t* take(std::size_t n);
    void fail(const char* what, long long detail);
    template <class T>
    T readPlain();
    template <class T>
    T readReverse();
    // An array count that is not negative and leaves room for count elements of elementSize bytes.
    bool readCount(std::size_t elementSize, std::size_t& count);
    template <class T>
    bool readArray1(std::vector<T>& out);
    template <class T>
    std::vector<std::vector<T>> readArray2();

    std::string _name;

    std::vector<uint8_t> _owned;
    const uint8_t* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _position = 0;
    bool _overran = false;
};

// Reads a packed file through init; logs "LoadFile :<name> Failed!" when the
// file is missing or init refuses it.
bool loadPackedFile(const std::string& fileName, const std::function<bool(InputStream&)>& init);

} // namespace qk
