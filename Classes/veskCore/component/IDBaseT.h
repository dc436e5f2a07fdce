#pragma once

#include "eng/Log.h"

namespace qk {

// A typed id; Tag keeps ids of different tables apart. -1 means none.
template <class Tag, class T>
class IDBaseT {
public:
    IDBaseT() = default;
    explicit IDBaseT(T value) : _value(value) {}

    bool isValid() const { return _value != T(-1); }
    T getValue() const {
        if (!isValid()) eng::log("InvalidValue Used");
        return _value;
    }
    void setValue(T value) { _value = value; }
    bool operator==(const IDBaseT& other) const { return _value == other._value; }
    bool operator!=(const IDBaseT& other) const { return _value != other._value; }

private:
    T _value = T(-1);
};

struct GameActionID {};

} // namespace qk
