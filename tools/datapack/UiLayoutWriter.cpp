/*
 * Converts the two UI layout files from JSON to bytes and from bytes back to JSON. Building goes
 * through uiLayoutFromJson: the "format" text picks a reader, which fills a file struct through
 * the shared walk over forms and elements, and the matching writer then packs that struct. Dumping
 * goes the other way: the game's own UILayoutData loads the bytes, and the JSON is printed from
 * what it holds, in the member names the readers accept. The order of the writes in writeUiForm
 * and writeUiControl is the file format itself, so it can't be changed on this side alone.
 */
#include "datapack/UiLayoutWriter.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UILayoutData.h"

namespace datapack {

namespace {

using namespace json;
using Value = rapidjson::Value;
using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// An element has 22 numbers, or 25 when its first number is 3. The three extra ones are the slots
// named "ani3", "ani3Action" and "ani3Mode".
constexpr std::size_t kBaseValues = 22;
constexpr std::size_t kAllValues = 25;

// An empty list counts as the short form. The JSON reader and writeUiForm share this rule, and
// uiFormToJson repeats it on the loaded data, so the places have to agree.
std::size_t valueCountOf(const std::vector<int16_t>& values) {
    return !values.empty() && values[0] == 3 ? kAllValues : kBaseValues;
}

// The bytes carry no mark of the kind, so a value must be written with the kind its type lists at
// that position. An unlisted kind adds no bytes and still succeeds.
bool writeControlValue(PackedWriter& w, int16_t kind, const UiControlValue& v, std::string& error) {
    switch (kind) {
    case 1: return putString(w, v.text, "text value", error);
    case 2: w.WriteJInt32(static_cast<int32_t>(v.number)); return true;
    case 3:
    case 6: w.WriteJInt16(static_cast<int16_t>(v.number)); return true;
    case 4: w.WriteJUInt32(static_cast<uint32_t>(v.number)); return true;
    // Kind 5 is stored in hundredths: 1.25 becomes 125. Rounding matters because 0.29 * 100 comes
    // out just below 29 in a double, and a plain cast would store 28.
    case 5: w.WriteJInt32(static_cast<int32_t>(std::lround(v.number * 100))); return true;
    default: return true;
    }
}

// ---- JSON sources.

const char* const kFormNames[] = {"kind", "z", "ani", "aniAction", "aniMode", "align", "v6", "hidden",
                                  "v8", "x", "y", "width", "height", "v13", "v14", "scaleX",
                                  "scaleY", "fit", "v18", "ani2", "ani2Action", "ani2Mode",
                                  "ani3", "ani3Action", "ani3Mode"};

// "values" gives the numbers in order; named members ("rect", "z", "align", ...) set single ones.
bool elementValuesFromJson(const Value& e, const std::string& at, std::vector<int16_t>& values, Json& j) {
    // Start with the full 25 slots, whatever the kind turns out to be, so that named members can
    // be stored by index before the kind is known.
    values.assign(kAllValues, 0);
    values[22] = values[23] = values[24] = -1;
    // The slots of "ani", "align" and "ani2" start at -1 rather than 0, as do the three "ani3"
    // slots above.
    values[2] = values[5] = values[19] = -1;
    // These are "scaleX" and "scaleY", which a source may leave out and still get 100.
    values[15] = values[16] = 100;
    // Three passes go from general to specific, and a later one overwrites an earlier one:
    // "values", then "rect", then the single names. With "rect" [10, 20, 30, 40] and "x" 5 the
    // element ends up with 5, 20, 30, 40.
    if (const Value* list = j.find(e, "values")) {
        if (!j.array(list, at + ".values")) return false;
        if (list->Size() > kAllValues) return j.fail(at + ".values", "at most 25 numbers");
        // A short list sets the first slots and leaves the defaults in the others.
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            if (!j.integer((*list)[i], at + ".values[" + std::to_string(i) + "]", values[i])) return false;
        }
    }
    if (const Value* rect = j.find(e, "rect")) {
        if (!j.array(rect, at + ".rect") || rect->Size() != 4) return j.fail(at + ".rect", "expected [x, y, width, height]");
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            // Slots 9 to 12 are "x", "y", "width" and "height" in kFormNames.
            if (!j.integer((*rect)[i], at + ".rect", values[9 + i])) return false;
        }
    }
    for (std::size_t i = 0; i < kAllValues; ++i) {
        if (const Value* v = j.find(e, kFormNames[i])) {
            if (!j.integer(*v, at + "." + kFormNames[i], values[i])) return false;
        }
    }
    // The cut has to wait until here, since the kind may come from "values" or from "kind". For a
    // kind other than 3 the "ani3" slots are dropped, without an error even if the source set
    // them.
    values.resize(valueCountOf(values));
    return true;
}

