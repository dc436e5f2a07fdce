#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

// One element of a cell: the main item or one layered item.
struct GameItem {
    // The exact kind, level variant included (ice level 3 is Ice + 2).
    TileConst kind = None;
    AnimalTypeConfig color = AnimalColorNone;
    // -1 when the kind has no level field.
    int32_t level = -1;
    // Kind-specific parameters (rabbit side, battery charge, gun rotation ...).
    std::vector<int32_t> values;
    // Parts of a multi-cell element; the partner cell of a portal.
    std::vector<IntCoord> offsets;
    // Group number (the lift layer keeps its lift's number here).
    int32_t tag = 0;

    GameItem() = default;
    explicit GameItem(TileConst k) : kind(k) {}

    void clear();

    // values[i], or fallback when there is no such value.
    int32_t value(size_t i, int32_t fallback = 0) const { return i < values.size() ? values[i] : fallback; }
    // offsets[i], or NPOS when there is no such offset.
    IntCoord offset(size_t i) const { return i < offsets.size() ? offsets[i] : IntCoord::NPOS; }

    bool operator==(const GameItem& other) const {
        return kind == other.kind && color == other.color && level == other.level && tag == other.tag &&
               values == other.values && offsets == other.offsets;
    }
    bool operator!=(const GameItem& other) const { return !(*this == other); }
};
