#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// One cell of a table: text, an int or a pair, as the column's kind says.
struct GameDataCell {
    enum class Type { Text, Int, Pair };
    Type type = Type::Int;
    std::string text;
    int32_t value = 0;
    int16_t first = 0, second = 0;

    static GameDataCell Text(std::string s) { GameDataCell c; c.type = Type::Text; c.text = std::move(s); return c; }
    static GameDataCell Int(int32_t v) { GameDataCell c; c.type = Type::Int; c.value = v; return c; }
    static GameDataCell Pair(int16_t a, int16_t b) { GameDataCell c; c.type = Type::Pair; c.first = a; c.second = b; return c; }
};

struct GameDataLink {
    int16_t type = 0, index = 0, value1 = 0, value2 = 0;
};

struct GameDataRow {
    std::vector<GameDataCell> cells;
    std::vector<GameDataLink> links;
};

struct GameDataTable {
    std::string name;
    // Cell kinds of the file: 0 text, 1 int32, 2 and 3 pair, 4, 5 and 6 int16.
    std::vector<int16_t> kinds;
    std::vector<GameDataRow> rows;
};

// The bytes of a "gamedata.bin" holding the tables in order (table number = position).
// False with an error when a cell does not match its column's kind or a count overflows.
bool writeGameData(const std::vector<GameDataTable>& tables, std::vector<uint8_t>& out, std::string& error);

// Reads the readable JSON description of the tables (see GameDataWriter.cpp for the format).
bool gameDataFromJson(const std::string& json, std::vector<GameDataTable>& out, std::string& error);

} // namespace datapack
