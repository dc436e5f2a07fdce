// Input: the bytes of a "gamedata.bin". After loading, every lookup is asked
// at the edges of each table: a failed load must leave nothing behind, and an
// out-of-range lookup must give its default.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/FuzzSupport.h"
#include "eng/Log.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

using fuzzsupport::check;

// Asks every accessor about one cell, in or out of range, and checks that the answers agree with
// the cell's kind. The text and the pair are bound by reference because their addresses are
// compared with the raw pointer below; local copies would fail that.
void probe(const qk::EditorDataManager& data, int t, int r, int c) {
    const bool inRange = data.rangeCheck(t, r, c);
    const int16_t kind = data.getCellKind(t, r, c);
    const int value = data.getValue<int>(t, r, c);
    const std::string& text = data.getString(t, r, c);
    const std::vector<int>& pair = data.getVector<int>(t, r, c);
    const void* raw = data.getData(t, r, c);
    if (!inRange) check(kind == -1);
    if (!inRange) check(value == 0 && text.empty() && pair.empty() && raw == nullptr);
    if (kind == qk::EditorDataManager::kPair || kind == qk::EditorDataManager::kPairAlt) {
        check(pair.size() == 2 && raw == &pair && value == 0);
    } else {
        // A kind of -1 lands here too, so a cell out of range must also give an empty pair.
        check(pair.empty());
    }
    if (kind == qk::EditorDataManager::kString) check(raw == &text && value == 0);
    if (kind == qk::EditorDataManager::kInt32 || kind == qk::EditorDataManager::kInt16A ||
        kind == qk::EditorDataManager::kInt16B || kind == qk::EditorDataManager::kInt16C) {
        // All four integer kinds must be readable through the raw pointer as a full int, including
        // those named for 16 bits.
        check(raw != nullptr && *static_cast<const int*>(raw) == value && text.empty());
    }

    const int links = data.getLinkDataCount(t, r);
    check(links >= -1);
    // With 3 links, k takes -1, 0, 1, 2 and 3, of which 0, 1 and 2 exist. A count of -1 is allowed
    // and makes every k a missing link.
    for (int k : {-1, 0, 1, links - 1, links}) {
        const bool hasLink = k >= 0 && k < links;
        const int type = data.getLinkDataType(t, r, k);
        const int index = data.getLinkDataIndex(t, r, k);
        const int v1 = data.getLinkDataValue1(t, r, k);
        const int v2 = data.getLinkDataValue2(t, r, k);
        // Only missing links have a fixed answer; for existing ones the calls just have to return.
        if (!hasLink) check(type == -1 && index == -1 && v1 == -1 && v2 == -1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::test::LogCapture quiet;
    qk::EditorDataManager* manager = qk::EditorDataManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = manager->initGameDataWithStream(stream);
    if (!loaded) check(manager->getTableCount() == 0);

    const int tables = manager->getTableCount();
    // With 3 tables, t takes -1, 0, 1, 2 and 3. Small counts repeat some values, which costs time
    // but changes nothing. Rows and columns follow the same pattern, giving 125 probes per input.
    for (int t : {-1, 0, 1, tables - 1, tables}) {
        const int rows = manager->getDataCountByType(t);
        const int columns = manager->getElementCountByType(t);
        const qk::EditorDataManager::GameDataType* type = manager->getDataType(t);
        check(rows >= 0 && columns >= 0);
        check((type != nullptr) == (t >= 0 && t < tables));
        // The column count is compared only for a table with rows; an empty one may report another
        // number.
        if (type && rows > 0) check(columns == static_cast<int>(type->columnKinds.size()));
        for (int r : {-1, 0, 1, rows - 1, rows}) {
            for (int c : {-1, 0, 1, columns - 1, columns}) probe(*manager, t, r, c);
        }
    }
    qk::EditorDataManager::destroyInstance();
    return 0;
}
