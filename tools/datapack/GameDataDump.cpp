/*
 * Describes game data tables as JSON text and maps column kind numbers to names and back. A dump
 * loads a file into the shared EditorDataManager, copies its tables into plain GameDataTable
 * values and prints those. The copy refuses kinds that have no name, so the text of a dump can be
 * read back. The kind names serve the JSON reader and the binary writer too, which use them to
 * tell known kinds from unknown ones.
 */
#include "datapack/GameDataDump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "veskCore/component/editorData/EditorDataManager.h"

namespace datapack {

namespace {

// The position in this array is the kind number stored in the file, so names can be appended but
// not reordered.
const char* const kKindNames[] = {"text", "int", "pair", "pair3", "short", "short5", "short6"};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the length along, so a string with a zero byte inside is not cut short.
void writeString(JsonWriter& w, const std::string& s) {
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

// Gives a string its quotes and escapes, for the parts of the description that gameDataToJson lays
// out by hand. The JSON writer escapes zero bytes, so reading the buffer as a C string loses
// nothing.
std::string quoted(const std::string& s) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    writeString(w, s);
    return buffer.GetString();
}

// Prints a row through the compact writer, which adds no line breaks, so a row stays on one line.
// An int cell 7 and a pair cell 1, 2 give {"cells":[7,[1,2]]}.
std::string rowLine(const GameDataRow& row) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("cells");
    w.StartArray();
    for (const GameDataCell& cell : row.cells) {
        switch (cell.type) {
        case GameDataCell::Type::Text: writeString(w, cell.text); break;
        case GameDataCell::Type::Int: w.Int(cell.value); break;
        case GameDataCell::Type::Pair:
            w.StartArray();
            w.Int(cell.first);
            w.Int(cell.second);
            w.EndArray();
            break;
        }
    }
    w.EndArray();
    // Rows without links omit the member; the JSON reader takes its absence as no links.
    if (!row.links.empty()) {
        w.Key("links");
        w.StartArray();
        for (const GameDataLink& l : row.links) {
            w.StartArray();
            w.Int(l.type);
            w.Int(l.index);
            w.Int(l.value1);
            w.Int(l.value2);
            w.EndArray();
        }
        w.EndArray();
    }
    w.EndObject();
    return buffer.GetString();
}

} // namespace

// Answers for 0 to 6 and gives null otherwise. Callers also use the null result as their test for
// an unknown kind.
const char* gameDataKindName(int16_t kind) {
    if (kind < 0 || kind >= static_cast<int16_t>(sizeof kKindNames / sizeof kKindNames[0])) return nullptr;
    return kKindNames[kind];
}

// The array search turns "short5" into 5. "anim" is handled before it, and since it maps to 2, a
// later dump prints that column as "pair".
int gameDataKindFromName(const std::string& name) {
    if (name == "anim") return 2;
    for (int k = 0; k < static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]); ++k) {
        if (name == kKindNames[k]) return k;
    }
    return -1;
}

// Copies table by table into a local list that is moved to out at the end, so a failure leaves out
// unchanged.
bool tablesFromEditorData(const qk::EditorDataManager& data, std::vector<GameDataTable>& out, std::string& error) {
    std::vector<GameDataTable> tables;
    for (int t = 0; t < data.getTableCount(); ++t) {
        const qk::EditorDataManager::GameDataType* type = data.getDataType(t);
        GameDataTable table;
        table.name = type->name;
        table.kinds = type->columnKinds;
        // All kinds of a table are checked before its rows are read, because the kind chooses
        // which getter is used for a cell.
        for (std::size_t c = 0; c < table.kinds.size(); ++c) {
            if (!gameDataKindName(table.kinds[c])) {
                error = "table " + std::to_string(t) + " column " + std::to_string(c) + " has kind " +
                        std::to_string(table.kinds[c]) + ", which the description cannot express";
                return false;
            }
        }
        const int rows = data.getDataCountByType(t);
        for (int r = 0; r < rows; ++r) {
            GameDataRow row;
            for (int c = 0; c < static_cast<int>(table.kinds.size()); ++c) {
                const int16_t kind = table.kinds[static_cast<std::size_t>(c)];
                if (kind == qk::EditorDataManager::kString) {
                    row.cells.push_back(GameDataCell::Text(data.getString(t, r, c)));
                } else if (kind == qk::EditorDataManager::kPair || kind == qk::EditorDataManager::kPairAlt) {
                    const std::vector<int>& pair = data.getVector<int>(t, r, c);
                    // The size is tested before the two elements are indexed.
                    if (pair.size() != 2) {
                        error = "table " + std::to_string(t) + " row " + std::to_string(r) + " column " +
                                std::to_string(c) + " holds no pair";
                        return false;
                    }
                    row.cells.push_back(GameDataCell::Pair(static_cast<int16_t>(pair[0]), static_cast<int16_t>(pair[1])));
                } else {
                    // The remaining kinds, the plain int and the short ones, are all fetched as
                    // int; the column's kind keeps the difference in width.
                    row.cells.push_back(GameDataCell::Int(data.getValue<int>(t, r, c)));
                }
            }
            const int links = data.getLinkDataCount(t, r);
            for (int k = 0; k < links; ++k) {
                GameDataLink link;
                link.type = static_cast<int16_t>(data.getLinkDataType(t, r, k));
                link.index = static_cast<int16_t>(data.getLinkDataIndex(t, r, k));
                link.value1 = static_cast<int16_t>(data.getLinkDataValue1(t, r, k));
                link.value2 = static_cast<int16_t>(data.getLinkDataValue2(t, r, k));
                row.links.push_back(link);
            }
            table.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(table));
    }
    out = std::move(tables);
    return true;
}

// Lays out the outer levels by hand so that each row gets its own line, which a pretty printer
// would spread over many. Separators go before an element: a bare line break for the first and a
// comma for those after it. A table's number is its position in the vector.
std::string gameDataToJson(const std::vector<GameDataTable>& tables) {
    std::string s = "{\n  \"format\": \"gamedata\",\n  \"tables\": [";
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const GameDataTable& table = tables[t];
        s += t ? ",\n" : "\n";
        s += "    {\n      \"number\": " + std::to_string(t) + ",\n      \"name\": " + quoted(table.name) + ",\n";
        s += "      \"columns\": [";
        for (std::size_t c = 0; c < table.kinds.size(); ++c) {
            const char* name = gameDataKindName(table.kinds[c]);
            s += c ? ", " : "";
            // The placeholder keeps the text valid JSON for a kind without a name, though the
            // reader refuses it as a column kind.
            s += quoted(name ? name : "?");
        }
        s += "],\n      \"rows\": [";
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            s += r ? ",\n        " : "\n        ";
            s += rowLine(table.rows[r]);
        }
        // An empty list closes on the line where it opened, as [].
        s += table.rows.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    s += tables.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

// The file is loaded into the one shared manager instance, not a private copy. Errors get the path
// in front, and json is set only on success.
bool dumpGameDataFile(const std::string& path, std::string& json, std::string& error) {
    qk::EditorDataManager* data = qk::EditorDataManager::getInstance();
    if (!data->initGameDataWithFile(path)) {
        error = path + ": not a readable gamedata file";
        return false;
    }
    std::vector<GameDataTable> tables;
    if (!tablesFromEditorData(*data, tables, error)) {
        error = path + ": " + error;
        return false;
    }
    json = gameDataToJson(tables);
    return true;
}

} // namespace datapack
