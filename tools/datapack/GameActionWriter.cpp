/*
 * Converts numbered game actions between a JSON source, the GameActionFile struct and the packed
 * binary file. On the way in, gameActionFromJson parses the text, fills the struct and passes it
 * to writeGameAction, which packs it. On the way out, dumpGameActionFile loads a file through
 * VelaActionDataManager and prints what that reader holds. The type list ties the parts together:
 * a node's type number picks a list of kinds, and the kind at a value's position decides how that
 * value is parsed and packed. Types therefore have to be known before any entry is handled.
 */
#include "datapack/GameActionWriter.h"

#include <cmath>
#include <filesystem>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace datapack {

namespace {

using namespace json;
using Value = rapidjson::Value;
using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Depth counts from 0 at an action's root, so 33 levels pass and a node at depth 33 is refused.
// The writer and the JSON reader both apply this limit to bound their recursion.
constexpr int kMaxDepth = 32;

// How many numbers a value of this kind carries. Zero covers both text (7) and unknown kinds, so a
// caller that must tell them apart tests for 7 first, as nodeFromJson does.
std::size_t numbersOfKind(int16_t kind) {
    switch (kind) {
    case 1:
    case 2:
    case 3: return 1;
    case 4:
    case 5: return 2;
    case 6: return 3;
    default: return 0;
    }
}

// Packs one value by its kind. Kinds 3 and 5 are stored as hundredths, so 0.5 becomes 50, while
// kinds 1, 2, 4 and 6 drop any fraction. Only the text case can fail; an unknown kind succeeds
// without writing.
bool writeValue(PackedWriter& w, int16_t kind, const GameActionValue& v, std::string& error) {
    // A value with too few numbers is filled up with zeros, so the packed width depends on the
    // kind alone and not on what the struct holds.
    auto number = [&](std::size_t i) { return i < v.numbers.size() ? v.numbers[i] : 0.0; };
    switch (kind) {
    case 1: w.WriteJInt32(static_cast<int32_t>(number(0))); return true;
    case 2: w.WriteJInt16(static_cast<int16_t>(number(0))); return true;
    // Rounding matters here: 0.29 * 100 is slightly below 29 in binary floating point, and a plain
    // cast would store 28.
    case 3: w.WriteJInt32(static_cast<int32_t>(std::lround(number(0) * 100))); return true;
    case 4:
    case 6:
        for (std::size_t i = 0; i < numbersOfKind(kind); ++i) w.WriteJInt32(static_cast<int32_t>(number(i)));
        return true;
    case 5:
        for (std::size_t i = 0; i < 2; ++i) w.WriteJInt32(static_cast<int32_t>(std::lround(number(i) * 100)));
        return true;
    case 7: return putString(w, v.text, "text value", error);
    default: return true;
    }
}

// Gives -1 when the type number lies outside the list or the value stands past the kinds its type
// declares. The other functions treat -1 like any unknown kind.
int16_t kindOf(const std::vector<GameActionType>& types, int16_t type, std::size_t position) {
    if (type < 0 || static_cast<std::size_t>(type) >= types.size()) return -1;
    const auto& kinds = types[static_cast<std::size_t>(type)].kinds;
    return position < kinds.size() ? kinds[position] : int16_t(-1);
}

// Packs a node and its subtree depth first: type, value count, values, child count, children. With
// the standard types, a node of type 4 holding 0.5 and [10, 20] gives 4, 2, 50, 10, 20 and a child
// count of 0. The values carry no kind marks of their own, so they can only be read back with the
// same type list.
bool writeNode(PackedWriter& w, const std::vector<GameActionType>& types, const GameActionNode& node, int depth,
               std::string& error) {
    if (depth > kMaxDepth) {
        error = "an action tree deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    w.WriteJInt16(node.type);
    // A negative type ends the node right after its type number; no counts follow it.
    if (node.type < 0) return true;
    if (!putCount(w, node.values.size(), "values", error)) return false;
    for (std::size_t i = 0; i < node.values.size(); ++i) {
        if (!writeValue(w, kindOf(types, node.type, i), node.values[i], error)) return false;
    }
    if (!putCount(w, node.children.size(), "children", error)) return false;
    for (const GameActionNode& child : node.children) {
        if (!writeNode(w, types, child, depth + 1, error)) return false;
    }
    return true;
}

// ---- JSON sources.

bool nodeFromJson(const Value& v, const std::string& at, const std::vector<GameActionType>& types, int depth,
                  GameActionNode& out, Json& j) {
    if (depth > kMaxDepth) return j.fail(at, "nested deeper than " + std::to_string(kMaxDepth));
    if (!j.members(v, at, {"type", "values", "children"})) return false;
    const Value* type = j.find(v, "type");
    // Only an absent type gets the "missing" message; a present one that is refused returns false
    // as it is.
    if (!type || !j.integer(*type, at + ".type", out.type)) return type ? false : j.fail(at + ".type", "missing");
    if (const Value* values = j.find(v, "values")) {
        if (!j.array(values, at + ".values")) return false;
        for (rapidjson::SizeType i = 0; i < values->Size(); ++i) {
            const std::string vat = at + ".values[" + std::to_string(i) + "]";
            const int16_t kind = kindOf(types, out.type, i);
            // The slot is added first and then filled in place, so values stay at the same
            // positions as the kinds they are checked against.
            out.values.emplace_back();
            if (kind == 7) {
                if (!j.text((*values)[i], vat, out.values.back().text)) return false;
            } else if (numbersOfKind(kind) == 0) {
                // A kind that carries no data must be spelled null, which is also what valueToJson
                // prints for an empty pool. This keeps later values at their right positions.
                if (!(*values)[i].IsNull()) return j.fail(vat, "a value of kind " + std::to_string(kind) + " is written as null");
            } else if (!j.numbers((*values)[i], vat, numbersOfKind(kind), out.values.back().numbers)) {
                return false;
            }
        }
    }
    if (const Value* children = j.find(v, "children")) {
        if (!j.array(children, at + ".children")) return false;
        for (rapidjson::SizeType i = 0; i < children->Size(); ++i) {
            out.children.emplace_back();
            if (!nodeFromJson((*children)[i], at + ".children[" + std::to_string(i) + "]", types, depth + 1,
                              out.children.back(), j))
                return false;
        }
    }
    return true;
}

// Reads the optional starting state. Members that are left out keep the struct's defaults:
// position 0, 0, scale 1, 1, no rotation and a colour of 0xffffffff. Even an empty object sets
// hasInit, so those defaults are then written to the file.
bool initFromJson(const Value& v, const std::string& at, GameActionEntry& entry, Json& j) {
    if (!j.members(v, at, {"position", "scale", "rotation", "color"})) return false;
    entry.hasInit = true;
    std::vector<double> n;
    if (const Value* p = j.find(v, "position")) {
        if (!j.numbers(*p, at + ".position", 2, n)) return false;
        entry.position = {static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1])};
    }
    // The vector n serves all four members, so it is emptied before each one; the indexes below
    // count from 0.
    n.clear();
    if (const Value* s = j.find(v, "scale")) {
        if (!j.numbers(*s, at + ".scale", 2, n)) return false;
        entry.scale = {n[0], n[1]};
    }
    n.clear();
    if (const Value* r = j.find(v, "rotation")) {
        if (!j.numbers(*r, at + ".rotation", 3, n)) return false;
        entry.rotation = {static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]), static_cast<int16_t>(n[2])};
    }
    n.clear();
    if (const Value* c = j.find(v, "color")) {
        if (!j.numbers(*c, at + ".color", 4, n)) return false;
        // Keeps the low eight bits of each component. The order is alpha, red, green, blue, so
        // [255, 16, 32, 48] packs to 0xff102030.
        auto byte = [&](std::size_t i) { return static_cast<uint32_t>(n[i]) & 0xffu; };
        entry.color = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }
    return true;
}

