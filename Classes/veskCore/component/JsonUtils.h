#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace rapidjson {
namespace Utils {

using Allocator = Document::AllocatorType;

// Deepest nesting of objects and arrays a parsed text may have; anything we
// store or receive stays far below it, and recursive walkers stay safe.
constexpr int kMaxParseDepth = 128;

// Typed reads: true when the value has the expected JSON type and fits the
// out type; otherwise false and out is left as it was. An integer written
// without a fraction never reads as float or double, and a number with one
// never reads as an integer.
bool read(const Value& value, bool& out);
bool read(const Value& value, short& out);
bool read(const Value& value, unsigned short& out);
bool read(const Value& value, int& out);
bool read(const Value& value, unsigned int& out);
bool read(const Value& value, long& out);
bool read(const Value& value, unsigned long& out);
bool read(const Value& value, long long& out);
bool read(const Value& value, unsigned long long& out);
bool read(const Value& value, float& out);
bool read(const Value& value, double& out);
bool read(const Value& value, std::string& out);

// Parses text into document; false on a syntax error, an embedded NUL or
// nesting deeper than kMaxParseDepth (the document is then left as it was).
bool read(const std::string& text, Document& document);

// A member of an object (a document or any object value).
bool read(const Value& object, const char* key, bool& out);
bool read(const Value& object, const char* key, int& out);
bool read(const Value& object, const char* key, std::string& out);

// Member names: the name as a whole base-10 int, or the name text.
bool read_name(const Value& name, int& out);
bool read_name(const Value& name, std::string& out);

// Every member goes into out; when one member has the wrong type, out is
// cleared and false is returned. A value that is no object leaves out as it was.
bool read(const Value& object, std::map<std::string, std::string>& out);
bool read(const Value& object, std::map<std::string, std::map<std::string, std::string>>& out);

bool write(Value& value, bool in, Allocator& allocator);
bool write(Value& value, short in, Allocator& allocator);
bool write(Value& value, unsigned short in, Allocator& allocator);
bool write(Value& value, int in, Allocator& allocator);
bool write(Value& value, unsigned int in, Allocator& allocator);
bool write(Value& value, long in, Allocator& allocator);
bool write(Value& value, unsigned long in, Allocator& allocator);
bool write(Value& value, long long in, Allocator& allocator);
bool write(Value& value, unsigned long long in, Allocator& allocator);
bool write(Value& value, float in, Allocator& allocator);
bool write(Value& value, double in, Allocator& allocator);
bool write(Value& value, const std::string& in, Allocator& allocator);
// Without it a literal would quietly pick the bool overload.
bool write(Value& value, const char* in, Allocator& allocator);
bool write(Value& value, const std::vector<int>& in, Allocator& allocator);

// Compact JSON of value (a document too) into text. False, with text left as
// it was, only when the value holds what JSON cannot carry (NaN, infinity).
bool write(std::string& text, const Value& value);

// Records that read and write themselves.
class Serialize {
public:
    virtual ~Serialize() = default;
    virtual bool read(const Value& value) = 0;
    virtual void write(Value& value, Allocator& allocator) const = 0;
};

} // namespace Utils
} // namespace rapidjson
