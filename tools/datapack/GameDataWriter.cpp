/*
 * Packs game data tables into the binary format and reads them from their JSON description. The
 * two directions meet in GameDataTable: gameDataFromJson parses and checks the text into tables,
 * and writeGameData turns tables into bytes. The writer repeats the checks on sizes, kinds and
 * cells, since its tables need not come from JSON. Both build their result locally and replace the
 * output only on success, and both report the first problem found together with the table, row and
 * column where it lies.
 */
#include "datapack/GameDataWriter.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "datapack/GameDataDump.h"
#include "datapack/PackedWriter.h"

// The JSON description (README.md, "Game data tables"):
// {"format":"gamedata","tables":[{"number":0,"name":"combo","columns":["anim","text","int"],
//   "rows":[{"cells":[[1,2],"sound",3],"links":[[0,10003,2,0]]}]}]}

namespace datapack {

namespace {

// Counts and lengths of the file are signed 16-bit values.
constexpr std::size_t kMaxCount = 32767;

// Declared apart from its definition to carry the attribute, which lets the compiler check
// arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Messages are cut at 511 characters. Callers join longer parts with + outside this function.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Kinds 4, 5 and 6 are stored alike, as one 16-bit number. With the pair kinds 2 and 3 below, that
// leaves 0 for text and 1 for a 32-bit int.
bool isShortKind(int16_t kind) { return kind == 4 || kind == 5 || kind == 6; }
bool isPairKind(int16_t kind) { return kind == 2 || kind == 3; }
// Takes a wide type so that the comparison happens before any narrowing: 32767 passes and 32768
// does not.
bool fitsShort(long long v) {
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// Names a table for error messages by its number from 0, plus its name when there is one, as in
// "table 3 (combo)".
std::string where(std::size_t t, const std::string& name) {
    return name.empty() ? format("table %zu", t) : format("table %zu (%s)", t, name.c_str());
}

// Tells whether a cell can be stored in a column of this kind. A break out of the switch means the
// cell type and the kind do not match and leads to the shared message at the end; a value that is
// too large returns earlier with its own message.
bool checkCell(const GameDataCell& cell, int16_t kind, std::string& why) {
    switch (cell.type) {
    case GameDataCell::Type::Text:
        if (kind != 0) break;
        if (cell.text.size() > kMaxCount) {
            why = format("text of %zu bytes is longer than %zu", cell.text.size(), kMaxCount);
            return false;
        }
        return true;
    case GameDataCell::Type::Int:
        if (kind == 1) return true;
        if (!isShortKind(kind)) break;
        if (!fitsShort(cell.value)) {
            why = format("%d does not fit the 16-bit kind %d", cell.value, kind);
            return false;
        }
        return true;
    case GameDataCell::Type::Pair:
        if (isPairKind(kind)) return true;
        break;
    }
    // Indexed by the numeric value of the cell type, so the order here has to follow that enum.
    static const char* const names[] = {"a text", "an int", "a pair"};
    why = format("%s cell in a column of kind %d", names[static_cast<int>(cell.type)], kind);
    return false;
}

} // namespace

// Writes in two passes: first the name and columns of every table, then the rows of every table.
// Each count is checked against the 16-bit limit before it is cast.
bool writeGameData(const std::vector<GameDataTable>& tables, std::vector<uint8_t>& out, std::string& error) {
    if (tables.size() > kMaxCount) {
        error = format("%zu tables; at most %zu fit", tables.size(), kMaxCount);
        return false;
    }
    PackedWriter w;
    w.WriteJInt16(static_cast<int16_t>(tables.size()));
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const GameDataTable& table = tables[t];
        if (!w.WriteStringUTF8(table.name)) {
            // The name is left out of this message because its length is the very problem.
            error = where(t, "") + ": name longer than 32767 bytes";
            return false;
        }
        if (table.kinds.size() > kMaxCount) {
            error = where(t, table.name) + format(": %zu columns; at most %zu fit", table.kinds.size(), kMaxCount);
            return false;
        }
        w.WriteJInt16(static_cast<int16_t>(table.kinds.size()));
        for (std::size_t c = 0; c < table.kinds.size(); ++c) {
            if (!gameDataKindName(table.kinds[c])) {
                error = where(t, table.name) + format(" column %zu: unknown kind %d", c, table.kinds[c]);
                return false;
            }
            // Each column takes two 16-bit values, its kind and then a zero.
            w.WriteJInt16(table.kinds[c]);
            w.WriteJInt16(0);
        }
    }
    // One more 16-bit zero separates the table descriptions from the rows; without it everything
    // after would shift.
    w.WriteJInt16(0);