// "forms": [{"name", "elements": [...]}]: both layout files list their forms so.
bool forEachElement(const Value& doc, Json& j, const std::function<void(const std::string&)>& addForm,
                    const std::function<bool(const Value&, const std::string&)>& addElement) {
    const Value* forms = j.find(doc, "forms");
    if (!j.array(forms, "forms")) return false;
    for (rapidjson::SizeType f = 0; f < forms->Size(); ++f) {
        const std::string at = "forms[" + std::to_string(f) + "]";
        const Value& form = (*forms)[f];
        if (!j.members(form, at, {"name", "elements"})) return false;
        std::string name;
        const Value* n = j.find(form, "name");
        // With a name of the wrong type j.text has already failed, so plain false is enough; a
        // missing name needs its own message.
        if (!n || !j.text(*n, at + ".name", name)) return n ? false : j.fail(at + ".name", "missing");
        // The form must be added before its elements are visited, because the addElement callbacks
        // put elements into the last form.
        addForm(name);
        const Value* elements = j.find(form, "elements");
        if (!j.array(elements, at + ".elements")) return false;
        for (rapidjson::SizeType e = 0; e < elements->Size(); ++e) {
            if (!addElement((*elements)[e], at + ".elements[" + std::to_string(e) + "]")) return false;
        }
    }
    return true;
}

// Entries are appended to out, so it should come in empty. On false it may hold half-read groups
// or forms, and the caller drops it.
bool uiFormFromJson(const Value& doc, UiFormFile& out, Json& j) {
    if (!j.members(doc, "uiform", {"format", "animations", "groups", "forms"})) return false;
    if (const Value* a = j.find(doc, "animations")) {
        if (!j.texts(*a, "animations", out.animations)) return false;
    }
    if (const Value* groups = j.find(doc, "groups")) {
        if (!j.array(groups, "groups")) return false;
        for (rapidjson::SizeType g = 0; g < groups->Size(); ++g) {
            const std::string at = "groups[" + std::to_string(g) + "]";
            const Value& group = (*groups)[g];
            if (!j.members(group, at, {"name", "values"})) return false;
            out.groups.emplace_back();
            if (const Value* n = j.find(group, "name")) {
                if (!j.text(*n, at + ".name", out.groups.back().name)) return false;
            }
            if (const Value* v = j.find(group, "values")) {
                if (!j.integers(*v, at + ".values", out.groups.back().values)) return false;
            }
        }
    }
    auto addForm = [&](const std::string& name) { out.forms.push_back({name, {}}); };
    return forEachElement(doc, j, addForm, [&](const Value& element, const std::string& at) {
        // From "kind" on this list repeats kFormNames. A slot name added there has to be added
        // here as well.
        std::initializer_list<const char*> allowed = {"name", "parent", "values", "rect", "kind", "z", "ani",
                                                      "aniAction", "aniMode", "align", "v6", "hidden", "v8",
                                                      "x", "y", "width", "height", "v13", "v14", "scaleX",
                                                      "scaleY", "fit", "v18", "ani2", "ani2Action", "ani2Mode",
                                                      "ani3", "ani3Action", "ani3Mode"};
        if (!j.members(element, at, allowed)) return false;
        out.forms.back().elements.emplace_back();
        UiFormElement& ue = out.forms.back().elements.back();
        // Name and parent are optional and stay empty when left out, unlike a form's name.
        if (const Value* n = j.find(element, "name")) {
            if (!j.text(*n, at + ".name", ue.name)) return false;
        }
        if (const Value* p = j.find(element, "parent")) {
            if (!j.text(*p, at + ".parent", ue.parent)) return false;
        }
        return elementValuesFromJson(element, at, ue.values, j);
    });
}

