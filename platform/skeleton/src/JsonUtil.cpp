/*
 * Wraps rapidjson with a depth limit and gives typed reads of object members that report failures
 * as text. parse checks bracket depth first, then parses, and accepts just an object at the top.
 * The Reader methods find a value through member(), check its type and write the result when it
 * fits. The first failure message stays in the shared error string, so callers can chain reads
 * with || and return at once.
 */
#include "JsonUtil.h"

#include <cmath>
#include <limits>

#include <rapidjson/error/en.h>

namespace skel {
namespace json {

namespace {

// Brackets outside strings; for text that parses, this is its nesting.
bool withinDepth(const std::string& text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote doesn't end the
            // string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[" gets through and "[[[" fails at the third bracket.
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

bool parse(const std::string& source, rapidjson::Document& doc, int maxDepth, std::string& error) {
    if (!withinDepth(source, maxDepth)) {
        error = "nesting deeper than " + std::to_string(maxDepth);
        return false;
    }
    doc.Parse<rapidjson::kParseIterativeFlag>(source.data(), source.size());
    if (doc.HasParseError()) {
        error = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the document must be an object";
        return false;
    }
    return true;
}

// Uses the stored length, so a string with a NUL character inside is kept whole.
std::string text(const Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

const Value* member(const Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    // The pointer leads into the document and is good only while that document lives unchanged. If
    // a name occurs twice, FindMember gives the first.
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool Reader::toFloat(const Value& v, float& out, const std::string& where) {
    if (!v.IsNumber()) return fail(where + " must be a number");
    const double d = v.GetDouble();
    // The range is tested before the cast, since converting a double beyond float's range is
    // undefined; 1e39 fails here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return fail(where + " is out of range");
    out = static_cast<float>(d);
    return true;
}

bool Reader::optFloat(const Value& object, const char* name, float& out, const std::string& where) {
    const Value* v = member(object, name);
    if (!v) return true;
    return toFloat(*v, out, where + ": " + name);
}

bool Reader::optInt(const Value& object, const char* name, int& out, const std::string& where) {
    const Value* v = member(object, name);
    if (!v) return true;
    // IsInt holds for whole numbers stored as 32-bit integers, so 1.0 and 3000000000 both fail.
    if (!v->IsInt()) return fail(where + ": " + name + " must be an integer");
    out = v->GetInt();
    return true;
}

bool Reader::reqInt(const Value& object, const char* name, int& out, const std::string& where) {
    // Presence is checked first because optInt counts an absent member as success.
    if (!member(object, name)) return fail(where + ": " + name + " is missing");
    return optInt(object, name, out, where);
}

bool Reader::optBool(const Value& object, const char* name, bool& out, const std::string& where) {
    const Value* v = member(object, name);
    if (!v) return true;
    if (!v->IsBool()) return fail(where + ": " + name + " must be true or false");
    out = v->GetBool();
    return true;
}

bool Reader::optString(const Value& object, const char* name, std::string& out, const std::string& where) {
    const Value* v = member(object, name);
    if (!v) return true;
    if (!v->IsString()) return fail(where + ": " + name + " must be a string");
    out = text(*v);
    return true;
}

bool Reader::reqString(const Value& object, const char* name, std::string& out, const std::string& where) {
    if (!member(object, name)) return fail(where + ": " + name + " is missing");
    return optString(object, name, out, where);
}

bool Reader::optArray(const Value& object, const char* name, const Value*& out, const std::string& where) {
    out = member(object, name);
    if (out && !out->IsArray()) {
        // Cleared so that the caller isn't left with a pointer to a value of the wrong type.
        out = nullptr;
        return fail(where + ": " + name + " must be an array");
    }
    return true;
}

bool Reader::optObject(const Value& object, const char* name, const Value*& out, const std::string& where) {
    out = member(object, name);
    if (out && !out->IsObject()) {
        out = nullptr;
        return fail(where + ": " + name + " must be an object");
    }
    return true;
}

} // namespace json
} // namespace skel
