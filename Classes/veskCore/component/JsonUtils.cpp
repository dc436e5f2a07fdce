/*
 * Converts between RapidJSON values and C++ types, refusing what does not fit, and parses and
 * prints whole texts. The scalar reads check the JSON type first and assign out last; the integer
 * overloads share readInteger and writeInteger. Keyed reads find the member in readMember and hand
 * its value to the matching typed read, and the map reads are built from read_name and the string
 * read. Parsing sends the reader's events through DepthLimitedHandler into the document.
 */
#include "veskCore/component/JsonUtils.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace rapidjson {
namespace Utils {

namespace {

// The signedness of T picks the 64-bit type used for the range check, so one body serves every
// width: 70000 passes IsInt64 but exceeds a short's maximum of 32767 and is refused.
template <class T>
bool readInteger(const Value& value, T& out) {
    if constexpr (std::is_signed<T>::value) {
        if (!value.IsInt64()) return false;
        int64_t v = value.GetInt64();
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
            return false;
        }
        out = static_cast<T>(v);
    } else {
        // RapidJSON does not flag a negative integer as Uint64, so -1 is refused here before a
        // cast could wrap it to a huge value.
        if (!value.IsUint64()) return false;
        uint64_t v = value.GetUint64();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v);
    }
    return true;
}

// Widening to the 64-bit setter of the same signedness loses nothing, and RapidJSON also flags the
// narrower types the value fits, so a stored 5 still answers IsInt.
template <class T>
bool writeInteger(Value& value, T in) {
    if constexpr (std::is_signed<T>::value) {
        value.SetInt64(static_cast<int64_t>(in));
    } else {
        value.SetUint64(static_cast<uint64_t>(in));
    }
    return true;
}

// Feeds the document, refusing nesting past kMaxParseDepth. The iterative
// reader keeps hostile input off the call stack; this keeps it off ours later.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(Document& document) : _document(document) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(int64_t i) { return _document.Int64(i); }
    bool Uint64(uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char* str, SizeType length, bool copy) { return _document.RawNumber(str, length, copy); }
    bool String(const char* str, SizeType length, bool copy) { return _document.String(str, length, copy); }
    bool Key(const char* str, SizeType length, bool copy) { return _document.Key(str, length, copy); }
    // The depth check runs first: when enter fails, false goes back to the reader, which stops
    // before the document sees the opening bracket.
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(SizeType memberCount) {
        // Siblings share a level: for [[],[]] the count goes 1, 2, 1, 2, 1, 0.
        --_depth;
        return _document.EndObject(memberCount);
    }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(SizeType elementCount) {
        --_depth;
        return _document.EndArray(elementCount);
    }

private:
    // Counts the level being opened, so with the limit at 128 the 128th nested bracket passes and
    // the 129th ends the parse.
    bool enter() { return ++_depth <= kMaxParseDepth; }

    Document& _document;
    int _depth = 0;
};

} // namespace

bool read(const Value& value, bool& out) {
    if (!value.IsBool()) return false;
    out = value.IsTrue();
    return true;
}

bool read(const Value& value, short& out) { return readInteger(value, out); }
bool read(const Value& value, unsigned short& out) { return readInteger(value, out); }
bool read(const Value& value, int& out) { return readInteger(value, out); }
bool read(const Value& value, unsigned int& out) { return readInteger(value, out); }
bool read(const Value& value, long& out) { return readInteger(value, out); }
bool read(const Value& value, unsigned long& out) { return readInteger(value, out); }
bool read(const Value& value, long long& out) { return readInteger(value, out); }
bool read(const Value& value, unsigned long long& out) { return readInteger(value, out); }

bool read(const Value& value, float& out) {
    if (!value.IsDouble()) return false;
    // The range is checked in double because converting a value outside float's range is
    // undefined: 1e39 is refused, while 0.1 passes and is only rounded.
    double d = value.GetDouble();
    // Also refuses NaN.
    if (!(d >= -static_cast<double>(FLT_MAX) && d <= static_cast<double>(FLT_MAX))) return false;
    out = static_cast<float>(d);
    return true;
}

bool read(const Value& value, double& out) {
    if (!value.IsDouble()) return false;
    out = value.GetDouble();
    return true;
}