// Reads what writeControlValue later writes: a text for kind 1, a number for 2 to 6. Other kinds
// take null, which holds the place so that later values still meet their own kind: kinds 2, 9, 1
// go with [5, null, "ok"].
bool controlValueFromJson(const Value& v, int16_t kind, const std::string& at, UiControlValue& out, Json& j) {
    if (kind == 1) {
        out.isText = true;
        return j.text(v, at, out.text);
    }
    if (kind < 2 || kind > 6) {
        if (!v.IsNull()) return j.fail(at, "a value of kind " + std::to_string(kind) + " is written as null");
        return true;
    }
    if (!v.IsNumber()) return j.fail(at, "expected a number");
    out.number = v.GetDouble();
    return true;
}

bool uiControlFromJson(const Value& doc, UiControlFile& out, Json& j) {
    if (!j.members(doc, "uicontrol", {"format", "types", "forms"})) return false;
    // The types come first because each element's type is checked against their count and its
    // values are read by their kinds.
    if (!j.kindLists(j.find(doc, "types"), "types", out.types)) return false;
    auto addForm = [&](const std::string& name) { out.forms.push_back({name, {}}); };
    return forEachElement(doc, j, addForm, [&](const Value& element, const std::string& at) {
        if (!j.members(element, at, {"name", "type", "values"})) return false;
        out.forms.back().elements.emplace_back();
        UiControlElement& ce = out.forms.back().elements.back();
        const Value* n = j.find(element, "name");
        if (!n || !j.text(*n, at + ".name", ce.name)) return n ? false : j.fail(at + ".name", "missing");
        if (const Value* type = j.find(element, "type")) {
            long long value = 0;
            // With two types the range is -1 to 1, where -1 stands for an element without a type.
            if (!j.integer(*type, at + ".type", -1LL, static_cast<long long>(out.types.size()) - 1, value)) return false;
            ce.type = static_cast<int16_t>(value);
        }
        const Value* values = j.find(element, "values");
        if (!values) return true;
        // This also keeps a negative type from being used as an index just below.
        if (ce.type < 0) return j.fail(at + ".values", "an element of type -1 has no values");
        if (!j.array(values, at + ".values")) return false;
        const std::vector<int16_t>& kinds = out.types[static_cast<std::size_t>(ce.type)].kinds;
        // Fewer values than kinds are fine, because writeUiControl stores the number of values
        // with the element.
        if (values->Size() > kinds.size()) return j.fail(at + ".values", "more values than the type has kinds");
        for (rapidjson::SizeType i = 0; i < values->Size(); ++i) {
            ce.values.emplace_back();
            if (!controlValueFromJson((*values)[i], kinds[i], at + ".values[" + std::to_string(i) + "]",
                                      ce.values.back(), j))
                return false;
        }
        return true;
    });
}

// ---- Dumps.

std::string finish(const rapidjson::StringBuffer& buffer) { return std::string(buffer.GetString()) + "\n"; }

// Passing the length keeps a text whole even if it holds a zero character.
void str(Pretty& w, const std::string& s) { w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size())); }

