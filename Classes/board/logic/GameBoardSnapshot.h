#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "board/model/GameItemData.h"
#include "board/books/GamePropBook.h"
#include "board/books/GameTargetBook.h"
#include "board/rules/ProductItemLogic.h"

// The undo record of one move: whole copies of the cells in slot order and
// the counters a move changes. Copied and moved whole.
class GameBoardSnapshot {
public:
    using ElementPair = std::pair<int32_t, int32_t>;

    std::vector<GameItemData> cells;
    GameTargetBook targets;
    // The booster that caused the snapshot; 0 for a swap.
    GamePropsType propsType = PropsSwap;
    int32_t score = 0;
    int32_t movesLeft = 0;
    int32_t movesUsed = 0;
    int32_t spawnCount = 0;
    bool ingredientPending = false;
    int32_t ingredientsCollected = 0;
    std::map<int32_t, int32_t> sequencePositions;
    std::map<ElementPair, int32_t> elemCounts;
    std::map<ElementPair, int32_t> keptElemCounts;
    std::vector<BlockRule> blockRules;
};