    // Row blocks carry no table number, so this pass must visit the tables in the same order as
    // the first.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const GameDataTable& table = tables[t];
        if (table.rows.size() > kMaxCount) {
            error = where(t, table.name) + format(": %zu rows; at most %zu fit", table.rows.size(), kMaxCount);
            return false;
        }
        w.WriteJInt16(static_cast<int16_t>(table.rows.size()));
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const GameDataRow& row = table.rows[r];
            const std::string at = where(t, table.name) + format(" row %zu", r);
            if (row.links.size() > kMaxCount) {
                error = at + format(": %zu links; at most %zu fit", row.links.size(), kMaxCount);
                return false;
            }
            // Links come before cells in the file, the reverse of the order in the JSON dump.
            w.WriteJInt16(static_cast<int16_t>(row.links.size()));
            for (const GameDataLink& link : row.links) {
                w.WriteJInt16(link.type);
                w.WriteJInt16(link.index);
                w.WriteJInt16(link.value1);
                w.WriteJInt16(link.value2);
            }
            // Checked before the loop below, which indexes the kinds by cell position.
            if (row.cells.size() != table.kinds.size()) {
                error = at + format(": %zu cells for %zu columns", row.cells.size(), table.kinds.size());
                return false;
            }
            w.WriteJInt16(static_cast<int16_t>(row.cells.size()));
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const GameDataCell& cell = row.cells[c];
                const int16_t kind = table.kinds[c];
                std::string why;
                // Checking first is what allows the plain casts below. It has also held the text
                // to 32767 bytes, so the result of WriteStringUTF8 needs no test there.
                if (!checkCell(cell, kind, why)) {
                    error = at + format(" column %zu: ", c) + why;
                    return false;
                }
                if (kind == 0) {
                    w.WriteStringUTF8(cell.text);
                } else if (kind == 1) {
                    w.WriteJInt32(cell.value);
                } else if (isShortKind(kind)) {
                    w.WriteJInt16(static_cast<int16_t>(cell.value));
                } else {
                    // Only the pair kinds 2 and 3 get here: 0, 1 and the short kinds are handled
                    // above, and the first pass refused unknown ones.
                    w.WriteJInt16(cell.first);
                    w.WriteJInt16(cell.second);
                }
            }
        }
    }
    out = w.take();
    return true;
}

namespace {

using rapidjson::Value;

// Walks a parsed document from tables to rows to cells and links. Each step returns false as soon
// as something is wrong, and its callers pass that up untouched, so the message names the first
// error. Only a reference to the error string is held, so that string must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(std::string& error) : _error(error) {}

    // Collects the top-level members first and judges them afterwards, so "format" and "tables"
    // may come in either order.
    bool document(const Value& root, std::vector<GameDataTable>& out) {
        if (!root.IsObject()) return fail("the description must be a JSON object");
        const Value* tables = nullptr;
        bool formatSeen = false;
        // RapidJSON keeps repeated members of an object, so they have to be caught here.
        std::set<std::string> seen;
        for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
            const std::string key(m->name.GetString(), m->name.GetStringLength());
            if (!seen.insert(key).second) return fail("\"" + key + "\" is given twice at the top level");
            if (key == "format") {
                if (!m->value.IsString() || std::string(m->value.GetString()) != "gamedata")
                    return fail("\"format\" must be \"gamedata\"");
                formatSeen = true;
            } else if (key == "tables") {
                if (!m->value.IsArray()) return fail("\"tables\" must be an array");
                tables = &m->value;
            } else {
                return fail("unknown member \"" + key + "\" at the top level");
            }
        }
        if (!formatSeen) return fail("missing \"format\": \"gamedata\"");
        if (!tables) return fail("missing \"tables\"");

        std::vector<GameDataTable> result;
        std::set<int> numbers;
        for (rapidjson::SizeType i = 0; i < tables->Size(); ++i) {
            GameDataTable table;
            int number = -1;
            if (!readTable((*tables)[i], i, table, number)) return false;
            if (!numbers.insert(number).second) return fail(format("table %d is given twice", number));
            // Tables may be listed in any order, and the vector grows to the highest number. After
            // numbers 2 and 0 it holds three tables, with number 1 left empty so that 2 keeps its
            // place.
            if (static_cast<std::size_t>(number) >= result.size()) result.resize(static_cast<std::size_t>(number) + 1);
            result[static_cast<std::size_t>(number)] = std::move(table);
        }
        out = std::move(result);
        return true;
    }

