/*
 * Converts scene data between JSON and the packed binary files, in both directions. Going to
 * binary, sceneDataFromJson picks a format by the document's "format" member, a ...FromJson
 * function fills a plain file struct, and the matching write... function packs it. Going back,
 * dumpSceneDataFile picks by file name, lets the game's own reader parse the bytes, copies the
 * result into the same struct and prints it with a ...ToJson function. The field order in the
 * writers is the binary layout, so it has to agree with those readers.
 */
#include "datapack/SceneDataWriter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/ParticleDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace datapack {

namespace {

using namespace json;

// The game's sound list carries this prefix while the JSON holds bare names; dumpSceneDataFile
// cuts it off.
const char* const kSoundPrefix = "sounds/";

// Like the other readers here, it stops at the first problem and returns false, with out possibly
// half filled. Callers must not use out after a failure.
bool questVarsFromJson(const Value& doc, QuestVarFile& out, Json& j) {
    if (!j.members(doc, "questvar", {"format", "scopes"})) return false;
    const Value* scopes = j.find(doc, "scopes");
    if (!j.array(scopes, "scopes")) return false;
    for (rapidjson::SizeType i = 0; i < scopes->Size(); ++i) {
        // The variable's type selects the width that j.integer reads into, here the one signed
        // byte that writeQuestVars stores.
        int8_t scope = 0;
        if (!j.integer((*scopes)[i], "scopes[" + std::to_string(i) + "]", scope)) return false;
        out.scopes.push_back(scope);
    }
    return true;
}

// Fills only file.groups. The skipped blocks of FlyerFile have no member in the JSON, so they stay
// as the struct was created.
bool flyerFromJson(const Value& doc, FlyerFile& out, Json& j) {
    if (!j.members(doc, "flyer", {"format", "groups"})) return false;
    const Value* groups = j.find(doc, "groups");
    if (!j.array(groups, "groups")) return false;
    for (rapidjson::SizeType g = 0; g < groups->Size(); ++g) {
        // The place string grows with the nesting, so a message can point at something like
        // groups[0][2] values[5].
        const std::string where = "groups[" + std::to_string(g) + "]";
        if (!j.array(&(*groups)[g], where)) return false;
        // Appended before its units are read, so that groups.back() below is this group. A group
        // with no units is kept as an empty one, which preserves the numbering of the groups after
        // it.
        out.groups.emplace_back();
        for (rapidjson::SizeType u = 0; u < (*groups)[g].Size(); ++u) {
            const Value& unit = (*groups)[g][u];
            const std::string at = where + "[" + std::to_string(u) + "]";
            if (!j.members(unit, at, {"name", "values"})) return false;
            FlyerUnit read;
            const Value* name = j.find(unit, "name");
            const Value* values = j.find(unit, "values");
            if (!name) return j.fail(at, "needs a \"name\"");
            if (!j.text(*name, at + " name", read.name) || !j.array(values, at + " values")) return false;
            // The binary stores no count for the values, so a unit with more or fewer would shift
            // everything behind it.
            if (values->Size() != read.values.size()) return j.fail(at + " values", "expected 17 integers");
            for (rapidjson::SizeType k = 0; k < values->Size(); ++k) {
                if (!j.integer((*values)[k], at + " values[" + std::to_string(k) + "]", read.values[k])) return false;
            }
            out.groups.back().push_back(std::move(read));
        }
    }
    return true;
}

// All four sections are optional. One that is absent leaves the struct's default header or an
// empty list, and writeSceneConfig still writes a count of 0 for such a list.
bool sceneConfigFromJson(const Value& doc, SceneConfigFile& out, Json& j) {
    if (!j.members(doc, "sceneconfig", {"format", "header", "classes", "scenes", "images"})) return false;
    if (const Value* header = j.find(doc, "header")) {
        if (!j.array(header, "header")) return false;
        // The header is written without a count, so its length is fixed.
        if (header->Size() != 4) return j.fail("header", "expected four integers");
        for (rapidjson::SizeType k = 0; k < 4; ++k) {
            if (!j.integer((*header)[k], "header[" + std::to_string(k) + "]", out.header[k])) return false;
        }
    }
    if (const Value* classes = j.find(doc, "classes")) {
        if (!j.array(classes, "classes")) return false;
        for (rapidjson::SizeType k = 0; k < classes->Size(); ++k) {
            const Value& c = (*classes)[k];
            const std::string at = "classes[" + std::to_string(k) + "]";
            if (!j.members(c, at, {"file", "flag", "type", "value2", "value3"})) return false;
            SceneClass read;
            const Value* file = j.find(c, "file");
            if (!file) return j.fail(at, "needs a \"file\"");
            if (!j.text(*file, at + " file", read.file)) return false;
            // For the optional members, an absent one keeps the default from SceneClass, while one
            // that is present but unreadable fails the whole document.
            if (const Value* v = j.find(c, "flag"); v && !j.boolean(*v, at + " flag", read.flag)) return false;
            if (const Value* v = j.find(c, "type"); v && !j.integer(*v, at + " type", read.type)) return false;
            if (const Value* v = j.find(c, "value2"); v && !j.integer(*v, at + " value2", read.value2)) return false;
            if (const Value* v = j.find(c, "value3"); v && !j.integer(*v, at + " value3", read.value3)) return false;
            out.classes.push_back(std::move(read));
        }
    }
    if (const Value* scenes = j.find(doc, "scenes")) {
        if (!j.array(scenes, "scenes")) return false;
        for (rapidjson::SizeType k = 0; k < scenes->Size(); ++k) {
            const std::string at = "scenes[" + std::to_string(k) + "]";
            std::vector<std::string> names;
            if (!j.texts((*scenes)[k], at, names)) return false;
            if (names.empty() || names.size() > 4) return j.fail(at, "expected one to four names");
            // Unused places stay empty strings: ["a", "b"] becomes "a", "b", "", "". The writer
            // puts out all four, and a dump lists all four, which the size check above accepts
            // again.
            std::array<std::string, 4> four;
            for (std::size_t n = 0; n < names.size(); ++n) four[n] = names[n];
            out.scenes.push_back(std::move(four));
        }
    }
    if (const Value* images = j.find(doc, "images")) {
        if (!j.array(images, "images")) return false;
        for (rapidjson::SizeType k = 0; k < images->Size(); ++k) {
            const Value& image = (*images)[k];
            const std::string at = "images[" + std::to_string(k) + "]";
            if (!j.members(image, at, {"name", "additive"})) return false;
            SceneImage read;
            const Value* name = j.find(image, "name");
            if (!name) return j.fail(at, "needs a \"name\"");
            if (!j.text(*name, at + " name", read.name)) return false;
            if (const Value* v = j.find(image, "additive"); v && !j.boolean(*v, at + " additive", read.additive))
                return false;
            out.images.push_back(std::move(read));
        }
    }
    return true;
}

// The names are stored as given, without kSoundPrefix, which is also the form a dump produces.
bool musicFromJson(const Value& doc, MusicFile& out, Json& j) {
    if (!j.members(doc, "music", {"format", "sounds"})) return false;
    const Value* sounds = j.find(doc, "sounds");
    if (!sounds) return j.fail("sounds", "missing");
    return j.texts(*sounds, "sounds", out.sounds);
}

// Dictionary and fonts may be left out, but languages is required and must not be empty.
bool textsFromJson(const Value& doc, TextsFile& out, Json& j) {
    if (!j.members(doc, "i18n", {"format", "dictionary", "fonts", "languages", "categories"})) return false;
    if (const Value* dictionary = j.find(doc, "dictionary")) {
        if (!dictionary->IsObject()) return j.fail("dictionary", "expected an object of texts");
        for (auto m = dictionary->MemberBegin(); m != dictionary->MemberEnd(); ++m) {
            // Built from pointer and length, so a key that contains a zero character is not cut
            // short.
            std::string key(m->name.GetString(), m->name.GetStringLength()), value;
            if (!j.text(m->value, "dictionary \"" + key + "\"", value)) return false;
            // RapidJSON keeps repeated members of an object, so a duplicate would otherwise pass
            // unnoticed; emplace does not overwrite and reports it through second.
            if (!out.dictionary.emplace(key, value).second) return j.fail("dictionary", "\"" + key + "\" given twice");
        }
    }
    if (const Value* fonts = j.find(doc, "fonts")) {
        if (!fonts->IsObject()) return j.fail("fonts", "expected an object of font lists");
        for (auto m = fonts->MemberBegin(); m != fonts->MemberEnd(); ++m) {
            std::string tag(m->name.GetString(), m->name.GetStringLength());
            std::vector<std::string> list;
            if (!j.texts(m->value, "fonts \"" + tag + "\"", list)) return false;
            if (!out.fonts.emplace(tag, std::move(list)).second) return j.fail("fonts", "\"" + tag + "\" given twice");
        }
    }
    const Value* languages = j.find(doc, "languages");
    if (!languages) return j.fail("languages", "missing");
    if (!j.texts(*languages, "languages", out.languages)) return false;
    if (out.languages.empty()) return j.fail("languages", "needs the default language first");
    // j.categories walks the list and calls back for each entry. c is the category's position and
    // selects the map to fill, so the order of the categories in the JSON carries meaning. Here a
    // source text maps to its number; in languageTextsFromJson the number maps to the translated
    // text.
    return j.categories(j.find(doc, "categories"), "categories", "text numbers",
                        [&](const std::string& key, const Value& v, std::size_t c, const std::string& at) {
                            int32_t number = 0;
                            if (!j.integer(v, at + " \"" + key + "\"", number)) return false;
                            if (!out.categories[c].emplace(key, number).second)
                                return j.fail(at, "\"" + key + "\" given twice");
                            return true;
                        });
}

// JSON object keys are strings, so the text numbers are parsed out of them here.
bool languageTextsFromJson(const Value& doc, LanguageTextsFile& out, Json& j) {
    if (!j.members(doc, "i18ntexts", {"format", "categories"})) return false;
    return j.categories(j.find(doc, "categories"), "categories", "texts",
                        [&](const std::string& key, const Value& v, std::size_t c, const std::string& at) {
                            char* end = nullptr;
                            const long long number = std::strtoll(key.c_str(), &end, 10);
                            // strtoll stops at the first character it can't use, so "12x" leaves
                            // *end at 'x' and is refused. An empty key leaves *end at the
                            // terminator and needs its own test. "3000000000" fits a long long but
                            // exceeds INT32_MAX; a number too large even for long long is clamped
                            // by strtoll and fails the same range test.
                            if (key.empty() || *end || number < INT32_MIN || number > INT32_MAX)
                                return j.fail(at, "\"" + key + "\" is not a text number");
                            std::string text;
                            if (!j.text(v, at + " \"" + key + "\"", text)) return false;
                            // Duplicates are judged by number and not by spelling: "7" and "07"
                            // both give 7, so the second is refused.
                            if (!out.categories[c].emplace(static_cast<int32_t>(number), text).second)
                                return j.fail(at, "\"" + key + "\" given twice");
                            return true;
                        });
}

// ---- JSON writing.

using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passes the length along, so a text with a zero character inside is written whole. It also serves
// for object keys, because the writer tells keys from values by their position.
void str(Pretty& w, const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

// Reading the buffer as a C string loses nothing, since the writer escapes control characters, a
// zero included, and the raw output has none.
std::string finish(rapidjson::StringBuffer& buffer) { return std::string(buffer.GetString()) + "\n"; }

// The inverse of questVarsFromJson. Member names in the ...ToJson functions must match the ones
// the readers look up, so that a dump can be used as a source again.
std::string questVarsToJson(const QuestVarFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    // Keeps the elements of an array on one line, which suits long runs of numbers.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    w.Key("format");
    w.String("questvar");
    w.Key("scopes");
    w.StartArray();
    for (int8_t scope : file.scopes) w.Int(scope);
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

// Writes the groups only; file.skipped has no place in this JSON.
std::string flyerToJson(const FlyerFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    w.Key("format");
    w.String("flyer");
    w.Key("groups");
    w.StartArray();
    // A group is an array without a name, so its position alone identifies it, and empty groups
    // are written as [].
    for (const auto& group : file.groups) {
        w.StartArray();
        for (const FlyerUnit& unit : group) {
            w.StartObject();
            w.Key("name");
            str(w, unit.name);
            w.Key("values");
            w.StartArray();
            for (int16_t v : unit.values) w.Int(v);
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

// Writes every member, defaults included, although sceneConfigFromJson would accept a document
// that leaves them out.
std::string sceneConfigToJson(const SceneConfigFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    w.Key("format");
    w.String("sceneconfig");
    w.Key("header");
    w.StartArray();
    for (int16_t v : file.header) w.Int(v);
    w.EndArray();
    w.Key("classes");
    w.StartArray();
    for (const SceneClass& c : file.classes) {
        w.StartObject();
        w.Key("file");
        str(w, c.file);
        w.Key("flag");
        w.Bool(c.flag);
        w.Key("type");
        w.Int(c.type);
        w.Key("value2");
        w.Int(c.value2);
        w.Key("value3");
        w.Int(c.value3);
        w.EndObject();
    }
    w.EndArray();
    w.Key("scenes");
    w.StartArray();
    for (const auto& names : file.scenes) {
        w.StartArray();
        // All four places are written, empty ones as "", so a scene given with two names comes
        // back from a dump with four.
        for (const std::string& name : names) str(w, name);
        w.EndArray();
    }
    w.EndArray();
    w.Key("images");
    w.StartArray();
    for (const SceneImage& image : file.images) {
        w.StartObject();
        w.Key("name");
        str(w, image.name);
        w.Key("additive");
        w.Bool(image.additive);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

// Leaves the default array format on, so each sound stands on its own line, unlike the number
// lists above.
std::string musicToJson(const MusicFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.StartObject();
    w.Key("format");
    w.String("music");
    w.Key("sounds");
    w.StartArray();
    for (const std::string& name : file.sounds) str(w, name);
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

// Shared by both text formats, whose maps run in opposite directions: text to number, and number
// to text. The key function turns the map's key into the string that a JSON object needs.
template <class Map, class Key>
void categoriesToJson(Pretty& w, const std::array<Map, 4>& categories, Key key) {
    w.Key("categories");
    w.StartArray();
    for (const Map& category : categories) {
        w.StartObject();
        for (const auto& entry : category) {
            str(w, key(entry.first));
            // Has to be decided at compile time: with a plain if, both branches would be compiled
            // for both maps, and w.Int does not take a string.
            if constexpr (std::is_same<typename Map::mapped_type, std::string>::value) {
                str(w, entry.second);
            } else {
                w.Int(entry.second);
            }
        }
        w.EndObject();
    }
    w.EndArray();
}

// The order of languages is kept as it stands, because textsFromJson expects the default language
// first.
std::string textsToJson(const TextsFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.StartObject();
    w.Key("format");
    w.String("i18n");
    w.Key("dictionary");
    w.StartObject();
    for (const auto& entry : file.dictionary) {
        str(w, entry.first);
        str(w, entry.second);
    }
    w.EndObject();
    w.Key("fonts");
    w.StartObject();
    for (const auto& entry : file.fonts) {
        str(w, entry.first);
        w.StartArray();
        for (const std::string& font : entry.second) str(w, font);
        w.EndArray();
    }
    w.EndObject();
    w.Key("languages");
    w.StartArray();
    for (const std::string& tag : file.languages) str(w, tag);
    w.EndArray();
    // The keys are source texts already, so they pass through unchanged.
    categoriesToJson(w, file.categories, [](const std::string& s) { return s; });
    w.EndObject();
    return finish(buffer);
}

std::string languageTextsToJson(const LanguageTextsFile& file) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.StartObject();
    w.Key("format");
    w.String("i18ntexts");
    // The decimal form is what languageTextsFromJson parses back, negative numbers included.
    categoriesToJson(w, file.categories, [](int32_t n) { return std::to_string(n); });
    w.EndObject();
    return finish(buffer);
}

// Drops the directories, so that files are recognised by name wherever they lie.
std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace

// Layout: a count, then an index byte and a scope byte per variable. Like the other writers, it
// builds everything in a local PackedWriter and assigns out only at the end, so a failure leaves
// out untouched.
bool writeQuestVars(const QuestVarFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    // The index below is stored in a signed byte, hence the limit of its own that is passed here.
    if (!putCount(w, file.scopes.size(), "quest variables", error, QuestVarFile::kMaxVariables)) return false;
    for (std::size_t i = 0; i < file.scopes.size(); ++i) {
        w.WriteInt8(static_cast<int8_t>(i));
        w.WriteInt8(file.scopes[i]);
    }
    out = w.take();
    return true;
}

// Layout: the skipped blocks, then the groups. Blocks, triples, groups and units each have a count
// in front; the numbers inside a triple or a unit do not, as their number is fixed.
bool writeFlyer(const FlyerFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    // The count is written even when there are no blocks, as with a struct filled from JSON,
    // because the groups are expected after it.
    if (!putCount(w, file.skipped.size(), "skipped blocks", error)) return false;
    for (const auto& block : file.skipped) {
        if (!putCount(w, block.size(), "triples in a block", error)) return false;
        for (const auto& triple : block) {
            for (int16_t v : triple) w.WriteJInt16(v);
        }
    }
    if (!putCount(w, file.groups.size(), "particle groups", error)) return false;
    for (const auto& group : file.groups) {
        if (!putCount(w, group.size(), "units in a group", error)) return false;
        for (const FlyerUnit& unit : group) {
            if (!putString(w, unit.name, "unit name", error)) return false;
            for (int16_t v : unit.values) w.WriteJInt16(v);
        }
    }
    out = w.take();
    return true;
}

// The header comes first and has no count; classes, scenes and images follow, each list behind its
// own count.
bool writeSceneConfig(const SceneConfigFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    for (int16_t v : file.header) w.WriteJInt16(v);
    if (!putCount(w, file.classes.size(), "animation classes", error)) return false;
    for (const SceneClass& c : file.classes) {
        // The order here is flag, three bytes, then the file name, which differs from the JSON,
        // where "file" stands first. Only this order matters for the binary.
        w.WriteBool(c.flag);
        w.WriteInt8(c.type);
        w.WriteInt8(c.value2);
        w.WriteInt8(c.value3);
        if (!putString(w, c.file, "class file", error)) return false;
    }
    if (!putCount(w, file.scenes.size(), "scenes", error)) return false;
    for (const auto& names : file.scenes) {
        // No count goes in front of the names: the array holds exactly four, and empty ones are
        // written too so that the next scene starts in the right place.
        for (const std::string& name : names) {
            if (!putString(w, name, "scene name", error)) return false;
        }
    }
    if (!putCount(w, file.images.size(), "images", error)) return false;
    for (const SceneImage& image : file.images) {
        if (!putString(w, image.name, "image name", error)) return false;
        w.WriteBool(image.additive);
    }
    out = w.take();
    return true;
}

// Layout: a count, then the names in list order, without kSoundPrefix.
bool writeMusic(const MusicFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putCount(w, file.sounds.size(), "sounds", error)) return false;
    for (const std::string& name : file.sounds) {
        if (!putString(w, name, "sound", error)) return false;
    }
    out = w.take();
    return true;
}

// Layout: dictionary pairs, font lists by language, language tags, then the categories. The first
// three start with a putCount count, and a language's fonts have a second one inside.
bool writeTexts(const TextsFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    if (!putCount(w, file.dictionary.size(), "dictionary entries", error)) return false;
    for (const auto& entry : file.dictionary) {
        if (!putString(w, entry.first, "dictionary key", error) ||
            !putString(w, entry.second, "dictionary text", error))
            return false;
    }
    if (!putCount(w, file.fonts.size(), "font lists", error)) return false;
    for (const auto& entry : file.fonts) {
        if (!putString(w, entry.first, "font language", error)) return false;
        if (!putCount(w, entry.second.size(), "fonts of a language", error)) return false;
        for (const std::string& font : entry.second) {
            if (!putString(w, font, "font", error)) return false;
        }
    }
    if (!putCount(w, file.languages.size(), "languages", error)) return false;
    for (const std::string& tag : file.languages) {
        if (!putString(w, tag, "language", error)) return false;
    }
    // How many categories there are is not written, because the array has four; an empty one still
    // takes its count of 0.
    for (const auto& category : file.categories) {
        // The count is a plain 32-bit number here, not the putCount form used above, so the two
        // are not interchangeable.
        w.WriteJInt32(static_cast<int32_t>(category.size()));
        for (const auto& entry : category) {
            if (!putString(w, entry.first, "source text", error)) return false;
            w.WriteJInt32(entry.second);
        }
    }
    out = w.take();
    return true;
}

// Holds nothing but the four categories. An entry is the number followed by its text, the reverse
// of the order in writeTexts.
bool writeLanguageTexts(const LanguageTextsFile& file, std::vector<uint8_t>& out, std::string& error) {
    PackedWriter w;
    for (const auto& category : file.categories) {
        w.WriteJInt32(static_cast<int32_t>(category.size()));
        for (const auto& entry : category) {
            w.WriteJInt32(entry.first);
            if (!putString(w, entry.second, "text", error)) return false;
        }
    }
    out = w.take();
    return true;
}

// The same six names are tested in sceneDataFromJson. A new format has to be added to both, or it
// is either not recognised or refused at the end.
bool isSceneDataFormat(const std::string& format) {
    return format == "questvar" || format == "flyer" || format == "sceneconfig" || format == "music" ||
           format == "i18n" || format == "i18ntexts";
}

// Parses the text, then reads and writes through the pair of functions for its format. The &&
// keeps the writer from running on a struct that its reader gave up on, and the error then comes
// from whichever step failed.
bool sceneDataFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error) {
    rapidjson::Document doc;
    if (!parseDocument(json, doc, error)) return false;
    Json j{error};
    std::string format;
    // A document without a format leaves the string empty, matches none of the branches and gets
    // the error at the end.
    if (const Value* f = j.find(doc, "format")) j.text(*f, "format", format);
    if (format == "questvar") {
        QuestVarFile file;
        return questVarsFromJson(doc, file, j) && writeQuestVars(file, out, error);
    }
    if (format == "flyer") {
        FlyerFile file;
        return flyerFromJson(doc, file, j) && writeFlyer(file, out, error);
    }
    if (format == "sceneconfig") {
        SceneConfigFile file;
        return sceneConfigFromJson(doc, file, j) && writeSceneConfig(file, out, error);
    }
    if (format == "music") {
        MusicFile file;
        return musicFromJson(doc, file, j) && writeMusic(file, out, error);
    }
    if (format == "i18n") {
        TextsFile file;
        return textsFromJson(doc, file, j) && writeTexts(file, out, error);
    }
    if (format == "i18ntexts") {
        LanguageTextsFile file;
        return languageTextsFromJson(doc, file, j) && writeLanguageTexts(file, out, error);
    }
    error = "\"" + format + "\" is not a scene data format";
    return false;
}

// Compares the bare file name with case respected. The list must match the branches of
// dumpSceneDataFile, which picks the layout by the same names since the binary files hold no
// format name of their own.
bool isSceneDataFileName(const std::string& path) {
    const std::string name = baseName(path);
    return name == "questvar.bin" || name == "flyer.bin" || name == "scene.config" || name == "music.bin" ||
           name == "i18n.bin" || name == "data.bin";
}

// Parses with the game's readers, so a file that dumps is also one the game loads. Apart from
// data.bin, this loads the file into the game's shared manager objects and reads it back through
// their getters, so their contents change as a side effect.
bool dumpSceneDataFile(const std::string& path, std::string& json, std::string& error) {
    eng::Data bytes;
    if (!readDumpedFile(path, bytes, error)) return false;
    const std::string name = baseName(path);
    // The stream is given the memory of bytes, which therefore stays alive until the function
    // returns.
    qk::InputStream stream(bytes.data(), bytes.size());
    // Shared by the branches below. It can only say that loading failed; the reason is left to
    // whatever the game's reader has printed.
    auto refuse = [&] {
        error = path + ": the game does not load this file (see the line above)";
        return false;
    };
    if (name == "questvar.bin") {
        qk::EditorDataManager* data = qk::EditorDataManager::getInstance();
        if (!data->initSystemVariatesAndQuestVarWithStream(stream)) return refuse();
        QuestVarFile file;
        // The manager is asked index by index, so scopes[i] belongs to variable i, matching the
        // index byte that writeQuestVars writes.
        for (int i = 0; i < data->getSystemVariateCount(); ++i)
            file.scopes.push_back(static_cast<int8_t>(data->getSystemVariateScope(i)));
        json = questVarsToJson(file);
        return true;
    }
    if (name == "flyer.bin") {
        qk::ParticleDataManager* data = qk::ParticleDataManager::getInstance();
        if (!data->initWithStream(stream)) return refuse();
        FlyerFile file;
        // Copies groups and units in order, keeping empty groups. file.skipped is not filled, and
        // flyerToJson does not write it.
        for (const auto& group : data->getParticleGroups()) {
            file.groups.emplace_back();
            for (const auto& unit : group) file.groups.back().push_back({unit.name, unit.values});
        }
        json = flyerToJson(file);
        return true;
    }
    if (name == "scene.config") {
        qk::SceneCommonDataManager* data = qk::SceneCommonDataManager::getInstance();
        if (!data->initWithStream(stream)) return refuse();
        SceneConfigFile file;
        file.header = data->getHeader();
        // Filled by position, so the values must follow the member order of SceneClass: the game's
        // resType becomes type, and the file name comes last.
        for (const auto& c : data->getClasses()) file.classes.push_back({c.flag, c.resType, c.value2, c.value3, c.fileName});
        file.scenes = data->getScenes();
        for (const auto& image : data->getImages()) file.images.push_back({image.name, image.additive});
        json = sceneConfigToJson(file);
        return true;
    }
    if (name == "music.bin") {
        qk::SoundManager* sound = qk::SoundManager::getInstance();
        if (!sound->initWithStream(stream)) return refuse();
        MusicFile file;
        // Removes the first seven characters, the length of the prefix, so "sounds/click" gives
        // "click". The text is not compared, so this relies on the game's list entries starting
        // with the prefix.
        for (const std::string& entry : sound->getSoundList()) file.sounds.push_back(entry.substr(std::string(kSoundPrefix).size()));
        json = musicToJson(file);
        return true;
    }
    if (name == "i18n.bin") {
        qk::MultiLanguageManager* texts = qk::MultiLanguageManager::getInstance();
        if (!texts->initWithStream(stream)) return refuse();
        // The game keeps these four parts in containers of the same shape as TextsFile, so they
        // are assigned whole, without a loop.
        TextsFile file;
        file.dictionary = texts->getDictionary();
        file.fonts = texts->getFonts();
        file.languages = texts->getExistLanguageTag();
        file.categories = texts->getCategoryNumbers();
        json = textsToJson(file);
        return true;
    }
    if (name == "data.bin") {
        LanguageTextsFile file;
        // Read by a static function straight into the local struct, so the shared language manager
        // need not be loaded first.
        if (!qk::MultiLanguageManager::readLanguageTexts(stream, file.categories)) return refuse();
        json = languageTextsToJson(file);
        return true;
    }
    // Reached only for names that isSceneDataFileName also rejects.
    error = path + ": not a file dump knows";
    return false;
}

} // namespace datapack
