#pragma once

#include <cstdint>
#include <vector>

class GameBoardLogic;

namespace vesk {
struct Combo;
}

// Score total and combo counter; the score tables are filled by the score rules.
class ScoreCountLogic {
public:
    static void addScoreToTotal(GameBoardLogic* logic, int32_t n);
    static int32_t getComboWithCount(const GameBoardLogic* logic, int32_t n);
    // While playing: shows the combo record the combo reached; the counter
    // becomes 0 in every case.
    static void endCombo(GameBoardLogic* logic);
    // The record with the highest threshold the combo reaches, among records
    // sorted by ascending threshold; null when the combo reaches none.
    static const vesk::Combo* findCombo(const std::vector<vesk::Combo>& combos, int32_t combo);
};
