#pragma once

#include <string>

#include "jni/jni_types.h"

namespace jni {

// A value crossing to or from the Java side. Void also stands for a null
// object: a null string argument arrives as Void, and Void returned for an
// object method gives null.
class JValue {
public:
    enum class Kind { Void, Bool, Int, Long, Double, String };

    JValue() = default;
    JValue(bool value) : _kind(Kind::Bool), _int(value ? 1 : 0) {}
    JValue(jint value) : _kind(Kind::Int), _int(value) {}
    JValue(jlong value) : _kind(Kind::Long), _int(value) {}
    JValue(double value) : _kind(Kind::Double), _double(value) {}
    JValue(std::string value) : _kind(Kind::String), _text(std::move(value)) {}
    JValue(const char* value) : _kind(Kind::String), _text(value ? value : "") {}

    Kind kind() const { return _kind; }
    bool isVoid() const { return _kind == Kind::Void; }

    // Numbers convert among themselves (saturating, NaN is 0); strings and
    // Void read as 0, false or "".
    bool asBool() const;
    jint asInt() const;
    jlong asLong() const;
    double asDouble() const;
    const std::string& asString() const;

    // Same kind and value.
    bool operator==(const JValue& other) const;
    bool operator!=(const JValue& other) const { return !(*this == other); }

    // For logs and test messages: void, true, 7, 7L, 1.5, "text".
    std::string describe() const;

private:
    Kind _kind = Kind::Void;
    jlong _int = 0;
    double _double = 0;
    std::string _text;
};

} // namespace jni
