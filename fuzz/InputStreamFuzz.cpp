// Input layout: byte 0 = k, the next k bytes are operations, the rest is the
// stream. Each operation byte picks a read kind (op % 24) and a small
// parameter (op / 24). The stream bytes are also tried as a ".meta" companion.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "driver/FuzzSupport.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/FileEncryptManager.h"
#include "veskCore/component/InputStream.h"

namespace {

using fuzzsupport::check;

// Runs one operation, then checks the position and the failure state it leaves. The flag zero
// starts as true, so operations that return no value to test leave it alone and pass the last
// check.
void runOperation(qk::InputStream& s, uint8_t op) {
    const bool wasOverran = s.overran();
    const std::size_t before = s.position();
    // An operation byte of 67 gives kind 19 and param 2; the largest byte, 255, gives param 10.
    const unsigned param = op / 24;
    bool zero = true;
    switch (op % 24) {
    case 0: zero = s.ReadInt64() == 0; break;
    case 1: zero = s.ReadInt32() == 0; break;
    case 2: zero = s.ReadInt16() == 0; break;
    case 3: zero = s.ReadJInt64() == 0; break;
    case 4: zero = s.ReadJInt32() == 0; break;
    case 5: zero = s.ReadJUInt32() == 0; break;
    case 6: zero = s.ReadJInt16() == 0; break;
    case 7: zero = s.ReadJUInt16() == 0; break;
    case 8: zero = s.ReadInt8() == 0; break;
    case 9: zero = s.ReadUInt8() == 0; break;
    case 10: zero = !s.ReadBool(); break;
    case 11: zero = s.ReadJFloat() == 0.0f; break;
    case 12: {
        std::string text = s.ReadStringUTF8();
        zero = text.empty();
        // A string is stored as a 2-byte length and its text, so "abc" moves the position by 5. An
        // empty result is exempt from this check.
        if (!s.overran() && !text.empty()) check(s.position() - before == 2 + text.size());
        break;
    }
    case 13: zero = s.ReadEncryptStringUTF8().empty(); break;
    case 14: {
        auto v = s.ReadArray1Int16();
        zero = v.empty();
        // A 2-byte count comes before the values: three of them take 2 + 6 = 8 bytes here, and 2 +
        // 12 = 14 in the 32-bit case.
        if (!s.overran()) check(s.position() - before == 2 + 2 * v.size());
        break;
    }
    case 15: zero = s.ReadArray2Int16().empty(); break;
    case 16: {
        auto v = s.ReadArray1Int32();
        zero = v.empty();
        if (!s.overran()) check(s.position() - before == 2 + 4 * v.size());
        break;
    }
    case 17: zero = s.ReadArray2Int32().empty(); break;
    case 18: {
        // The buffer holds 1 to 31 bytes and is never empty, so a stream that has already failed
        // must make read return false.
        std::vector<uint8_t> buf(param * 3 + 1, 0xAA);
        bool ok = s.read(buf.data(), buf.size());
        check(ok == !s.overran());
        break;
    }
    case 19: {
        // A param of 0 gives an empty array. The read must fill the array it is given without
        // resizing it.
        std::vector<int8_t> buf(param);
        s.ReadInt8Array(buf);
        check(buf.size() == param);
        break;
    }
    case 20: {
        std::vector<uint8_t> buf(param * 5);
        s.ReadUInt8Array(buf);
        check(buf.size() == param * 5);
        break;
    }
    // Skips by -5 to 5 bytes, so small steps back are tried as well.
    case 21: s.Skip(static_cast<long>(param) - 5); break;
    // An odd param aims past the end from any position. An even one goes back by the whole size,
    // which lands before the start unless the position is at the end.
    case 22: s.Skip(param & 1 ? static_cast<long>(s.size()) + 1 : -static_cast<long>(s.size())); break;
    // Only kind 23 gets here.
    default: s.reset(); break;
    }
    check(s.position() <= s.size());
    if (s.overran()) check(!s.valid());
    // Once a read has failed, every later read gives zero or empty and reads nothing.
    if (wasOverran && op % 24 <= 20) {
        // Kinds 21 to 23 are left out because skipping and resetting are not reads.
        check(zero);
        check(s.position() == before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();

    std::size_t opCount = size > 0 ? data[0] : 0;
    // Limits the count to the bytes present: with 4 bytes of input and a first byte of 200, 3
    // operations run on an empty stream.
    if (opCount > size - (size > 0 ? 1 : 0)) opCount = size > 0 ? size - 1 : 0;
    const uint8_t* ops = size > 0 ? data + 1 : nullptr;
    // An exact-size copy, so any read past the end trips the address sanitizer.
    std::vector<uint8_t> body(size > 0 ? data + 1 + opCount : data, size > 0 ? data + size : data);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[body.size()]);
    std::copy(body.begin(), body.end(), exact.get());

    qk::InputStream stream(exact.get(), body.size());
    for (std::size_t i = 0; i < opCount; ++i) runOperation(stream, ops[i]);

    auto memory = std::make_shared<eng::MemoryFileSource>();
    memory->addFile("/assets/asset.bin.meta", eng::Data(body.begin(), body.end()));
    memory->addFile("/assets/pieces/asset.bin.0", "first");
    memory->addFile("/assets/pieces/asset.bin.1", "second");
    eng::FileUtils::instance()->setFileSource(memory);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});
    // The 6 in the bound below is the length of "second", the longer of the two fixed pieces, so a
    // body of 4 bytes allows 12 and one of 10 allows 20.
    eng::Data assembled = qk::FileEncryptManager::getInstance()->getUnencryptData("asset.bin.meta");
    // Each piece is one of the three files above.
    check(assembled.size() <= 2 * std::max<std::size_t>(body.size(), 6));
    // FileUtils is shared, so the in-memory files are taken out again before the next run.
    eng::FileUtils::instance()->setFileSource(nullptr);
    return 0;
}
