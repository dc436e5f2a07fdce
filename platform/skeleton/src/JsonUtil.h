#pragma once

#include <string>

#include <rapidjson/document.h>

namespace skel {
namespace json {

using Value = rapidjson::Value;

// Parses iteratively, after making sure no array or object nests deeper
// than maxDepth; false with the reason in error.
bool parse(const std::string& text, rapidjson::Document& doc, int maxDepth, std::string& error);

std::string text(const Value& v);
const Value* member(const Value& object, const char* name);

// Typed reads of object members. Absent optional members leave out alone;
// a present member of the wrong type fails with "<where>: <name> must be ...".
class Reader {
public:
    explicit Reader(std::string& error) : _error(error) {}

    bool fail(const std::string& message) {
        if (_error.empty()) _error = message;
        return false;
    }
    bool failed() const { return !_error.empty(); }

    bool optFloat(const Value& object, const char* name, float& out, const std::string& where);
    bool optInt(const Value& object, const char* name, int& out, const std::string& where);
    bool optBool(const Value& object, const char* name, bool& out, const std::string& where);
    bool optString(const Value& object, const char* name, std::string& out, const std::string& where);
    bool reqString(const Value& object, const char* name, std::string& out, const std::string& where);
    bool reqInt(const Value& object, const char* name, int& out, const std::string& where);
    // Absent gives null; present but not an array fails.
    bool optArray(const Value& object, const char* name, const Value*& out, const std::string& where);
    bool optObject(const Value& object, const char* name, const Value*& out, const std::string& where);
    // A number that fits a finite float.
    bool toFloat(const Value& v, float& out, const std::string& where);

private:
    std::string& _error;
};

} // namespace json
} // namespace skel
