/*
 * Converts tutorial data between JSON and the packed binary form. On the way in, teachDataFromJson
 * parses the source into a TeachDataFile and writeTeachData packs it; on the way out,
 * dumpTeachDataFile lets the game's own manager read the file and prints what it holds. A step's
 * type number picks a list of kinds, and a value's position in the step picks its kind from that
 * list, which settles how it is read and written. The types must therefore be known before any
 * step is handled.
 */
#include "datapack/TeachDataWriter.h"

#include <cmath>
#include <filesystem>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/teach/TeachDataManager.h"

namespace datapack {

namespace {

using namespace json;
using Value = rapidjson::Value;
using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// How many numbers a value of the kind holds. Text (kind 2) gives 0 here as well, so callers must
// deal with it before they take 0 to mean no value.
std::size_t numbersOfKind(int16_t kind) {
    switch (kind) {
    case 1:
    case 4:
    case 6:
    case 8: return 1;
    case 5:
    case 7: return 2;
    case 3: return 4;
    default: return 0;
    }
}

// Gives -1 for a type outside the list or a position past its kinds. The functions below treat
// that as a kind without content: null in the JSON and no bytes in the binary.
int16_t kindOf(const std::vector<KindList>& types, int16_t type, std::size_t position) {
    if (type < 0 || static_cast<std::size_t>(type) >= types.size()) return -1;
    const auto& kinds = types[static_cast<std::size_t>(type)].kinds;
    return position < kinds.size() ? kinds[position] : int16_t(-1);
}

// Rounds because the product can fall just short: 0.29 * 100 is slightly under 29 as a double, and
// a plain cast would give 28.
int32_t hundredths(double v) { return static_cast<int32_t>(std::lround(v * 100)); }

bool writeValue(PackedWriter& w, int16_t kind, const TeachValue& v, std::string& error) {
    // A value with fewer numbers than its kind needs is filled up with zeros, so the number of
    // bytes written depends on the kind alone.
    auto number = [&](std::size_t i) { return i < v.numbers.size() ? v.numbers[i] : 0.0; };
    switch (kind) {
    case 1: w.WriteJInt32(static_cast<int32_t>(number(0))); return true;
    case 2: return putString(w, v.text, "text value", error);
    case 3:
        // The casts drop any fraction: 2.7 is written as 2. Kinds 4 and 7 keep two decimals
        // through hundredths.
        for (std::size_t i = 0; i < 4; ++i) w.WriteJInt32(static_cast<int32_t>(number(i)));
        return true;
    case 4: w.WriteJInt32(hundredths(number(0))); return true;
    case 5:
        w.WriteJInt16(static_cast<int16_t>(number(0)));
        w.WriteJInt16(static_cast<int16_t>(number(1)));
        return true;
    case 6:
    case 8: w.WriteJInt16(static_cast<int16_t>(number(0))); return true;
    case 7:
        w.WriteJInt32(hundredths(number(0)));
        w.WriteJInt32(hundredths(number(1)));
        return true;
    // A kind without content adds no bytes, yet writeTeachData still counts the value.
    default: return true;
    }
}

// ---- JSON sources.

// A value left out of an object of values: no action (kind 1) and no animation
// (kind 5), zeros otherwise.
TeachValue blank(int16_t kind) {
    TeachValue v;
    // Kind 5 gives {-1, -1}, kind 3 four zeros, and kind 2 no numbers and an empty text.
    v.numbers.assign(numbersOfKind(kind), kind == 1 || kind == 5 ? -1.0 : 0.0);
    return v;
}

// Numbers may be appended to out, so it must come in fresh, as both calls in stepFromJson provide.
bool valueFromJson(const Value& v, const std::string& at, int16_t kind, TeachValue& out, Json& j) {
    // Text goes first, since numbersOfKind gives 0 for it and the null check below would refuse
    // it.
    if (kind == 2) return j.text(v, at, out.text);
    const std::size_t count = numbersOfKind(kind);
    if (count == 0) {
        if (!v.IsNull()) return j.fail(at, "a value of kind " + std::to_string(kind) + " is written as null");
        return true;
    }
    // Taken for all one-number kinds, not just the switch; true for a decimal is stored as 1 and
    // packed as 100.
    if (count == 1 && v.IsBool()) {
        out.numbers.push_back(v.GetBool() ? 1 : 0);
        return true;
    }
    return j.numbers(v, at, count, out.numbers);
}

// Fills a step from JSON. Values come as an array, where the place is the value's number, or as an
// object keyed by number, where gaps are filled with blanks. Without "values" the step has none.
bool stepFromJson(const Value& v, const std::string& at, const std::vector<KindList>& types, TeachStep& out,
                  Json& j) {
    if (!j.members(v, at, {"type", "values", "note"})) return false;
    const Value* type = j.find(v, "type");
    if (!type) return j.fail(at + ".type", "missing");
    // The type is read before the values because kindOf needs it to look them up.
    if (!j.integer(*type, at + ".type", out.type)) return false;
    const Value* values = j.find(v, "values");
    if (!values) return true;
    if (values->IsArray()) {
        // Null is the one thing accepted past the end of the type's kinds.
        for (rapidjson::SizeType i = 0; i < values->Size(); ++i) {
            out.values.emplace_back();
            if (!valueFromJson((*values)[i], at + ".values[" + std::to_string(i) + "]", kindOf(types, out.type, i),
                               out.values.back(), j))
                return false;
        }
        return true;
    }
    if (!values->IsObject()) return j.fail(at + ".values", "expected an array or an object of numbered values");
    // Holds pointers into the parsed document, which outlives this call. Keys that name the same
    // number, such as "7" and "07", share a place and the last one counts.
    std::map<std::size_t, const Value*> byNumber;
    for (auto m = values->MemberBegin(); m != values->MemberEnd(); ++m) {
        const std::string key = m->name.GetString();
        // The length and digit tests come before std::stoi, so it cannot throw on the key.
        if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(key) > 255)
            return j.fail(at + ".values." + key, "value numbers are 0 to 255");
        byNumber[static_cast<std::size_t>(std::stoi(key))] = &m->value;
    }
    std::map<std::size_t, TeachValue> numbered;
    for (const auto& [n, value] : byNumber) {
        if (!valueFromJson(*value, at + ".values." + std::to_string(n), kindOf(types, out.type, n), numbered[n], j))
            return false;
    }
    // Replaces the whole step, so the type is passed along to be set again. With the standard
    // types, {"2": 5} on type 0 gives a rectangle of zeros, a switch of 0 and then the 5.
    out = numberedTeachStep(types, out.type, numbered);
    return true;
}

// Types left out leave the list empty; kindOf then gives -1 throughout and null is the only value
// that passes. A "note" is allowed on tutorials and steps but not kept.
bool teachFileFromJson(const Value& doc, TeachDataFile& out, Json& j) {
    if (!j.members(doc, "teachdata", {"format", "types", "tutorials"})) return false;
    const Value* types = j.find(doc, "types");
    if (types && types->IsString() && std::string(types->GetString()) == "standard") {
        out.types = standardTeachTypes();
    } else if (types && !j.kindLists(types, "types", out.types)) {
        return false;
    }
    const Value* tutorials = j.find(doc, "tutorials");
    if (!j.array(tutorials, "tutorials")) return false;
    for (rapidjson::SizeType t = 0; t < tutorials->Size(); ++t) {
        const std::string at = "tutorials[" + std::to_string(t) + "]";
        const Value& tutorial = (*tutorials)[t];
        if (!j.members(tutorial, at, {"steps", "note"})) return false;
        const Value* steps = j.find(tutorial, "steps");
        // Added before the checks, so that an empty tutorial still takes its number and those
        // after it keep theirs.
        out.tutorials.emplace_back();
        // A free place before a pinned tutorial ({}) is a tutorial of no steps.
        if (!steps && tutorial.IsObject() && tutorial.MemberCount() == 0) continue;
        if (!j.array(steps, at + ".steps")) return false;
        for (rapidjson::SizeType s = 0; s < steps->Size(); ++s) {
            out.tutorials.back().emplace_back();
            if (!stepFromJson((*steps)[s], at + ".steps[" + std::to_string(s) + "]", out.types,
                              out.tutorials.back().back(), j))
                return false;
        }
    }
    return true;
}

// ---- Dump.

void str(Pretty& w, const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }

// Rounded here because the writer's limit of two decimals cuts off instead of rounding: 0.29f is a
// little under 0.29 and would come out as 0.28.
void decimal(Pretty& w, float v) { w.Double(std::round(static_cast<double>(v) * 100) / 100); }

// Prints a value in the shape valueFromJson takes back: a bare number or text, an array for the
// kinds with several numbers, and null for none. The pool must be the one stored for that value,
// since it picks the getter.
void valueToJson(Pretty& w, const qk::TeachDataManager& data, int t, int s, int v, qk::TeachValuePool pool) {
    switch (pool) {
    case qk::TeachValuePool::Int: w.Int(data.getTeachIntDataBy(t, s, v)); break;
    case qk::TeachValuePool::Text: str(w, data.getTeachStringDataBy(t, s, v)); break;
    case qk::TeachValuePool::Float: decimal(w, data.getTeachFloatDataBy(t, s, v)); break;
    case qk::TeachValuePool::Rect: {
        const eng::Rect& r = data.getTeachRectDataBy(t, s, v);
        w.StartArray();
        for (float n : {r.origin.x, r.origin.y, r.size.width, r.size.height}) decimal(w, n);
        w.EndArray();
        break;
    }
    case qk::TeachValuePool::Vec2: {
        const eng::Vec2& p = data.getTeachVec2DataBy(t, s, v);
        w.StartArray();
        decimal(w, p.x);
        decimal(w, p.y);
        w.EndArray();
        break;
    }
    case qk::TeachValuePool::Pair: {
        const std::pair<int, int>& p = data.getTeachAniDataBy(t, s, v);
        w.StartArray();
        w.Int(p.first);
        w.Int(p.second);
        w.EndArray();
        break;
    }
    case qk::TeachValuePool::None: w.Null(); break;
    }
}

// Prints the loaded data with the member names teachFileFromJson accepts. The types are spelled
// out in full, even where they equal the standard ones, and values are written as arrays.
std::string teachDataToJson(const qk::TeachDataManager& data) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    // Keeps arrays on one line, so a step's values do not spread over many lines.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.SetMaxDecimalPlaces(2);
    w.StartObject();
    w.Key("format");
    w.String("teachdata");
    w.Key("types");
    w.StartArray();
    for (const qk::SourceTeachType& type : data.getSourceTypes()) kindListToJson(w, type.name, type.elementTypes);
    w.EndArray();
    w.Key("tutorials");
    w.StartArray();
    for (int t = 0; t < data.getTeachDataCount(); ++t) {
        w.StartObject();
        w.Key("steps");
        w.StartArray();
        for (int s = 0; s < data.getTeachDataCountByIndex(t); ++s) {
            const qk::TeachData& step = data.getTeachDataByIndex(t, s);
            w.StartObject();
            w.Key("type");
            // The type number as an index into the types printed above, which is what kindOf
            // expects when the JSON is read again.
            w.Int(step.sourceType);
            w.Key("values");
            w.StartArray();
            for (std::size_t v = 0; v < step.valueIndexes.size(); ++v)
                valueToJson(w, data, t, s, static_cast<int>(v), step.valueIndexes[v].pool);
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

} // namespace

// A type's number is its place in the returned list, from tap at 0 to swap at 8, so "unused" has
// to stay to hold place 5. The order inside a list matters just as much: a kind put in the middle
// shifts the numbers of the values behind it.
std::vector<KindList> standardTeachTypes() {
    // 1 action id, 2 text, 3 rectangle, 4 decimal, 5 animation pair, 6 number, 7 vector, 8 switch.
    const std::vector<int16_t> textBox = {8, 2, 3, 2, 7, 7, 7, 4, 1, 1};
    std::vector<int16_t> tap = {3, 8, 6, 2, 4, 1, 1, 5, 7, 1, 1, 6, 6};
    // The 13 kinds before it put the text box at values 13 to 22, and the switch added next is
    // value 23.
    tap.insert(tap.end(), textBox.begin(), textBox.end());
    tap.push_back(8);
    std::vector<int16_t> drag = {8, 8, 3, 3, 8, 6, 4, 2, 1, 1, 2, 1, 1, 5, 8, 4, 7, 1, 1, 6, 6};
    drag.insert(drag.end(), textBox.begin(), textBox.end());
    // Types 6 to 8: the box adds where its text sits and an animation.
    const std::vector<int16_t> gameBox = {8, 2, 3, 7, 2, 5, 7, 7, 7, 4, 1, 1};
    std::vector<int16_t> control = {8, 6, 2, 4, 1, 1, 5, 7, 1, 1, 6, 6};
    // The box takes values 12 to 23 here and 14 to 25 in swap, because swap has two more kinds in
    // front.
    control.insert(control.end(), gameBox.begin(), gameBox.end());
    control.insert(control.end(), {8, 8, 2, 7, 2, 2});
    std::vector<int16_t> swap = {8, 6, 2, 4, 1, 1, 5, 8, 4, 7, 1, 1, 6, 6};
    swap.insert(swap.end(), gameBox.begin(), gameBox.end());
    swap.insert(swap.end(), {2, 7, 2, 2, 2});
    return {{"tap", tap},         {"drag", drag},       {"wait", {6, 1, 1}}, {"cover action", {1}},
            {"cover in", {1}},    {"unused", {}},       {"control", control}, {"cells", control},
            {"swap", swap}};
}

// Makes the gapless list the binary needs, from number 0 up to the highest one given. Values 0 and
// 3 give four entries, with 1 and 2 blank by their kind; an empty map gives a step without values.
TeachStep numberedTeachStep(const std::vector<KindList>& types, int16_t type,
                            const std::map<std::size_t, TeachValue>& values) {
    TeachStep step;
    step.type = type;
    // The map is sorted, so its last key is the highest number.
    const std::size_t count = values.empty() ? 0 : values.rbegin()->first + 1;
    for (std::size_t i = 0; i < count; ++i) {
        auto found = values.find(i);
        step.values.push_back(found != values.end() ? found->second : blank(kindOf(types, type, i)));
    }
    return step;
}

// Packs the kind lists, then the tutorials, with a count in front of each list. Values carry no
// kind of their own, so a reader needs the kind lists to know their sizes. On failure out is left
// untouched.
bool writeTeachData(const TeachDataFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putKindLists(w, file.types, "source types", error)) return false;
    if (!putCount(w, file.tutorials.size(), "tutorials", error)) return false;
    for (const std::vector<TeachStep>& tutorial : file.tutorials) {
        if (!putCount(w, tutorial.size(), "steps", error)) return false;
        for (const TeachStep& step : tutorial) {
            w.WriteJInt16(step.type);
            if (!putCount(w, step.values.size(), "values", error)) return false;
            for (std::size_t i = 0; i < step.values.size(); ++i) {
                if (!writeValue(w, kindOf(file.types, step.type, i), step.values[i], error)) return false;
            }
        }
    }
    out = w.take();
    return true;
}

bool teachDataFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error) {
    rapidjson::Document doc;
    if (!parseDocument(json, doc, error)) return false;
    Json j{error};
    TeachDataFile file;
    // The second half runs only if the first succeeded, so a half-read file is not packed.
    return teachFileFromJson(doc, file, j) && writeTeachData(file, out, error);
}

// Compares the whole file name with its exact case; the folder does not matter.
bool isTeachDataFileName(const std::string& path) {
    return std::filesystem::path(path).filename().string() == "teachData.bin";
}

// Unlike the other direction this does not go through TeachDataFile, so the JSON shows the data as
// the manager holds it. A null result means the read failed, and json is then left alone.
bool dumpTeachDataFile(const std::string& path, std::string& json, std::string& error) {
    const qk::TeachDataManager* data = readForDump<qk::TeachDataManager>(path, error);
    if (!data) return false;
    json = teachDataToJson(*data);
    return true;
}

} // namespace datapack
