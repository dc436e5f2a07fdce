#include "board/rules/GameExtandPlayLogic.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardConstants.h"
#include "board/model/GameItemData.h"

namespace {

constexpr int32_t kDigMineralScore = 1500;
constexpr float kDigMineralBudget = 18.f;

// Score of a scaled hit; garbage factors give nothing rather than overflow.
int32_t scaledScore(int32_t base, float factor) {
    const double points = double(base) * double(factor);
    if (!std::isfinite(points) || points < 1.0) return 0;
    if (points >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(points);
}

} // namespace

void GameExtandPlayLogic::decreaseDigJewel(GameBoardLogic* logic, const IntCoord& c, float factor, bool noScore,
                                           bool) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->kind != DigMineral || cell->level() <= 0) return;
    cell->destroy(1);
    const bool gone = cell->level() == 0;
    if (gone) cell->status = ItemStatusRemoved;
    if (!noScore) logic->addScoreAction(cell, scaledScore(kDigMineralScore, factor == 0.f ? 1.f : factor), 1.f);
    auto action = GameBoardActionDataSet::create(BoardActionDigMineral, kDigMineralBudget, c);
    if (!action) return;
    action->kind = DigMineral;
    action->removed = gone;
    logic->actionArray.push(ActionListDestroy, std::move(action));
}

void GameExtandPlayLogic::itemDestroyHandler(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->level(Snow) <= 0) return;
    cell->destroy(Snow, 1);
    auto action = GameBoardActionDataSet::create(BoardActionElementBreak, -1.f, c);
    if (!action) return;
    action->kind = cell->kind;
    action->removed = cell->level(Snow) == 0;
    logic->actionArray.push(ActionListDestroy, std::move(action));
}
