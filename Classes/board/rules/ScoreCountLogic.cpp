/*
 * Keeps the score total and the combo count of a board and gives the fixed points of pieces and
 * specials. Both counters live in the GameBoardLogic passed in and grow through clampedSum.
 * addCombo raises the count and plays a sound for it; endCombo later picks the record the count
 * has reached, shows its effect and starts the count again from 0.
 */
#include "board/rules/ScoreCountLogic.h"

#include <algorithm>
#include <cstdio>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/hooks/GameBoardDelegate.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/model/BoardMath.h"
#include "board/model/GameItemData.h"
#include "veskCore/component/SoundManager.h"

namespace {
constexpr int32_t kComboSoundSteps = 7;
} // namespace

void ScoreCountLogic::addScoreToTotal(GameBoardLogic* logic, int32_t n) {
    if (logic) logic->score = clampedSum(logic->score, n);
}

int32_t ScoreCountLogic::getItemDestroyBaseScore(TileConst kind) {
    switch (kind) {
    case Animal: return 10;
    case Coin:
    case CoinAlt:
    case Crystal: return 100;
    default: return 0;
    }
}

int32_t ScoreCountLogic::getScoreWithItemBomb(const GameItemData* cell) {
    // The special field counts for Animal pieces alone; another kind gives 0 whatever that field
    // holds.
    if (!cell || cell->kind != Animal) return 0;
    switch (cell->special) {
    case AnimalRowLine:
    case AnimalColumnLine:
    case AnimalWrap: return 200;
    case AnimalBird: return 300;
    default: return 0;
    }
}

int32_t ScoreCountLogic::getScoreWithSpecialTypeCombine(AnimalTypeConfig special) {
    switch (special) {
    case AnimalRowLine:
    case AnimalColumnLine: return 20;
    case AnimalWrap: return 30;
    case AnimalBird: return 60;
    default: return 0;
    }
}

void ScoreCountLogic::addCombo(GameBoardLogic* logic, int32_t n) {
    if (!logic) return;
    logic->combo = clampedSum(logic->combo, n);
    // The hit sounds stop growing at the seventh; there is no sound below the first.
    const int32_t step = std::min(logic->combo, kComboSoundSteps);
    if (step < 1) return;
    // A combo of 9 is held at step 7 and plays battle_normal_hit7.mp3, while a combo of 3 plays
    // battle_normal_hit3.mp3.
    char path[64];
    std::snprintf(path, sizeof path, "sounds/battle_normal_hit%d.mp3", int(step));
    qk::SoundManager::getInstance()->playSound(path);
}

int32_t ScoreCountLogic::getComboWithCount(const GameBoardLogic* logic, int32_t n) {
    return logic ? clampedSum(logic->combo, n) : n;
}

const vesk::Combo* ScoreCountLogic::findCombo(const std::vector<vesk::Combo>& combos, int32_t combo) {
    // Taking the first record that qualifies would always pick the lowest
    // threshold, so the bigger combo effects would never show.
    const vesk::Combo* found = nullptr;
    // With thresholds 3, 5 and 8, a combo of 6 takes 3, then 5, and passes over 8. On equal
    // thresholds the earlier record stays. The answer points into combos, so it lasts only as long
    // as that vector is left alone.
    for (const vesk::Combo& record : combos)
        if (record.count <= combo && (!found || record.count > found->count)) found = &record;
    return found;
}

void ScoreCountLogic::endCombo(GameBoardLogic* logic) {
    if (!logic || logic->playStatus != GamePlayStatusPlaying) return;
    const vesk::RDCombo* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDCombo>();
    // On a board that has met its end condition the effect is left out, yet the count still goes
    // back to 0.
    const bool ending = logic->mode && logic->mode->reachEndCondition();
    if (table && !ending) {
        const vesk::Combo* record = findCombo(table->getAllCombos(), logic->combo);
        if (record && logic->delegate) logic->delegate->playComboAnimation(record->anim);
        if (record && !record->sound.empty()) qk::SoundManager::getInstance()->playSound(record->sound);
    }
    logic->combo = 0;
}
