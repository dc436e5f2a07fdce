/*
 * Holds null, a bool, a number, a string, a list or a string-keyed map in one type, so values nest
 * into trees. The constructor chosen by the argument's C++ type sets the tag and fills the
 * matching field. Bools share the integer field as 0 or 1.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;
using Data = std::vector<uint8_t>;

// Tagged value. The as* conversions accept numbers and numeric strings and
// give 0 or empty for anything else.
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Vector, Map };

    Value() = default;
    Value(bool v) : _type(Type::Bool), _int(v ? 1 : 0) {}
    Value(int v) : _type(Type::Int), _int(v) {}
    Value(int64_t v) : _type(Type::Int), _int(v) {}
    // Widened, not rounded: 0.1f is kept as about 0.10000000149, so it differs from a stored 0.1.
    Value(float v) : _type(Type::Double), _double(v) {}
    Value(double v) : _type(Type::Double), _double(v) {}
    // Without this overload a literal would convert to bool. A null pointer gives an empty String,
    // not Null.
    Value(const char* v) : _type(Type::String), _string(v ? v : "") {}
    Value(std::string v) : _type(Type::String), _string(std::move(v)) {}
    Value(ValueVector v);
    Value(ValueMap v);

    Value(const Value& o);
    // The source keeps its tag, but its container pointers become null.
    Value(Value&& o) noexcept = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept = default;
    ~Value();

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::Null; }

    bool asBool() const;
    int asInt() const;
    int64_t asInt64() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    double asDouble() const;
    std::string asString() const;

    // Empty containers for other types.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    static const Value Null;

private:
    Type _type = Type::Null;
    int64_t _int = 0;
    double _double = 0;
    std::string _string;
    // Held by pointer because Value is still incomplete here; copying therefore needs hand-written
    // members.
    std::unique_ptr<ValueVector> _vector;
    std::unique_ptr<ValueMap> _map;
};

} // namespace eng
