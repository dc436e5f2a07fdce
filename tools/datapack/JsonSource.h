/*
 * Turns parsed JSON into checked C++ values and writes strings, counts and kind lists in packed
 * form, stopping at the first problem with a false result and an error text. A caller parses with
 * parseDocument, builds a Json over its error string, rejects stray keys with members, then looks
 * values up with find and converts them by type, passing down a place such as types[2].kinds for
 * the message. Separate helpers serve dumps: they read a file back and emit kind lists in the
 * shape kindLists accepts. Output filled before a failure is partial and has to be discarded.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datapack/KindList.h"
#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/InputStream.h"

// Strict reading of the JSON source documents, shared by the writers: every
// error names its place.
namespace datapack {
namespace json {

// The largest int16_t. Counts are written as signed 16-bit values, so 32768 would come out as
// -32768.
inline constexpr std::size_t kMaxShortCount = 32767;

inline bool putString(PackedWriter& w, const std::string& s, const char* what, std::string& error) {
    if (w.WriteStringUTF8(s)) return true;
    error = std::string(what) + " \"" + s.substr(0, 40) + "...\" is longer than 32767 bytes";
    return false;
}

// A caller may lower the limit for a tighter format but must not raise it above 32767, because the
// cast below would then change the number. Nothing is written when the count is refused.
inline bool putCount(PackedWriter& w, std::size_t n, const char* what, std::string& error,
              std::size_t limit = kMaxShortCount) {
    if (n > limit) {
        error = "more than " + std::to_string(limit) + " " + what;
        return false;
    }
    w.WriteJInt16(static_cast<int16_t>(n));
    return true;
}

using Value = rapidjson::Value;

// Holds a reference to the caller's error string, so that string must outlive this object.
struct Json {
    std::string& error;

    // Returns false so that a check can report and leave in one statement, "return fail(...)".
    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }
    // Rejects unknown keys, which turns a misspelt optional member into an error instead of a
    // silently missing value. It does not demand that the allowed members are present; callers
    // find that out through find.
    bool members(const Value& v, const std::string& where, std::initializer_list<const char*> allowed) {
        if (!v.IsObject()) return fail(where, "expected an object");
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            bool known = false;
            for (const char* name : allowed) known = known || m->name == name;
            if (!known) return fail(where, std::string("unknown member \"") + m->name.GetString() + "\"");
            // Compares with the earlier members only, so the second of two equal names is the one
            // reported. This matters because FindMember returns the first match and would hide the
            // other value. The cost is quadratic, which suits small objects with few members.
            for (auto n = v.MemberBegin(); n != m; ++n) {
                if (n->name == m->name) return fail(where, std::string("\"") + m->name.GetString() + "\" given twice");
            }
        }
        return true;
    }
    const Value* find(const Value& v, const char* name) {
        auto m = v.FindMember(name);
        return m == v.MemberEnd() ? nullptr : &m->value;
    }
    bool integer(const Value& v, const std::string& where, long long low, long long high, long long& out) {
        // IsInt64 comes first because GetInt64 needs that type. A number written as 3.0 is parsed
        // as a double and is refused here. Both bounds are inclusive, and out keeps its old value
        // on failure.
        if (!v.IsInt64() || v.GetInt64() < low || v.GetInt64() > high)
            return fail(where, "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
        out = v.GetInt64();
        return true;
    }
    // Takes the range from T, so an int16_t accepts -32768 to 32767 and the cast cannot lose
    // anything. The limits of T must themselves fit in long long.
    template <class T>
    bool integer(const Value& v, const std::string& where, T& out) {
        long long n = 0;
        if (!integer(v, where, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n)) return false;
        out = static_cast<T>(n);
        return true;
    }
    bool text(const Value& v, const std::string& where, std::string& out) {
        if (!v.IsString()) return fail(where, "expected a string");
        // Copies by length, so a string with an escaped zero character inside is kept whole.
        out.assign(v.GetString(), v.GetStringLength());
        return true;
    }
    // One number, or an array of exactly `count` numbers.
    bool numbers(const Value& v, const std::string& where, std::size_t count, std::vector<double>& out) {
        // A count of 1 means a bare number; the array [5] is refused. Values are appended to out
        // without clearing it, so several calls can gather into one vector.
        if (count == 1) {
            if (!v.IsNumber()) return fail(where, "expected a number");
            out.push_back(v.GetDouble());
            return true;
        }
        if (!v.IsArray() || v.Size() != count) return fail(where, "expected " + std::to_string(count) + " numbers");
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            if (!v[i].IsNumber()) return fail(where, "expected numbers");
            out.push_back(v[i].GetDouble());
        }
        return true;
    }
    bool boolean(const Value& v, const std::string& where, bool& out) {
        if (!v.IsBool()) return fail(where, "expected true or false");
        out = v.GetBool();
        return true;
    }
    // Takes a pointer so that the result of find can be passed straight in: null becomes the error
    // "missing", while a wrong type gets its own message.
    bool array(const Value* v, const std::string& where) {
        if (v && v->IsArray()) return true;
        return fail(where, v ? "expected an array" : "missing");
    }
    template <class T>
    bool integers(const Value& v, const std::string& where, std::vector<T>& out) {
        if (!array(&v, where)) return false;
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
            // The slot is added before it is parsed, so a failure leaves a default element at the
            // end of out.
            out.emplace_back();
            if (!integer(v[i], where, out.back())) return false;
        }
        return true;
    }
    // [{"name", "kinds"}, ...]
    bool kindLists(const Value* v, const std::string& where, std::vector<KindList>& out) {
        if (!array(v, where)) return false;
        for (rapidjson::SizeType t = 0; t < v->Size(); ++t) {
            const std::string at = where + "[" + std::to_string(t) + "]";
            if (!members((*v)[t], at, {"name", "kinds"})) return false;
            out.emplace_back();
            if (const Value* n = find((*v)[t], "name")) {
                if (!text(*n, at + ".name", out.back().name)) return false;
            }
            if (const Value* k = find((*v)[t], "kinds")) {
                if (!integers(*k, at + ".kinds", out.back().kinds)) return false;
            }
        }
        return true;
    }
    bool texts(const Value& v, const std::string& where, std::vector<std::string>& out) {
        if (!array(&v, where)) return false;
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
            out.emplace_back();
            if (!text(v[i], where + "[" + std::to_string(i) + "]", out.back())) return false;
        }
        return true;
    }
    // Walks exactly four objects and hands each member to add with its category index, 0 to 3, and
    // the place of that category. The first false from add ends the walk, and add has to set the
    // error itself. Repeated keys are passed on as they come, so add must deal with them if they
    // matter. keyKind is used just for the message.
    bool categories(const Value* v, const std::string& where, const char* keyKind,
                    const std::function<bool(const std::string& key, const Value& value, std::size_t c,
                                             const std::string& at)>& add) {
        if (!array(v, where)) return false;
        if (v->Size() != 4) return fail(where, "expected four categories");
        for (rapidjson::SizeType c = 0; c < 4; ++c) {
            const std::string at = where + "[" + std::to_string(c) + "]";
            if (!(*v)[c].IsObject()) return fail(at, std::string("expected an object of ") + keyKind);
            for (auto m = (*v)[c].MemberBegin(); m != (*v)[c].MemberEnd(); ++m) {
                if (!add(std::string(m->name.GetString(), m->name.GetStringLength()), m->value, c, at)) return false;
            }
        }
        return true;
    }
};

// Parses by length, so the text needs no terminating zero. The root must be an object, which lets
// callers go on to member lookups directly.
inline bool parseDocument(const std::string& json, rapidjson::Document& doc, std::string& error) {
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError()) {
        error = "not valid JSON (offset " + std::to_string(doc.GetErrorOffset()) + ")";
        return false;
    }
    if (!doc.IsObject()) {
        error = "a source document must be an object";
        return false;
    }
    return true;
}

// {"name": ..., "kinds": [...]} into a dump.
template <class Writer>
void kindListToJson(Writer& w, const std::string& name, const std::vector<int16_t>& kinds) {
    // Writes one complete object, so the caller must be at a point where the writer accepts a
    // value, such as inside an open array.
    w.StartObject();
    w.Key("name");
    w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    w.Key("kinds");
    w.StartArray();
    for (int16_t kind : kinds) w.Int(kind);
    w.EndArray();
    w.EndObject();
}

// The bytes of a file to dump; false with the reason when it cannot be read.
inline bool readDumpedFile(const std::string& path, eng::Data& bytes, std::string& error) {
    eng::DiskFileSource disk;
    if (disk.read(path, eng::kMaxFileReadBytes, bytes) == eng::ReadStatus::Ok) return true;
    error = path + ": cannot be read";
    return false;
}

// A dumped file through a fresh instance of the game's reader; null, with
// the reason, when the game would not load it.
template <class Manager>
Manager* readForDump(const std::string& path, std::string& error) {
    eng::Data bytes;
    if (!readDumpedFile(path, bytes, error)) return nullptr;
    qk::InputStream stream(bytes.data(), bytes.size());
    // The old instance is dropped first so that tables from an earlier file cannot mix with this
    // one. The returned pointer belongs to Manager, not to the caller, and should be used before
    // the next call for the same Manager destroys that instance.
    Manager::destroyInstance();
    Manager* data = Manager::getInstance();
    if (!data->read(stream)) {
        error = path + ": the game does not load this file";
        return nullptr;
    }
    return data;
}

// Layout: a 16-bit list count, then per list its name, a 16-bit kind count and the kinds as 16-bit
// values. A failure midway leaves the earlier parts in w, so the buffer is of no use after false.
inline bool putKindLists(PackedWriter& w, const std::vector<KindList>& lists, const char* what, std::string& error) {
    if (!putCount(w, lists.size(), what, error)) return false;
    for (const KindList& list : lists) {
        if (!putString(w, list.name, "type name", error)) return false;
        if (!putCount(w, list.kinds.size(), "value kinds", error)) return false;
        for (int16_t kind : list.kinds) w.WriteJInt16(kind);
    }
    return true;
}

} // namespace json
} // namespace datapack
