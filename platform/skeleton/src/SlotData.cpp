/*
 * Maps blend modes to their lowercase names, with "normal" for a value outside the enum.
 */
#include "skel/SlotData.h"

namespace skel {

const char* blendModeName(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return "normal";
    case BlendMode::Additive: return "additive";
    case BlendMode::Multiply: return "multiply";
    case BlendMode::Screen: return "screen";
    }
    return "normal";
}

} // namespace skel
