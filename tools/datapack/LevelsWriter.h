#pragma once

#include <string>
#include <vector>

// The level file "data/levels.json" from a readable description.
//
// Source document (format "levels"):
//
//   {"format": "levels", "levels": [
//     {"level": 1, "moves": 20, "colours": 5, "seed": 17,
//      "targets": [["1_1", 12], {"k": "4_10", "v": 0}], "scores": [1000, 2000, 3000],
//      "board": ["1 1 1", "1 1+90 54:2", ". 1 1"], "spawners": "top",
//      "legend": {"I": "1+90"}, "gameData": {"portals": [[[0, 1], [2, 2]]]}, "omit": ["randomSeed"]}]}
//
// Per level: "level" (required) becomes "totalLevel"; "moves", "colours", "seed",
// "difficulty", "mode" (default "Order"), "targets" and "scores" become
// "moveLimit", "numberOfColours", "randomSeed", "levelDiff", "gameModeName",
// "orderList" and "scoreTargets". "board" is a list of rows (or one text with
// rows parted by "/"), cells parted by blanks, every row as long as the first.
// A cell:
//   "." or "0"     no board cell
//   "#<digits>"    a cell-set text written exactly as given
//   "K+K+...:C"    the kinds K (1 to 336) of the cell; ":C" (1 to 6) gives the
//                  piece its colour through "specialAnimalMap"
//   a "legend" key stands for its value, which is a cell as above
// So "1" is a plain piece, "6" an empty board cell, "1+90" a piece on ice,
// "54:2" a row-line special of colour 2, "4+1" a piece under a spawner.
// "spawners": "top" puts a spawner (kind 4) on the topmost board cell of every
// column that has none; a list of [row, column] pairs puts one on each.
// "gameData" members are copied into the level's "gameData" last and win over
// the generated ones; "omit" lists generated keys to leave out.
namespace datapack {

// Highest kind a cell set can hold, and the board size the writer accepts.
constexpr int kCellSetKinds = 337;
constexpr int kMaxLevelColumns = 64;
constexpr int kMaxLevelRows = 256;

// The decimal text of the sum of 2^k over kinds (each 0 to 336); "0" when empty.
std::string cellSetText(const std::vector<int>& kinds);

// The level file (a JSON array of {"totalLevel", "gameData"}, one level a line).
bool levelsFromJson(const std::string& sourceJson, std::string& levelsJson, std::string& error);

// One element of the level file for a single level description (the object
// that would sit in "levels"), as compact JSON.
bool levelEntryFromJson(const std::string& levelJson, std::string& entryJson, std::string& error);

// Writes the level file of a source document to an absolute path.
bool compileLevelsSource(const std::string& sourceJson, const std::string& outputPath, std::string& error);

} // namespace datapack