// Numbers are dumped as a plain "values" list in slot order, which elementValuesFromJson reads
// back into the same slots.
std::string uiFormToJson(const qk::UILayoutData& data) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    // Keeps the number lists on one line instead of one number per line.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    w.Key("format");
    w.String("uiform");
    w.Key("animations");
    w.StartArray();
    for (const std::string& file : data.getAniFiles()) str(w, file);
    w.EndArray();
    // The game reads past the groups' values.
    w.Key("groups");
    w.StartArray();
    // A group is dumped by name alone, so a file rebuilt from this dump has its groups with no
    // values in them.
    for (const std::string& name : data.getGroupNames()) {
        w.StartObject();
        w.Key("name");
        str(w, name);
        w.EndObject();
    }
    w.EndArray();
    w.Key("forms");
    w.StartArray();
    const auto& forms = data.getFormRecords();
    for (std::size_t f = 0; f < forms.size(); ++f) {
        w.StartObject();
        w.Key("name");
        str(w, forms[f].name);
        w.Key("elements");
        w.StartArray();
        for (std::size_t e = 0; e < forms[f].elements.size(); ++e) {
            w.StartObject();
            w.Key("name");
            str(w, forms[f].elements[e].first);
            w.Key("parent");
            str(w, forms[f].elements[e].second);
            w.Key("values");
            w.StartArray();
            const int fi = static_cast<int>(f);
            const int ei = static_cast<int>(e);
            // Slot 0 is the kind; this is the rule of valueCountOf applied to the loaded data.
            const std::size_t count = data.getBlockDataByType(fi, ei, 0) == 3 ? kAllValues : kBaseValues;
            for (std::size_t i = 0; i < count; ++i) w.Int(data.getBlockDataByType(fi, ei, static_cast<int>(i)));
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

// The loaded data keeps values in separate pools by type, and the key tells which pool to ask and
// where in it.
void controlValueToJson(Pretty& w, const qk::UILayoutData& data, const qk::UIValueKey& key) {
    switch (key.pool) {
    case qk::UIValuePool::String: str(w, data.getControlStringDataByFindIndex(key.key)); break;
    case qk::UIValuePool::Int: w.Int(data.getControlIntDataByFindIndex(key.key)); break;
    case qk::UIValuePool::UInt: w.Uint(data.getControlUIntDataByFindIndex(key.key)); break;
    // Rounding to hundredths undoes the float's error before printing. RapidJSON cuts surplus
    // decimals instead of rounding them, so 0.29f, which is slightly less than 0.29, would
    // otherwise come out as 0.28.
    case qk::UIValuePool::Float: w.Double(std::round(static_cast<double>(data.getControlFloatDataByFindIndex(key.key)) * 100) / 100); break;
    // Null is also what controlValueFromJson expects for a kind outside 1 to 6.
    case qk::UIValuePool::None: w.Null(); break;
    }
}

std::string uiControlToJson(const qk::UILayoutData& data) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    // Two places match the hundredths in which kind 5 is stored.
    w.SetMaxDecimalPlaces(2);
    w.StartObject();
    w.Key("format");
    w.String("uicontrol");
    w.Key("types");
    w.StartArray();
    for (const qk::UISourceControlType& type : data.getControlTypes()) kindListToJson(w, type.name, type.kinds);
    w.EndArray();
    w.Key("forms");
    w.StartArray();
    for (const auto& form : data.getAllControlData()) {
        w.StartObject();
        w.Key("name");
        str(w, form.first);
        w.Key("elements");
        w.StartArray();
        for (const auto& element : form.second) {
            w.StartObject();
            w.Key("name");
            str(w, element.first);
            w.Key("type");
            w.Int(element.second.type);
            // An element of type -1 gets no "values" member, because uiControlFromJson refuses one
            // there.
            if (element.second.type >= 0) {
                w.Key("values");
                w.StartArray();
                for (const qk::UIValueKey& key : element.second.values) controlValueToJson(w, data, key);
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

} // namespace

// The bytes collect in a local writer and reach out at the very end, so a failure leaves the
// caller's buffer untouched. writeUiControl does the same.
bool writeUiForm(const UiFormFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putCount(w, file.animations.size(), "animation files", error)) return false;
    for (const std::string& name : file.animations) {
        if (!putString(w, name, "animation file", error)) return false;
    }
    if (!putCount(w, file.groups.size(), "value groups", error)) return false;
    for (const UiValueGroup& group : file.groups) {
        // A group has its value count and values before its name.
        if (!putCount(w, group.values.size(), "group values", error)) return false;
        for (int16_t v : group.values) w.WriteJInt16(v);
        if (!putString(w, group.name, "group name", error)) return false;
    }
    if (!putCount(w, file.forms.size(), "forms", error)) return false;
    for (const UiForm& form : file.forms) {
        // Here the element count stands before the form's name; writeUiControl has the two the
        // other way round. Making them alike would break one of the formats.
        if (!putCount(w, form.elements.size(), "elements", error)) return false;
        if (!putString(w, form.name, "form name", error)) return false;
        for (const UiFormElement& element : form.elements) {
            if (!putString(w, element.name, "element name", error) ||
                !putString(w, element.parent, "parent name", error))
                return false;
            const std::size_t count = valueCountOf(element.values);
            // The list is fitted to the count: missing numbers are written as 0 and surplus ones
            // left out, so a struct filled by other code need not have the exact length.
            for (std::size_t i = 0; i < count; ++i) w.WriteJInt16(i < element.values.size() ? element.values[i] : 0);
        }
    }
    out = w.take();
    return true;
}

bool writeUiControl(const UiControlFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putKindLists(w, file.types, "control types", error)) return false;
    if (!putCount(w, file.forms.size(), "forms", error)) return false;
    for (const UiControlForm& form : file.forms) {
        if (!putString(w, form.name, "form name", error)) return false;
        if (!putCount(w, form.elements.size(), "elements", error)) return false;
        for (const UiControlElement& element : form.elements) {
            if (!putString(w, element.name, "element name", error)) return false;
            w.WriteJInt16(element.type);
            // A negative type ends the element's record: neither a value count nor values follow.
            if (element.type < 0) continue;
            // A type past the end of the list gives null here and is refused below with the same
            // message as too many values.
            const std::vector<int16_t>* kinds =
                static_cast<std::size_t>(element.type) < file.types.size() ? &file.types[static_cast<std::size_t>(element.type)].kinds : nullptr;
            if (!kinds || element.values.size() > kinds->size()) {
                error = "element \"" + element.name + "\": more values than its type has kinds";
                return false;
            }
            // The count covers values of unlisted kinds too, although these add no bytes after it.
            w.WriteJInt16(static_cast<int16_t>(element.values.size()));
            for (std::size_t i = 0; i < element.values.size(); ++i) {
                if (!writeControlValue(w, (*kinds)[i], element.values[i], error)) return false;
            }
        }
    }
    out = w.take();
    return true;
}

bool isUiLayoutFormat(const std::string& format) { return format == "uiform" || format == "uicontrol"; }

// A format name other than "uiform" is read as "uicontrol", so ask isUiLayoutFormat before calling
// this. Writing starts only if the whole source was read without error.
bool uiLayoutFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error) {
    rapidjson::Document doc;
    if (!parseDocument(json, doc, error)) return false;
    Json j{error};
    const Value* format = j.find(doc, "format");
    std::string name;
    if (!format || !j.text(*format, "format", name)) return format ? false : j.fail("format", "missing");
    if (name == "uiform") {
        UiFormFile file;
        return uiFormFromJson(doc, file, j) && writeUiForm(file, out, error);
    }
    UiControlFile file;
    return uiControlFromJson(doc, file, j) && writeUiControl(file, out, error);
}

// The directory is ignored and the case must match: "ui/uiform.bin" fits, "UiForm.bin" does not.
bool isUiLayoutFileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name == "uiform.bin" || name == "uicontrol.bin";
}

bool dumpUiLayoutFile(const std::string& path, std::string& json, std::string& error) {
    eng::Data bytes;
    if (!readDumpedFile(path, bytes, error)) return false;
    qk::InputStream stream(bytes.data(), bytes.size());
    qk::UILayoutData data;
    // The file name alone picks the reader, and a name other than "uiform.bin" is loaded as
    // controls, so isUiLayoutFileName should hold for the path.
    const bool forms = std::filesystem::path(path).filename().string() == "uiform.bin";
    // Loading with the game's reader makes the dump a test as well: a file it refuses gives an
    // error, and json stays as it was.
    if (!(forms ? data.readForms(stream) : data.readControls(stream))) {
        error = path + ": the game does not load this file";
        return false;
    }
    json = forms ? uiFormToJson(data) : uiControlToJson(data);
    return true;
}

} // namespace datapack
