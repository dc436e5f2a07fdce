/*
 * Takes one level off a dig mineral or a cell's snow. Both handlers change the cell first, then
 * queue an action on the destroy list that records whether that was the last level.
 */
#include "board/rules/GameExtandPlayLogic.h"

#include <cstdint>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardConstants.h"
#include "board/model/BoardMath.h"
#include "board/model/GameItemData.h"
#include "board/rules/RuleHelpers.h"

namespace {

constexpr int32_t kDigMineralScore = 1500;
constexpr float kDigMineralBudget = 18.f;

} // namespace

void GameExtandPlayLogic::decreaseDigJewel(GameBoardLogic* logic, const IntCoord& c, float factor, bool noScore,
                                           bool) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->kind != DigMineral || cell->level() <= 0) return;
    cell->destroy(1);
    // Read after the hit: a mineral at level 1 is gone and marked removed, one at level 2 stays.
    const bool gone = cell->level() == 0;
    if (gone) cell->status = ItemStatusRemoved;
    if (!noScore) logic->addScoreAction(cell, scaledScore(factor == 0.f ? 1.f : factor, kDigMineralScore), 1.f);
    auto action = GameBoardActionDataSet::create(BoardActionDigMineral, kDigMineralBudget, c);
    // The lost level and any score stand even when no action could be made.
    if (!action) return;
    action->kind = DigMineral;
    action->removed = gone;
    logic->actionArray.push(ActionListDestroy, std::move(action));
}

void GameExtandPlayLogic::itemDestroyHandler(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->level(Snow) <= 0) return;
    cell->destroy(Snow, 1);
    auto action = GameBoardActionDataSet::create(BoardActionElementBreak, kUntilDone, c);
    if (!action) return;
    // The kind is the cell's own, while removed speaks only of the snow, so a piece may remain
    // when it is true.
    action->kind = cell->kind;
    action->removed = cell->level(Snow) == 0;
    logic->actionArray.push(ActionListDestroy, std::move(action));
}
