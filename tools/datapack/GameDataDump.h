#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datapack/GameDataWriter.h"

namespace qk {
class EditorDataManager;
}

namespace datapack {

// The column kind names of the JSON description ("text", "int", "pair", ...);
// null for a kind the description cannot name.
const char* gameDataKindName(int16_t kind);
// -1 for an unknown name; "anim" is another name for "pair".
int gameDataKindFromName(const std::string& name);

// The tables as the game's reader holds them. False for a column kind the
// description cannot express.
bool tablesFromEditorData(const qk::EditorDataManager& data, std::vector<GameDataTable>& out, std::string& error);

// The JSON description of the tables (one row a line); gameDataFromJson reads it back.
std::string gameDataToJson(const std::vector<GameDataTable>& tables);

// Reads a "gamedata.bin" through the game's own reader and describes it as JSON.
bool dumpGameDataFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
