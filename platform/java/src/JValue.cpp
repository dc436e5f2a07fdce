/*
 * Holds the conversions of a tagged value to the basic Java types, plus equality and a printable
 * form. Each accessor switches on the kind first, because Bool, Int and Long share one integer
 * field while Double and String have fields of their own. A kind that has no conversion to the
 * requested type gives false, zero or an empty string instead of an error.
 */
#include "jni/JValue.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace jni {

namespace {

template <class T>
T saturate(double d) {
    // NaN fails both range tests below, and casting it to an integer is undefined, so it becomes 0
    // here.
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The test must be >= because the largest jlong rounds up to 2^63 as a double. A value of
    // exactly 2^63 would pass a > test and then overflow the cast.
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

} // namespace

bool JValue::asBool() const {
    switch (_kind) {
    case Kind::Bool: case Kind::Int: case Kind::Long: return _int != 0;
    case Kind::Double: return _double != 0 && !std::isnan(_double);
    default: return false;
    }
}

jint JValue::asInt() const {
    switch (_kind) {
    case Kind::Bool: case Kind::Int: return static_cast<jint>(_int);
    case Kind::Long:
        // Clamps where a plain cast would drop the high bits: 3000000000 gives 2147483647, not a
        // negative number.
        if (_int < std::numeric_limits<jint>::min()) return std::numeric_limits<jint>::min();
        if (_int > std::numeric_limits<jint>::max()) return std::numeric_limits<jint>::max();
        return static_cast<jint>(_int);
    case Kind::Double: return saturate<jint>(_double);
    default: return 0;
    }
}

jlong JValue::asLong() const {
    switch (_kind) {
    case Kind::Bool: case Kind::Int: case Kind::Long: return _int;
    case Kind::Double: return saturate<jlong>(_double);
    default: return 0;
    }
}

double JValue::asDouble() const {
    switch (_kind) {
    case Kind::Bool: case Kind::Int: case Kind::Long: return static_cast<double>(_int);
    case Kind::Double: return _double;
    default: return 0;
    }
}

const std::string& JValue::asString() const {
    static const std::string empty;
    return _kind == Kind::String ? _text : empty;
}

// Kinds are compared before values, so an Int 1 and a Long 1 are not equal. A Double holding NaN
// is not equal even to itself.
bool JValue::operator==(const JValue& other) const {
    if (_kind != other._kind) return false;
    switch (_kind) {
    case Kind::Void: return true;
    case Kind::Double: return _double == other._double;
    case Kind::String: return _text == other._text;
    default: return _int == other._int;
    }
}

std::string JValue::describe() const {
    char buf[64];
    switch (_kind) {
    case Kind::Void: return "void";
    case Kind::Bool: return _int ? "true" : "false";
    case Kind::Int: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(_int)); return buf;
    case Kind::Long: std::snprintf(buf, sizeof buf, "%lldL", static_cast<long long>(_int)); return buf;
    case Kind::Double: std::snprintf(buf, sizeof buf, "%g", _double); return buf;
    case Kind::String: return "\"" + _text + "\"";
    }
    return "?";
}

} // namespace jni
