#pragma once

#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"

class GameBoardLogic;
class GameItemData;

namespace vesk {
struct Combo;
}

// Score total, per-element base scores and the combo counter.
class ScoreCountLogic {
public:
    static void addScoreToTotal(GameBoardLogic* logic, int32_t n);
    static int32_t getItemDestroyBaseScore(TileConst kind);
    // Extra points of a plain piece that goes off as a special.
    static int32_t getScoreWithItemBomb(const GameItemData* cell);
    static int32_t getScoreWithSpecialTypeCombine(AnimalTypeConfig special);
    static int32_t getComboWithCount(const GameBoardLogic* logic, int32_t n);
    // Raises the combo and plays its hit sound (capped at the seventh).
    static void addCombo(GameBoardLogic* logic, int32_t n);
    // While playing: shows the combo record the combo reached; the counter
    // becomes 0 in every case.
    static void endCombo(GameBoardLogic* logic);
    // The record with the highest threshold the combo reaches, among records
    // sorted by ascending threshold; null when the combo reaches none.
    static const vesk::Combo* findCombo(const std::vector<vesk::Combo>& combos, int32_t combo);
};
