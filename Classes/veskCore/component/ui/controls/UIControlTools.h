#pragma once

#include <cstdint>

#include "eng/Math.h"
#include "eng/Node.h"

namespace qk {

// A packed ARGB value of the control data.
inline eng::Color4B colorFromARGB(uint32_t argb) {
    return eng::Color4B(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                        static_cast<uint8_t>(argb >> 24));
}

// The node and all its ancestors are visible.
inline bool isShownUpward(const eng::Node* node) {
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

} // namespace qk
