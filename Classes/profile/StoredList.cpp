/*
 * Reads and writes the comma-separated number texts of the player's records. Each reader splits
 * the text into pieces and lets parseWholeInt() judge every number, and parseIntMap() and
 * parsePairs() are built on parseRows(). pairsText() and rowsText() write the form that
 * parsePairs() and parseRows() read back.
 */
#include "profile/StoredList.h"

#include "eng/UserStore.h"
#include "veskCore/component/Tools.h"

namespace StoredList {

namespace {

// Whole integers joined by "_"; false when any part is not one.
bool parseNumbers(const std::string& piece, std::vector<int>& out) {
    // "1_3" gives 1 and 3, while "1__3" fails on its empty middle part. After a failure the list
    // may hold the first numbers, so callers must test the result before using it.
    out.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t end = piece.find('_', start);
        int32_t v = 0;
        if (!parseWholeInt(piece.substr(start, end == std::string::npos ? std::string::npos : end - start), v))
            return false;
        out.push_back(v);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// An empty piece does no harm: each reader skips it, as a number needs at least one digit.
std::vector<std::string> pieces(const std::string& text) { return qk::Tools::split(text, ","); }

} // namespace

// On failure out keeps its old value. "-5" and "007" are accepted; "+5", "-" and " 5" are not.
bool parseWholeInt(const std::string& text, int32_t& out) {
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const std::size_t digits = text.size() - i;
    // Ten digits are enough for any int32 and keep the sum below far inside int64, so the loop
    // cannot overflow.
    if (digits == 0 || digits > 10) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    // Tested after the sign is applied: "-2147483648" passes, "2147483648" does not.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// Order and duplicates are kept.
std::vector<int> parseIntList(const std::string& text) {
    std::vector<int> out;
    for (const std::string& piece : pieces(text)) {
        int32_t v = 0;
        if (parseWholeInt(piece, v)) out.push_back(v);
    }
    return out;
}

// "1_3,2_1,1_5," gives 1 -> 5 and 2 -> 1.
std::map<int, int> parseIntMap(const std::string& text) {
    std::map<int, int> out;
    for (const auto& pair : parsePairs(text)) out[pair.first] = pair.second;
    return out;
}

std::map<std::string, int> parseTextMap(const std::string& text) {
    std::map<std::string, int> out;
    for (const std::string& piece : pieces(text)) {
        // Cutting at the last "_" lets a key contain underscores: "a_b_4" gives "a_b" -> 4. A
        // piece with an empty key, such as "_4", is skipped.
        std::size_t cut = piece.rfind('_');
        int32_t v = 0;
        if (cut == std::string::npos || cut == 0 || !parseWholeInt(piece.substr(cut + 1), v)) continue;
        out[piece.substr(0, cut)] = v;
    }
    return out;
}

// parseRows() returns only rows of exactly two numbers, so both indexes exist.
std::vector<std::pair<int, int>> parsePairs(const std::string& text) {
    std::vector<std::pair<int, int>> out;
    for (const auto& row : parseRows(text, 2)) out.emplace_back(row[0], row[1]);
    return out;
}

// With width 2, "1_3,1_3_5," gives only the row 1, 3.
std::vector<std::vector<int>> parseRows(const std::string& text, std::size_t width) {
    std::vector<std::vector<int>> out;
    std::vector<int> numbers;
    for (const std::string& piece : pieces(text)) {
        if (parseNumbers(piece, numbers) && numbers.size() == width) out.push_back(numbers);
    }
    return out;
}

// Replaces the whole text under the key, so an entry missing from the map is gone from the store
// as well.
void save(const char* key, const std::map<int, int>& map) {
    eng::UserStore::instance()->setString(key, qk::Tools::toString(map));
}

void save(const char* key, const std::vector<int>& list) {
    eng::UserStore::instance()->setString(key, qk::Tools::toString(list));
}

// The pairs (1, 3) and (2, 1) give "1_3,2_1,"; an empty list gives an empty text.
std::string pairsText(const std::vector<std::pair<int, int>>& pairs) {
    std::string text;
    for (const auto& p : pairs) text += std::to_string(p.first) + "_" + std::to_string(p.second) + ",";
    return text;
}

std::string rowsText(const std::vector<std::vector<int>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        // The separator goes before every number but the first, so 1, 3, 5 becomes "1_3_5".
        for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "_" : "") + std::to_string(row[i]);
        text += ",";
    }
    return text;
}

} // namespace StoredList