// Types are settled before entries because nodeFromJson looks up kinds in out.types. If "types" is
// absent the list stays empty, every kind comes out as -1, and action values can only be null. A
// failure can leave out half filled.
bool gameActionFileFromJson(const Value& doc, GameActionFile& out, Json& j) {
    if (!j.members(doc, "gameaction", {"format", "types", "entries"})) return false;
    const Value* types = j.find(doc, "types");
    // The word "standard" stands for the built-in list; anything else under "types" has to be a
    // list of its own.
    if (types && types->IsString() && std::string(types->GetString()) == "standard") {
        out.types = standardGameActionTypes();
    } else if (types && !j.kindLists(types, "types", out.types)) {
        return false;
    }
    const Value* entries = j.find(doc, "entries");
    if (!j.array(entries, "entries")) return false;
    for (rapidjson::SizeType e = 0; e < entries->Size(); ++e) {
        const std::string at = "entries[" + std::to_string(e) + "]";
        const Value& entry = (*entries)[e];
        if (!j.members(entry, at, {"init", "action", "note"})) return false;
        // An entry is added before its members are looked at, so an empty object still takes up a
        // position and the entries after it keep their numbers.
        out.entries.emplace_back();
        if (const Value* init = j.find(entry, "init")) {
            if (!initFromJson(*init, at + ".init", out.entries.back(), j)) return false;
        }
        if (const Value* action = j.find(entry, "action")) {
            out.entries.back().hasAction = true;
            if (!nodeFromJson(*action, at + ".action", out.types, 0, out.entries.back().action, j)) return false;
        }
    }
    return true;
}

