#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "board/settle/ChainStableState.h"

class GameItemData;

// Furballs crawl to a neighbouring piece after a move.
class FurballTransferState : public ChainStableState {
public:
    struct FurballTransferData {
        // Null once its furball has moved.
        GameItemData* cell = nullptr;
        std::vector<GameItemData*> candidates;
    };

    // Counts every completion off, however late it comes.

    // Queues the furball moves; the number queued.
    int32_t play() override;

    static bool isFurballMoveable(const GameItemData* cell);

    // Fills entries and involved from the board; false when no furball can go.
    bool allFurballs();
    // The neighbours a furball at cell may crawl to, top, bottom, left, right.
    std::vector<GameItemData*> possibleItems(GameItemData* cell) const;
    // The three passes; each answers whether it moved something.
    bool moveOnlyOneSide();
    bool moveOnlyOneFreeSide();
    bool moveRandomSide();
    void moveFurball(FurballTransferData& entry, GameItemData* to);
    // Drops moved entries and candidates taken by others.
    void checkFurballs();
    bool isFree(const GameItemData* candidate) const;

    std::vector<FurballTransferData> entries;
    std::set<GameItemData*> involved;
    int32_t moves = 0;

protected:
    // The board's half-stable elements are checked before it falls.
    void finish() override;
};
