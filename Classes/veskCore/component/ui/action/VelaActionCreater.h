#pragma once

#include <functional>

#include "veskCore/component/SingletonT.h"

namespace qk {

// The catalogue of action types "gameaction.bin" can use: init registers
// one creator per type number (0 to 58 and 60) with the action data manager.
class VelaActionCreater : public SingletonT<VelaActionCreater> {
    friend class SingletonT<VelaActionCreater>;

public:
    void init();
    void setCustomActionFunction(std::function<void(int)> function) { _customActionFunction = std::move(function); }
    void callCustomActionFunction(int value) const {
        if (_customActionFunction) _customActionFunction(value);
    }

private:
    VelaActionCreater() = default;
    std::function<void(int)> _customActionFunction;
};

} // namespace qk
