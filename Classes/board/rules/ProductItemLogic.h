#pragma once

#include <cstdint>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "board/model/Level.h"

class GameBoardLogic;
class GameItemData;

// One spawner drop rule as the board tracks it.
struct BlockRule {
    int32_t ruleType = 0;
    TileConst itemKind = None;
    TileConst familyKind = None;
    int32_t steps = 0;
    int32_t thresholdSteps = 0;
    bool ready = false;
    int32_t batches = 0;
    int32_t dropped = 0;
    int32_t batchSize = 0;
    int32_t maxOnBoard = 0;
    int32_t totalLimit = 0;
};

// What a spawner makes when the falling rules ask it for a piece, and the
// counters its rules keep.
class ProductItemLogic {
public:
    // Spawner variants (the spawner layer's stored kind).
    static constexpr int32_t kIngredientProducer = 39;
    static constexpr int32_t kBlockProducer = 40;
    static constexpr int32_t kRowLineProducer = 104;
    static constexpr int32_t kColumnLineProducer = 105;
    static constexpr int32_t kWrapProducer = 106;
    static constexpr int32_t kSequenceProducerFirst = 311;
    static constexpr int32_t kSequenceProducerLast = 319;

    static void init(GameBoardLogic* logic, Level* level);
    // Appends the rule for a drop rule of that family.
    static void _initBlock(GameBoardLogic* logic, const Level::DropRule& rule, TileConst family);

    // A new, unplaced cell holding the produced piece, owned by the caller;
    // null when c has no spawner.
    static GameItemData* product(GameBoardLogic* logic, const IntCoord& c);

    // Each a new cell owned by the caller, or null when nothing comes.
    static GameItemData* _productIngredient(GameBoardLogic* logic);
    static GameItemData* _productBlock(GameBoardLogic* logic);
    static GameItemData* _productAnimal(GameBoardLogic* logic);
    static GameItemData* _productSingle(GameBoardLogic* logic, int n);
    static bool _isBlockCanProduct(const GameBoardLogic* logic, const BlockRule& rule);
    static GameItemData* _buildBlockData(int kind, GameBoardLogic* logic);

    // The level mode asks for an ingredient / restarts its step count.
    static void shoundCome(GameBoardLogic* logic, TileConst kind);
    static void resetStep(GameBoardLogic* logic, TileConst kind);
    // One move used.
    static void addStep(GameBoardLogic* logic);
};
