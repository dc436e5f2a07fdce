#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eng/FileUtils.h"
#include "datapack/GameDataWriter.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace testsupport {

// Puts the table at its number; the tables before it that do not exist yet
// are made empty (no name, no columns, no rows).
inline void putTable(std::vector<datapack::GameDataTable>& tables, std::size_t index, datapack::GameDataTable table) {
    if (tables.size() <= index) tables.resize(index + 1);
    tables[index] = std::move(table);
}

// The "gamedata.bin" bytes of the tables; a table the writer refuses fails the test.
inline std::vector<uint8_t> gameDataBytes(const std::vector<datapack::GameDataTable>& tables) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(datapack::writeGameData(tables, bytes, error)) << error;
    return bytes;
}

// Writes the tables and reads them into the table manager.
inline testing::AssertionResult loadGameData(const std::vector<datapack::GameDataTable>& tables) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!datapack::writeGameData(tables, bytes, error)) {
        return testing::AssertionFailure() << "writeGameData: " << error;
    }
    qk::InputStream stream(bytes.data(), bytes.size());
    if (!qk::EditorDataManager::getInstance()->initGameDataWithStream(stream)) {
        return testing::AssertionFailure() << "initGameDataWithStream refused " << bytes.size() << " bytes";
    }
    return testing::AssertionSuccess();
}

// Builds the numbered tables of a "gamedata.bin" row by row.
class GameDataBuilder {
public:
    using Cell = datapack::GameDataCell;
    using Link = datapack::GameDataLink;

    static Cell text(std::string s) { return Cell::Text(std::move(s)); }
    static Cell num(int32_t v) { return Cell::Int(v); }
    static Cell pair(int16_t a, int16_t b) { return Cell::Pair(a, b); }
    // A link as the records read goods: index = item id, value 1 = count.
    static Link good(int16_t index, int16_t count) { return Link{0, index, count, 0}; }

    // Column kinds as letters: t text (0), i 32-bit int (1), p pair (2),
    // q pair (3), s 16-bit int (4).
    GameDataBuilder& table(int t, const std::string& kinds) {
        auto& tab = at(t);
        tab.kinds.clear();
        for (char k : kinds) tab.kinds.push_back(kindOf(k));
        return *this;
    }

    GameDataBuilder& row(int t, std::vector<Cell> cells, std::vector<Link> links = {}) {
        datapack::GameDataRow r;
        r.cells = std::move(cells);
        r.links = std::move(links);
        at(t).rows.push_back(std::move(r));
        return *this;
    }

    const std::vector<datapack::GameDataTable>& tables() const { return _tables; }
    std::vector<uint8_t> bytes() const { return gameDataBytes(_tables); }
    testing::AssertionResult load() const { return loadGameData(_tables); }

    // As the preload reads it: the file from an in-memory asset folder.
    bool loadAsFile(const std::string& fileName = "gamedata.bin") const {
        auto memory = std::make_shared<eng::MemoryFileSource>();
        memory->addFile("/assets/" + fileName, bytes());
        eng::FileUtils::instance()->setFileSource(memory);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        return qk::EditorDataManager::getInstance()->initGameDataWithFile(fileName);
    }

private:
    datapack::GameDataTable& at(int t) {
        if (static_cast<int>(_tables.size()) <= t) putTable(_tables, static_cast<std::size_t>(t), {});
        return _tables[static_cast<std::size_t>(t)];
    }

    static int16_t kindOf(char k) {
        switch (k) {
            case 't': return 0;
            case 'i': return 1;
            case 'p': return 2;
            case 'q': return 3;
            case 's': return 4;
            default: ADD_FAILURE() << "unknown column kind letter " << k; return 1;
        }
    }

    std::vector<datapack::GameDataTable> _tables;
};

} // namespace testsupport
