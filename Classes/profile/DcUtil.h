#pragma once

#include <cstddef>
#include <vector>

#include "board/books/GamePropBook.h"

// Level statistics, as far as the board reports to them. Until the
// statistics record and its upload exist, uses are logged and kept for tests.
class DcUtil {
public:
    // One booster used in the level being played.
    static void usePropInLevel(GamePropsType kind);

    // The last kinds reported, oldest first (at most kKeptUses).
    static constexpr std::size_t kKeptUses = 64;
    static const std::vector<GamePropsType>& usedPropsForTests();
    static void clearForTests();
};
