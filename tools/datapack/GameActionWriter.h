#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datapack/KindList.h"

// "gameaction.bin", the numbered data-driven actions: the file as a struct,
// its writer, its JSON source and a dump through the game's reader.
namespace datapack {

using GameActionType = KindList;

// A value as its kind writes it: one number for kinds 1, 2 and 3, two for 4
// and 5, three for 6, text for 7; a value of an unknown kind writes nothing.
struct GameActionValue {
    std::vector<double> numbers;
    std::string text;
};

struct GameActionNode {
    int16_t type = -1;
    std::vector<GameActionValue> values;
    std::vector<GameActionNode> children;
};

struct GameActionEntry {
    bool hasInit = false;
    std::array<int32_t, 2> position{};
    std::array<double, 2> scale{{1, 1}};
    std::array<int16_t, 3> rotation{};
    uint32_t color = 0xffffffffu; // 0xAARRGGBB
    bool hasAction = false;
    GameActionNode action;
};

struct GameActionFile {
    std::vector<GameActionType> types;
    std::vector<GameActionEntry> entries;
};

// The value kinds the game's creators read, for types 0 to 60.
std::vector<GameActionType> standardGameActionTypes();

bool writeGameAction(const GameActionFile& file, std::vector<uint8_t>& out, std::string& error);

// The source format "gameaction".
bool gameActionFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error);

bool isGameActionFileName(const std::string& path);
bool dumpGameActionFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