bool read(const Value& value, std::string& out) {
    if (!value.IsString()) return false;
    // Passing the length copies a string with an escaped NUL whole instead of cutting it there.
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

bool read(const std::string& text, Document& document) {
    // StringStream treats the first NUL as the end, so whatever follows it would be silently
    // ignored.
    if (text.find('\0') != std::string::npos) return false;
    bool ok = false;
    // Populate takes over the built root only when this returns true, so a failed parse leaves the
    // document's old value. Populate returns the document rather than a status, hence the captured
    // ok.
    auto generator = [&text, &ok](Document& target) {
        DepthLimitedHandler handler(target);
        StringStream stream(text.c_str());
        Reader reader;
        // No stop-when-done flag is given, so anything but whitespace after the root value is an
        // error too: {} {} fails.
        ok = !reader.Parse<kParseIterativeFlag>(stream, handler).IsError();
        return ok;
    };
    document.Populate(generator);
    return ok;
}

namespace {

template <class T>
bool readMember(const Value& object, const char* key, T& out) {
    // FindMember asserts on a value that is no object, so the type is checked before the search.
    if (!key || !object.IsObject()) return false;
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return false;
    return read(it->value, out);
}

} // namespace

bool read(const Value& object, const char* key, bool& out) { return readMember(object, key, out); }
bool read(const Value& object, const char* key, int& out) { return readMember(object, key, out); }
bool read(const Value& object, const char* key, std::string& out) { return readMember(object, key, out); }

bool read_name(const Value& name, int& out) {
    if (!name.IsString()) return false;
    std::string text(name.GetString(), name.GetStringLength());
    // An embedded NUL would end the text early for strtol and let a longer name pass as its
    // leading digits.
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    // strtol alone would take leading spaces and stop at junk; a name is a number or it is not.
    char first = text[0];
    if (!(first == '-' || first == '+' || (first >= '0' && first <= '9'))) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would refuse
    // a good name.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // A lone minus leaves end at the start and 12x leaves it at the x, so both are refused; +7 and
    // 007 both give 7.
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    // Where long has 64 bits, 3000000000 gets through strtol and is caught here; where it has 32,
    // errno has already refused it.
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool read_name(const Value& name, std::string& out) { return read(name, out); }

bool read(const Value& object, std::map<std::string, std::string>& out) {
    if (!object.IsObject()) return false;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string key;
        std::string text;
        if (!read_name(it->name, key) || !read(it->value, text)) {
            out.clear();
            return false;
        }
        // Entries already in out stay unless a member has the same name, and a repeated name keeps
        // its last value.
        out[key] = std::move(text);
    }
    return true;
}

bool read(const Value& object, std::map<std::string, std::map<std::string, std::string>>& out) {
    if (!object.IsObject()) return false;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string key;
        std::map<std::string, std::string> inner;
        if (!read_name(it->name, key) || !read(it->value, inner)) {
            out.clear();
            return false;
        }
        // The inner map is new for each member, so a repeated outer name replaces the earlier map
        // instead of merging with it.
        out[key] = std::move(inner);
    }
    return true;
}

bool write(Value& value, bool in, Allocator&) {
    value.SetBool(in);
    return true;
}

bool write(Value& value, short in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, unsigned short in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, int in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, unsigned int in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, long in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, unsigned long in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, long long in, Allocator&) { return writeInteger(value, in); }
bool write(Value& value, unsigned long long in, Allocator&) { return writeInteger(value, in); }

bool write(Value& value, float in, Allocator&) {
    // Widening is exact, so a float 0.1 prints as 0.10000000149011612 and reads back as the same
    // float. A whole 2 prints as 2.0 and so still reads as floating-point.
    value.SetDouble(static_cast<double>(in));
    return true;
}

bool write(Value& value, double in, Allocator&) {
    value.SetDouble(in);
    return true;
}

bool write(Value& value, const std::string& in, Allocator& allocator) {
    // With the allocator given, the value copies the characters, so in need not outlive it.
    value.SetString(in.c_str(), static_cast<SizeType>(in.size()), allocator);
    return true;
}

bool write(Value& value, const char* in, Allocator& allocator) {
    // Null is written as an empty string. The explicit std::string selects the overload above; a
    // plain pointer would call this one again without end.
    return write(value, std::string(in ? in : ""), allocator);
}

bool write(Value& value, const std::vector<int>& in, Allocator& allocator) {
    value.SetArray();
    value.Reserve(static_cast<SizeType>(in.size()), allocator);
    for (int n : in) {
        value.PushBack(n, allocator);
    }
    return true;
}

bool write(std::string& text, const Value& value) {
    // Output is built aside so that text changes only after Accept succeeds; 256 is just the
    // starting capacity.
    StringBuffer buffer(nullptr, 256);
    Writer<StringBuffer> writer(buffer);
    // The writer stops at NaN or infinity; half a text must never be stored.
    if (!value.Accept(writer)) return false;
    text.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

} // namespace Utils
} // namespace rapidjson