private:
    // Looks up the number ahead of the other members so that later messages can name the table.
    // The highest number is 32766, because the table count is one more and must still fit in 16
    // bits.
    bool readTable(const Value& v, rapidjson::SizeType position, GameDataTable& table, int& number) {
        if (!v.IsObject()) return fail(format("tables[%u] must be an object", position));
        const auto numberMember = v.FindMember("number");
        const Value* numberValue = numberMember != v.MemberEnd() ? &numberMember->value : nullptr;
        if (!numberValue || !numberValue->IsInt() || numberValue->GetInt() < 0 ||
            numberValue->GetInt() >= static_cast<int>(kMaxCount)) {
            return fail(format("tables[%u]: \"number\" must be an integer from 0 to %zu", position, kMaxCount - 1));
        }
        number = numberValue->GetInt();
        std::string at = format("table %d", number);

        const Value* columns = nullptr;
        const Value* rows = nullptr;
        std::set<std::string> seen;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string key(m->name.GetString(), m->name.GetStringLength());
            if (!seen.insert(key).second) return fail(at + ": \"" + key + "\" is given twice");
            // Already read above; the loop only has to accept it and catch a repeat.
            if (key == "number") continue;
            if (key == "name") {
                if (!m->value.IsString()) return fail(at + ": \"name\" must be a string");
                table.name.assign(m->value.GetString(), m->value.GetStringLength());
                if (table.name.size() > kMaxCount) return fail(at + ": name longer than 32767 bytes");
            } else if (key == "columns") {
                if (!m->value.IsArray()) return fail(at + ": \"columns\" must be an array");
                columns = &m->value;
            } else if (key == "rows") {
                if (!m->value.IsArray()) return fail(at + ": \"rows\" must be an array");
                rows = &m->value;
            } else {
                return fail(at + ": unknown member \"" + key + "\"");
            }
        }
        // From here on the name is known, so messages can include it.
        at = where(static_cast<std::size_t>(number), table.name);

        // Columns are handled before rows whatever their order in the text, because readRow needs
        // the kinds. Without columns, a row can only have an empty cell list.
        if (columns) {
            if (columns->Size() > kMaxCount) return fail(at + ": too many columns");
            for (rapidjson::SizeType c = 0; c < columns->Size(); ++c) {
                const Value& kind = (*columns)[c];
                // A column that is not a string gets the same -1 as an unknown name, so both end
                // in one message.
                const int code = kind.IsString() ? gameDataKindFromName(kind.GetString()) : -1;
                if (code < 0) {
                    return fail(at + format(" column %u: a kind is one of \"text\", \"int\", \"pair\" (or \"anim\"), "
                                            "\"pair3\", \"short\", \"short5\", \"short6\"", c));
                }
                table.kinds.push_back(static_cast<int16_t>(code));
            }
        }
        if (rows) {
            if (rows->Size() > kMaxCount) return fail(at + format(": %u rows; at most %zu fit", rows->Size(), kMaxCount));
            for (rapidjson::SizeType r = 0; r < rows->Size(); ++r) {
                GameDataRow row;
                if (!readRow((*rows)[r], at + format(" row %u", r), table.kinds, row)) return false;
                table.rows.push_back(std::move(row));
            }
        }
        return true;
    }

    // Links are read as they are met, since they do not depend on the columns. Cells wait until
    // the loop has finished and their number has been compared with the columns.
    bool readRow(const Value& v, const std::string& at, const std::vector<int16_t>& kinds, GameDataRow& row) {
        if (!v.IsObject()) return fail(at + ": a row must be an object with \"cells\"");
        const Value* cells = nullptr;
        std::set<std::string> seen;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string key(m->name.GetString(), m->name.GetStringLength());
            if (!seen.insert(key).second) return fail(at + ": \"" + key + "\" is given twice");
            if (key == "cells") {
                if (!m->value.IsArray()) return fail(at + ": \"cells\" must be an array");
                cells = &m->value;
            } else if (key == "links") {
                if (!m->value.IsArray()) return fail(at + ": \"links\" must be an array");
                if (!readLinks(m->value, at, row.links)) return false;
            } else {
                return fail(at + ": unknown member \"" + key + "\"");
            }
        }
        if (!cells) return fail(at + ": missing \"cells\"");
        // Equal counts make kinds[c] a valid index in the loop below.
        if (cells->Size() != kinds.size())
            return fail(at + format(": %u cells for %zu columns", cells->Size(), kinds.size()));
        for (rapidjson::SizeType c = 0; c < cells->Size(); ++c) {
            GameDataCell cell;
            if (!readCell((*cells)[c], kinds[c], at + format(" column %u", c), cell)) return false;
            row.cells.push_back(std::move(cell));
        }
        return true;
    }

    // Turns one JSON value into the cell form its kind requires. The kinds come from
    // gameDataKindFromName and so lie in 0 to 6, which leaves only the pair kinds for the last
    // part.
    bool readCell(const Value& v, int16_t kind, const std::string& at, GameDataCell& cell) {
        if (kind == 0) {
            if (!v.IsString()) return fail(at + ": expected a string for a \"text\" column");
            if (v.GetStringLength() > kMaxCount) return fail(at + ": text longer than 32767 bytes");
            cell = GameDataCell::Text(std::string(v.GetString(), v.GetStringLength()));
            return true;
        }
        if (kind == 1) {
            // IsInt accepts only integers in the 32-bit range, so 3.0 and 2147483648 are both
            // refused.
            if (!v.IsInt()) return fail(at + ": expected a 32-bit integer for an \"int\" column");
            cell = GameDataCell::Int(v.GetInt());
            return true;
        }
        if (isShortKind(kind)) {
            if (!v.IsInt() || !fitsShort(v.GetInt()))
                return fail(at + format(": expected an integer from -32768 to 32767 for a \"%s\" column",
                                        gameDataKindName(kind)));
            cell = GameDataCell::Int(v.GetInt());
            return true;
        }
        // The tests run from left to right: array and size have to pass before an element is
        // touched, and each element must be an int before its range is checked.
        if (!v.IsArray() || v.Size() != 2 || !v[0].IsInt() || !v[1].IsInt() || !fitsShort(v[0].GetInt()) ||
            !fitsShort(v[1].GetInt())) {
            return fail(at + format(": expected two integers from -32768 to 32767, as [a, b], for a \"%s\" column",
                                    gameDataKindName(kind)));
        }
        cell = GameDataCell::Pair(static_cast<int16_t>(v[0].GetInt()), static_cast<int16_t>(v[1].GetInt()));
        return true;
    }

    // Reads each link as four numbers in the order that rowLine prints them.
    bool readLinks(const Value& links, const std::string& at, std::vector<GameDataLink>& out) {
        if (links.Size() > kMaxCount) return fail(at + ": too many links");
        for (rapidjson::SizeType k = 0; k < links.Size(); ++k) {
            const Value& l = links[k];
            bool ok = l.IsArray() && l.Size() == 4;
            // Starting from the shape test, ok stops the loop at the first bad element and keeps
            // it from indexing anything that is not an array of four.
            for (rapidjson::SizeType i = 0; ok && i < 4; ++i) ok = l[i].IsInt() && fitsShort(l[i].GetInt());
            if (!ok) {
                return fail(at + format(" link %u: expected [type, index, value1, value2], "
                                        "integers from -32768 to 32767", k));
            }
            GameDataLink link;
            link.type = static_cast<int16_t>(l[0].GetInt());
            link.index = static_cast<int16_t>(l[1].GetInt());
            link.value1 = static_cast<int16_t>(l[2].GetInt());
            link.value2 = static_cast<int16_t>(l[3].GetInt());
            out.push_back(link);
        }
        return true;
    }

    // Returns false so that a caller can report and leave in a single return statement.
    bool fail(const std::string& text) {
        _error = text;
        return false;
    }

    std::string& _error;
};

} // namespace

// Parses the text and hands the tree to JsonReader. The encoding flag makes malformed UTF-8 a
// parse error, so bad bytes do not reach a table. A failure of either step leaves out unchanged.
bool gameDataFromJson(const std::string& json, std::vector<GameDataTable>& out, std::string& error) {
    rapidjson::Document doc;
    // Iterative parsing keeps deep nesting off the stack.
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        // The offset counts from the start of the text, from 0.
        error = format("JSON error at offset %zu: %s", doc.GetErrorOffset(), rapidjson::GetParseError_En(doc.GetParseError()));
        return false;
    }
    return JsonReader(error).document(doc, out);
}

} // namespace datapack
