/*
 * Compiles a readable levels source into the JSON array the game loads, one entry per level
 * holding its number and a gameData object. The source is parsed, each level goes through its own
 * LevelCompiler, and the finished entries are joined into text and, for compileLevelsSource,
 * written to disk. Within a level the board text becomes a grid of Cell values, spawners are added
 * to that grid, and then the cells turn into decimal bit sets. Omissions and raw overrides are
 * applied last, since they act on the generated keys. The first error stops the whole run.
 */
#include "datapack/LevelsWriter.h"

#include <bitset>
#include <cstdlib>
#include <map>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "eng/FileUtils.h"
#include "veskCore/component/BigIntTools.h"

namespace datapack {

namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// The kind added for a plain spawner. It must satisfy isSpawnerKind, so that naming a position
// twice changes nothing the second time.
constexpr int kSpawner = 4;
// Highest colour after ":" in a cell. The error text in parseCell spells out 1 to 6, so change
// both together.
constexpr int kMaxColour = 6;
// A board of cells never needs more; past this a level is a typo.
constexpr std::size_t kMaxLevels = 100000;

// Spawner variants: a cell holding one needs no plain spawner added.
bool isSpawnerKind(int k) {
    return k == 4 || (k >= 38 && k <= 40) || (k >= 104 && k <= 106) || (k >= 311 && k <= 319);
}

// One board position while it is being compiled. Without raw and with isCell false it is a hole,
// written "0". Colours live in special as bits, apart from kinds, because they go to a separate
// map.
struct Cell {
    std::bitset<kCellSetKinds> kinds;
    std::string raw;  // written as given when not empty
    int special = 0;
    bool isCell = false;
};

// Uses the buffer's size instead of a terminator to build the string. The output is compact,
// without line breaks, which keeps each level on one line of the result.
std::string toJson(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Shortens a value for an error message: above 60 bytes it keeps 57 and adds three dots, so the
// result stays at 60.
std::string describe(const Value& value) {
    std::string text = toJson(value);
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// Accepts digits alone, so signs and spaces fail. Nine digits reach at most 999999999, which fits
// an int, so the loop cannot overflow before the range check. Leading zeros are allowed: "007"
// gives 7. On failure out is untouched.
bool parseDecimal(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    out = v;
    return true;
}

// The order of the checks matters: raw text wins over everything, then holes, then the bit set.
// With kinds 2 and 5 the result is "36", that is 4 + 32.
std::string cellText(const Cell& cell) {
    if (!cell.raw.empty()) return cell.raw;
    if (!cell.isCell) return "0";
    std::vector<int> kinds;
    for (int k = 0; k < kCellSetKinds; ++k)
        if (cell.kinds.test(static_cast<std::size_t>(k))) kinds.push_back(k);
    // A board cell with no kind at all is the text "1" (bit 0 read as "a cell, nothing on it").
    return kinds.empty() ? "1" : cellSetText(kinds);
}

// Compiles a single level. Make a new one per level, because the number and the message prefix are
// kept as state and a reused object would report early errors under the previous level's number.
class LevelCompiler {
public:
    explicit LevelCompiler(std::string& error) : _error(error) {}

    // Fills entry using entry's own allocator and copies strings out of the source, so entry does
    // not depend on the source document. After a false return entry may be half built.
    bool compile(const Value& level, rapidjson::Document& entry) {
        if (!level.IsObject()) return fail("a level must be an object, not " + describe(level));
        auto number = level.FindMember("level");
        // The prefix is still empty at this point, so these messages quote the level itself to
        // show which one is meant.
        if (number == level.MemberEnd() || !number->value.IsInt())
            return fail("a level needs an integer \"level\", not " + describe(level));
        _number = number->value.GetInt();
        _prefix = "level " + std::to_string(_number) + ": ";
        // A closed list of source keys, so a typo such as "move" fails instead of dropping the
        // move limit. A new source key has to be added here as well as handled below.
        static const std::set<std::string> known = {"level",  "moves",  "colours", "seed",     "difficulty",
                                                    "mode",   "targets", "scores", "board",    "spawners",
                                                    "legend", "gameData", "omit"};
        for (auto m = level.MemberBegin(); m != level.MemberEnd(); ++m) {
            std::string key(m->name.GetString(), m->name.GetStringLength());
            if (!known.count(key)) return fail("unknown key \"" + key + "\"");
        }

        entry.SetObject();
        auto& a = entry.GetAllocator();
        Value data(rapidjson::kObjectType);

        std::string mode = "Order";
        if (auto m = level.FindMember("mode"); m != level.MemberEnd()) {
            if (!m->value.IsString()) return fail("\"mode\" must be a text");
            mode.assign(m->value.GetString(), m->value.GetStringLength());
        }
        // The text is copied with the allocator because mode is a local that ends with this
        // function.
        data.AddMember("gameModeName", Value(mode.c_str(), static_cast<rapidjson::SizeType>(mode.size()), a), a);
        if (!copyInt(level, "moves", "moveLimit", data, a) || !copyInt(level, "colours", "numberOfColours", data, a) ||
            !copyInt(level, "seed", "randomSeed", data, a) || !copyInt(level, "difficulty", "levelDiff", data, a))
            return false;
        // board also handles "legend" and "spawners", which make sense only together with the
        // grid.
        if (!targets(level, data, a) || !scores(level, data, a) || !board(level, data, a)) return false;
        // omit must come after the steps that generate keys and before extra. It can therefore
        // drop a generated key, while a key supplied through "gameData" stays in the entry.
        if (!omit(level, data) || !extra(level, data, a)) return false;

        entry.AddMember("totalLevel", _number, a);
        entry.AddMember("gameData", data, a);
        return true;
    }

    // Meaningful once compile has succeeded; before that it is 0.
    int number() const { return _number; }

private:
    bool fail(const std::string& text) {
        _error = _prefix + text;
        return false;
    }

    // A missing source key adds no member at all, not a zero, so "moves": 20 gives "moveLimit": 20
    // and no "moves" gives no "moveLimit". The output name is stored by reference, not copied, so
    // to must be a string literal or live as long as the entry.
    bool copyInt(const Value& level, const char* from, const char* to, Value& data, Allocator& a) {
        auto m = level.FindMember(from);
        if (m == level.MemberEnd()) return true;
        if (!m->value.IsInt()) return fail(std::string("\"") + from + "\" must be an integer");
        data.AddMember(rapidjson::StringRef(to), m->value.GetInt(), a);
        return true;
    }

    // Brings both source forms to one: ["a", 20] and {"k": "a", "v": 20} each become {"k": "a",
    // "v": 20}. The list order is kept.
    bool targets(const Value& level, Value& data, Allocator& a) {
        auto m = level.FindMember("targets");
        if (m == level.MemberEnd()) return true;
        if (!m->value.IsArray()) return fail("\"targets\" must be a list");
        Value list(rapidjson::kArrayType);
        for (const Value& t : m->value.GetArray()) {
            const Value* k = nullptr;
            const Value* v = nullptr;
            if (t.IsArray() && t.Size() == 2) {
                k = &t[0];
                v = &t[1];
            } else if (t.IsObject() && t.HasMember("k") && t.HasMember("v") && t.MemberCount() == 2) {
                k = &t["k"];
                v = &t["v"];
            }
            // k and v are set together, so testing k for null covers v too.
            if (!k || !k->IsString() || !v->IsInt())
                return fail("a target is [\"key\", total] or {\"k\": \"key\", \"v\": total}, not " + describe(t));
            Value o(rapidjson::kObjectType);
            // The key needs a deep copy since it belongs to the source document, whose allocator
            // is a different one.
            o.AddMember("k", Value(*k, a), a);
            o.AddMember("v", v->GetInt(), a);
            list.PushBack(o, a);
        }
        data.AddMember("orderList", list, a);
        return true;
    }

    // Checks the type alone. The values are copied in the given order, whatever their sign or
    // size.
    bool scores(const Value& level, Value& data, Allocator& a) {
        auto m = level.FindMember("scores");
        if (m == level.MemberEnd()) return true;
        if (!m->value.IsArray()) return fail("\"scores\" must be a list of integers");
        Value list(rapidjson::kArrayType);
        for (const Value& s : m->value.GetArray()) {
            if (!s.IsInt()) return fail("\"scores\" must be a list of integers");
            list.PushBack(s.GetInt(), a);
        }
        data.AddMember("scoreTargets", list, a);
        return true;
    }

    // Produces a grid of cell texts that is not empty, within the size limits and rectangular. The
    // later steps index columns by the width of the first row and rely on this.
    bool splitRows(const Value& board, std::vector<std::vector<std::string>>& rows) {
        std::vector<std::string> texts;
        if (board.IsString()) {
            std::string all(board.GetString(), board.GetStringLength());
            std::size_t start = 0;
            // Splits at "/" and keeps empty pieces, so "1 2/3 4" gives two rows, while a trailing
            // slash gives an extra empty row that the width check then refuses.
            while (true) {
                std::size_t slash = all.find('/', start);
                texts.push_back(all.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
        } else if (board.IsArray()) {
            for (const Value& r : board.GetArray()) {
                if (!r.IsString()) return fail("\"board\" rows must be texts");
                texts.emplace_back(r.GetString(), r.GetStringLength());
            }
        } else {
            return fail("\"board\" must be a list of rows or one text");
        }
        for (const std::string& text : texts) {
            // Runs of spaces and tabs count as one separator, so columns can be aligned by eye and
            // no empty token arises.
            std::vector<std::string> tokens;
            std::size_t i = 0;
            while (i < text.size()) {
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
                std::size_t start = i;
                while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
                if (i > start) tokens.push_back(text.substr(start, i - start));
            }
            rows.push_back(std::move(tokens));
        }
        // Has to precede the other checks, which call rows.front().
        if (rows.empty() || rows.front().empty()) return fail("\"board\" has no cells");
        if (rows.size() > static_cast<std::size_t>(kMaxLevelRows) ||
            rows.front().size() > static_cast<std::size_t>(kMaxLevelColumns))
            return fail("\"board\" is larger than " + std::to_string(kMaxLevelColumns) + " by " +
                        std::to_string(kMaxLevelRows));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].size() != rows.front().size())
                return fail("board row " + std::to_string(r) + " has " + std::to_string(rows[r].size()) +
                            " cells, the first row " + std::to_string(rows.front().size()));
        }
        return true;
    }

    // Reads one cell text: "." or "0" for a hole, "#" with digits for a raw value, otherwise kinds
    // joined by "+" or a legend name, with an optional ":colour". viaLegend marks the call made
    // for a legend meaning and turns the lookup off there, so a meaning cannot name another entry
    // and the recursion ends after one step.
    bool parseCell(const std::string& token, const Value* legend, Cell& cell, bool viaLegend = false) {
        if (token.empty()) return fail("a legend entry stands for an empty cell text");
        if (token == "." || token == "0") return true;
        if (token[0] == '#') {
            std::string digits = token.substr(1);
            // Raw digits go to the output unchanged, so they are checked just for form and length,
            // not against the known kinds.
            if (digits.empty() || digits.size() > 200 || digits.find_first_not_of("0123456789") != std::string::npos)
                return fail("raw cell \"" + token + "\" must be # and decimal digits");
            cell.raw = digits;
            // A raw value of zero is a hole, however many zeros it has. This decides whether a
            // spawner may be placed here.
            cell.isCell = digits.find_first_not_of('0') != std::string::npos;
            return true;
        }
        std::string kinds = token;
        std::size_t colon = token.find(':');
        if (colon != std::string::npos) {
            kinds = token.substr(0, colon);
            int colour = 0;
            if (!parseDecimal(token.substr(colon + 1), 1, kMaxColour, colour))
                return fail("cell \"" + token + "\": the colour after \":\" must be 1 to 6");
            // Colour n sets bit n, so ":3" adds 8. Bits are combined, so a legend meaning "2:3"
            // used as "x:5" gives 8 + 32 = 40.
            cell.special |= 1 << colour;
        }
        // The legend is consulted before the digits, so an entry named "12" takes the place of
        // kind 12. The colour has been cut off already, which lets "x:5" find "x". Reading the
        // meaning as a string relies on board having checked the entries.
        if (legend && !viaLegend) {
            auto m = legend->FindMember(Value(kinds.c_str(), static_cast<rapidjson::SizeType>(kinds.size())));
            if (m != legend->MemberEnd()) {
                std::string meaning(m->value.GetString(), m->value.GetStringLength());
                int colour = cell.special;
                if (!parseCell(meaning, legend, cell, true)) return false;
                cell.special |= colour;
                return true;
            }
        }
        std::size_t start = 0;
        while (true) {
            std::size_t plus = kinds.find('+', start);
            std::string part = kinds.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            int k = 0;
            // Kind 0 is refused because bit 0 alone stands for a cell with nothing on it. Empty
            // parts, as in "2++5" or "5+", fail here too. Repeating a kind does no harm, as it
            // sets the same bit.
            if (!parseDecimal(part, 1, kCellSetKinds - 1, k))
                return fail("cell \"" + token + "\": \"" + part + "\" is no kind from 1 to " +
                            std::to_string(kCellSetKinds - 1) + (legend ? " nor a legend key" : ""));
            cell.kinds.set(static_cast<std::size_t>(k));
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        cell.isCell = true;
        return true;
    }

    // Must run once the whole grid is parsed and before the cells become text, since it changes
    // their kinds.
    bool spawners(const Value& level, std::vector<std::vector<Cell>>& cells) {
        auto m = level.FindMember("spawners");
        if (m == level.MemberEnd()) return true;
        // Leaves raw cells alone, as their text is written as given and an added kind would be
        // lost. A cell that already holds a spawner variant keeps it without a plain one beside
        // it.
        auto addAt = [](Cell& cell) {
            if (!cell.raw.empty() || !cell.isCell) return;
            for (std::size_t k = 0; k < cell.kinds.size(); ++k)
                if (cell.kinds.test(k) && isSpawnerKind(static_cast<int>(k))) return;
            cell.kinds.set(kSpawner);
        };
        if (m->value.IsString() && std::string(m->value.GetString()) == "top") {
            // Goes down each column to its first board cell and stops there, even if addAt leaves
            // that cell unchanged. Holes above are skipped, and a column made of holes gets no
            // spawner.
            for (std::size_t c = 0; c < cells.front().size(); ++c) {
                for (auto& row : cells) {
                    if (row[c].isCell) {
                        addAt(row[c]);
                        break;
                    }
                }
            }
            return true;
        }
        if (!m->value.IsArray()) return fail("\"spawners\" must be \"top\" or a list of [row, column]");
        for (const Value& p : m->value.GetArray()) {
            if (!p.IsArray() || p.Size() != 2 || !p[0].IsInt() || !p[1].IsInt())
                return fail("a spawner is [row, column], not " + describe(p));
            int r = p[0].GetInt(), c = p[1].GetInt();
            // Positions count from 0, row first. Negative values are ruled out here, before the
            // casts to size_t below would turn them into huge indexes.
            if (r < 0 || c < 0 || r >= static_cast<int>(cells.size()) || c >= static_cast<int>(cells.front().size()))
                return fail("spawner " + describe(p) + " is off the board");
            Cell& cell = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Unlike "top", a listed position is an explicit wish, so a hole is an error and is
            // not skipped.
            if (!cell.isCell) return fail("spawner " + describe(p) + " is on no board cell");
            addAt(cell);
        }
        return true;
    }

    // Without a board the entry gets no tileMap, but a spawner list with nothing to stand on is
    // refused.
    bool board(const Value& level, Value& data, Allocator& a) {
        auto m = level.FindMember("board");
        if (m == level.MemberEnd()) {
            if (level.HasMember("spawners")) return fail("\"spawners\" needs a \"board\"");
            return true;
        }
        const Value* legend = nullptr;
        if (auto l = level.FindMember("legend"); l != level.MemberEnd()) {
            if (!l->value.IsObject()) return fail("\"legend\" must be an object of texts");
            for (auto e = l->value.MemberBegin(); e != l->value.MemberEnd(); ++e) {
                std::string key(e->name.GetString(), e->name.GetStringLength());
                // A legend name must survive the cell syntax: blanks and "/" separate cells, ":"
                // and "+" split a token, and ".", "0" and a leading "#" are recognised before the
                // legend is searched. A name breaking this could not be found.
                if (!e->value.IsString() || key.empty() || key == "." || key == "0" || key[0] == '#' ||
                    key.find_first_of("+: \t/") != std::string::npos)
                    return fail("legend entry \"" + key + "\" must be a plain name standing for a cell text");
            }
            legend = &l->value;
        }
        std::vector<std::vector<std::string>> rows;
        if (!splitRows(m->value, rows)) return false;
        std::vector<std::vector<Cell>> cells(rows.size(), std::vector<Cell>(rows.front().size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (!parseCell(rows[r][c], legend, cells[r][c])) return false;
        if (!spawners(level, cells)) return false;

        // Two grids of the same shape, so an index in one matches the other. Cells without a
        // colour hold 0 in the second.
        Value tileMap(rapidjson::kArrayType), specialMap(rapidjson::kArrayType);
        bool anySpecial = false;
        for (const auto& row : cells) {
            Value texts(rapidjson::kArrayType), specials(rapidjson::kArrayType);
            for (const Cell& cell : row) {
                std::string text = cellText(cell);
                texts.PushBack(Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), a), a);
                specials.PushBack(cell.special, a);
                anySpecial = anySpecial || cell.special != 0;
            }
            tileMap.PushBack(texts, a);
            specialMap.PushBack(specials, a);
        }
        data.AddMember("tileMap", tileMap, a);
        // The colour map is left out when no cell has a colour; otherwise the full grid is
        // written, zeros included.
        if (anySpecial) data.AddMember("specialAnimalMap", specialMap, a);
        return true;
    }

    // Names are those of the output, so "moveLimit" works and "moves" does not. An absent key is
    // an error, which also means that listing the same key twice fails on the second.
    bool omit(const Value& level, Value& data) {
        auto m = level.FindMember("omit");
        if (m == level.MemberEnd()) return true;
        if (!m->value.IsArray()) return fail("\"omit\" must be a list of gameData keys");
        for (const Value& k : m->value.GetArray()) {
            if (!k.IsString()) return fail("\"omit\" must be a list of gameData keys");
            if (!data.HasMember(k)) return fail("\"omit\": the level has no \"" + std::string(k.GetString()) + "\"");
            data.RemoveMember(k);
        }
        return true;
    }

    bool extra(const Value& level, Value& data, Allocator& a) {
        auto m = level.FindMember("gameData");
        if (m == level.MemberEnd()) return true;
        if (!m->value.IsObject()) return fail("\"gameData\" must be an object");
        for (auto e = m->value.MemberBegin(); e != m->value.MemberEnd(); ++e) {
            // A deep copy in entry's allocator, because the source document is freed separately.
            // An existing key has its whole value replaced, not merged, so overriding "tileMap"
            // means giving the full grid. Keys are not restricted, which lets a source set fields
            // that have no readable form here.
            Value copy(e->value, a);
            auto existing = data.FindMember(e->name);
            if (existing != data.MemberEnd()) {
                existing->value = copy;
            } else {
                data.AddMember(Value(e->name, a), copy, a);
            }
        }
        return true;
    }

    // The caller's string, which must outlive the compiler.
    std::string& _error;
    // Empty until the level number is known, then put before each message from fail.
    std::string _prefix;
    int _number = 0;
};

// Checks syntax alone, not the type of the root. The two callers differ there: compile tests a
// single level, and levelsFromJson tests the whole document.
bool parseSource(const std::string& json, rapidjson::Document& doc, std::string& error) {
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError()) {
        error = std::string("levels source: JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    return true;
}

} // namespace

// Builds a big integer with bit k set for each kind k and prints it in decimal, since the sets are
// wider than a machine integer. Out-of-range kinds are skipped without an error, and duplicates
// change nothing.
std::string cellSetText(const std::vector<int>& kinds) {
    // Elements hold bpe bits, lowest first. The division rounds down, so one more element covers
    // the remainder and another stays zero on top.
    std::vector<int> x(kCellSetKinds / BigIntTools::bpe + 2, 0);
    for (int k : kinds) {
        if (k < 0 || k >= kCellSetKinds) continue;
        // Picks the element and the bit within it. If bpe were 15, kind 38 would go to element 2,
        // bit 8.
        x[static_cast<std::size_t>(k / BigIntTools::bpe)] |= 1 << (k % BigIntTools::bpe);
    }
    return BigIntTools::bigInt2str(x, 10);
}

// Compiles one level without the surrounding document. entryJson is assigned on success alone.
bool levelEntryFromJson(const std::string& levelJson, std::string& entryJson, std::string& error) {
    rapidjson::Document source;
    if (!parseSource(levelJson, source, error)) return false;
    rapidjson::Document entry;
    LevelCompiler compiler(error);
    if (!compiler.compile(source, entry)) return false;
    entryJson = toJson(entry);
    return true;
}

// Compiles the whole source in order. levelsJson changes only when the last level has passed, so a
// failed run leaves the caller's text as it was.
bool levelsFromJson(const std::string& sourceJson, std::string& levelsJson, std::string& error) {
    rapidjson::Document source;
    if (!parseSource(sourceJson, source, error)) return false;
    if (!source.IsObject()) {
        error = "levels source: the document must be an object";
        return false;
    }
    auto format = source.FindMember("format");
    if (format == source.MemberEnd() || !format->value.IsString() ||
        std::string(format->value.GetString()) != "levels") {
        error = "levels source: \"format\" must be \"levels\"";
        return false;
    }
    auto levels = source.FindMember("levels");
    if (levels == source.MemberEnd() || !levels->value.IsArray()) {
        error = "levels source: \"levels\" must be a list";
        return false;
    }
    if (levels->value.Size() > kMaxLevels) {
        error = "levels source: more than " + std::to_string(kMaxLevels) + " levels";
        return false;
    }
    std::set<int> numbers;
    std::string out = "[";
    bool first = true;
    for (const Value& level : levels->value.GetArray()) {
        // A new document per level releases its memory once the text is appended, so a long source
        // does not keep its entries in memory.
        rapidjson::Document entry;
        LevelCompiler compiler(error);
        if (!compiler.compile(level, entry)) return false;
        // The game keeps the first of two equal numbers; a source never means that.
        if (!numbers.insert(compiler.number()).second) {
            error = "level " + std::to_string(compiler.number()) + ": the number is used twice";
            return false;
        }
        // The separator goes before an entry, which avoids a trailing comma. An empty list still
        // gives valid JSON, a bracket pair with a line break between.
        out += first ? "\n" : ",\n";
        out += toJson(entry);
        first = false;
    }
    out += "\n]\n";
    levelsJson = std::move(out);
    return true;
}

// Compiles before touching the disk, so a source with errors leaves an existing output file as it
// is.
bool compileLevelsSource(const std::string& sourceJson, const std::string& outputPath, std::string& error) {
    std::string levels;
    if (!levelsFromJson(sourceJson, levels, error)) return false;
    eng::FileUtils* files = eng::FileUtils::instance();
    if (!eng::FileUtils::isAbsolutePath(outputPath)) {
        error = "levels: the output path " + outputPath + " is not absolute";
        return false;
    }
    std::size_t slash = outputPath.find_last_of('/');
    // A slash at position 0 means the file sits directly in the root, where there is no folder to
    // create.
    if (slash != std::string::npos && slash > 0 && !files->createDirectory(outputPath.substr(0, slash))) {
        error = "levels: cannot create the folder of " + outputPath;
        return false;
    }
    if (!files->writeText(outputPath, levels)) {
        error = "levels: cannot write " + outputPath;
        return false;
    }
    return true;
}

} // namespace datapack