// ---- Dump.

void str(Pretty& w, const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }

// Values stored in hundredths print as the decimal they were written from.
void hundredths(Pretty& w, float v) { w.Double(std::round(static_cast<double>(v) * 100) / 100); }

// Prints a short vector as one JSON array, each component rounded to two decimals.
void numbers(Pretty& w, std::initializer_list<float> values) {
    w.StartArray();
    for (float v : values) hundredths(w, v);
    w.EndArray();
}

// Prints one value from the pool its key names. Scalars and text come out bare and vectors as
// arrays, the same shapes nodeFromJson accepts.
void valueToJson(Pretty& w, const qk::VelaActionDataManager& data, const qk::ActionValueKey& key) {
    switch (key.pool) {
    case qk::ActionValuePool::Int: w.Int(data.getIntDataByFindIndex(key.key)); break;
    case qk::ActionValuePool::Float: hundredths(w, data.getFloatDataByFindIndex(key.key)); break;
    case qk::ActionValuePool::Text: str(w, data.getStringDataByFindIndex(key.key)); break;
    case qk::ActionValuePool::Vec2: {
        const eng::Vec2 v = data.getVec2DataByFindIndex(key.key);
        numbers(w, {v.x, v.y});
        break;
    }
    case qk::ActionValuePool::Vec3: {
        const eng::Vec3 v = data.getVec3DataByFindIndex(key.key);
        numbers(w, {v.x, v.y, v.z});
        break;
    }
    case qk::ActionValuePool::None: w.Null(); break;
    }
}

// Prints a node and its subtree. Empty value and child lists are left out, which nodeFromJson
// reads as empty lists.
void nodeToJson(Pretty& w, const qk::VelaActionDataManager& data, const qk::ActionData& node) {
    w.StartObject();
    w.Key("type");
    w.Int(node.type);
    if (!node.valueIndexes.empty()) {
        w.Key("values");
        w.StartArray();
        for (const qk::ActionValueKey& key : node.valueIndexes) valueToJson(w, data, key);
        w.EndArray();
    }
    if (!node.children.empty()) {
        w.Key("children");
        w.StartArray();
        for (const qk::ActionData& child : node.children) nodeToJson(w, data, child);
        w.EndArray();
    }
    w.EndObject();
}

