#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// A named list of value kinds: a control type of "UI/uicontrol.bin", an
// action type of "gameaction.bin".
struct KindList {
    std::string name;
    std::vector<int16_t> kinds;
};

} // namespace datapack
