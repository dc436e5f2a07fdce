/*
 * Turns a map struct into TMX text, and fills the same struct from a JSON source. Writing appends
 * to one string in a fixed order: map properties, tilesets, tile layers, object groups, with small
 * helpers for numbers, property lists and base64 tile data. Reading takes the map size, the tile
 * size and the object groups, so a map that comes from JSON has no tilesets, layers or properties.
 * The two halves share nothing but the struct: a caller passes the map filled by the reader on to
 * the writer. A rejected source gives false and a message.
 */
#include "datapack/TmxWriter.h"

#include <rapidjson/document.h>

#include <cstdio>

#include "datapack/XmlText.h"
#include "eng/FileUtils.h"

namespace datapack {

namespace {

// Nine significant digits are enough to restore a float exactly, and whole values stay short: 32
// gives "32", while 0.1f widened to double gives "0.100000001". A double property with more digits
// than that is rounded.
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void writeProperties(std::string& out, const TmxProperties& props, const char* indent) {
    // No element is written for an empty list, so callers need not test for one first.
    if (props.empty()) return;
    out += indent;
    out += "<properties>\n";
    for (const auto& p : props) {
        out += indent;
        out += " <property name=\"" + xmlEscape(p.first) + "\"";
        switch (p.second.getType()) {
        case eng::Value::Type::Int: out += " type=\"int\" value=\"" + std::to_string(p.second.asInt()) + "\""; break;
        case eng::Value::Type::Double: out += " type=\"float\" value=\"" + number(p.second.asDouble()) + "\""; break;
        case eng::Value::Type::Bool:
            out += std::string(" type=\"bool\" value=\"") + (p.second.asBool() ? "true" : "false") + "\"";
            break;
        // No type attribute is written here, since TMX takes a property without one as a string.
        default: out += " value=\"" + xmlEscape(p.second.asString()) + "\"";
        }
        out += "/>\n";
    }
    out += indent;
    out += "</properties>\n";
}

// TMX tile data in base64: four bytes per id, uncompressed. The single id 1 becomes the bytes 01
// 00 00 00 and then "AQAAAA==".
std::string base64(const std::vector<uint32_t>& gids) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    for (uint32_t g : gids) {
        // Shifting puts the lowest byte first, the order TMX asks for, whatever the byte order of
        // the machine.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(g >> (8 * i)));
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make a 24-bit number that is cut into four 6-bit digits; bytes past the end
        // count as zero.
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        // One byte left over gives two digits and "==", two give three digits and "=". Three ids
        // are 12 bytes and need no padding.
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

} // namespace

// The ids of a layer must already number width x height, because they are written as they come,
// with no check against the map size.
std::string writeTmx(const TmxMapFile& map) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<map version=\"1.2\" orientation=\"" + xmlEscape(map.orientation) + "\" renderorder=\"right-down\" width=\"" +
           std::to_string(map.width) + "\" height=\"" + std::to_string(map.height) + "\" tilewidth=\"" +
           std::to_string(map.tileWidth) + "\" tileheight=\"" + std::to_string(map.tileHeight) + "\">\n";
    writeProperties(out, map.properties, " ");
    for (const TmxTileset& ts : map.tilesets) {
        const int tw = ts.tileWidth ? ts.tileWidth : map.tileWidth;
        const int th = ts.tileHeight ? ts.tileHeight : map.tileHeight;
        out += " <tileset firstgid=\"" + std::to_string(ts.firstGid) + "\" name=\"" + xmlEscape(ts.name) +
               "\" tilewidth=\"" + std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\">\n";
        if (!ts.image.empty()) out += "  <image source=\"" + xmlEscape(ts.image) + "\"/>\n";
        out += " </tileset>\n";
    }
    for (const TmxTileLayer& layer : map.layers) {
        // Visible is the default in TMX, so the attribute appears just for hidden layers.
        out += " <layer name=\"" + xmlEscape(layer.name) + "\" width=\"" + std::to_string(map.width) + "\" height=\"" +
               std::to_string(map.height) + "\"" + (layer.visible ? "" : " visible=\"0\"") + ">\n";
        writeProperties(out, layer.properties, "  ");
        if (layer.encoding == TmxTileLayer::Encoding::Csv) {
            out += "  <data encoding=\"csv\">\n";
            for (std::size_t i = 0; i < layer.gids.size(); ++i) {
                out += std::to_string(layer.gids[i]);
                // The comma follows each id but the last, also at a row's end, and the line break
                // comes after it. With width 2 the ids 1 to 4 give "1,2," and "3,4" on two lines.
                // The width test keeps the remainder from dividing by zero.
                if (i + 1 < layer.gids.size()) out += ',';
                if (map.width > 0 && (i + 1) % static_cast<std::size_t>(map.width) == 0) out += '\n';
            }
            out += "  </data>\n";
        } else {
            out += "  <data encoding=\"base64\">" + base64(layer.gids) + "</data>\n";
        }
        out += " </layer>\n";
    }
    for (const TmxGroup& group : map.groups) {
        out += " <objectgroup name=\"" + xmlEscape(group.name) + "\">\n";
        writeProperties(out, group.properties, "  ");
        for (const TmxObject& o : group.objects) {
            out += "  <object id=\"" + std::to_string(o.id) + "\" name=\"" + xmlEscape(o.name) + "\" type=\"" +
                   xmlEscape(o.type) + "\" x=\"" + number(o.x) + "\" y=\"" + number(o.y) + "\" width=\"" +
                   number(o.width) + "\" height=\"" + number(o.height) + "\"";
            if (o.properties.empty()) {
                out += "/>\n";
            } else {
                out += ">\n";
                writeProperties(out, o.properties, "   ");
                out += "  </object>\n";
            }
        }
        out += " </objectgroup>\n";
    }
    out += "</map>\n";
    return out;
}

bool writeTmxFile(const TmxMapFile& map, const std::string& path) {
    return eng::FileUtils::instance()->writeText(path, writeTmx(map));
}


namespace {

constexpr int kMaxJsonTiles = 1024;
constexpr std::size_t kMaxJsonGroups = 64;
// This limit holds per group, so a source can give up to 64 x 1024 = 65536 objects.
constexpr std::size_t kMaxJsonObjects = 1024;

// A missing member counts as success and leaves out at the value it had, which is how the struct's
// defaults survive. A number written as 32.0 is refused, as RapidJSON holds it as a double.
bool intMember(const rapidjson::Value& doc, const char* name, int low, int high, int& out, std::string& error) {
    auto m = doc.FindMember(name);
    if (m == doc.MemberEnd()) return true;
    if (!m->value.IsInt() || m->value.GetInt() < low || m->value.GetInt() > high) {
        error = std::string("\"") + name + "\" must be an integer from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    out = m->value.GetInt();
    return true;
}

bool readObject(const rapidjson::Value& v, int id, TmxObject& o, std::string& error) {
    if (!v.IsArray() || (v.Size() != 4 && v.Size() != 5)) {
        error = "an object is [x, y, width, height] or [x, y, width, height, name]";
        return false;
    }
    // The order of the pointers is the order of the numbers in the source array.
    float* fields[] = {&o.x, &o.y, &o.width, &o.height};
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        if (!v[i].IsNumber()) {
            error = "an object's x, y, width and height are numbers";
            return false;
        }
        *fields[i] = static_cast<float>(v[i].GetDouble());
    }
    if (v.Size() == 5) {
        if (!v[4].IsString()) {
            error = "an object's name is a text";
            return false;
        }
        o.name = v[4].GetString();
    }
    o.id = id;
    return true;
}

} // namespace

bool tmxFromJson(const std::string& json, TmxMapFile& map, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return false;
    }
    // The reset comes after the parse, so text that is not a JSON object leaves the caller's map
    // as it was. A later error leaves it partly filled.
    map = TmxMapFile();
    if (!intMember(doc, "width", 1, kMaxJsonTiles, map.width, error) ||
        !intMember(doc, "height", 1, kMaxJsonTiles, map.height, error) ||
        !intMember(doc, "tileWidth", 1, 4096, map.tileWidth, error) ||
        !intMember(doc, "tileHeight", 1, 4096, map.tileHeight, error))
        return false;
    auto groups = doc.FindMember("groups");
    if (groups == doc.MemberEnd()) return true;
    if (!groups->value.IsArray() || groups->value.Size() > kMaxJsonGroups) {
        error = "\"groups\" must be an array of at most " + std::to_string(kMaxJsonGroups) + " groups";
        return false;
    }
    // Ids run on across groups, because TMX object ids are unique within a map: groups of two and
    // three objects get 1, 2 and 3, 4, 5.
    int id = 1;
    for (const rapidjson::Value& g : groups->value.GetArray()) {
        auto name = g.IsObject() ? g.FindMember("name") : g.MemberEnd();
        if (!g.IsObject() || name == g.MemberEnd() || !name->value.IsString()) {
            error = "a group is an object with a \"name\" text";
            return false;
        }
        TmxGroup group;
        group.name = name->value.GetString();
        auto objects = g.FindMember("objects");
        // A group without "objects" is accepted and stays empty.
        if (objects != g.MemberEnd()) {
            if (!objects->value.IsArray() || objects->value.Size() > kMaxJsonObjects) {
                error = "group " + group.name + ": \"objects\" must be an array of at most " +
                        std::to_string(kMaxJsonObjects) + " objects";
                return false;
            }
            for (const rapidjson::Value& v : objects->value.GetArray()) {
                TmxObject o;
                if (!readObject(v, id++, o, error)) {
                    // readObject doesn't know the group, so its message gets the group's name in
                    // front here.
                    error = "group " + group.name + ": " + error;
                    return false;
                }
                group.objects.push_back(std::move(o));
            }
        }
        map.groups.push_back(std::move(group));
    }
    return true;
}

} // namespace datapack
