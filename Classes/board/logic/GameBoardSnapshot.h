#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "board/model/GameItemData.h"
#include "board/books/GamePropBook.h"
#include "board/books/GameTargetBook.h"
#include "board/rules/ProductItemLogic.h"

// The undo record of one move: the counters a move changes and, by slot,
// the cells that stood otherwise at the next snapshot. The last snapshot's
// cells are the logic's snapshotBoard, so it keeps none of its own.
class GameBoardSnapshot {
public:
    using ElementPair = std::pair<int32_t, int32_t>;

    std::vector<std::pair<size_t, GameItemData>> cells;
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