// Builds the whole dump in memory. The type list is printed in full and never shortened to
// "standard", so the text carries the kinds needed to read its own values.
std::string gameActionToJson(const qk::VelaActionDataManager& data) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    // Keeps each array on one line; two decimal places are enough because fractional values are
    // stored in hundredths.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.SetMaxDecimalPlaces(2);
    w.StartObject();
    w.Key("format");
    w.String("gameaction");
    w.Key("types");
    w.StartArray();
    for (const qk::SourceActionType& type : data.getSourceTypes()) kindListToJson(w, type.name, type.elementTypes);
    w.EndArray();
    w.Key("entries");
    w.StartArray();
    for (const qk::ControlActionData& entry : data.getControlActions()) {
        // An entry with neither part still prints as an empty object, so positions in the array
        // match the entry numbers.
        w.StartObject();
        if (entry.hasInitData) {
            w.Key("init");
            w.StartObject();
            w.Key("position");
            numbers(w, {entry.position.x, entry.position.y});
            w.Key("scale");
            numbers(w, {entry.scaleX, entry.scaleY});
            w.Key("rotation");
            numbers(w, {entry.rotation3D.x, entry.rotation3D.y, entry.rotation3D.z});
            w.Key("color");
            w.StartArray();
            // Alpha comes first, in the order initFromJson packs the components.
            w.Int(entry.color.a);
            w.Int(entry.color.r);
            w.Int(entry.color.g);
            w.Int(entry.color.b);
            w.EndArray();
            w.EndObject();
        }
        if (entry.hasAction) {
            w.Key("action");
            nodeToJson(w, data, entry.action);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

// One row of the built-in table below, kept apart from GameActionType so that rows can be written
// as plain brace lists.
struct StandardType {
    const char* name;
    std::vector<int16_t> kinds;
};

} // namespace

// Builds the list behind "standard". A row's position is its type number, so MoveTo is 4, and
// inserting or moving a row would renumber those after it. For a jump, kinds 3, 4, 3, 1 turn 0.5,
// [10, 20], 30, 2 into the integers 50, 10, 20, 3000, 2.
std::vector<GameActionType> standardGameActionTypes() {
    const std::vector<int16_t> none;
    const std::vector<int16_t> duration = {3};
    const std::vector<int16_t> durationVec2 = {3, 4};
    const std::vector<int16_t> durationTwo = {3, 3, 3};
    const std::vector<int16_t> durationVec3 = {3, 6};
    const std::vector<int16_t> jump = {3, 4, 3, 1};
    const std::vector<int16_t> bezier = {3, 4, 4, 4};
    const std::vector<int16_t> colour = {3, 1, 1, 1};
    std::vector<int16_t> cardinal = {3, 3};
    std::vector<int16_t> catmull = {3};
    // Both splines take ten points of kind 4 each, which gives cardinal 12 values and catmull 11.
    for (int i = 0; i < 10; ++i) {
        cardinal.push_back(4);
        catmull.push_back(4);
    }
    const std::vector<int16_t> text = {7};
    const std::vector<int16_t> integer = {1};
    const StandardType table[] = {
        {"Sequence", none},        {"Spawn", none},           {"RepeatForever", none},   {"Repeat", integer},
        {"MoveTo", durationVec2},  {"MoveBy", durationVec2},  {"ScaleTo", durationTwo},  {"ScaleBy", durationTwo},
        {"RotateTo", durationVec3}, {"RotateBy", durationVec3}, {"SkewTo", durationTwo}, {"SkewBy", durationTwo},
        {"JumpTo", jump},          {"JumpBy", jump},          {"BezierTo", bezier},      {"BezierBy", bezier},
        {"FadeIn", duration},      {"FadeOut", duration},     {"FadeTo", {3, 1}},        {"TintTo", colour},
        {"TintBy", colour},        {"Blink", {3, 1}},         {"DelayTime", duration},   {"OrbitCamera", {3, 3, 3, 3, 3, 3, 3}},
        {"CardinalSplineTo", cardinal}, {"CardinalSplineBy", cardinal}, {"CatmullRomTo", catmull},
        {"CatmullRomBy", catmull}, {"EaseBounceIn", none},    {"EaseBounceOut", none},   {"EaseBounceInOut", none},
        {"EaseBackIn", none},      {"EaseBackOut", none},     {"EaseBackInOut", none},   {"EaseElasticIn", none},
        {"EaseElasticOut", none},  {"EaseElasticInOut", none}, {"EaseExponentialIn", none},
        {"EaseExponentialOut", none}, {"EaseExponentialInOut", none}, {"EaseSineIn", none}, {"EaseSineOut", none},
        {"EaseSineInOut", none},   {"CustomCall", integer},   {"RunAction", integer},    {"CloseForm", text},
        {"ShowForm", text},        {"RemoveOwnPopUp", none},  {"OutOwnPopUp", none},     {"PopUpForm", text},
        {"Hide", none},            {"Show", none},            {"PlaySound", text},       {"RemoveSelf", none},
        {"RemovePopUp", text},     {"OutPopUp", text},        {"PlayMusic", text},       {"UserTouch", integer},
        {"RunOnFormChild", {1, 7, 7, 1}}, {"None", none},     {"RunOnChild", {7, 1}},
    };
    std::vector<GameActionType> types;
    for (const StandardType& t : table) types.push_back({t.name, t.kinds});
    return types;
}

// Packs the type lists, then the entries. Everything goes into a local writer and out is assigned
// at the end, so a failure leaves out as it was.
bool writeGameAction(const GameActionFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putKindLists(w, file.types, "action types", error)) return false;
    if (!putCount(w, file.entries.size(), "entries", error)) return false;
    for (const GameActionEntry& entry : file.entries) {
        // The two presence flags differ in width: 8 bits for the starting state and 16 bits for
        // the action. Data follows a flag only when it is 1.
        w.WriteInt8(entry.hasInit ? 1 : 0);
        if (entry.hasInit) {
            w.WriteJInt32(entry.position[0]);
            w.WriteJInt32(entry.position[1]);
            w.WriteJInt32(static_cast<int32_t>(std::lround(entry.scale[0] * 100)));
            w.WriteJInt32(static_cast<int32_t>(std::lround(entry.scale[1] * 100)));
            for (int16_t r : entry.rotation) w.WriteJInt16(r);
            w.WriteJUInt32(entry.color);
        }
        w.WriteJInt16(entry.hasAction ? 1 : 0);
        if (entry.hasAction && !writeNode(w, file.types, entry.action, 0, error)) return false;
    }
    out = w.take();
    return true;
}

// Each stage runs only if the one before it succeeded, so a half-filled struct is never packed.
bool gameActionFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error) {
    rapidjson::Document doc;
    if (!parseDocument(json, doc, error)) return false;
    Json j{error};
    GameActionFile file;
    return gameActionFileFromJson(doc, file, j) && writeGameAction(file, out, error);
}

// Compares the last path component exactly, so "data/gameaction.bin" matches and
// "data/old_gameaction.bin" does not.
bool isGameActionFileName(const std::string& path) {
    return std::filesystem::path(path).filename().string() == "gameaction.bin";
}

// json is assigned only after a successful load; otherwise it keeps its old content.
bool dumpGameActionFile(const std::string& path, std::string& json, std::string& error) {
    const qk::VelaActionDataManager* data = readForDump<qk::VelaActionDataManager>(path, error);
    if (!data) return false;
    json = gameActionToJson(*data);
    return true;
}

} // namespace datapack
