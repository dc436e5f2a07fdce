#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// Writes what qk::InputStream reads: every read has its write here.
// "J" writes are big-endian, plain writes little-endian.
class PackedWriter {
public:
    void WriteInt64(int64_t v);
    void WriteInt32(int32_t v);
    void WriteInt16(int16_t v);
    void WriteJInt64(int64_t v);
    void WriteJInt32(int32_t v);
    void WriteJUInt32(uint32_t v);
    void WriteJInt16(int16_t v);
    void WriteJUInt16(uint16_t v);
    void WriteInt8(int8_t v);
    void WriteUInt8(uint8_t v);
    void WriteBool(bool v);
    // A decimal: places, then the value times 10^places rounded, big-endian.
    void WriteJFloat(double value, uint8_t places = 2);
    void WriteJFloatRaw(uint8_t places, int32_t scaled);
    // Fails (returns false, writes nothing) above 32767 bytes.
    bool WriteStringUTF8(const std::string& s);
    bool WriteEncryptStringUTF8(const std::string& s);
    bool WriteArray1Int16(const std::vector<int16_t>& v);
    bool WriteArray2Int16(const std::vector<std::vector<int16_t>>& v);
    bool WriteArray1Int32(const std::vector<int32_t>& v);
    bool WriteArray2Int32(const std::vector<std::vector<int32_t>>& v);
    void write(const void* data, std::size_t n);

    const std::vector<uint8_t>& bytes() const { return _bytes; }
    std::vector<uint8_t> take() { return std::move(_bytes); }
    std::size_t size() const { return _bytes.size(); }

private:
    std::vector<uint8_t> _bytes;
};

} // namespace datapack
