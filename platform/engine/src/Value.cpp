/*
 * Implements a variant that holds null, a bool, an integer, a double, a string, a list or a map.
 * The scalar getters switch on the stored type and fall back to zero, false or an empty string
 * where no conversion applies. Text becomes a number through parseNumber, and a double becomes an
 * integer through clampToInt64. Lists and maps are owned, copied deeply and compared by content.
 */
#include "eng/Value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace eng {

const Value Value::Null;

// The type and its pointer must be set together, since operator== and the mutable container
// getters dereference the pointer on the strength of _type.
Value::Value(ValueVector v) : _type(Type::Vector), _vector(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : _type(Type::Map), _map(std::make_unique<ValueMap>(std::move(v))) {}
Value::~Value() = default;

Value::Value(const Value& o)
    : _type(o._type), _int(o._int), _double(o._double), _string(o._string),
      _vector(o._vector ? std::make_unique<ValueVector>(*o._vector) : nullptr),
      _map(o._map ? std::make_unique<ValueMap>(*o._map) : nullptr) {}

// The copy is complete before the old contents go, so a value can be assigned from an element
// inside its own list or map.
Value& Value::operator=(const Value& o) {
    if (this != &o) {
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

namespace {
// Accepts a number only if it fills the string, apart from trailing spaces: "12 " gives 12, "12px"
// fails. On failure out is left untouched.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    double d = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
    out = d;
    return true;
}

// Casting NaN or an out-of-range double to an integer is undefined, so these cases are settled
// before the cast, which drops the fraction.
int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}
} // namespace

double Value::asDouble() const {
    switch (_type) {
    case Type::Bool:
    case Type::Int: return static_cast<double>(_int);
    case Type::Double: return _double;
    case Type::String: {
        double d = 0;
        return parseNumber(_string, d) ? d : 0.0;
    }
    default: return 0.0;
    }
}

int64_t Value::asInt64() const {
    switch (_type) {
    case Type::Bool:
    case Type::Int: return _int;
    case Type::Double: return clampToInt64(_double);
    case Type::String: {
        double d = 0;
        return parseNumber(_string, d) ? clampToInt64(d) : 0;
    }
    default: return 0;
    }
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647 with a 32-bit int.
int Value::asInt() const {
    int64_t v = asInt64();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool Value::asBool() const {
    switch (_type) {
    case Type::Bool:
    case Type::Int: return _int != 0;
    case Type::Double: return _double != 0;
    // Text is true if it is exactly "true" or a nonzero number, so "1" is true while "0" and "yes"
    // are false.
    case Type::String: return _string == "true" || asDouble() != 0;
    default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::Bool: return _int ? "true" : "false";
    case Type::Int: return std::to_string(_int);
    case Type::Double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", _double);
        // Fifteen digits keep 0.1 as "0.1". If they do not read back to the same double, as with
        // 0.1 + 0.2, seventeen digits do.
        if (std::strtod(buf, nullptr) != _double) std::snprintf(buf, sizeof buf, "%.17g", _double);
        return buf;
    }
    case Type::String: return _string;
    default: return {};
    }
}

const ValueVector& Value::asValueVector() const {
    // A static empty list gives callers of any other type a reference that stays valid.
    static const ValueVector empty;
    return _vector ? *_vector : empty;
}

const ValueMap& Value::asValueMap() const {
    static const ValueMap empty;
    return _map ? *_map : empty;
}

// Asking for a mutable list turns a value of another type into an empty list, discarding what it
// held.
ValueVector& Value::asValueVector() {
    if (_type != Type::Vector) *this = Value(ValueVector{});
    return *_vector;
}

ValueMap& Value::asValueMap() {
    if (_type != Type::Map) *this = Value(ValueMap{});
    return *_map;
}

bool Value::operator==(const Value& o) const {
    // No conversion happens here: the integer 1 and the double 1.0 are unequal.
    if (_type != o._type) return false;
    switch (_type) {
    case Type::Null: return true;
    case Type::Bool:
    case Type::Int: return _int == o._int;
    case Type::Double: return _double == o._double;
    case Type::String: return _string == o._string;
    case Type::Vector: return *_vector == *o._vector;
    case Type::Map: return *_map == *o._map;
    }
    return false;
}

} // namespace eng
