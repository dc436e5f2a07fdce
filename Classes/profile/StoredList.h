#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The stored-list texts of the player's records ("3,7,", "1_3,2_1,",
// "1_3_1700000000,"), read strictly: a piece that is not made of whole
// decimal integers is skipped, so a damaged text loses only that piece.
namespace StoredList {

// Gold, booster counts and what a cloud copy may bring stop here.
constexpr int32_t kCountCap = 999999999;

inline int32_t clampCount(int64_t v) { return int32_t(v < 0 ? 0 : v > kCountCap ? kCountCap : v); }
inline int32_t clampInt(int64_t v) {
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// An optional "-" and 1 to 10 digits that fit an int32, nothing else.
bool parseWholeInt(const std::string& text, int32_t& out);

std::vector<int> parseIntList(const std::string& text);
// A later duplicate key overwrites.
std::map<int, int> parseIntMap(const std::string& text);
std::map<std::string, int> parseTextMap(const std::string& text);
// Pairs and triples in stored order; pieces with another count of numbers are skipped.
std::vector<std::pair<int, int>> parsePairs(const std::string& text);
std::vector<std::vector<int>> parseRows(const std::string& text, std::size_t width);

// Stores a map or list in its text form under the key.
void save(const char* key, const std::map<int, int>& map);
void save(const char* key, const std::vector<int>& list);

// "%d_%d," per pair, in list order.
std::string pairsText(const std::vector<std::pair<int, int>>& pairs);
// "%d_%d_%d," per row (the numbers joined by "_").
std::string rowsText(const std::vector<std::vector<int>>& rows);

} // namespace StoredList
